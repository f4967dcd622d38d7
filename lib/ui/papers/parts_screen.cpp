/*
 * Shows the parts and workshop jobs of the current car with their warranties, offers a claim
 * message when a repaired fault has come back, and edits one entry in a bottom sheet. PartsScreen
 * reads the car book once it is loaded, sorts a copy and hands each entry to a card; a tap on a
 * card or an add button goes through showPartSheet to PartSheetState. That state copies the entry
 * into text controllers when it opens and builds a new CarPart from them on saving. It closes the
 * sheet before it starts the write, so the facade must be fetched before the pop. Wording and
 * colour of a warranty both rest on warrantyOf, called with the same odometer reading.
 */
#include "lib/ui/papers/parts_screen.h"

#include "lib/controller/facades/diagnosis_facade.h"
#include "lib/controller/facades/garage_facade.h"
#include "lib/controller/facades/log_facade.h"
#include "lib/controller/facades/owner_log_ops.h"
#include "lib/core/base/uuid.h"
#include "lib/core/carlog/car_book_view.h"
#include "lib/core/carlog/shared_figures.h"
#include "lib/core/diagnosis/code_lookup.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/kit/loads.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/form_bits.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/labels.h"
#include "lib/ui/kit/owner_cards.h"
#include "lib/ui/kit/screen_work.h"
#include "lib/ui/papers/paper_pieces.h"
#include "toolkit/platform/services.h"
#include "runtime/numbers.h"
#include "toolkit/controls.h"
#include "toolkit/controls/choice.h"
#include "toolkit/controls/pickers.h"
#include "toolkit/scaffold.h"
#include "toolkit/scroll.h"
#include "toolkit/text_field.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace mer {
namespace parts_page {

// Marks a warranty that is still running.
constexpr tk::Color kGreen = 0xFF2E9E5B;
// Tints the warning glyph on a claim card.
constexpr tk::Color kOrange = 0xFFC2410C;

// Either mark is enough to count a part as taken off, since a removal may carry a day, a reading
// or both. The sheet's switch starts from the same rule.
bool onCar(const CarPart& p) { return !p.removedOn && !p.removedKm; }

// English digits, grouping and at most two decimals ("#,##0.##").
QString plainPrice(double v) {
    // Two decimals are written first and then trimmed: 1,250.50 becomes 1,250.5, and 1,000.00
    // loses its zeros and then the bare point. The trimming stops at the point, so the zeros of
    // 1,000 itself survive.
    QString s = QLocale(QLocale::English).toString(v, 'f', 2);
    if (s.contains(u'.')) {
        while (s.endsWith(u'0')) s.chop(1);
        if (s.endsWith(u'.')) s.chop(1);
    }
    return s;
}

// A number as form text: whole values without decimals.
QString formText(std::optional<double> v) {
    // An empty field stands for no value, which keeps it apart from an entered 0.
    if (!v) return {};
    // Below 9e15 a double holds whole numbers exactly, so the cast to 64 bits loses nothing:
    // 250000.0 is shown as 250000. Larger or fractional values use up to 15 digits, enough for
    // 12.5 without binary noise.
    if (*v == std::round(*v) && std::fabs(*v) < 9e15) return QString::number(qint64(std::round(*v)));
    return QString::number(*v, 'g', 15);
}

// The codes a text names: each piece read as a trouble code, kept once, at most six.
QStringList codesOf(const QString& text) {
    // The patterns are static, so they are compiled on the first call and reused.
    static const QRegularExpression split(QStringLiteral("[^A-Z0-9]+"));
    static const QRegularExpression other(QStringLiteral("[^A-Z0-9]"));
    static const QRegularExpression code(QStringLiteral("^[PCBU][0-9A-F]{4}$"));
    QStringList out;
    // Upper-casing comes before the split because the separator pattern counts small letters as
    // separators; "p0301" would otherwise lose its P.
    for (const QString& piece : text.toUpper().split(split, Qt::SkipEmptyParts)) {
        // The normalised form may carry separators or more than five characters, so it is cleaned
        // and cut before the match, which accepts exactly one letter of P, C, B or U and four hex
        // digits.
        QString c = normalizeCode(piece).full.toUpper();
        c.remove(other);
        if (c.size() > 5) c.truncate(5);
        // Words that are no code drop out here, and a repeated code is kept at its first place
        // without using up one of the six.
        if (code.match(c).hasMatch() && !out.contains(c)) out << c;
        if (out.size() == 6) break;
    }
    return out;
}

// Builds the card of one entry: title, a line of known facts, then the warranty for a part still
// fitted or the distance it lasted for one taken off.
tk::WidgetPtr partCard(tk::BuildContext& ctx, const QString& vehicleId, const CarPart& p, std::optional<qint64> odometer) {
    const auto& l = L10nX::l(ctx);
    const auto& text = tk::Theme::of(ctx).textTheme;
    const QString lang = L10nX::lang(ctx);
    // The fitting day is the one fact that is always there; the others join the line when they are
    // set, so no empty separators appear.
    QStringList facts{fmtDayIn(lang, p.fittedOn)};
    if (p.fittedKm) facts << l.unitKm(fmtNumberIn(lang, *p.fittedKm));
    if (p.shop) facts << *p.shop;
    // Price and currency are isolated as one left-to-right run, which keeps their order inside
    // right-to-left text.
    if (p.price) {
        QString price = plainPrice(p.price->toDouble());
        if (p.currency && !p.currency->isEmpty()) price += u' ' + *p.currency;
        facts << ltrIsolate(price);
    }
    std::vector<tk::WidgetPtr> lines{tk::Text(partTitle(l, p), {.style = text.titleMedium}),
                                     tk::Text(facts.join(QStringLiteral(" · ")), {.style = text.bodySmall})};
    if (onCar(p)) {
        if (const auto w = warrantyText(ctx, p, odometer)) {
            tk::TextStyle style = text.bodyMedium;
            // The text does not tell whether the warranty still runs, so it is worked out again
            // with the same odometer reading to pick the colour. An expired one keeps the theme's
            // colour.
            const auto now = warrantyOf(p, AppScope::of<GarageFacade>(ctx).clock().now(), odometer);
            if (now && now->valid) style.color = kGreen;
            lines.push_back(tk::Text(*w, {.style = style, .key = QStringLiteral("part-warranty-") + p.id}));
        }
    } else {
        // A distance needs both readings and a real gain: fitted at 40,000 and removed at 95,000
        // gives 55,000 km. Equal, reversed or missing readings give the plain removed wording.
        const bool lasted = p.fittedKm && p.removedKm && *p.removedKm > *p.fittedKm;
        lines.push_back(tk::Text(lasted ? l.partLasted(l.unitKm(fmtNumberIn(lang, *p.removedKm - *p.fittedKm))) : l.partRemoved(),
                                 {.style = text.bodySmall}));
    }
    const tk::ContextRef ref = ctx.ref();
    return SectionCard({.child = tk::Row({.spacing = 12,
                                          .children = {LeadingTile({.icon = merIcon(p.work ? glyph::build : glyph::inventory_2), .size = 44}),
                                                       tk::Expanded(tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                                                .mainAxisSize = tk::MainAxisSize::min,
                                                                                .spacing = 4,
                                                                                .children = std::move(lines)}))}}),
                        .onTap = [ref, vehicleId, p] {
                            // The closure owns its copy of the part, so the list may be rebuilt
                            // while the card waits for a tap. showPartSheet takes its arguments by
                            // value, so the open sheet does not depend on the closure either.
                            runWhileMounted(ref, [&] { return showPartSheet(ref, {.vehicleId = vehicleId, .existing = p}); });
                        },
                        .key = QStringLiteral("part-") + p.id});
}

