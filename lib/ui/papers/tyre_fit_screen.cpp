/*
 * Compares the tyre size on a car with a proposed one and shows what the change does to speed,
 * distance, engine revs, ride height, fuel use and axle ratio. Five text controllers, a fitting
 * date and a checkbox are the shared state; the results are worked out again from them on each
 * build. An edit goes through changed(), which hands the whole form to the draft store and
 * rebuilds without waiting for the write. initState() must run first, since it loads the draft and
 * creates the controllers in the order of kFields, and the rest of the code finds them by that
 * index.
 */
#include "lib/ui/papers/tyre_fit_screen.h"

#include "lib/controller/facades/log_facade.h"
#include "lib/core/base/json_read.h"
#include "lib/core/carlog/figures/tyre_size.h"
#include "lib/core/carlog/form_drafts.h"
#include "lib/controller/facades/owner_log_ops.h"
#include "lib/core/carlog/warranty.h"
#include "lib/core/storage/kv_store.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/kit/loads.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/form_bits.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/look.h"
#include "lib/ui/kit/look_roles.h"
#include "lib/ui/kit/screen_work.h"
#include "lib/ui/papers/paper_pieces.h"
#include "lib/ui/vehicle/vin_field.h"
#include "runtime/numbers.h"
#include "toolkit/controls.h"
#include "toolkit/controls/pickers.h"
#include "toolkit/paint/canvas.h"
#include "toolkit/paint/custom_paint.h"
#include "toolkit/scaffold.h"
#include "toolkit/scroll.h"
#include "toolkit/text_field.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <QDate>
#include <algorithm>
#include <array>
#include <cmath>

namespace mer {
namespace tyre_fit_page {

// Field names in stored order.
constexpr std::array<const char*, 5> kFields{"old", "new", "l", "axle", "gear"};

// Any verdict other than "ok" or "watch" gets the strongest wording. verdictColour branches on the
// same strings, so a new verdict has to be added to both or its text and colour will disagree.
QString verdictText(const AppLocalizations& l, const QString& verdict) {
    if (verdict == u"ok") return l.tfOk();
    if (verdict == u"watch") return l.tfWatch();
    return l.tfMuch();
}

tk::Color verdictColour(const QString& verdict) {
    if (verdict == u"ok") return 0xFF2E9E5B;
    if (verdict == u"watch") return 0xFFB7791F;
    return 0xFFC2410C;
}

// A figure with exactly `digits` decimals, by the one number printer.
QString fixedFigure(double value, int digits) { return fmtNumberIn(QStringLiteral("en"), value, {.maxDecimals = digits, .minDecimals = digits}); }

// A figure with its sign ("+" above zero), the decimals and the suffix, kept
// left to right inside right-to-left text.
QString signedFigure(int digits, double value, const QString& suffix) {
    // The plus is decided on the rounded text, not on the raw value: 0.04 with one digit prints as
    // 0.0 and gets no sign, while 0.06 prints as +0.1. Nothing is added to a value below zero
    // here.
    const QString figure = fixedFigure(value, digits);
    return ltrIsolate((value > 0 && figure != fixedFigure(0, digits) ? QStringLiteral("+") : QString()) + figure + suffix);
}

// Draws the two tyres side by side on one ground line and at one scale, the old one on the left,
// so that the difference in height can be seen directly. Colours are passed in because paint() has
// no build context to read a theme from.
class Circles : public tk::CustomPainter {
public:
    Circles(TyreChange change, tk::Color oldColour, tk::Color newColour, tk::Color ink)
        : change(change), oldColour(oldColour), newColour(newColour), ink(ink) {}

