/*
 * Edits one accident of a car, and its photos, against the car history service. The date, damage,
 * repaired answer and note stay in the page until store() sends them together, while photos are
 * uploaded and deleted at once. Service actions run through act(), which holds the busy flag,
 * reports service and connection failures and notes each success for the answer given on closing.
 * Photos need an accident that is already stored, so add() stores a new one before it uploads.
 * Photo tiles fetch their own bytes by position, and a generation number in their keys makes them
 * fetch again when positions change.
 */
#include "lib/ui/papers/car_accident_screen.h"

#include "lib/core/base/uuid.h"
#include "lib/core/carlog/accident_report.h"
#include "lib/core/service/api_errors.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/carhistory/car_history_api.h"
#include "lib/ui/carhistory/page_padding.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/error_texts.h"
#include "lib/ui/kit/form_bits.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "runtime/clock.h"
#include "runtime/task.h"
#include "runtime/time.h"
#include "toolkit/controls.h"
#include "toolkit/controls/choice.h"
#include "toolkit/controls/pickers.h"
#include "toolkit/navigator.h"
#include "toolkit/pictures/pictures.h"
#include "toolkit/scaffold.h"
#include "toolkit/scroll.h"
#include "toolkit/text_field.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <QDate>
#include <algorithm>
#include <exception>
#include <functional>
#include <typeinfo>
#include <utility>
#include <vector>