// Takes the rows by value because it reorders and shortens them, and shows a single line of text
// when there are none.
tk::WidgetPtr lifeCard(tk::BuildContext& ctx, std::vector<PartLife> rows, const std::vector<CarPart>& parts) {
    const auto& l = L10nX::l(ctx);
    const auto& text = tk::Theme::of(ctx).textTheme;
    const QString lang = L10nX::lang(ctx);
    std::vector<tk::WidgetPtr> lines{CardTitle({.icon = merIcon(glyph::inventory_2), .title = l.partsLifeTitle()})};
    if (rows.empty()) {
        lines.push_back(tk::Text(l.partsLifeNone(), {.style = text.bodySmall}));
    } else {
        // Ownership goes by category alone, and parts already removed count too, since the caller
        // passes the full list.
        const auto owned = [&](const PartLife& r) {
            return std::any_of(parts.begin(), parts.end(), [&](const CarPart& p) { return p.category == r.category; });
        };
        // Rows for this car's categories move to the front, with the given order kept inside both
        // groups. This has to come before the cut: of 15 rows with 3 matching, those 3 and the
        // first 9 others remain.
        std::stable_partition(rows.begin(), rows.end(), owned);
        if (rows.size() > 12) rows.resize(12);
        for (const PartLife& r : rows) {
            lines.push_back(tk::Text(partLabel(l, r.category) + QStringLiteral(" · ") + r.brand, {.style = text.titleSmall}));
            lines.push_back(tk::Text(l.partsLifeRow(l.unitKm(fmtNumberIn(lang, r.km)), fmtNumberIn(lang, r.owners)), {.style = text.bodySmall}));
        }
    }
    return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                             .mainAxisSize = tk::MainAxisSize::min,
                                             .spacing = 6,
                                             .children = std::move(lines)}),
                        .key = QStringLiteral("parts-life")});
}

