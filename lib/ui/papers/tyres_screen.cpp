/*
 * Shows and edits the tyre set of the current car. The state copies the kept set into text
 * controllers once the car's book is read. From then on the controllers and the picked day are the
 * working copy. Each build turns that copy back into a TyreSet and derives the verdicts, the
 * warnings and the save button from it, so none of these is stored. A photo reading takes the same
 * path, since it writes into the controllers as typing does. Saving sends the rebuilt set under
 * the one id chosen at filling time.
 */
#include "lib/ui/papers/tyres_screen.h"

#include "lib/controller/facades/diagnosis_facade.h"
#include "lib/controller/facades/log_facade.h"
#include "lib/core/assistant/ai_records.h"
#include "lib/core/base/uuid.h"
#include "lib/core/carlog/car_book_view.h"
#include "lib/core/carlog/warranty.h"
#include "lib/core/notices/usage_meter.h"
#include "lib/core/service/api_errors.h"
#include "lib/core/storage/kv_store.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/assistant/smart_error_text.h"
#include "lib/ui/diagnosis/nearest_for_service.h"
#include "lib/ui/kit/loads.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/error_texts.h"
#include "lib/ui/kit/form_bits.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/screen_work.h"
#include "lib/ui/papers/paper_pieces.h"
#include "runtime/numbers.h"
#include "toolkit/controls.h"
#include "toolkit/controls/pickers.h"
#include "toolkit/scaffold.h"
#include "toolkit/scroll.h"
#include "toolkit/text_field.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <QDate>
#include <cmath>

