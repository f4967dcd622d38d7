/*
 * Turns a workshop's quote into a text both sides can agree on, ready to be shared, and into a
 * prefilled sheet for the fitted part. Fields and chips hold the raw input, and quote() gathers it
 * into a fresh RepairQuote whenever one is needed, so there is no second copy to keep in step. The
 * number fields redraw the page on each change, which keeps the total, the agreement text and the
 * send button in line with the typing. The current car may be missing: price figures, part life
 * and the save button need it, sharing the text does not.
 */
#include "lib/ui/buyer/repair_ok_screen.h"

#include "lib/controller/facades/diagnosis_facade.h"
#include "lib/controller/facades/garage_facade.h"
#include "lib/controller/facades/log_facade.h"
#include "lib/core/carlog/repair_quote.h"
#include "lib/core/catalog/catalog_sync.h"
#include "lib/core/diagnosis/scan_history.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/form_bits.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/labels.h"
#include "lib/ui/kit/owner_cards.h"
#include "lib/ui/kit/vehicle_titles.h"
#include "lib/ui/papers/paper_pieces.h"
#include "lib/ui/papers/parts_screen.h"
#include "lib/ui/shell/mer_icons.h"
#include "toolkit/controls.h"
#include "toolkit/platform/services.h"
#include "toolkit/scaffold.h"
#include "toolkit/text_field.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <utility>
#include <vector>

namespace mer {
namespace {
namespace repair_ok_page {

// Keeps the input across redraws; everything else on the page is worked out again in build().
class RepairOkState : public tk::State<RepairOkScreen> {
public:
    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        LogFacade& app = AppScope::of<LogFacade>(ctx);  // redrawn whenever the controller changes
        const std::optional<Vehicle> car = app.currentVehicle();
        // One snapshot for this build. Its total is empty as long as the input does not yield one,
        // and that also decides whether the send button works.
        const RepairQuote q = quote();
        const std::optional<double> total = q.total();

        std::vector<tk::WidgetPtr> rows;
        std::vector<tk::DropdownItem<QString>> kinds;
        for (const QString& c : CarPart::categories()) kinds.push_back({c, partLabel(l, c)});
        rows.push_back(tk::DropdownField<QString>({.items = std::move(kinds),
                                                   .value = category_,
                                                   .onChanged = [this](const QString& c) {
                                                       // An empty choice is dropped, so category_ always
                                                       // names a category for the labels, figures and
                                                       // converter check that depend on it.
                                                       if (!c.isEmpty()) setState([&] { category_ = c; });
                                                   },
                                                   .label = l.okWhat(),
                                                   .key = QStringLiteral("ok-category")}));
        // The new text is already in the controller when this runs, so an empty setState() is
        // enough: the next build reads it through quote().
        const auto redraw = [this](const QString&) { setState(); };
        rows.push_back(tk::Row({.spacing = 12,
                                .children = {tk::Expanded(NumberField({.controller = quote_, .label = l.okQuote(), .money = true, .onChanged = redraw, .key = QStringLiteral("ok-quote")})),
                                             tk::Expanded(NumberField({.controller = labour_, .label = l.okParts(), .money = true, .onChanged = redraw, .key = QStringLiteral("ok-labour")}))}}));
        rows.push_back(currencyChips(currency_, [this](const QString& c) { setState([&] { currency_ = c; }); }, QStringLiteral("ok-currency-")));

        // What others paid, and how long the part lasted on their cars.
        std::optional<PriceFigure> figure;
        std::vector<PartLife> lives;
        // Without a car both stay empty, and the page falls back to the line saying there are no
        // prices.
        if (car) {
            // Prices are looked up by category and currency, part life by category alone.
            // Switching from IQD to another currency can therefore swap the hint for the "no
            // prices" line while the rows on part life stay the same.
            figure = app.sharedFigures().prices(car->id).of(category_, currency_);
            lives = partsLifeFor(app.sharedFigures().partsLife(car->id), category_);
        }
        // The figure serves only as a yes or no here; the hint is given the category, currency and
        // total instead. The total may still be empty, so the hint can show before a price is
        // typed.
        if (figure) rows.push_back(PriceHint({.category = category_, .currency = currency_, .price = total, .key = QStringLiteral("ok-hint")}));
        else rows.push_back(tk::Text(l.okNoPrices(), {.style = text.bodySmall, .key = QStringLiteral("ok-no-prices")}));
        for (std::size_t i = 0; i < lives.size(); ++i) {
            const PartLife& life = lives[i];
            rows.push_back(tk::Text(autoIsolate(life.brand) + l.labelColon() +
                                        l.partsLifeRow(l.unitKm(fmtNumber(ctx, double(life.km))), fmtNumber(ctx, double(life.owners))),
                                    {.style = text.bodySmall, .key = QStringLiteral("ok-life-%1").arg(i)}));
        }