// ----------------------------------------------------------------- the sheet

class PartSheetState : public tk::State<PartSheet> {
public:
    // Fills the form from one of three sources: the entry being edited, else a draft, else
    // defaults. It runs before the first build, so the fields already hold their text when they
    // are drawn.
    void initState() override {
        const PartSheetArgs& a = widget().args;
        GarageFacade& app = AppScope::read<GarageFacade>(context());
        const std::optional<CarPart>& x = a.existing ? a.existing : a.draft;
        work_ = a.existing ? a.existing->work : a.draft ? a.draft->work : a.work;
        // A new entry gets its id on opening and not on saving, because the photo strip stores
        // pictures under it before the entry exists. A draft's own id is not taken over.
        id_ = a.existing ? a.existing->id : newUuid();
        // The default depends on `work_`, which therefore has to be settled above.
        category_ = x ? x->category : work_ ? QStringLiteral("engine") : QStringLiteral("battery_12v");
        currency_ = x && x->currency ? *x->currency : QStringLiteral("IQD");
        if (x) origin_ = x->origin;
        if (x) {
            name_->setText(x->name.value_or(QString()));
            brand_->setText(x->brand.value_or(QString()));
            shop_->setText(x->shop.value_or(QString()));
            price_->setText(formText(x->price ? std::optional<double>(x->price->toDouble()) : std::nullopt));
            months_->setText(formText(x->warrantyMonths ? std::optional<double>(double(*x->warrantyMonths)) : std::nullopt));
            wkm_->setText(formText(x->warrantyKm ? std::optional<double>(double(*x->warrantyKm)) : std::nullopt));
            outKm_->setText(formText(x->removedKm ? std::optional<double>(double(*x->removedKm)) : std::nullopt));
            codes_->setText(x->codes.join(u' '));
        }
        std::optional<qint64> km;
        // An edited entry keeps its reading even when that is empty; filling in today's odometer
        // would invent a fitting distance for an old part. A draft without a reading, or a fresh
        // form, starts from the odometer of the current car.
        if (a.existing) km = a.existing->fittedKm;
        else if (a.draft && a.draft->fittedKm) km = a.draft->fittedKm;
        else if (const auto car = app.currentVehicle()) km = AppScope::read<LogFacade>(context()).ownerLog().odometerKm(car->id);
        km_->setText(km ? QString::number(*km) : QString());
        const rt::LocalDate today = rt::localDate(app.clock().now());
        // The first ten characters hold the day, so 2024-03-05 followed by a time reads as 5 March
        // 2024. A text that does not parse falls back to today.
        day_ = x ? rt::parseDay(QStringView(x->fittedOn).left(10)).value_or(today) : today;
        removed_ = x && (x->removedOn || x->removedKm);
        // A fresh workshop job is usually about the last fault read, so its codes are offered.
        // Edits and drafts keep their own, and without a diagnosis facade the field stays empty.
        if (work_ && !a.existing && !a.draft) {
            if (DiagnosisFacade* diag = AppScope::maybeRead<DiagnosisFacade>(context()))
                codes_->setText(lastRealCodes(diag->scans().scans(a.vehicleId)).join(u' '));
        }
    }