    void paint(tk::Canvas& c, tk::Size s) const override {
        const double w = s.width, h = s.height;
        const double biggest = std::max(change.oldSize.diameterMm, change.newSize.diameterMm);
        // Leaves the canvas blank when neither tyre has a diameter, since the scale below divides
        // by it.
        if (biggest <= 0) return;
        // The larger tyre fills the height less 4 pixels above and 4 below. At a height of 132 and
        // diameters of 802.8 and 859.3 mm the scale is 124 / 859.3, about 0.144 pixels per mm,
        // which makes the old tyre about 116 pixels tall.
        const double scale = (h - 8) / biggest;
        const double ground = h - 4;
        tyre(c, 0.3 * w, ground, change.oldSize, scale, oldColour, 2);
        tyre(c, 0.7 * w, ground, change.newSize, scale, newColour, 3);
        c.drawLine(0, ground, w, ground, tk::Paint::stroke(atAlpha(ink, 0.35), 1));
        // The top edge of the old tyre, carried across to the new one as a dashed line so the eye
        // can measure the gap. Each dash is 4 pixels long in a step of 9, from one tyre's centre
        // to the other's.
        const double top = ground - change.oldSize.diameterMm * scale;
        const tk::Paint dash = tk::Paint::stroke(atAlpha(ink, 0.40), 1);
        for (double x = 0.3 * w; x < 0.7 * w; x += 9) c.drawLine(x, top, x + 4, top, dash);
    }

    bool shouldRepaint(const tk::CustomPainter& old) const override {
        const auto& o = static_cast<const Circles&>(old);
        return o.change.ratio() != change.ratio() || o.newColour != newColour;
    }

    TyreChange change;
    tk::Color oldColour, newColour, ink;

private:
    // Places the centre one radius above the ground, so tyres of different size both rest on the
    // line. The rim is given in inches and is turned into millimetres with 25.4 before the shared
    // scale applies: a 17 inch rim is 431.8 mm across.
    static void tyre(tk::Canvas& c, double cx, double ground, const TyreSize& t, double scale, tk::Color colour, double stroke) {
        const double r = t.diameterMm * scale / 2;
        const double cy = ground - r;
        tk::Paint fill;
        fill.color = atAlpha(colour, 0.16);
        c.drawCircle(cx, cy, r, fill);
        c.drawCircle(cx, cy, r, tk::Paint::stroke(colour, stroke));
        c.drawCircle(cx, cy, t.rimInch * 25.4 * scale / 2, tk::Paint::stroke(colour, 1.5));
        tk::Paint dot;
        dot.color = colour;
        c.drawCircle(cx, cy, 3, dot);
    }
};

// Holds the form for one car. The vehicle is picked up once in initState() and serves as the
// draft's key and as the source of the expenses for the measured fuel.
class TyreFitState : public tk::State<TyreFitScreen> {
public:
    void initState() override {
        LogFacade& app = AppScope::read<LogFacade>(context());
        vehicle_ = app.currentVehicle();
        // With no current vehicle the key stays empty, and the draft is both read and kept under
        // that empty key. It has to be set before the read below.
        draftCar_ = vehicle_ ? std::optional<QString>(vehicle_->id) : std::nullopt;
        // Starts from an empty object, so a draft that is absent or is not a JSON object leaves
        // each field at its default instead of failing.
        rt::Json kept = rt::Json::object();
        if (const std::optional<rt::Json> got = app.drafts().read(FormDraft::tyreFit, draftCar_); got && got->is_object()) kept = *got;
        for (const char* name : kFields) {
            auto c = std::make_shared<tk::TextEditingController>();
            // Text from the draft wins; only the gear has a default, used when the draft yields no
            // text for it. The name is compared as a string_view because comparing two char
            // pointers would compare addresses.
            if (const auto text = jText(kept, name)) c->setText(*text);
            else if (std::string_view(name) == "gear") c->setText(QStringLiteral("1.00"));
            fields_.push_back(c);
        }
        if (const auto on = jText(kept, "on")) fitted_ = rt::parseDay(*on);
        if (const auto set = jBool(jField(kept, "set"))) odometerSet_ = *set;
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        const auto oldSize = parsed(0), newSize = parsed(1);
        std::vector<tk::WidgetPtr> items{
            tk::Text(l.tfSub()),
            sizeField(0, l.tfOld(), QStringLiteral("265/70R17"), l),
            sizeField(1, l.tfNew(), QStringLiteral("285/75R17"), l),
            tk::Text(l.tfHint(), {.style = text.bodySmall}),
        };
        // Results need both sizes. While either one does not parse, the page shows just the two
        // fields, the hint and the closing note.
        if (oldSize && newSize) {
            const TyreChange change{*oldSize, *newSize};
            for (tk::WidgetPtr& card : results(ctx, change)) items.push_back(std::move(card));
        }
        items.push_back(tk::Text(l.tfNote(), {.style = text.bodySmall}));
        return paperPage(l.tfTitle(), std::move(items));
    }

private:
    // Trimmed here, so parsing, the error check and the stored draft all work on the same text.
    QString fieldText(std::size_t i) const { return fields_[i]->text().trimmed(); }
    std::optional<TyreSize> parsed(std::size_t i) const { return TyreSize::parse(fieldText(i)); }