namespace mer {
namespace tyres_page {

// The three verdict colours. Red marks a code that is impossible, old or in the future, amber
// marks ageing tyres and the warning cards, and green marks fresh tyres.
constexpr tk::Color kRed = 0xFFC2410C;
constexpr tk::Color kAmber = 0xFFB7791F;
constexpr tk::Color kGreen = 0xFF2E9E5B;

// Four wheel codes are matched and everything else is named as the spare, so a further code added
// to TyreSet::wheels() would also read as the spare until it gets a line here.
QString place(const AppLocalizations& l, const QString& wheel) {
    if (wheel == u"fl") return l.tyreFl();
    if (wheel == u"fr") return l.tyreFr();
    if (wheel == u"rl") return l.tyreRl();
    if (wheel == u"rr") return l.tyreRr();
    return l.tyreSpare();
}

// Until filled_ is set, fields_ and id_ are empty, and build shows neither fields nor a save
// button.
class TyresState : public tk::State<TyresScreen> {
public:
    // The car is taken here once, so the page stays with it even if the current car changes later.
    // With no car the fill runs at once with nothing kept, and build then shows an empty body.
    void initState() override {
        LogFacade& app = AppScope::read<LogFacade>(context());
        vehicle_ = app.currentVehicle();
        if (!vehicle_ || app.carLogLoaded(vehicle_->id, {CarLogPart::book})) fill(app);
    }
    // The fields start from the kept set once the car's book is read (its
    // landing notifies, which brings this back).
    void fill(LogFacade& app) {
        // Both callers test this flag or run before it can be set. A second fill would append
        // every wheel to fields_ again and replace what the user has typed.
        filled_ = true;
        if (vehicle_) kept_ = app.carBook().tyres(vehicle_->id);
        // The set edited in this visit keeps one id: a second save replaces
        // the first rather than adding another set.
        id_ = kept_ ? kept_->id : newUuid();
        // A controller is made for each wheel even when the kept set has no code for it, because
        // the cards are built from fields_ and not from the kept set.
        for (const QString& wheel : TyreSet::wheels()) {
            auto c = std::make_shared<tk::TextEditingController>();
            if (kept_) c->setText(kept_->dot(wheel).value_or(QString()));
            fields_.emplace_back(wheel, c);
        }
        if (kept_ && kept_->brand) brand_->setText(*kept_->brand);
        // Only the first ten characters are parsed, so a value such as 2024-03-15T08:00 counts as
        // the day 2024-03-15.
        if (kept_ && kept_->fittedOn) fitted_ = rt::parseDay(QStringView(*kept_->fittedOn).left(10));
    }
    void didChangeDependencies() override {
        LogFacade& app = AppScope::read<LogFacade>(context());
        usageOpen(usage_, &app.usage(), QStringLiteral("owner.tyres"));
        // Catches the case where the book was still unread in initState. Later notifications find
        // filled_ set and leave the fields alone.
        if (!filled_ && vehicle_ && app.carLogLoaded(vehicle_->id, {CarLogPart::book})) fill(app);
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        LogFacade& app = AppScope::of<LogFacade>(ctx);
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        const auto bar = tk::AppBar({.title = tk::Text(l.tyresTitle())});
        if (!vehicle_) return tk::Scaffold({.appBar = bar, .body = tk::SizedBox({})});
        // A form shown before the fill would have no wheels and an empty id, so only the loading
        // block is shown until then.
        if (!filled_) return tk::Scaffold({.appBar = bar, .body = loadingBlock(QStringLiteral("carlog-loading"))});
        // One instant serves the warnings, the alert and every wheel card, so they can't disagree
        // when a tyre crosses an age limit during the build.
        const rt::Instant now = app.clock().now();
        const TyreSet set = edited();
        const QStringList warnings = tyreWarnings(set, now);
        // Decides whether service centres are offered near the end of the list. A single old tyre
        // is enough without a warning, while an ageing tyre alone is not.
        bool alert = !warnings.isEmpty();
        for (const auto& [wheel, dot] : set.dots) alert = alert || tyreState(dot, now) == u"old";
        // Taps arrive after this build has returned, so the handlers hold this reference and test
        // it before opening a route.
        const tk::ContextRef ref = ctx.ref();

        std::vector<tk::WidgetPtr> items{
            tk::Text(l.tyresIntro()),
            SectionCard({.child = tk::Row({.spacing = 12,
                                           .children = {LeadingTile({.icon = merIcon(glyph::speed)}),
                                                        tk::Expanded(tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                                                 .mainAxisSize = tk::MainAxisSize::min,
                                                                                 .children = {tk::Text(l.tfTitle(), {.style = text.titleMedium}),
                                                                                              tk::Text(l.tfSub(), {.style = text.bodySmall})}}))}}),
                         .onTap = [ref] {
                             if (ref) openRoute(*ref, TyreFitPage{});
                         },
                         .key = QStringLiteral("tyre-fit")}),
        };
        const std::optional<AppControl> control = app.control();
        // The card is hidden only by an explicit off. While no control data is present the first
        // test succeeds and the card is shown.
        if (!control || !control->isOff(QStringLiteral("resets")))
            items.push_back(SectionCard({.child = tk::Row({.spacing = 12,
                                                           .children = {LeadingTile({.icon = merIcon(glyph::autorenew)}),
                                                                        tk::Expanded(tk::Text(l.prOpen(), {.style = text.titleMedium}))}}),
                                         .onTap = [ref] {
                                             if (ref) openRoute(*ref, ProceduresPage{.kind = QStringLiteral("tpms")});
                                         },
                                         .key = QStringLiteral("tyre-resets")}));
        // Without AI access the wheel cards leave out the camera button, and typing remains the
        // way to enter a code.
        const bool canRead = AppScope::of<DiagnosisFacade>(ctx).aiAccess().available;
        for (const auto& [wheel, field] : fields_) items.push_back(wheelCard(ctx, wheel, field, now, canRead));
        if (note_) items.push_back(tk::Text(*note_, {.style = text.bodySmall, .key = QStringLiteral("tyre-note")}));
        // The warnings arrive as short codes and are given their words here. A code without words
        // is skipped, so a new one in tyreWarnings needs a branch here before it gets a card.
        for (const QString& w : warnings) {
            QString says;
            if (w == u"axle_front") says = l.tyreWarnFront();
            else if (w == u"axle_rear") says = l.tyreWarnRear();
            else if (w == u"sold_old") says = l.tyreWarnSoldOld();
            else continue;
            items.push_back(SectionCard({.child = tk::Row({.spacing = 10,
                                                           .children = {tk::Icon(merIcon(glyph::warning), {.color = kAmber}), tk::Expanded(tk::Text(says))}}),
                                         .key = QStringLiteral("tyre-warn-") + w}));
        }
        // The button shows the chosen day, or the name of the field while no day has been chosen.
        const QString fittedText = fitted_ ? fmtCalendarDay(L10nX::lang(ctx), *fitted_) : l.tyreFittedOn();
        items.push_back(tk::Row({.spacing = 12,
                                 .children = {tk::Expanded(tk::TextField({.controller = brand_,
                                                                          .decoration = {.labelText = l.tyreBrand()},
                                                                          .maxLength = 40,
                                                                          .key = QStringLiteral("tyre-brand")})),
                                              tk::OutlinedButton({.onPressed = [this] { run(pickFitted()); },
                                                                  .icon = tk::Icon(merIcon(glyph::calendar_today), {.size = 18}),
                                                                  .child = tk::Text(fittedText),
                                                                  .key = QStringLiteral("tyre-fitted")})}}));
        // The set holds accepted codes only, so a brand or a day alone leaves the callback empty
        // and can't be saved.
        items.push_back(tk::FilledButton({.onPressed = set.dots.empty() ? tk::VoidCallback() : [this] { run(save()); },
                                          .child = tk::Text(l.expSave()),
                                          .key = QStringLiteral("tyre-save")}));
        if (alert) items.push_back(NearestForService({.services = {QStringLiteral("tires")}, .key = QStringLiteral("tyre-centres")}));
        items.push_back(tk::Text(l.tyreNote(), {.style = text.bodySmall}));
        return tk::Scaffold({.appBar = bar,
                             .body = tk::ListView({.padding = tk::EdgeInsets{.left = 16, .top = 12, .right = 16, .bottom = 32},
                                                   .children = {tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                                            .mainAxisSize = tk::MainAxisSize::min,
                                                                            .spacing = 10,
                                                                            .children = std::move(items)})}})});
    }