    // Lays out the form anew from the controllers and fields at each setState. `work_` decides
    // which rows appear: a part has brand and name, a job has trouble codes.
    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        std::vector<tk::WidgetPtr> rows;
        std::vector<tk::DropdownItem<QString>> kinds;
        for (const QString& c : CarPart::categories()) kinds.push_back({c, partLabel(l, c)});
        rows.push_back(tk::DropdownField<QString>({.items = std::move(kinds),
                                                   .value = category_,
                                                   .onChanged = [this](const QString& c) {
                                                       // An empty choice is ignored, so the entry is never
                                                       // saved without a category.
                                                       if (!c.isEmpty()) setState([&] { category_ = c; });
                                                   },
                                                   .label = work_ ? l.okWhat() : l.partKind(),
                                                   .key = QStringLiteral("part-category")}));
        if (!work_)
            rows.push_back(tk::Row({.spacing = 12,
                                    .children = {tk::Expanded(textField(brand_, l.tyreBrand(), 40, QStringLiteral("part-brand"))),
                                                 tk::Expanded(textField(name_, l.partName(), 80, QStringLiteral("part-name")))}}));
        rows.push_back(qualityChips(l, origin_, [this](std::optional<QString> q) { setState([&] { origin_ = std::move(q); }); }, QStringLiteral("part-origin-")));
        rows.push_back(textField(shop_, l.partShop(), 80, QStringLiteral("part-shop")));
        // Typing has to trigger a rebuild here, because the hint in the next row takes the price
        // as a plain value and would stay at the old one.
        rows.push_back(NumberField({.controller = price_, .label = l.partPrice(), .money = true,
                                    .onChanged = [this](const QString&) { setState(); }, .key = QStringLiteral("part-price")}));
        rows.push_back(PriceHint({.category = category_, .currency = currency_, .price = numOf(*price_)}));
        rows.push_back(currencyChips(currency_, [this](const QString& c) { setState([&] { currency_ = c; }); }, QStringLiteral("part-currency-")));
        // The day is formatted at noon, well away from midnight, so turning it into a point in
        // time does not slip to a neighbouring date.
        rows.push_back(tk::Row({.spacing = 12,
                                .children = {tk::Expanded(NumberField({.controller = km_, .label = l.partFittedKm(), .key = QStringLiteral("part-km")})),
                                             tk::OutlinedButton({.onPressed = [this] { run(pickDay()); },
                                                                 .child = tk::Text(fmtDate(ctx, rt::localAt(day_, 12))),
                                                                 .key = QStringLiteral("part-day")})}}));
        rows.push_back(tk::Row({.spacing = 12,
                                .children = {tk::Expanded(NumberField({.controller = months_, .label = l.partWarrantyMonths(), .key = QStringLiteral("part-months")})),
                                             tk::Expanded(NumberField({.controller = wkm_, .label = l.partWarrantyKm(), .key = QStringLiteral("part-wkm")}))}}));
        // A warranty in kilometres is counted from the fitting reading, so its absence is pointed
        // out while saving stays possible.
        if (intOf(*wkm_) && !intOf(*km_)) rows.push_back(tk::Text(l.partNoKmNote(), {.style = text.bodySmall, .key = QStringLiteral("part-no-km")}));
        if (work_)
            rows.push_back(tk::TextField({.controller = codes_,
                                          .decoration = {.labelText = l.partCodes(), .hintText = QStringLiteral("P0301 P0420")},
                                          .textDirection = tk::TextDirection::ltr,
                                          .key = QStringLiteral("part-codes")}));
        // A fresh part has no removal switch. A draft that already carries a removal does, so that
        // the mark can be seen and undone.
        if (widget().args.existing || removed_) {
            rows.push_back(tk::SwitchListTile({.value = removed_,
                                               .onChanged = [this](bool on) { setState([&] { removed_ = on; }); },
                                               .title = tk::Text(l.partRemoved()),
                                               .key = QStringLiteral("part-removed")}));
            if (removed_)
                rows.push_back(NumberField({.controller = outKm_, .label = l.partRemovedKm(), .errorText = outError_, .key = QStringLiteral("part-out-km")}));
        }
        rows.push_back(tk::Text(l.partPhotos(), {.style = text.bodySmall}));
        // The key has to stay tied to `id_`, since that is the link between the pictures and the
        // saved entry.
        rows.push_back(PhotoStrip({.storeKey = QStringLiteral("part-") + id_, .max = 4}));
        std::vector<tk::WidgetPtr> actions;
        if (widget().args.existing)
            actions.push_back(tk::TextButton({.onPressed = [this] { remove(); },
                                              .icon = tk::Icon(merIcon(glyph::delete_), {.size = 18}),
                                              .child = tk::Text(l.delete_()),
                                              .key = QStringLiteral("part-delete")}));
        actions.push_back(tk::Spacer());
        actions.push_back(tk::FilledButton({.onPressed = [this] { save(); }, .child = tk::Text(l.expSave()), .key = QStringLiteral("part-save")}));
        rows.push_back(tk::Row({.spacing = 8, .children = std::move(actions)}));
        return tk::SingleChildScrollView({.padding = tk::EdgeInsets{.left = 20, .right = 20, .bottom = 20},
                                          .child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                               .mainAxisSize = tk::MainAxisSize::min,
                                                               .spacing = 12,
                                                               .children = std::move(rows)})});
    }