        rows.push_back(questions(ctx));

        // The choice is optional: the chips can hand back an empty value, which the agreement then
        // words as "none".
        rows.push_back(qualityChips(l, quality_, [this](std::optional<QString> q) { setState([&] { quality_ = std::move(q); }); }, QStringLiteral("ok-quality-")));
        // The months redraw the page because the agreement quotes them. The shop name does not
        // appear in that text, so its field has no change callback and is read when quote() is
        // called.
        rows.push_back(tk::Row({.spacing = 12,
                                .children = {tk::Expanded(NumberField({.controller = months_, .label = l.partWarrantyMonths(), .onChanged = redraw, .key = QStringLiteral("ok-months")})),
                                             tk::Expanded(tk::TextField({.controller = shop_,
                                                                         .decoration = {.labelText = l.partShop()},
                                                                         .inputFormatters = {tk::formatters::lengthLimit(80)},
                                                                         .key = QStringLiteral("ok-shop")}))}}));

        // Built by the same agreement() that send() calls, so the card previews the text that will
        // be shared.
        rows.push_back(SectionCard({.child = tk::Text(agreement(ctx, car), {.key = QStringLiteral("ok-agreement")}), .key = QStringLiteral("ok-text")}));

        // Without a total the button gets an empty callback. The test is whether a total exists,
        // not how large it is.
        std::vector<tk::WidgetPtr> actions{tk::FilledButton({.onPressed = total ? tk::VoidCallback([this] { send(); }) : tk::VoidCallback(),
                                                             .child = tk::Text(l.okSend()),
                                                             .key = QStringLiteral("ok-send")})};
        // The id is copied into the callback, as car is a local of build() and gone by the time of
        // the tap. Saving asks for a car but not for a total, so the sheet can be opened before a
        // price is entered.
        if (car)
            actions.push_back(tk::OutlinedButton({.onPressed = [this, id = car->id] { save(id); }, .child = tk::Text(l.okSave()), .key = QStringLiteral("ok-save")}));
        rows.push_back(tk::Wrap({.spacing = 8, .runSpacing = 8, .children = std::move(actions)}));

        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.okTitle())}),
                             .body = tk::SingleChildScrollView({.padding = tk::EdgeInsets::symmetric(16, 20),
                                                                .child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                                                     .mainAxisSize = tk::MainAxisSize::min,
                                                                                     .spacing = 12,
                                                                                     .children = std::move(rows)})})});
    }

