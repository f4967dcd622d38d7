/*
 * Supplies the photo and number parts of forms. A photo strip loads its stored pictures after the
 * first frame, keeps them in a list and, after each change, hands the whole list to a shared
 * writer that saves it slot by slot. The meter button asks for consent, takes a photo, has it read
 * and passes the values to its callback. Both get their pictures through pickPhoto(), which
 * reduces a cancelled or failed choice to "no picture". The remaining helpers read typed numbers
 * and put time spans into words.
 */
#include "lib/ui/kit/form_bits.h"

#include "lib/controller/facades/diagnosis_facade.h"
#include "lib/controller/facades/garage_facade.h"
#include "lib/controller/facades/log_facade.h"
#include "lib/core/base/typed_number.h"
#include "lib/core/service/api_errors.h"
#include "lib/core/storage/photo_slots.h"
#include "lib/core/storage/kv_store.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/assistant/smart_error_text.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "toolkit/controls.h"
#include "toolkit/pictures/pictures.h"

#include <cmath>
#include <utility>

namespace mer {
namespace {


// Writes a strip's photos to its slots, one run at a time: a change made
// while a run is writing is written by a further run, so the slots always
// end as the latest list and two runs never interleave their writes.
struct SlotWriter {
    PhotoSlots store;
    QString key;
    // Each run writes slots 0 to max - 1, however many photos there are.
    int max = 0;
    // The list to save. It may be replaced while a run is waiting on a write, which is why a run
    // works on its own copy.
    std::vector<QByteArray> latest;
    bool running = false;
    // Set by a call that finds a run in progress. That run looks at it after its last slot and
    // starts over if it is set.
    bool again = false;
};

// Takes the shared pointer by value, so the coroutine has its own share of the writer and its
// fields stay valid for as long as it runs. Calling it during a run is cheap: it leaves a mark and
// returns.
rt::Task<void> writeSlots(std::shared_ptr<SlotWriter> w) {
    if (w->running) {
        w->again = true;
        co_return;
    }
    w->running = true;
    do {
        // Cleared before the list is copied. A change during the writes below then sets it again
        // and brings another pass; clearing it after the loop would lose that change.
        w->again = false;
        const std::vector<QByteArray> photos = w->latest;
        for (int i = 0; i < w->max; ++i) {
            // Slots past the end of the list are written with empty bytes, so a removed photo does
            // not stay behind. With max 3 and a, b, c stored, removing b writes a, c and then
            // empty bytes to slot 2.
            QByteArray bytes = i < int(photos.size()) ? photos[std::size_t(i)] : QByteArray();
            auto write = w->store.write(w->key, i, std::move(bytes));
            try {
                co_await std::move(write);
            } catch (...) {
                // Must be reset before the failure leaves: otherwise each later change would find
                // a run in progress, only set `again`, and never be written.
                w->running = false;
                throw;
            }
        }
    } while (w->again);
    w->running = false;
}

// Shows the photos kept under one store key. photos_ is what the user sees, and the slots follow
// it: each change updates the list first and then calls store().
class PhotoStripState : public tk::State<PhotoStrip> {
public:
    void initState() override {
        // The facade is looked up after the first frame, not during initState(). Without one the
        // strip still works, but writer_ stays null and its photos live only in memory.
        addPostFrameCallback([this] {
            GarageFacade* app = AppScope::maybeRead<GarageFacade>(context());
            if (!app) return;
            const PhotoSlots kept = app->photoSlots();
            writer_ = std::make_shared<SlotWriter>(SlotWriter{.store = kept, .key = widget().args.storeKey, .max = widget().args.max});
            run<std::vector<QByteArray>>(kept.photos(widget().args.storeKey, widget().args.max),
                                         [this](std::vector<QByteArray> photos) {
                                             setState([&] {
                                                 photos_ = std::move(photos);
                                                 loaded_ = true;
                                             });
                                         });
        });
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        const auto& scheme = tk::Theme::of(ctx).colorScheme;
        std::vector<tk::WidgetPtr> items;
        for (std::size_t i = 0; i < photos_.size(); ++i) {
            const QByteArray& bytes = photos_[i];
            tk::WidgetPtr picture;
            // Bytes that can't be decoded get a placeholder of the same size. The delete button
            // lies outside this choice, so a damaged photo can still be removed.
            if (tk::decodeAtWidth(bytes, 84))
                picture = tk::PictureBox(bytes, {.width = 84, .height = 84, .fit = tk::BoxFit::cover, .radius = 12});
            else
                picture = tk::Container({.decoration = tk::BoxDecoration{.color = scheme.surfaceContainerHigh,
                                                                         .borderRadius = tk::BorderRadius::circular(12)},
                                         .width = 84,
                                         .height = 84,
                                         .alignment = tk::Alignment::center(),
                                         .child = tk::Icon(merIcon(glyph::broken_image), {.color = scheme.onSurfaceVariant})});
            // The 84 wide picture sits 6 below the top of a 90 wide box at its start edge, which
            // leaves 6 at the top and at the end for the delete button to reach past the corner.
            items.push_back(tk::SizedBox(
                {.width = 90,
                 .height = 90,
                 .child = tk::Stack({.children = {
                                         tk::Positioned({.top = 6, .start = 0, .child = picture}),
                                         tk::Positioned({.top = 0,
                                                         .end = 0,
                                                         .child = tk::IconButton({.icon = tk::Icon(merIcon(glyph::cancel)),
                                                                                  .onPressed = [this, i] { removeAt(i); },
                                                                                  .tooltip = l.delete_(),
                                                                                  .iconSize = 20,
                                                                                  .key = widget().args.storeKey + QStringLiteral("-delete-") +
                                                                                         QString::number(i)})}),
                                     }}),
                 .key = widget().args.storeKey + QStringLiteral("-photo-") + QString::number(i)}));
        }
        // The add button disappears once the strip is full and returns after a deletion.
        if (int(photos_.size()) < widget().args.max)
            items.push_back(tk::OutlinedButton({.onPressed = [this] { add(); },
                                                .icon = tk::Icon(merIcon(glyph::camera)),
                                                .child = tk::Text(l.photoAddOne()),
                                                .key = QStringLiteral("photo-add-") + widget().args.storeKey}));
        return tk::Wrap({.spacing = 8, .runSpacing = 8, .crossAxisAlignment = tk::CrossAxisAlignment::center, .children = items});
    }

private:
    void add() {
        run<std::optional<QByteArray>>(pickPhoto(context(), tk::PictureSource::camera), [this](std::optional<QByteArray> bytes) {
            // The limit is tested again because the list may have grown while the camera was open.
            // A photo that no longer fits is dropped.
            if (!bytes || int(photos_.size()) >= widget().args.max) return;
            setState([&] { photos_.push_back(std::move(*bytes)); });
            store();
        });
    }