private:
    // The limit is enforced while typing, so saving needs no length check for these fields.
    static tk::WidgetPtr textField(const std::shared_ptr<tk::TextEditingController>& c, const QString& label, int max, const QString& key) {
        return tk::TextField({.controller = c, .decoration = {.labelText = label}, .inputFormatters = {tk::formatters::lengthLimit(max)}, .key = key});
    }

    // Blank text becomes none and not an empty string. partTitle and the facts line test just for
    // presence, and an empty string would leave a bare separator there.
    static std::optional<QString> trimmed(const tk::TextEditingController& c) {
        const QString t = c.text().trimmed();
        return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
    }

    // Checks the readings, gathers a whole CarPart, closes the sheet and then starts the write. A
    // failed check returns early with the sheet still open and the input untouched.
    void save() {
        const PartSheetArgs& a = widget().args;
        const std::optional<qint64> fittedKm = intOf(*km_);
        // The removal reading counts while the switch is on; text left in the hidden field is
        // ignored, so switching off really puts the part back on the car.
        const std::optional<qint64> outKm = removed_ ? intOf(*outKm_) : std::nullopt;
        // Both readings must be present to be compared. Fitted at 50,000 and removed at 48,000 is
        // refused, while removal at exactly 50,000 passes.
        if (fittedKm && outKm && *outKm < *fittedKm) {
            setState([&] { outError_ = L10nX::l(context()).workKmBad(); });
            return;
        }
        const std::optional<CarPart>& x = a.existing ? a.existing : a.draft;
        GarageFacade& app = AppScope::read<GarageFacade>(context());
        CarPart p;
        p.id = id_;
        p.category = category_;
        p.fittedOn = isoDay(day_);
        p.work = work_;
        // The name is taken for jobs as well, although they show no name field, so a name that
        // came with the entry survives an edit. The brand is kept for parts alone.
        p.name = trimmed(*name_);
        if (!work_) p.brand = trimmed(*brand_);
        p.origin = origin_;
        p.shop = trimmed(*shop_);
        // The part is built from nothing, so values without a field in the form have to be carried
        // over by hand. A new CarPart member needs a line here or a field above, else editing
        // drops it.
        if (x) {
            p.shopPhone = x->shopPhone;
            p.note = x->note;
        }
        // Whole prices are stored as integers and others as doubles: 25000.0 becomes 25000, 12.5
        // stays 12.5. The bound matches the one in formText. Currency is saved just with a price,
        // as it means nothing alone.
        if (const auto price = numOf(*price_)) {
            p.price = *price == std::floor(*price) && std::fabs(*price) < 9e15 ? Num(qint64(*price)) : Num(*price);
            p.currency = currency_;
        }
        p.warrantyMonths = intOf(*months_);
        p.warrantyKm = intOf(*wkm_);
        // An earlier removal day is kept on later edits; a part newly marked as removed gets
        // today. With a day always set, onCar sees the removal even when no reading was entered.
        if (removed_) p.removedOn = x && x->removedOn ? *x->removedOn : isoDay(rt::localDate(app.clock().now()));
        p.fittedKm = fittedKm;
        p.removedKm = outKm;
        // The free text goes through codesOf again, so typed lower case, commas and repeats are
        // sorted out before storing.
        p.codes = codesOf(codes_->text());
        // The facade is looked up while the sheet is still in the tree, since its context cannot
        // be relied on after the pop.
        LogFacade* log = paperLog(context());
        tk::Navigator::pop(context());
        // The car book owns the write: it runs on after the sheet has gone.
        if (log) run(log->saveEntry(a.vehicleId, QStringLiteral("part"), p.toData(), givenEntryId(p.id)));
    }

    // Offered for an existing entry alone, so `id_` is that entry's own id. The order is the same
    // as in saving: facade first, then close, then delete.
    void remove() {
        LogFacade* log = paperLog(context());
        tk::Navigator::pop(context());
        if (log) run(log->deleteEntry(widget().args.vehicleId, id_));
    }

    rt::Task<void> pickDay() {
        // Today is read when the picker opens, so a form left open past midnight still allows the
        // new day.
        const rt::LocalDate today = rt::localDate(AppScope::read<GarageFacade>(context()).clock().now());
        tk::DatePickerArgs pick = pastDayPicker(day_, today);
        const std::optional<QDate> day = co_await tk::showDatePicker(context(), std::move(pick));
        // Closing the picker without a choice leaves the day as it was.
        if (!day) co_return;
        setState([&] { day_ = rt::LocalDate{day->year(), day->month(), day->day()}; });
    }

    // Settled once on opening; it separates a workshop job from a part and is not changed by the
    // form.
    bool work_ = false;
    QString id_, category_, currency_;
    std::optional<QString> origin_;
    // The controllers live in the state and not in the build, so typed text survives each rebuild.
    std::shared_ptr<tk::TextEditingController> name_ = std::make_shared<tk::TextEditingController>(),
                                               brand_ = std::make_shared<tk::TextEditingController>(),
                                               shop_ = std::make_shared<tk::TextEditingController>(),
                                               price_ = std::make_shared<tk::TextEditingController>(),
                                               km_ = std::make_shared<tk::TextEditingController>(),
                                               months_ = std::make_shared<tk::TextEditingController>(),
                                               wkm_ = std::make_shared<tk::TextEditingController>(),
                                               codes_ = std::make_shared<tk::TextEditingController>(),
                                               outKm_ = std::make_shared<tk::TextEditingController>();
    // A calendar day without a time, turned into a point in time just for display.
    rt::LocalDate day_;
    bool removed_ = false;
    // Set when the two readings contradict each other and shown under the removal reading.
    std::optional<QString> outError_;
};

}  // namespace parts_page