namespace mer {
namespace car_accident_page {
namespace {

// One stored photo, fetched once when the tile is first built.
class OwnPhoto : public tk::StatefulWidget {
public:
    // `index` is the photo's place in the service's list, not a lasting id, so it is good only
    // until a photo before it is deleted.
    OwnPhoto(QString vehicleId, QString accidentId, qint64 index, tk::Key key = {})
        : tk::StatefulWidget(std::move(key)), vehicleId(std::move(vehicleId)), accidentId(std::move(accidentId)), index(index) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    QString vehicleId, accidentId;
    qint64 index;
};

// Fetches in initState only, so a rebuild with a new index would not load another picture. The
// page forces a fresh state through the key of the box around the tile.
class OwnPhotoState : public tk::State<OwnPhoto> {
public:
    void initState() override {
        const CarHistoryApi api = carHistoryApi(context());
        run<QByteArray>(
            api.photo(widget().vehicleId, widget().accidentId, widget().index),
            [this](QByteArray bytes) {
                setState([&] {
                    loaded_ = true;
                    // The decode is a test: bytes that are no readable picture are dropped, and
                    // with loaded_ already true the tile shows the broken picture sign, the same
                    // as after a failed fetch.
                    if (tk::decodeAtWidth(bytes, 84)) bytes_ = std::move(bytes);
                });
            },
            [this](std::exception_ptr) { setState([this] { loaded_ = true; }); });
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        // Until bytes_ is filled the tile is a box of the same 84 by 84 size, so the layout does
        // not jump when the picture arrives. The icon tells waiting from failed through loaded_.
        if (!bytes_.isEmpty()) return tk::PictureBox(bytes_, {.width = 84, .height = 84, .fit = tk::BoxFit::cover, .radius = 12});
        const auto& scheme = tk::Theme::of(ctx).colorScheme;
        return tk::Container({.decoration = tk::BoxDecoration{.color = scheme.surfaceContainerHigh, .borderRadius = tk::BorderRadius::circular(12)},
                              .width = 84,
                              .height = 84,
                              .alignment = tk::Alignment::center(),
                              .child = tk::Icon(merIcon(loaded_ ? glyph::broken_image : glyph::image), {.color = scheme.onSurfaceVariant})});
    }

private:
    QByteArray bytes_;
    bool loaded_ = false;
};

std::unique_ptr<tk::StateBase> OwnPhoto::createState() const { return std::make_unique<OwnPhotoState>(); }

// A day text "YYYY-MM-DD" of a local date.
QString dayOf(const QDate& d) { return rt::dayText(rt::makeDate(d.year(), d.month(), d.day())); }

class CarAccidentState : public tk::State<CarAccidentScreen> {
public:
    void initState() override {
        const std::optional<OwnAccident>& a = widget().args.accident;
        // A new accident gets its id here, once for the life of the page, so saving again after a
        // failure sends the same id and not a second accident.
        id_ = a ? a->id : newUuid();
        const rt::LocalDate today = rt::localDate(context().clock().now());
        // Only the first ten characters are read, so a text such as 2024-03-05T10:00 gives 5 March
        // 2024. A new accident, or a day that does not parse, starts at today.
        const std::optional<rt::LocalDate> parsed = a ? rt::parseDay(QStringView(a->happenedOn).left(10)) : std::nullopt;
        const rt::LocalDate day = parsed.value_or(today);
        day_ = QDate(day.year, day.month, day.day);
        if (a) {
            damage_ = a->damage;
            repaired_ = a->repaired;
            note_->setText(a->note.value_or(QString()));
            photos_ = a->photos;
            saved_ = true;
        }
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        std::vector<tk::WidgetPtr> actions;
        // An accident that has not been stored has nothing to delete on the service, so the button
        // appears only after the first save.
        if (saved_)
            actions.push_back(tk::IconButton({.icon = tk::Icon(merIcon(glyph::delete_)),
                                              .onPressed = busy_ ? tk::VoidCallback() : [this] { run(removeAccident()); },
                                              .tooltip = l.delete_(),
                                              .key = "ah-delete"}));

        std::vector<tk::WidgetPtr> list;
        list.push_back(tk::ListTile({.title = tk::Text(l.ahAccidentDate()),
                                     .subtitle = tk::Text(fmtDay(ctx, dayOf(day_))),
                                     .onTap = [this] { run(pickDay()); },
                                     .key = "ah-day"}));

        list.push_back(tk::Text(l.ahDamage(), {.style = text.titleSmall}));
        std::vector<tk::WidgetPtr> damage;
        // The first text of each pair is the value sent to the service and used in the key; the
        // second is the translated label, which must not be stored.
        for (const auto& [value, label] : {std::pair{QStringLiteral("light"), l.ahDamageLight()},
                                           std::pair{QStringLiteral("medium"), l.ahDamageMedium()},
                                           std::pair{QStringLiteral("heavy"), l.ahDamageHeavy()}})
            damage.push_back(tk::ChoiceChip({.label = label,
                                             .selected = damage_ == value,
                                             .onSelected = [this, v = value](bool) { setState([&] { damage_ = damage_ == v ? std::nullopt : std::optional<QString>(v); }); },
                                             .key = QStringLiteral("ah-damage-") + value}));
        list.push_back(tk::Wrap({.spacing = 8, .runSpacing = 8, .children = std::move(damage)}));

        list.push_back(tk::Text(l.ahRepairedQ(), {.style = text.titleSmall}));
        // The answer has three states. While repaired_ is empty it equals neither true nor false,
        // so no chip is selected; tapping "no" stores false, and tapping it again goes back to no
        // answer, which is different from false.
        const auto repairedChip = [this](bool value, const QString& label, const char* key) {
            return tk::ChoiceChip({.label = label,
                                   .selected = repaired_ == value,
                                   .onSelected = [this, value](bool) { setState([&] { repaired_ = repaired_ == value ? std::nullopt : std::optional<bool>(value); }); },
                                   .key = QString::fromLatin1(key)});
        };
        list.push_back(tk::Wrap({.spacing = 8,
                                 .runSpacing = 8,
                                 .children = {repairedChip(true, l.ahRepaired(), "ah-repaired-yes"), repairedChip(false, l.ahNotRepaired(), "ah-repaired-no")}}));

        list.push_back(tk::TextField({.controller = note_,
                                      .decoration = {.labelText = l.ahNoteLabel(), .helperText = l.ahNoteHint()},
                                      .keyboardType = tk::TextInputType::multiline,
                                      .textInputAction = tk::TextInputAction::newline,
                                      .maxLines = 5, .minLines = 2,
                                      .maxLength = 300,
                                      .key = "ah-note"}));
        list.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                  .child = tk::FilledButton({.onPressed = busy_ ? tk::VoidCallback() : [this] { run(saveAndSay()); },
                                                             .child = tk::Text(l.ahSave()),
                                                             .key = "ah-save"})}));