    // The index was fixed when the button was built, and photos after a removed one move down by
    // one. The range test catches a press that comes from an older, longer list.
    void removeAt(std::size_t i) {
        if (i >= photos_.size()) return;
        setState([&] { photos_.erase(photos_.begin() + std::ptrdiff_t(i)); });
        store();
    }

    // The list must be handed over before writeSlots() is called: if a run is already going, the
    // call only sets a mark, and that run picks up `latest` on its next pass.
    void store() {
        if (!writer_) return;
        writer_->latest = photos_;
        run(writeSlots(writer_));
    }

    std::vector<QByteArray> photos_;
    bool loaded_ = false;
    std::shared_ptr<SlotWriter> writer_;
};

// Gives a box without size, so a form that holds this button shows nothing to press.
class MicButtonState : public tk::State<MicButton> {
public:
    void dispose() override {
        // Listening never starts on the desktop, so there is nothing to stop.
        listening_ = false;
    }
    tk::WidgetPtr build(tk::BuildContext&) override { return tk::SizedBox::shrink(); }

private:
    bool listening_ = false;
};

QString trimmedText(const tk::TextEditingController& c) { return c.text().trimmed(); }


// A button that reads a meter from a photo, with a spinner while busy_ is set and an optional note
// below. It is hidden while no AI access is available.
class MeterPhotoState : public tk::State<MeterPhotoButton> {
public:
    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        DiagnosisFacade& app = AppScope::of<DiagnosisFacade>(ctx);
        if (!app.aiAccess().available) return tk::SizedBox::shrink();
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        tk::WidgetPtr icon = busy_ ? tk::WidgetPtr(tk::SizedBox({.width = 16,
                                                                .height = 16,
                                                                .child = tk::CircularProgressIndicator({.strokeWidth = 2})}))
                                   : tk::WidgetPtr(tk::Icon(merIcon(glyph::camera)));
        // With busy_ set the button gets an empty callback, so a press can't start another reading
        // while one is being worked on.
        std::vector<tk::WidgetPtr> column{tk::TextButton({.onPressed = busy_ ? tk::VoidCallback() : tk::VoidCallback([this] { read(); }),
                                                          .icon = icon,
                                                          .child = tk::Text(l.meterPhoto()),
                                                          .key = "meter-photo"})};
        if (note_) column.push_back(tk::Text(*note_, {.style = theme.textTheme.bodySmall, .key = "meter-note"}));
        return tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::start, .mainAxisSize = tk::MainAxisSize::min, .children = column});
    }