// The category label is always there and comes first; brand and name follow when known, as in
// "label · brand · name".
QString partTitle(const AppLocalizations& l, const CarPart& part) {
    QStringList bits{partLabel(l, part.category)};
    if (part.brand) bits << *part.brand;
    if (part.name) bits << *part.name;
    return bits.join(QStringLiteral(" · "));
}

// Three outcomes: none when the part has no warranty to speak of, a fixed wording when it is over,
// otherwise what is left in time, in distance or both. Callers must keep none apart from over.
std::optional<QString> warrantyText(tk::BuildContext& context, const CarPart& part, std::optional<qint64> odometerKm) {
    const auto& l = L10nX::l(context);
    const auto w = warrantyOf(part, AppScope::of<GarageFacade>(context).clock().now(), odometerKm);
    if (!w) return std::nullopt;
    if (!w->valid) return l.partWarrantyOver();
    QStringList bits;
    if (w->endsOn) bits << l.partWarrantyLeft(fmtDate(context, rt::localAt(*w->endsOn, 12)));
    if (w->kmLeft) bits << l.partWarrantyLeftKm(l.unitKm(fmtNumber(context, *w->kmLeft)));
    return bits.join(QStringLiteral(" · "));
}

QString claimMessage(tk::BuildContext& context, const WarrantyClaimOf<SavedScan>& claim) {
    const auto& l = L10nX::l(context);
    const CarPart& p = claim.part;
    const QString price = p.price ? fmtMoney(p.price->toDouble(), p.currency) : l.okNone();
    return l.claimText(ltrIsolate(claim.code), fmtDay(context, p.fittedOn), price, fmtDate(context, claim.scan.at),
                       warrantyText(context, p).value_or(l.okNone()), partTitle(l, p));
}