        list.push_back(tk::Text(l.ahPhotos(photos_), {.style = text.titleSmall, .key = "ah-photos"}));
        list.push_back(tk::Text(l.ahSharePhotosWarn(), {.style = text.bodySmall}));
        // Tiles fetch by the accident's id, so they wait until it is stored. Their number comes
        // from the count the service last reported.
        if (saved_ && photos_ > 0) {
            std::vector<tk::WidgetPtr> tiles;
            for (qint64 i = 0; i < photos_; ++i)
                tiles.push_back(tk::SizedBox(
                    {.width = 90,
                     .height = 90,
                     .child = tk::Stack({.children = {tk::Positioned({.top = 6, .start = 0, .child = std::make_shared<OwnPhoto>(widget().args.vehicleId, id_, i)}),
                                                      tk::Positioned({.top = 0,
                                                                      .end = 0,
                                                                      .child = tk::IconButton({.icon = tk::Icon(merIcon(glyph::close)),
                                                                                               .onPressed = busy_ ? tk::VoidCallback() : [this, i] { run(removePhoto(i)); },
                                                                                               .tooltip = l.delete_(),
                                                                                               .iconSize = 20,
                                                                                               .key = QStringLiteral("ah-pic-delete-%1").arg(i)})})}}),
                     .key = QStringLiteral("ah-pic-%1-%2").arg(generation_).arg(i)}));
            list.push_back(tk::Wrap({.spacing = 8, .runSpacing = 8, .children = std::move(tiles), .key = QStringLiteral("ah-pics-%1").arg(generation_)}));
        }
        // Both ways to add a photo disappear at the limit; upload() still trims the list, since
        // one report can bring more pictures than there are places left.
        if (photos_ < kAccidentPhotoMax)
            list.push_back(tk::Wrap({.spacing = 8,
                                     .runSpacing = 8,
                                     .children = {tk::OutlinedButton({.onPressed = busy_ ? tk::VoidCallback() : [this] { run(camera()); },
                                                                      .icon = tk::Icon(merIcon(glyph::camera), {.size = 18}),
                                                                      .child = tk::Text(l.photoAddOne()),
                                                                      .key = "ah-photo"}),
                                                  tk::OutlinedButton({.onPressed = busy_ ? tk::VoidCallback() : [this] { run(fromReport()); },
                                                                      .icon = tk::Icon(merIcon(glyph::description), {.size = 18}),
                                                                      .child = tk::Text(l.ahFromReport()),
                                                                      .key = "ah-from-report"})}}));

        // Back always answers whether the service changed.
        return tk::PopScope({.canPop = false,
                             .onPopInvoked = [this](bool didPop) {
                                 // Since canPop is false, a back press arrives here with didPop
                                 // false and close() does the real pop. That pop comes back with
                                 // didPop true and must not close a second time.
                                 if (!didPop && mounted()) close(changed_);
                             },
                             .child = tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.ahAccidentTitle()), .actions = std::move(actions)}),
                                                    .body = tk::ListView({.padding = historyPagePadding(ctx),
                                                                          .children = {tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                                                                   .mainAxisSize = tk::MainAxisSize::min,
                                                                                                   .spacing = 12,
                                                                                                   .children = std::move(list)})}})})});
    }