private:
    // The set as the fields hold it now; always the visit's one id.
    TyreSet edited() const {
        TyreSet s;
        s.id = id_;
        for (const auto& [wheel, field] : fields_) {
            const QString dot = field->text().trimmed();
            // A half-typed or impossible code stays visible in its field but never enters the set,
            // so it raises no axle warning and is not saved.
            if (tyreMade(dot)) s.dots.emplace_back(wheel, dot);
        }
        const QString brand = brand_->text().trimmed();
        // An emptied brand field leaves the brand unset instead of storing an empty text.
        if (!brand.isEmpty()) s.brand = brand;
        if (fitted_) s.fittedOn = isoDay(*fitted_);
        // The page has no fields for these two values. They are carried over because a save
        // replaces the kept entry, and they would otherwise be lost with it.
        if (kept_) {
            s.fittedKm = kept_->fittedKm;
            s.note = kept_->note;
        }
        return s;
    }

    // One wheel's card has a row with the name, the code field and perhaps the camera button, and
    // under it a verdict line once the code is complete.
    tk::WidgetPtr wheelCard(tk::BuildContext& ctx, const QString& wheel, const std::shared_ptr<tk::TextEditingController>& field,
                            rt::Instant now, bool canRead) {
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        // Typing changes only the controller, so onChanged calls an empty setState. Without that
        // rebuild the verdict, the warnings and the save button would lag behind the text.
        std::vector<tk::WidgetPtr> row{
            tk::Expanded(tk::Text(place(l, wheel), {.style = text.titleMedium})),
            tk::SizedBox({.width = 96,
                          .child = NumberField({.controller = field,
                                                .maxLength = 4,
                                                .onChanged = [this](const QString&) { setState(); },
                                                .field = {.decoration = {.hintText = QStringLiteral("----")}},
                                                .key = QStringLiteral("tyre-") + wheel})}),
        };
        if (canRead) {
            // The spinner replaces the camera only on the wheel being read.
            tk::WidgetPtr icon = reading_ == wheel ? tk::WidgetPtr(tk::SizedBox({.width = 18, .height = 18, .child = tk::CircularProgressIndicator()}))
                                                   : tk::WidgetPtr(tk::Icon(merIcon(glyph::photo_camera)));
            // While one reading runs, the camera buttons of all wheels get an empty callback,
            // because reading_ can name only one wheel at a time.
            row.push_back(tk::IconButton({.icon = icon,
                                          .onPressed = reading_ ? tk::VoidCallback() : [this, wheel] { run(photo(wheel)); },
                                          .tooltip = l.tyrePhoto(),
                                          .key = QStringLiteral("tyre-photo-") + wheel}));
        }
        std::vector<tk::WidgetPtr> lines{tk::Row({.spacing = 10, .children = std::move(row)})};
        const QString dot = field->text();
        // Nothing is said before four characters are in, so 23 on the way to 2319 is not marked as
        // an error.
        if (dot.size() == 4) {
            tk::TextStyle style = text.bodyMedium;
            QString says, state;
            // This test must come first, since the age and state below make sense only for a code
            // that can be a production date.
            if (!tyreMade(dot)) {
                says = l.tyreBad();
                state = QStringLiteral("bad");
                style.color = kRed;
            } else {
                state = tyreState(dot, now);
                QStringList parts;
                // A future code gets no age, only the text that says so. The other states show one
                // decimal in English digits in every language, so an age of 6 reads 6.0.
                if (state != u"future") parts << l.tyreYears(fmtNumberIn(QStringLiteral("en"), tyreAge(dot, now).value_or(0), {.maxDecimals = 1, .minDecimals = 1}));
                if (state == u"old") parts << l.tyreOld();
                else if (state == u"ageing") parts << l.tyreAgeing();
                else if (state == u"future") parts << l.tyreFuture();
                else parts << l.tyreFresh();
                says = parts.join(QStringLiteral(" · "));
                // Old and future both fall through to red, as neither is named in the choice.
                style.color = state == u"ageing" ? kAmber : state == u"fresh" ? kGreen : kRed;
            }
            // The key carries the verdict as well as the wheel, for example tyre-state-fl-old for
            // an old front left tyre.
            lines.push_back(tk::Text(says, {.style = style, .key = QStringLiteral("tyre-state-") + wheel + u'-' + state}));
        }
        return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                 .mainAxisSize = tk::MainAxisSize::min,
                                                 .spacing = 6,
                                                 .children = std::move(lines)}),
                            .key = QStringLiteral("tyre-card-") + wheel});
    }

    // Sends the fields as they stand when the task starts. The set is rebuilt here and not taken
    // from the last build.
    rt::Task<void> save() {
        LogFacade& app = AppScope::read<LogFacade>(context());
        if (!vehicle_) co_return;
        const TyreSet set = edited();
        const QString saved = L10nX::l(context()).tyreSaved();
        // The set's own id goes along as the entry id, which is what makes a second save replace
        // the first. If this call throws, the confirmation below is not reached.
        co_await app.saveEntry(vehicle_->id, QStringLiteral("tyres"), set.toData(), givenEntryId(set.id));
        // The connection is asked about after the save has returned, so the words fit the state at
        // that moment.
        showSnack(context(), ownerDoneText(L10nX::l(context()), app.online(), saved));
    }

    rt::Task<void> pickFitted() {
        // Today comes from the app's clock, the same one that judges the tyre ages.
        const rt::LocalDate today = rt::localDate(AppScope::read<LogFacade>(context()).clock().now());
        // The picker opens on the day already chosen, or on today when there is none.
        const rt::LocalDate start = fitted_.value_or(today);
        tk::DatePickerArgs pick = pastDayPicker(start, today);
        const std::optional<QDate> day = co_await tk::showDatePicker(context(), std::move(pick));
        // Cancelling keeps the earlier day. This page offers no way to clear a day once it is set.
        if (!day) co_return;
        setState([&] { fitted_ = rt::LocalDate{day->year(), day->month(), day->day()}; });
    }

    // The wheel is passed by value because the coroutine lives on across its waits, after the
    // button callback that started it may be gone.
    rt::Task<void> photo(QString wheel) {
        LogFacade* app = &AppScope::read<LogFacade>(context());
        const auto& l = L10nX::l(context());
        // Agreement comes before the camera opens, so a refusal ends here with no picture taken.
        // The question names the AI provider, or says that it is unknown.
        if (!app->photoReadingAgreed(PhotoReading::tyre)) {
            const AiAccess& access = AppScope::read<DiagnosisFacade>(context()).aiAccess();
            const bool yes = co_await confirmDialog(context(), l.meterAgree(), l.tyreConsent(access.provider.value_or(l.aiProviderUnknown())));
            if (!yes) co_return;
            co_await app->agreeToPhotoReading(PhotoReading::tyre);
        }
        const std::optional<QByteArray> bytes = co_await pickPhoto(context(), tk::PictureSource::camera);
        // Giving up in the camera changes nothing, since reading_ is set only once there is a
        // picture.
        if (!bytes) co_return;
        // The previous note is dropped as the new reading starts, so an old result can't be taken
        // for the new one.
        setState([&] {
            reading_ = wheel;
            note_.reset();
        });
        // The result and the error text live outside the try block so that the single setState
        // below can end the reading on either path.
        std::optional<TyreReading> got;
        std::optional<QString> failed;
        try {
            got = co_await app->readTyre(*bytes);
        } catch (const ApiException& e) {
            failed = smartErrorText(L10nX::l(context()), e);
        } catch (const NetworkException& e) {
            failed = smartErrorText(L10nX::l(context()), e);
        }
        setState([&] {
            reading_.reset();
            // Leaves before got is used, because got is empty after a failure. The fields keep
            // their text.
            if (failed) {
                note_ = failed;
                return;
            }
            // A code that was read replaces what was typed for the photographed wheel. A reading
            // without a code leaves the field as it is.
            for (auto& [w, field] : fields_)
                if (w == wheel && got->dot) field->setText(*got->dot);
            // A brand already typed wins over the one read from the photo.
            if (got->brand && brand_->text().trimmed().isEmpty()) brand_->setText(*got->brand);
            // The note goes by the date code alone. After a code was read it asks the user to
            // check it.
            note_ = got->dot ? l.meterCheck() : l.tyreNothing();
        });
    }

    std::optional<Vehicle> vehicle_;
    // The set as it was loaded, or empty when the car has none. Saving doesn't update it.
    std::optional<TyreSet> kept_;
    bool filled_ = false;
    QString id_;
    // Wheel code and controller in the order of TyreSet::wheels(), which is also the order of the
    // cards and of the codes in the edited set.
    std::vector<std::pair<QString, std::shared_ptr<tk::TextEditingController>>> fields_;
    std::shared_ptr<tk::TextEditingController> brand_ = std::make_shared<tk::TextEditingController>();
    std::optional<rt::LocalDate> fitted_;
    // The wheel whose photo is being read, empty when no reading runs.
    std::optional<QString> reading_;
    // The outcome of the last photo reading, shown under the wheel cards until the next one
    // starts.
    std::optional<QString> note_;
    UsageSlot usage_;
};

}  // namespace tyres_page

std::unique_ptr<tk::StateBase> TyresScreen::createState() const { return std::make_unique<tyres_page::TyresState>(); }

}  // namespace mer