private:
    // The one place where input becomes a RepairQuote. It changes nothing and can be called at any
    // time; a new input field has to be added here to reach the total, the agreement or the draft.
    RepairQuote quote() const {
        RepairQuote q;
        q.category = category_;
        q.currency = currency_;
        q.quality = quality_;
        q.quote = numOf(*quote_);
        q.labour = numOf(*labour_);
        q.months = intOf(*months_);
        q.shop = shop_->text();
        return q;
    }

    // The six questions to put to the workshop, and a warning when the work
    // lies near the converter.
    tk::WidgetPtr questions(tk::BuildContext& ctx) {
        const auto& l = L10nX::l(ctx);
        std::vector<tk::WidgetPtr> lines{CardTitle({.icon = merIcon(glyph::info), .title = l.okQuestions()})};
        for (const QString& q : {l.okQ1(), l.okQ2(), l.okQ3(), l.okQ4(), l.okQ5(), l.okQ6()}) lines.push_back(tk::Text(QStringLiteral("• ") + q));
        // Depends on the chosen category alone, so the warning comes and goes with the dropdown.
        if (nearConverter(category_))
            lines.push_back(tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                     .spacing = 8,
                                     .children = {tk::Icon(merIcon(glyph::warning), {.size = 18, .color = tk::Color(0xFFB7791F)}),
                                                  tk::Expanded(tk::Text(l.okQCat()))},
                                     .key = QStringLiteral("ok-catalyst")}));
        return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                 .mainAxisSize = tk::MainAxisSize::min,
                                                 .spacing = 6,
                                                 .children = std::move(lines)}),
                            .key = QStringLiteral("ok-questions")});
    }

    // Words the agreement from the present input and today's date. A missing value is never left
    // blank: no car gives a dash, and no quality, total or warranty gives the "none" word. With
    // only a price typed, the text thus has the total and the category filled in and "none" for
    // part quality and warranty.
    QString agreement(tk::BuildContext& ctx, const std::optional<Vehicle>& car) {
        const auto& l = L10nX::l(ctx);
        GarageFacade& app = AppScope::of<GarageFacade>(ctx);
        const RepairQuote q = quote();
        const std::optional<double> total = q.total();
        const QString part = partQualityLabel(l, quality_).value_or(l.okNone());
        const QString carName = car ? vehicleTitle(ctx, app.catalog().bundle(), *car) : QStringLiteral("—");
        // The order of the arguments is fixed by the translated text: car, date, part quality,
        // total, warranty, category. Several are plain strings, so a swap would compile and only
        // show in the wording.
        return l.okAgreeText(carName, fmtDate(ctx, ctx.clock().now()), part, total ? fmtMoney(total, currency_) : l.okNone(),
                             q.months ? l.okMonths(QString::number(*q.months)) : l.okNone(), partLabel(l, category_));
    }

    // The agreement goes to the share sheet as it reads on the screen.
    void send() {
        const auto share = tk::PlatformScope::of(context()).share;
        // The platform may offer no share service, and the total is checked again at the time of
        // the tap; in either case nothing happens.
        if (!share || !quote().total()) return;
        // The text is put together anew with the car that is current now, and the result of the
        // share sheet is ignored.
        run<bool>(share->shareText(agreement(context(), AppScope::read<GarageFacade>(context()).currentVehicle())), [](bool) {});
    }

    // The fitted-part sheet, prefilled with the agreed work and the codes of
    // the car's last real scan; the sheet saves it.
    void save(const QString& vehicleId) {
        // Uses read() and not of(), since this runs from a tap and needs the facade once, without
        // redraws to follow.
        DiagnosisFacade& app = AppScope::read<DiagnosisFacade>(context());
        // The draft joins three things: the input as it stands now, today's local date and the
        // codes picked from this car's scans.
        CarPart draft = repairOkDraft(quote(), rt::localDate(context().clock().now()), lastRealCodes(app.scans().scans(vehicleId)));
        // The sheet receives the draft by move and the vehicle id by copy, so later edits on this
        // page do not reach a sheet that is already open.
        PartSheetArgs sheet{.vehicleId = vehicleId, .draft = std::move(draft), .work = true};
        run(showPartSheet(context().ref(), std::move(sheet)));
    }

    QString category_ = QStringLiteral("brakes");
    QString currency_ = QStringLiteral("IQD");
    // Empty means that no part quality has been chosen, which is also how the page starts.
    std::optional<QString> quality_;
    // Created once with the state, so the text stays in the fields although build() makes the
    // widgets anew each time.
    std::shared_ptr<tk::TextEditingController> quote_ = std::make_shared<tk::TextEditingController>();
    std::shared_ptr<tk::TextEditingController> labour_ = std::make_shared<tk::TextEditingController>();
    std::shared_ptr<tk::TextEditingController> months_ = std::make_shared<tk::TextEditingController>();
    std::shared_ptr<tk::TextEditingController> shop_ = std::make_shared<tk::TextEditingController>();
};

}  // namespace repair_ok_page
}  // namespace

std::unique_ptr<tk::StateBase> RepairOkScreen::createState() const { return std::make_unique<repair_ok_page::RepairOkState>(); }

}  // namespace mer