private:
    void read() { run(reading(context().ref())); }

    rt::Task<void> reading(tk::ContextRef ref) {
        LogFacade* app = &AppScope::read<LogFacade>(*ref);
        // Consent comes before the camera: a refusal ends here without a photo, and agreement is
        // recorded before going on. The question names the provider, or uses aiProviderUnknown
        // when none is given.
        if (!app->photoReadingAgreed(PhotoReading::meter)) {
            const auto& l = L10nX::l(*ref);
            const std::optional<QString> provider = AppScope::read<DiagnosisFacade>(*ref).aiAccess().provider;
            const bool agreed = co_await confirmDialog(*ref, l.meterAgree(), l.meterConsent(provider.value_or(l.aiProviderUnknown())));
            if (!agreed) co_return;
            co_await app->agreeToPhotoReading(PhotoReading::meter);
        }
        const std::optional<QByteArray> photo = co_await pickPhoto(*ref, tk::PictureSource::camera);
        if (!photo) co_return;
        // Set only once there is a photo, so refusing the question or leaving the camera keeps the
        // button and an earlier note as they were.
        setState([&] {
            busy_ = true;
            note_.reset();
        });
        try {
            const MeterReading reading = co_await app->readMeter(*photo);
            // The callback gets the reading even if nothing was recognised, so it must accept one
            // in which all three values are missing.
            if (widget().args.onRead) widget().args.onRead(reading);
            const auto& l = L10nX::l(*ref);
            // One value is enough to count as a result: a photo that gave only liters shows
            // meterCheck, which takes the place of meterNothing.
            const bool nothing = !reading.amount && !reading.liters && !reading.odometerKm;
            setState([&] { note_ = nothing ? l.meterNothing() : l.meterCheck(); });
        } catch (const ApiException& e) {
            setState([&] { note_ = smartErrorText(*ref, e); });
        } catch (const NetworkException& e) {
            setState([&] { note_ = smartErrorText(*ref, e); });
        } catch (...) {
            // A failure of another kind gets no note and is passed on. The spinner has to be
            // stopped first, since the line after the try is not reached.
            setState([&] { busy_ = false; });
            throw;
        }
        // Reached after success and after the two failures shown as a note, so the button can be
        // pressed again in each case.
        setState([&] { busy_ = false; });
    }

    bool busy_ = false;
    std::optional<QString> note_;
};

}  // namespace

// notAPicture leaves the switch for the shared return, which also covers a value without a case.
QString photoProblemText(const AppLocalizations& l, tk::PickProblem problem) {
    switch (problem) {
    case tk::PickProblem::tooLarge: return l.photoTooLarge();
    case tk::PickProblem::notAFile: return l.photoNotAFile();
    case tk::PickProblem::unreadable: return l.photoUnreadable();
    case tk::PickProblem::notAPicture: break;
    }
    return l.photoNotAPicture();
}

// The same problems worded for documents; here the shared return is the general errUploadInvalid.
QString documentProblemText(const AppLocalizations& l, tk::PickProblem problem) {
    switch (problem) {
    case tk::PickProblem::tooLarge: return l.impFileTooLarge();
    case tk::PickProblem::notAFile: return l.impNotAFile();
    case tk::PickProblem::unreadable: return l.impFileUnreadable();
    case tk::PickProblem::notAPicture: break;
    }
    return l.errUploadInvalid();
}