tk::WidgetPtr ClaimCard::build(tk::BuildContext& ctx) const {
    const auto& l = L10nX::l(ctx);
    const auto& text = tk::Theme::of(ctx).textTheme;
    const QString body = l.claimBody(ltrIsolate(claim.code), fmtDay(ctx, claim.part.fittedOn), fmtDate(ctx, claim.scan.at),
                                     claim.part.shop.value_or(noValueText()));
    // The message and the share service are fetched during the build, so the tap handler needs no
    // context lookup and sends the text as it stood when the card was drawn.
    const QString message = claimMessage(ctx, claim);
    const auto share = tk::PlatformScope::of(ctx).share;
    const tk::ContextRef ref = ctx.ref();
    return SectionCard(
        {.child = tk::Column(
             {.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
              .mainAxisSize = tk::MainAxisSize::min,
              .spacing = 8,
              .children = {tk::Row({.spacing = 10,
                                    .children = {tk::Icon(merIcon(glyph::warning), {.color = parts_page::kOrange}),
                                                 tk::Expanded(tk::Text(l.claimTitle(), {.style = text.titleMedium}))}}),
                           tk::Text(body),
                           tk::Text(l.claimNote(), {.style = text.bodySmall}),
                           tk::Align({.alignment = tk::Alignment::centerEnd(),
                                      .child = tk::FilledButton::tonal({.onPressed =
                                                                     [ref, share, message] {
                                                                         // Without a share service on the platform the tap
                                                                         // does nothing.
                                                                         if (!share) return;
                                                                         runWhileMounted(ref, [&]() -> rt::Task<void> {
                                                                             // Service and text go in as parameters because a
                                                                             // coroutine keeps its parameters in its own frame.
                                                                             // Captures would stay in the lambda object, which is
                                                                             // gone after the call, while the share is still
                                                                             // waiting.
                                                                             return [](std::shared_ptr<tk::ShareService> s, QString m) -> rt::Task<void> {
                                                                                 co_await s->shareText(std::move(m));
                                                                             }(share, message);
                                                                         });
                                                                     },
                                                                 .icon = tk::Icon(merIcon(glyph::share), {.size = 18}),
                                                                 .child = tk::Text(l.claimShare()),
                                                                 .key = QStringLiteral("claim-share")})})}}),
         .key = QStringLiteral("claim-") + claim.code});
}