private:
    using Work = std::function<rt::Task<void>()>;

    // Closes the page with its answer when its opener waits for one (a page
    // shown by itself takes none).
    void close(bool answer) {
        // The answer is typed: a route that expects a bool gets one, and with no route or another
        // result type the page pops without a value.
        const tk::Route* route = tk::ModalRoute::of(context());
        if (route && route->resultType() == typeid(bool)) tk::Navigator::pop<bool>(context(), answer);
        else tk::Navigator::pop(context());
    }

    // One service action under the busy flag: true when it succeeded. A
    // service or connection failure is said in a snack message; any other
    // failure passes on.
    rt::Task<bool> act(Work work) {
        // The flag disables the save, delete and photo buttons until the action ends, so these
        // actions do not overlap on the same accident.
        setState([this] { busy_ = true; });
        // The failure is kept as a pointer and dealt with after the flag is cleared. `told` marks
        // the two kinds that get a message; the rest are thrown on to the caller with the page
        // usable again.
        std::exception_ptr failure;
        bool told = false;
        try {
            co_await work();
        } catch (const ApiException&) {
            failure = std::current_exception();
            told = true;
        } catch (const NetworkException&) {
            failure = std::current_exception();
            told = true;
        } catch (...) {
            failure = std::current_exception();
        }
        setState([&] {
            busy_ = false;
            // Set by a success and never cleared, so a later failure does not hide an earlier
            // change from the opener.
            if (!failure) changed_ = true;
        });
        if (!failure) co_return true;
        if (!told) std::rethrow_exception(failure);
        showSnack(context(), errorText(L10nX::l(context()), failure));
        co_return false;
    }

    // Stores the accident as the page shows it.
    rt::Task<void> store() {
        const CarHistoryApi api = carHistoryApi(context());
        // A note of spaces alone trims to nothing and is sent as no note, not as an empty text.
        const QString note = note_->text().trimmed();
        auto saving = api.saveAccident(widget().args.vehicleId, id_, damage_, dayOf(day_), note.isEmpty() ? std::nullopt : std::optional<QString>(note),
                                       repaired_);
        const OwnAccident got = co_await std::move(saving);
        // From here on the accident exists on the service: the delete button and the photo tiles
        // may show, and add() no longer stores first. The photo count is taken from the reply, not
        // reckoned here.
        setState([&] {
            saved_ = true;
            photos_ = got.photos;
        });
    }

    rt::Task<void> saveAndSay() {
        const Work work = [this] { return store(); };
        const bool ok = co_await act(work);
        if (ok) showSnack(context(), L10nX::l(context()).ahSaved());
    }

    // Stores a new accident first, then uploads as many pictures as still fit.
    rt::Task<void> add(std::vector<QByteArray> pictures) {
        // Storing sends the whole form, so the first photo of a new accident also saves its date,
        // damage, repaired answer and note. If that fails, act() has already told the user and
        // nothing is uploaded. For a stored accident, edits on the page stay unsent.
        if (!saved_) {
            const Work first = [this] { return store(); };
            const bool ok = co_await act(first);
            if (!ok) co_return;
        }
        // The captured list is constant inside the lambda, so upload() receives its own copy and
        // is free to move the pictures out of it one by one.
        const Work work = [this, pictures = std::move(pictures)]() -> rt::Task<void> { return upload(pictures); };
        co_await act(work);
    }

    rt::Task<void> upload(std::vector<QByteArray> pictures) {
        const CarHistoryApi api = carHistoryApi(context());
        const QString vehicleId = widget().args.vehicleId;
        const QString id = id_;
        // The clamp comes before the cast: a count above the limit would give a negative number,
        // which as an unsigned size would be huge and let everything through. With two places left
        // and three pictures, the third is dropped.
        const std::size_t room = std::size_t(std::max<qint64>(0, kAccidentPhotoMax - photos_));
        if (pictures.size() > room) pictures.resize(room);
        // Pictures go up one after another, and the count follows each reply, so those already
        // sent stay counted if a later one fails.
        for (QByteArray& picture : pictures) {
            const OwnAccident got = co_await api.addPhoto(vehicleId, id, std::move(picture));
            setState([&] { photos_ = got.photos; });
        }
        // Raised once after the last picture: tiles already shown keep their keys while the count
        // grows, then all are built anew together.
        setState([this] { ++generation_; });
    }

    rt::Task<void> camera() {
        std::optional<QByteArray> picture = co_await pickPhoto(context(), tk::PictureSource::camera);
        // Leaving the camera without a picture ends here, before add(), so a new accident is not
        // stored by it.
        if (!picture) co_return;
        auto adding = add({std::move(*picture)});
        co_await std::move(adding);
    }

    rt::Task<void> fromReport() {
        std::vector<QByteArray> pictures = co_await keptPhotos(context(), QString::fromLatin1(kAccidentPhotos), kAccidentPhotoSlots);
        // With no pictures to take over, the user is told and a new accident stays unstored.
        if (pictures.empty()) {
            showSnack(context(), L10nX::l(context()).ahNoReportPhotos());
            co_return;
        }
        co_await add(std::move(pictures));
    }

    rt::Task<void> removePhoto(qint64 index) {
        // The index belongs to the tiles as last drawn. Delete buttons are off while this runs,
        // and the reply brings new tiles before they come back on.
        const Work work = [this, index]() -> rt::Task<void> { return deletePhoto(index); };
        co_await act(work);
    }

    rt::Task<void> deletePhoto(qint64 index) {
        const CarHistoryApi api = carHistoryApi(context());
        const OwnAccident got = co_await api.deletePhoto(widget().args.vehicleId, id_, index);
        // The photos after it move down: every tile fetches again.
        setState([&] {
            photos_ = got.photos;
            // With photos 0 to 3, deleting 1 makes the old 2 the new 1. Under an unchanged key the
            // tile at 1 would go on showing the deleted picture.
            ++generation_;
        });
    }

    rt::Task<void> removeAccident() {
        const auto& l = L10nX::l(context());
        const bool sure = co_await confirmDialog(context(), l.delete_(), l.ahDeleteConfirm());
        if (!sure) co_return;
        const CarHistoryApi api = carHistoryApi(context());
        // The action carries its own copies of the client and both ids and does not touch the
        // page.
        const Work work = [api, vehicleId = widget().args.vehicleId, id = id_] { return api.deleteAccident(vehicleId, id); };
        const bool ok = co_await act(work);
        // The page closes only after the service has deleted the accident; on a failure it stays
        // open with everything still in the form.
        if (ok) close(true);
    }

    rt::Task<void> pickDay() {
        const rt::LocalDate now = rt::localDate(context().clock().now());
        const QDate today(now.year, now.month, now.day);
        // The picker must not open past its last day. A stored day of 10 May with the device at 8
        // May opens at 8 May, and day_ keeps its value unless a day is picked.
        const tk::DatePickerArgs args{.initialDate = std::min(day_, today), .firstDate = QDate(1990, 1, 1), .lastDate = today};
        const std::optional<QDate> picked = co_await tk::showDatePicker(context(), args);
        if (!picked) co_return;
        setState([&] { day_ = *picked; });
    }

    QString id_;
    QDate day_;
    // One of light, medium or heavy as the chips set it, or empty when not stated.
    std::optional<QString> damage_;
    std::optional<bool> repaired_;
    std::shared_ptr<tk::TextEditingController> note_ = std::make_shared<tk::TextEditingController>();
    // The count from the opened accident, then from each service reply; valid photo indexes run
    // from 0 to one less than this.
    qint64 photos_ = 0;
    // True once the service holds the accident under id_, either because the page was opened with
    // it or after the first successful store().
    bool saved_ = false;
    bool busy_ = false;
    bool changed_ = false;
    // Part of the tile keys. Raise it whenever a photo index may have come to mean another
    // picture.
    int generation_ = 0;
};

}  // namespace
}  // namespace car_accident_page

std::unique_ptr<tk::StateBase> CarAccidentScreen::createState() const { return std::make_unique<car_accident_page::CarAccidentState>(); }

}  // namespace mer