namespace {
// A picture that was not taken is named in a snack message of `ref`, when
// there is one and it is still shown.
rt::Task<std::optional<QByteArray>> pickPhotoFor(tk::ContextRef ref, std::shared_ptr<tk::PictureChooser> chooser,
                                                 tk::PictureSource source) {
    // Without a chooser the answer is "no picture" and no message is shown.
    if (!chooser) co_return std::nullopt;
    std::optional<tk::ChosenPicture> picture;
    try {
        auto choose = chooser->choose(source);
        picture = co_await std::move(choose);
    } catch (...) {
        // An exception from the chooser is treated like a cancelled choice: no picture and no
        // message. Only a problem reported in the result itself is named to the user.
        co_return std::nullopt;
    }
    if (!picture) co_return std::nullopt;
    if (picture->problem) {
        // `ref` is tested after the wait, because its page may have closed while the chooser was
        // open.
        if (ref) showSnack(*ref, photoProblemText(L10nX::l(*ref), *picture->problem));
        co_return std::nullopt;
    }
    // Empty bytes count as no picture, so a caller that gets a value can rely on it not being
    // empty.
    if (picture->jpeg.isEmpty()) co_return std::nullopt;
    co_return picture->jpeg;
}
}  // namespace

// Passes an empty context reference, so problems stay silent; for callers without a page to show a
// message on.
rt::Task<std::optional<QByteArray>> pickPhoto(std::shared_ptr<tk::PictureChooser> chooser, tk::PictureSource source) {
    return pickPhotoFor(tk::ContextRef(), std::move(chooser), source);
}

// The chooser is taken from the context during the call; afterwards only the reference is kept,
// for a possible message.
rt::Task<std::optional<QByteArray>> pickPhoto(tk::BuildContext& context, tk::PictureSource source) {
    return pickPhotoFor(context.ref(), tk::PlatformScope::of(context).pictures, source);
}

QString photoSlot(const QString& key, int index) { return PhotoSlots::slotName(key, index); }

// The facade is looked up before the task is returned, so the context is needed only during the
// call itself.
rt::Task<std::vector<QByteArray>> keptPhotos(tk::BuildContext& context, QString key, int max) {
    return AppScope::of<GarageFacade>(context).photoSlots().photos(std::move(key), max);
}

std::optional<qint64> intOf(const QString& text) { return readTypedWhole(text); }

std::optional<double> numOf(const QString& text) { return readTypedAmount(text); }

std::optional<qint64> yearOf(const QString& text) { return readTypedYear(text); }

// The controller overloads cut blanks at both ends, so a field holding " 12 " is read as "12"; the
// overloads for QString pass their text on as it stands.
std::optional<double> numOf(const tk::TextEditingController& controller) { return numOf(trimmedText(controller)); }
std::optional<qint64> intOf(const tk::TextEditingController& controller) { return intOf(trimmedText(controller)); }

// Shows at most two units and cuts the rest without rounding. Example: 93,780 seconds are 1563
// minutes, 26 whole hours and 1 whole day, shown as 1 day and 2 hours with the 3 minutes dropped.
// Less than a minute gives 0 minutes.
QString fmtSpanIn(const AppLocalizations& l, rt::Micros span) {
    const qint64 minutes = span.count() / 60'000'000;
    const qint64 hours = minutes / 60;
    const qint64 days = hours / 24;
    if (days > 0) return l.spanDays(days, hours % 24);
    if (hours > 0) return l.spanHours(hours, minutes % 60);
    return l.spanMinutes(minutes);
}

QString fmtSpan(tk::BuildContext& context, rt::Micros span) { return fmtSpanIn(L10nX::l(context), span); }

std::unique_ptr<tk::StateBase> PhotoStrip::createState() const { return std::make_unique<PhotoStripState>(); }
std::unique_ptr<tk::StateBase> MeterPhotoButton::createState() const { return std::make_unique<MeterPhotoState>(); }
std::unique_ptr<tk::StateBase> MicButton::createState() const { return std::make_unique<MicButtonState>(); }

}  // namespace mer