    tk::WidgetPtr sizeField(std::size_t i, const QString& label, const QString& hint, const AppLocalizations& l) {
        const QString typed = fieldText(i);
        std::optional<QString> error;
        // Holds the error back for the first five characters, so someone who has just begun typing
        // is not told the size is wrong. "265/7" shows no error; from the sixth character on, text
        // that does not parse does.
        if (typed.size() > 5 && !TyreSize::parse(typed)) error = l.tfBad();
        return tk::TextField({.controller = fields_[i],
                              .decoration = {.labelText = label, .hintText = hint, .errorText = error},
                              .textDirection = tk::TextDirection::ltr,
                              .autocorrect = false,
                              .enableSuggestions = false,
                              .inputFormatters = {latinDigitsFormatter(), capitalsFormatter(), tk::formatters::lengthLimit(24)},
                              .onChanged = [this](const QString&) { changed(); },
                              .key = QStringLiteral("tf-") + QString::fromLatin1(kFields[i])});
    }

    // The key sits on the text and not on the row, so looking it up leads straight to the sentence
    // shown.
    tk::WidgetPtr line(tk::BuildContext& ctx, char32_t icon, const QString& says, const QString& key) {
        return tk::Row({.spacing = 10,
                        .children = {tk::Icon(merIcon(icon), {.size = 20, .color = MerLook::of(ctx).accent()}),
                                     tk::Expanded(tk::Text(says, {.key = key}))}});
    }