tk::WidgetPtr PartsScreen::build(tk::BuildContext& ctx) const {
    LogFacade& app = AppScope::of<LogFacade>(ctx);
    const auto& l = L10nX::l(ctx);
    const std::optional<Vehicle> car = app.currentVehicle();
    if (!car) return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.partsTitle())}), .body = tk::SizedBox({})});
    // The loading page stands in until the book is there; reading the parts earlier could show the
    // empty-list text to an owner who has entries.
    if (tk::WidgetPtr loading = carLogLoadingPage(app, car->id, {CarLogPart::book}, l.partsTitle())) return loading;
    const QString vehicleId = car->id;
    std::vector<CarPart> parts = app.carBook().parts(vehicleId);
    std::vector<PartLife> life = app.sharedFigures().partsLife(vehicleId);
    // The sorting works on a copy; the unsorted list still serves the empty test and the life
    // card, where order does not matter.
    std::vector<CarPart> ordered = parts;
    std::stable_sort(ordered.begin(), ordered.end(), [](const CarPart& a, const CarPart& b) {
        // Fitted parts come before removed ones, and within each group the latest fitting comes
        // first. Days are stored as year-month-day text, so comparing strings compares dates:
        // 2024-11-02 is after 2024-03-15. Equal days keep the book's order.
        if (parts_page::onCar(a) != parts_page::onCar(b)) return parts_page::onCar(a);
        return a.fittedOn > b.fittedOn;
    });
    std::vector<tk::WidgetPtr> items;
    for (const auto& claim : AppScope::of<DiagnosisFacade>(ctx).claimsFor(vehicleId)) items.push_back(std::make_shared<ClaimCard>(claim));
    const tk::ContextRef ref = ctx.ref();
    // Both buttons open the same sheet; the `work` flag alone turns it into the form for a
    // workshop job.
    items.push_back(tk::Wrap(
        {.spacing = 8,
         .runSpacing = 8,
         .children = {tk::FilledButton({.onPressed = [ref, vehicleId] { runWhileMounted(ref, [&] { return showPartSheet(ref, {.vehicleId = vehicleId}); }); },
                                        .icon = tk::Icon(merIcon(glyph::inventory_2), {.size = 18}),
                                        .child = tk::Text(l.partsAdd()),
                                        .key = QStringLiteral("part-add")}),
                      tk::OutlinedButton({.onPressed = [ref, vehicleId] {
                                              runWhileMounted(ref, [&] { return showPartSheet(ref, {.vehicleId = vehicleId, .work = true}); });
                                          },
                                          .icon = tk::Icon(merIcon(glyph::build), {.size = 18}),
                                          .child = tk::Text(l.partsAddWork()),
                                          .key = QStringLiteral("part-add-work")})}}));
    if (parts.empty()) items.push_back(tk::Text(l.partsEmpty(), {.textAlign = tk::TextAlign::center, .key = QStringLiteral("parts-empty")}));
    // One reading serves all the cards, so their warranties are measured against the same
    // distance.
    const std::optional<qint64> km = app.ownerLog().odometerKm(car->id);
    for (const CarPart& p : ordered) items.push_back(parts_page::partCard(ctx, vehicleId, p, km));
    items.push_back(parts_page::lifeCard(ctx, std::move(life), parts));
    return paperPage(l.partsTitle(), std::move(items));
}

std::unique_ptr<tk::StateBase> PartSheet::createState() const { return std::make_unique<parts_page::PartSheetState>(); }

// The arguments are taken by value because the coroutine outlives the caller's expression, and the
// builder holds a further copy since it may run more than once.
rt::Task<void> showPartSheet(tk::ContextRef context, PartSheetArgs args) {
    // A context that has already gone opens nothing and the task simply ends.
    if (!context) co_return;
    auto sheet = tk::showModalBottomSheet<tk::NoResult>(
        *context, [args](tk::BuildContext&) -> tk::WidgetPtr { return std::make_shared<PartSheet>(args); },
        tk::SheetOptions{.showDragHandle = true, .isScrollControlled = true, .name = QStringLiteral("PartSheet")});
    // Ends when the sheet closes and hands back nothing: saving and deleting start their own
    // writes.
    co_await std::move(sheet);
}

}  // namespace mer