    static tk::WidgetPtr card(std::vector<tk::WidgetPtr> children, QString key = {}) {
        return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                 .mainAxisSize = tk::MainAxisSize::min,
                                                 .spacing = 8,
                                                 .children = std::move(children)}),
                            .key = std::move(key)});
    }

    // Builds the three result cards in order: the comparison, the fuel and the axle.
    std::vector<tk::WidgetPtr> results(tk::BuildContext& ctx, const TyreChange& change) {
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        const MerLook look = MerLook::of(ctx);
        const double p = change.percent();
        const QString verdict = change.verdict();
        QString headline = l.tfSame();
        // A difference under 0.15 percent counts as the same size. Above that the wording carries
        // the direction and the figure loses its sign, so -3.2 becomes "3.2" in the "smaller"
        // sentence.
        if (p != 0 && std::abs(p) >= 0.15) {
            const QString figure = fixedFigure(std::abs(p), 1);
            headline = p > 0 ? l.tfBigger(figure) : l.tfSmaller(figure);
        }
        tk::TextStyle verdictStyle = text.bodyMedium;
        verdictStyle.color = verdictColour(verdict);
        // The drawing is kept out of the semantics tree, and the lines below it give the figures
        // as text. The lift is half the difference in diameter, because only the radius below the
        // axle raises the car: 802.8 to 859.3 mm gives +28. A distance that cannot be rounded to
        // an integer shows as 0.
        std::vector<tk::WidgetPtr> main{
            tk::ExcludeSemantics(tk::CustomPaint({.painter = std::make_shared<Circles>(change, look.muted(), look.vivid(), tk::Theme::of(ctx).colorScheme.onSurface),
                                                  .height = 132})),
            tk::Text(headline, {.style = text.titleMedium, .key = QStringLiteral("tf-percent")}),
            tk::Text(verdictText(l, verdict), {.style = verdictStyle}),
            line(ctx, glyph::speed, l.tfSpeed(ltrIsolate(fixedFigure(change.realSpeed(), 1))), QStringLiteral("tf-speed")),
            line(ctx, glyph::navigation, l.tfMer(ltrIsolate(fmtNumber(ctx, rt::roundToInt(change.realKm()).value_or(0)))), QStringLiteral("tf-mer")),
            line(ctx, glyph::autorenew, l.tfRpm(signedFigure(1, change.rpmPercent(), QStringLiteral("%"))), QStringLiteral("tf-rpm")),
            line(ctx, glyph::swap_vert, l.tfLift(signedFigure(0, (change.newSize.diameterMm - change.oldSize.diameterMm) / 2, {})), QStringLiteral("tf-lift")),
        };
        const double wider = change.newSize.widthMm - change.oldSize.widthMm;
        // Below half a millimetre the figure would round to 0, so the line is left out. Going from
        // 265 to 285 shows +20.
        if (std::abs(wider) >= 0.5) main.push_back(line(ctx, glyph::swap_horiz, l.tfWide(signedFigure(0, wider, {})), QStringLiteral("tf-wide")));

        // The verdict is part of the first card's key, for example "tf-ok", so the key changes
        // along with the verdict.
        return {card(std::move(main), QStringLiteral("tf-") + verdict), fuelCard(ctx, change), axleCard(ctx, change)};
    }

    // Shows two separate fuel figures: one corrected from the consumption the user types in, and
    // one measured from the car's own expenses before and after the fitting date. The second needs
    // a vehicle and a date.
    tk::WidgetPtr fuelCard(tk::BuildContext& ctx, const TyreChange& change) {
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        const double r = change.ratio();
        std::vector<tk::WidgetPtr> rows{
            tk::Text(l.tfFuel(), {.style = text.titleMedium}),
            NumberField({.controller = fields_[2], .label = l.tfFuelShown(), .decimal = true,
                         .onChanged = [this](const QString&) { changed(); }, .key = QStringLiteral("tf-l")}),
        };
        // An empty, unreadable, zero or negative entry adds no row. Otherwise the shown
        // consumption is divided by the ratio: 12.0 at a ratio of 1.07 gives 11.2.
        if (const auto shown = numOf(*fields_[2]); shown && *shown > 0)
            rows.push_back(tk::Text(l.tfFuelReal(ltrIsolate(fixedFigure(*shown / r, 1))), {.key = QStringLiteral("tf-real")}));
        rows.push_back(tk::Text(l.tfFuelWeight(), {.style = text.bodySmall}));
        if (vehicle_) {
            const QString fittedText = fitted_ ? fmtCalendarDay(L10nX::lang(ctx), *fitted_) : l.tfFitted();
            rows.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                      .child = tk::OutlinedButton({.onPressed = [this] { run(pickFitted()); },
                                                                   .icon = tk::Icon(merIcon(glyph::calendar_today), {.size = 18}),
                                                                   .child = tk::Text(fittedText),
                                                                   .key = QStringLiteral("tf-fitted")})}));
            if (fitted_) {
                rows.push_back(tk::CheckboxListTile({.value = odometerSet_,
                                                     .onChanged = [this](std::optional<bool> v) {
                                                         odometerSet_ = v.value_or(false);
                                                         changed();
                                                     },
                                                     .title = tk::Text(l.tfSet()),
                                                     .key = QStringLiteral("tf-set")}));
                // The car's expenses, read off the window's thread the
                // first time: the measured fuel shows once they are in.
                LogFacade& app = AppScope::of<LogFacade>(ctx);
                // Gives the conditional below an lvalue for its other branch. A temporary vector
                // there would make the whole expression a value and copy the store's list on each
                // build. Being static, it also outlives the reference.
                static const std::vector<Expense> none;
                const bool read = app.carLogLoaded(vehicle_->id, {CarLogPart::expenses});
                // The store's own list, not a copy.
                const std::vector<Expense>& expenses = read ? app.ownerLog().expensesView().live(vehicle_->id) : none;
                // Measured only once the expenses are loaded, so that a list still being read is
                // not reported as too few entries. The three outcomes below are loading, not
                // enough data, and a result.
                const std::optional<TyreFuel> fuel = read ? measuredFuel(expenses, change, *fitted_, odometerSet_) : std::nullopt;
                if (!read) {
                    rows.push_back(loadingBlock(QStringLiteral("carlog-loading")));
                } else if (!fuel) {
                    rows.push_back(tk::Text(l.tfNotEnough(), {.key = QStringLiteral("tf-few")}));
                } else {
                    // The change is relative to the consumption before fitting: 12.0 before and
                    // 12.6 after shows +5.0%.
                    rows.push_back(tk::Text(l.tfMeasured(ltrIsolate(fixedFigure(fuel->before, 1)), ltrIsolate(fixedFigure(fuel->after, 1)),
                                                         signedFigure(1, (fuel->after / fuel->before - 1) * 100, QStringLiteral("%"))),
                                            {.key = QStringLiteral("tf-measured")}));
                    rows.push_back(tk::Text(l.tfMeasuredFrom(fmtNumber(ctx, qint64(fuel->beforeTanks)), fmtNumber(ctx, qint64(fuel->afterTanks))),
                                            {.style = text.bodySmall}));
                }
            }
        }
        return card(std::move(rows));
    }

    // Works out the axle ratio that would make up for the new tyre size and compares engine revs
    // for the present and the suggested ratio.
    tk::WidgetPtr axleCard(tk::BuildContext& ctx, const TyreChange& change) {
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        const double r = change.ratio();
        std::vector<tk::WidgetPtr> rows{
            tk::Text(l.tfAxle(), {.style = text.titleMedium}),
            tk::Row({.spacing = 12,
                     .children = {tk::Expanded(NumberField({.controller = fields_[3], .label = l.tfAxleNow(), .decimal = true,
                                                            .onChanged = [this](const QString&) { changed(); }, .key = QStringLiteral("tf-axle")})),
                                  tk::Expanded(NumberField({.controller = fields_[4], .label = l.tfGear(), .decimal = true,
                                                            .onChanged = [this](const QString&) { changed(); }, .key = QStringLiteral("tf-gear")}))}}),
        };
        const std::optional<double> axle = numOf(*fields_[3]);
        // Ratios outside 2 to 8, both ends included, add no results. This also covers an empty
        // field and half-typed numbers such as 37 on the way to a decimal.
        if (axle && *axle >= 2 && *axle <= 8) {
            const std::optional<double> gearTyped = numOf(*fields_[4]);
            // A missing, zero or negative gear counts as 1.0, so the revs can still be worked out
            // while that field is being edited.
            const double gear = gearTyped && *gearTyped > 0 ? *gearTyped : 1.0;
            // With an axle of 3.73 and a ratio of 1.07 the wanted axle is 3.99. The "feels like"
            // row below divides instead and gives 3.49 for the present axle on the new tyres.
            const double want = r * *axle;
            const std::array<double, 2> near = nearestAxles(want);
            const QString nearText = ltrIsolate(fixedFigure(near[0], 2) + QStringLiteral(" · ") + fixedFigure(near[1], 2));
            rows.push_back(tk::Text(l.tfAxleWant(ltrIsolate(fixedFigure(want, 2))), {.key = QStringLiteral("tf-want")}));
            rows.push_back(tk::Text(l.tfAxleNear(nearText), {.key = QStringLiteral("tf-near")}));
            rows.push_back(tk::Text(l.tfAxleFeels(ltrIsolate(fixedFigure(*axle / r, 2)))));
            const auto rpm = [&](const TyreSize& t, double a) { return ltrIsolate(fmtNumber(ctx, engineRpm(t, a, gear))); };
            // Three cases at the same gear: old tyres with the present axle, new tyres with the
            // present axle, and new tyres with the first of the two near ratios. That ratio is
            // also passed as the last argument, so the sentence can name it.
            rows.push_back(tk::Text(l.tfRpmAt(rpm(change.oldSize, *axle), rpm(change.newSize, *axle), rpm(change.newSize, near[0]),
                                              ltrIsolate(fixedFigure(near[0], 2))),
                                    {.key = QStringLiteral("tf-rpms")}));
            rows.push_back(tk::Text(l.tfAxleNote(), {.style = text.bodySmall}));
        }
        return card(std::move(rows));
    }

    // Keeps the whole state under the car's key, then builds again.
    void changed() {
        // Rebuilt from scratch on each edit, with the same names initState() reads; a name changed
        // in one place only would lose that value on the next opening. A missing fitting date is
        // written as null.
        rt::Json kept = rt::Json::object();
        for (std::size_t i = 0; i < kFields.size(); ++i) kept[kFields[i]] = fieldText(i).toStdString();
        kept["on"] = fitted_ ? rt::Json(isoDay(*fitted_).toStdString()) : rt::Json(nullptr);
        kept["set"] = odometerSet_;
        run(store(std::move(kept)));
        setState();
    }

    // Takes the JSON by value so that the coroutine owns it until the write is done; a reference
    // would point to a local of changed(), which returns earlier.
    rt::Task<void> store(rt::Json kept) {
        const rt::SharedFuture<void> write = AppScope::read<LogFacade>(context()).drafts().keep(FormDraft::tyreFit, kept, draftCar_);
        co_await write;
    }

    rt::Task<void> pickFitted() {
        // Today comes from the app's clock and not from the system, and it is also the picker's
        // starting day when no date has been chosen yet.
        const rt::LocalDate today = rt::localDate(AppScope::read<LogFacade>(context()).clock().now());
        const rt::LocalDate start = fitted_.value_or(today);
        tk::DatePickerArgs pick = pastDayPicker(start, today);
        const std::optional<QDate> day = co_await tk::showDatePicker(context(), std::move(pick));
        // Closing the picker without a choice keeps the earlier date and writes nothing.
        if (!day) co_return;
        fitted_ = rt::LocalDate{day->year(), day->month(), day->day()};
        changed();
    }

    std::optional<Vehicle> vehicle_;
    std::optional<QString> draftCar_;  // the tyre fit's draft is one per vehicle
    // One controller per entry of kFields, in the same order: 0 and 1 are the sizes, 2 the shown
    // consumption, 3 the axle and 4 the gear. Reordering kFields without changing these indexes
    // would mix up the fields.
    std::vector<std::shared_ptr<tk::TextEditingController>> fields_;
    // Empty until a day is picked or read from the draft; while it is empty, the checkbox and the
    // measured fuel stay hidden.
    std::optional<rt::LocalDate> fitted_;
    // Handed to measuredFuel() along with the expenses, so ticking the box works out the measured
    // result again. It is kept in the draft even while no date is set.
    bool odometerSet_ = false;
};

}  // namespace tyre_fit_page

std::unique_ptr<tk::StateBase> TyreFitScreen::createState() const { return std::make_unique<tyre_fit_page::TyreFitState>(); }

}  // namespace mer
