/*
 * Draws the form for a car's deposit or sale contract and shares the finished PDF.
 * ContractScreenState fills the fields from the screen's arguments or the current vehicle, and
 * keeps text in controllers and choices in plain members that build() reads. A press on the button
 * runs make(), which checks price, car and paid amount; body() then packs the form into JSON and
 * send() passes it to the facade and the share service. busy_ spans that last step, so one
 * contract is made at a time.
 */
#include "lib/ui/carhistory/contract_screen.h"

#include "lib/controller/facades/diagnosis_facade.h"
#include "lib/core/base/checked_math.h"
#include "lib/core/carlog/warranty.h"
#include "lib/core/catalog/catalog_sync.h"
#include "lib/core/records/passport_choices.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/carhistory/page_padding.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/form_bits.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/vehicle_titles.h"
#include "lib/ui/kit/viewers.h"
#include "runtime/clock.h"
#include "toolkit/controls.h"
#include "toolkit/controls/choice.h"
#include "toolkit/controls/pickers.h"
#include "toolkit/platform/services.h"
#include "toolkit/scaffold.h"
#include "toolkit/scroll.h"
#include "toolkit/text_field.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"
#include "toolkit/build_later.h"

#include <QHash>
#include <cmath>
#include <exception>
#include <functional>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace mer {

namespace contract_screen_detail {

// The standard clauses, in the order they are offered.
struct Clause {
    // Used as the tick's identity in terms_, as the tail of the widget key and as the word sent in
    // the contract; the text below is for the screen alone.
    const char* key;
    QString (AppLocalizations::*text)() const;
};
// This order rules the screen, not the contract: the terms are sent in the order of terms_.
const Clause kClauses[] = {
    {"fines_seller", &AppLocalizations::ctTFines},       {"papers_clean", &AppLocalizations::ctTPapers},
    {"inspect_first", &AppLocalizations::ctTInspect},    {"no_hidden", &AppLocalizations::ctTHidden},
    {"deposit_back", &AppLocalizations::ctTBack},        {"deposit_lost", &AppLocalizations::ctTLost},
    {"transfer_cost_buyer", &AppLocalizations::ctTCostBuyer}, {"transfer_cost_seller", &AppLocalizations::ctTCostSeller},
};

// Every name passed to controller() has to stand here. initState() makes one controller per name,
// and a name without one would give a null pointer that controller() dereferences.
const char* const kFields[] = {"seller", "sellerPhone", "buyer", "buyerPhone", "car", "year",
                               "color", "plate", "km", "price", "paid", "known"};

class ContractScreenState : public tk::State<ContractScreen> {
public:
    // What the caller passed wins over the current vehicle, field by field. The controllers are
    // made first, because everything after them writes into them.
    void initState() override {
        for (const char* name : kFields) fields_.insert(QString::fromLatin1(name), std::make_shared<tk::TextEditingController>());
        const ContractScreenArgs& in = widget().args;
        DiagnosisFacade& app = AppScope::read<DiagnosisFacade>(context());
        lang_ = app.localeCode();
        // A missing and an empty currency both become IQD, so currency_ is never empty.
        currency_ = in.currency && !in.currency->isEmpty() ? *in.currency : QStringLiteral("IQD");
        const std::optional<Vehicle> current = app.currentVehicle();
        if (in.car)
            controller("car").setText(*in.car);
        else if (current)
            controller("car").setText(vehicleModelLine(context(), app.catalog().bundle(), *current));
        if (in.year) controller("year").setText(QString::number(*in.year));
        // The current vehicle's reading is taken only when the caller named no car. Otherwise the
        // form could join one car's name with another car's mileage.
        if (in.km)
            controller("km").setText(QString::number(*in.km));
        else if (!in.car && current && current->odometerKm)
            controller("km").setText(QString::number(*current->odometerKm));
        // The price is filled in only if realToWhole() can give a whole number for it; if not, the
        // field stays empty for the user.
        if (const std::optional<qint64> price = in.price ? realToWhole(*in.price) : std::nullopt) controller("price").setText(QString::number(*price));
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        std::vector<tk::WidgetPtr> list;

        list.push_back(SectionCard(
            {.child = tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                               .spacing = 12,
                               .children = {tk::Icon(merIcon(glyph::info), {.color = theme.colorScheme.primary}),
                                            tk::Expanded({.child = tk::Text(l.ctIntro())})}}),
             .key = "ct-intro"}));
        list.push_back(tk::SegmentedButton<QString>(
            {.segments = {{.value = QStringLiteral("deposit"), .label = l.ctDeposit()}, {.value = QStringLiteral("sale"), .label = l.ctSale()}},
             .selected = {kind_},
             .onSelectionChanged =
                 [this](const std::set<QString>& chosen) {
                     // An empty choice is ignored, so kind_ keeps a value; the contract and the
                     // file name both depend on it.
                     if (!chosen.empty()) setState([&] { kind_ = *chosen.begin(); });
                 },
             .keyPrefix = "ct-kind",
             .key = "ct-kind"}));
        list.push_back(pair(field(ctx, "seller", l.ctSeller()), field(ctx, "sellerPhone", l.ctPhone(), {}, 30, true)));
        list.push_back(pair(field(ctx, "buyer", l.ctBuyer()), field(ctx, "buyerPhone", l.ctPhone(), {}, 30, true)));
        list.push_back(field(ctx, "car", l.buyCar(), carError_, 120));
        list.push_back(pair(field(ctx, "plate", l.ctPlate(), {}, 40), field(ctx, "color", l.ctColour())));
        list.push_back(pair(number("year", l.buyYear()), number("km", l.inspMer())));
        list.push_back(pair(number("price", l.ctPrice(), priceError_, true), number("paid", l.ctPaid(), paidError_, true)));

        std::vector<tk::WidgetPtr> chips;
        QStringList codes{QStringLiteral("IQD"), QStringLiteral("USD")};
        // A currency handed in from outside gets a chip of its own: with "EUR" the row is IQD,
        // USD, EUR. So the selected currency is always among the chips.
        if (!codes.contains(currency_)) codes.push_back(currency_);
        for (const QString& code : codes)
            chips.push_back(tk::ChoiceChip({.label = code,
                                            .selected = code == currency_,
                                            .onSelected = [this, code](bool) { setState([&] { currency_ = code; }); },
                                            .key = "ct-currency-" + code}));
        list.push_back(tk::Wrap({.spacing = 8, .runSpacing = 8, .children = std::move(chips), .key = "ct-currency"}));

        // The callbacks write the member directly, without setState(), because pickDay() already
        // calls them inside one.
        list.push_back(pair(dateButton(ctx, "ct-rest", l.ctRestOn(), restOn_, [this](rt::LocalDate d) { restOn_ = d; }),
                            dateButton(ctx, "ct-handover", l.ctHandover(), handoverOn_, [this](rt::LocalDate d) { handoverOn_ = d; })));
        list.push_back(field(ctx, "known", l.ctKnown(), {}, 600));

        // Below the first screen: the terms, the language and the button come
        // in the frame after the page's first.
        std::vector<tk::WidgetPtr> below;
        below.push_back(tk::Padding({.padding = tk::EdgeInsets{.top = 12, .bottom = 4},
                                     .child = tk::Text(l.ctTerms(), {.style = theme.textTheme.titleSmall})}));
        // The ticks are read from terms_ at each build, so when tick() removes the opposite clause
        // its box clears in the same rebuild.
        for (const Clause& clause : kClauses) {
            const QString key = QString::fromLatin1(clause.key);
            below.push_back(tk::CheckboxListTile({.value = terms_.contains(key),
                                                 .onChanged = [this, key](std::optional<bool> on) { tick(key, on.value_or(false)); },
                                                 .title = tk::Text((l.*clause.text)()),
                                                 .key = "ct-term-" + key}));
        }

        std::vector<tk::WidgetPtr> languages;
        // Sets the language of the paper, sent as "locale". It starts as the app's language, and
        // changing it leaves the screen's own texts alone.
        for (const ReportLanguage& language : reportLanguages()) {
            const QString code = language.code;
            languages.push_back(tk::ChoiceChip({.label = language.name,
                                                .selected = code == lang_,
                                                .onSelected = [this, code](bool) { setState([&] { lang_ = code; }); },
                                                .key = "ct-lang-" + code}));
        }
        below.push_back(tk::Padding({.padding = tk::EdgeInsets{.top = 12, .bottom = 4},
                                     .child = tk::Text(l.ctLang(), {.style = theme.textTheme.titleSmall})}));
        below.push_back(tk::Wrap({.spacing = 8, .runSpacing = 8, .children = std::move(languages), .key = "ct-lang"}));

        below.push_back(tk::Padding(
            {.padding = tk::EdgeInsets{.top = 12},
             .child = tk::Align(
                 {.alignment = tk::Alignment::centerStart(),
                  .child = tk::FilledButton(
                      {.onPressed = busy_ ? tk::VoidCallback() : tk::VoidCallback([this] { make(); }),
                       .icon = busy_ ? tk::WidgetPtr(tk::SizedBox({.width = 18,
                                                                   .height = 18,
                                                                   .child = tk::CircularProgressIndicator({.strokeWidth = 2, .size = 18})}))
                                     : tk::WidgetPtr(tk::Icon(merIcon(glyph::picture_as_pdf), {.size = 18})),
                       .child = tk::Text(l.ctMake()),
                       .key = "ct-make"})})}));
        list.push_back(tk::BuildLater({.height = 600,
                                       .child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                            .mainAxisSize = tk::MainAxisSize::min,
                                                            .spacing = 10,
                                                            .children = std::move(below)}),
                                       .key = "ct-below"}));

        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.ctTitle())}),
                             .body = tk::ListView({.padding = historyPagePadding(ctx),
                                                   .children = {tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                                            .mainAxisSize = tk::MainAxisSize::min,
                                                                            .spacing = 10,
                                                                            .children = std::move(list)})}})});
    }

private:
    // Precondition: the name is one of kFields.
    tk::TextEditingController& controller(const char* name) { return *fields_.value(QString::fromLatin1(name)); }

    // The trimmed text of a field; none when blank.
    std::optional<QString> trimmed(const char* name) {
        const QString text = controller(name).text().trimmed();
        if (text.isEmpty()) return std::nullopt;
        return text;
    }

    static tk::WidgetPtr pair(tk::WidgetPtr start, tk::WidgetPtr end) {
        return tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                        .spacing = 12,
                        .children = {tk::Expanded({.child = std::move(start)}), tk::Expanded({.child = std::move(end)})}});
    }

    // The phone variant is forced left to right so that a number reads properly on a right-to-left
    // page; other fields leave the direction open. The comparison with "known" goes through
    // string_view to compare the letters and not the two pointers.
    tk::WidgetPtr field(tk::BuildContext&, const char* name, const QString& label, std::optional<QString> error = {},
                        int max = 80, bool phone = false) {
        const QString key = QString::fromLatin1(name);
        return tk::TextField({.controller = fields_.value(key),
                              .decoration = {.labelText = label, .errorText = std::move(error)},
                              .keyboardType = phone ? tk::TextInputType::phone : tk::TextInputType::text,
                              .textDirection = phone ? std::optional(tk::TextDirection::ltr) : std::nullopt,
                              .maxLines = name == std::string_view("known") ? 0 : 1,
                              .maxLength = max,
                              .key = "ct-" + key});
    }

    // The error is a text handed in by build(), filled for the two money fields, price and paid;
    // year and km are never marked.
    tk::WidgetPtr number(const char* name, const QString& label, std::optional<QString> error = {}, bool money = false) {
        const QString key = QString::fromLatin1(name);
        return NumberField({.controller = fields_.value(key), .label = label, .money = money, .errorText = std::move(error), .key = "ct-" + key});
    }

    // Without a day the button shows the label alone, otherwise the label and the day. The day is
    // copied for the callback, so the picker opens on what this build showed.
    tk::WidgetPtr dateButton(tk::BuildContext& ctx, const char* key, const QString& label, const std::optional<rt::LocalDate>& day,
                             std::function<void(rt::LocalDate)> keep) {
        const QString text = day ? label + u' ' + fmtCalendarDay(L10nX::lang(ctx), *day) : label;
        const std::optional<rt::LocalDate> chosen = day;
        return tk::OutlinedButton({.onPressed = [this, chosen, keep] { run(pickDay(chosen, keep)); },
                                   .icon = tk::Icon(merIcon(glyph::date_range), {.size = 18}),
                                   .child = tk::Text(text),
                                   .key = QString::fromLatin1(key)});
    }

    rt::Task<void> pickDay(std::optional<rt::LocalDate> chosen, std::function<void(rt::LocalDate)> keep) {
        // Today comes from the facade's clock, the same source as the rest of the app's time, and
        // not from a system call here.
        const rt::LocalDate today = rt::localDate(AppScope::read<DiagnosisFacade>(context()).clock().now());
        const rt::LocalDate start = chosen.value_or(today);
        // The range runs from 1 January of last year to 1 January two years ahead: on 15 June 2025
        // that is 2024-01-01 to 2027-01-01. It is counted from today even when a day was chosen
        // earlier.
        tk::DatePickerArgs args{.initialDate = QDate(start.year, start.month, start.day),
                                .firstDate = QDate(today.year - 1, 1, 1),
                                .lastDate = QDate(today.year + 2, 1, 1)};
        const std::optional<QDate> day = co_await tk::showDatePicker(context(), std::move(args));
        // Closing the picker without a choice leaves the earlier day as it was.
        if (!day) co_return;
        setState([&] { keep(rt::LocalDate{day->year(), day->month(), day->day()}); });
    }

    void tick(const QString& key, bool on) {
        setState([&] {
            // Removing first keeps a key from standing twice and puts a clause ticked again at the
            // end. Starting from the four defaults, clearing and ticking "papers_clean" gives
            // fines_seller, inspect_first, no_hidden, papers_clean.
            terms_.removeAll(key);
            // Leaves the lambda only; the removal above stands and the page is still rebuilt.
            if (!on) return;
            terms_.push_back(key);
            // The buyer and the seller cannot both bear the transfer cost, so ticking either
            // clause drops the other. No other pair is checked.
            if (key == u"transfer_cost_buyer") terms_.removeAll(QStringLiteral("transfer_cost_seller"));
            if (key == u"transfer_cost_seller") terms_.removeAll(QStringLiteral("transfer_cost_buyer"));
        });
    }

    // A whole amount goes as an integer, any other as a decimal.
    static rt::Json figure(double value) {
        // 12500.0 goes as 12500 and 12500.5 stays a decimal. The bound lies just below 2^53, up to
        // which a double holds every whole number exactly, and it also keeps the cast within
        // qint64. An infinite value fails the bound and takes the decimal path.
        if (std::trunc(value) == value && std::abs(value) < 9e15) return rt::Json(qint64(value));
        return rt::Json(value);
    }

    // Reads the form as it stands at the press. Blank optional entries are left out of the object
    // instead of being sent as empty strings. The caller must have checked price and car, as those
    // two members are written without a test.
    rt::Json body(double price, std::optional<double> paid) {
        rt::Json b = rt::Json::object();
        b["kind"] = rt::fromQString(kind_);
        b["locale"] = rt::fromQString(lang_);
        const auto text = [&](const char* member, const char* name) {
            if (std::optional<QString> t = trimmed(name)) b[member] = rt::fromQString(*t);
        };
        text("seller", "seller");
        text("sellerPhone", "sellerPhone");
        text("buyer", "buyer");
        text("buyerPhone", "buyerPhone");
        // Written without the blank test the other texts go through, since make() has already
        // refused an empty car.
        b["car"] = rt::fromQString(controller("car").text().trimmed());
        // Left out when the text gives no number, as is the mileage below; neither stops the
        // contract.
        if (std::optional<qint64> year = intOf(controller("year"))) b["year"] = *year;
        text("color", "color");
        text("plate", "plate");
        if (std::optional<qint64> km = intOf(controller("km"))) b["odometerKm"] = *km;
        b["price"] = figure(price);
        if (paid) b["paid"] = figure(*paid);
        b["currency"] = rt::fromQString(currency_);
        if (restOn_) b["restOn"] = rt::fromQString(isoDay(*restOn_));
        if (handoverOn_) b["handoverOn"] = rt::fromQString(isoDay(*handoverOn_));
        text("known", "known");
        // The array is sent even when no clause is ticked, and is then empty.
        rt::Json terms = rt::Json::array();
        for (const QString& key : terms_) terms.push_back(rt::fromQString(key));
        b["terms"] = std::move(terms);
        return b;
    }

    // Checks all three fields in one pass, so the user sees every error at once. Nothing is sent
    // and busy_ stays false if one of them fails.
    void make() {
        if (busy_) return;
        const auto& l = L10nX::l(context());
        const std::optional<double> price = numOf(controller("price"));
        const std::optional<double> paid = numOf(controller("paid"));
        setState([&] {
            // A missing number is tested before the value is read. Zero is refused in the same way
            // as an empty field.
            priceError_ = !price || *price <= 0 ? std::optional(l.validationRequired()) : std::nullopt;
            carError_ = !trimmed("car") ? std::optional(l.validationRequired()) : std::nullopt;
            // Compared only if both numbers are there, so an empty paid field is fine. For a price
            // of 5000, paying 5000 passes and 5001 is refused.
            paidError_ = price && paid && *paid > *price ? std::optional(l.ctTooMuch()) : std::nullopt;
        });
        if (priceError_ || carError_ || paidError_) return;
        setState([&] { busy_ = true; });
        // The JSON is built before the task starts, so typing while the PDF is being made does not
        // change this contract. The kind ends the file name, which keeps deposit and sale papers
        // apart.
        run(send(body(*price, paid), QStringLiteral("Mervane-%1.pdf").arg(kind_)));
    }

    rt::Task<void> send(rt::Json contract, QString fileName) {
        // The facade and the share service are both picked up before the wait, so neither lookup
        // depends on the context afterwards.
        DiagnosisFacade* app = &AppScope::read<DiagnosisFacade>(context());
        const std::shared_ptr<tk::ShareService> share = tk::PlatformScope::of(context()).share;
        bool failed = false;
        std::exception_ptr other;
        try {
            // The maker captures its own copy of the contract and the facade pointer, so it does
            // not refer back to the form.
            auto sharing = sharePdfFrom(share, std::move(fileName), [app, contract] { return app->salePaper(contract); });
            // A false result means a failure and leads to the short message below. An exception
            // leaves failed at false, so it shows no such message and is thrown on at the end.
            failed = !co_await std::move(sharing);
        } catch (...) {
            other = std::current_exception();
        }
        if (failed) showSnack(context(), L10nX::l(context()).inspPdfFailed());
        // Runs after success, failure and exception alike, and before the rethrow; skipped once,
        // the button would stay without its action.
        setState([&] { busy_ = false; });
        if (other) std::rethrow_exception(other);
    }

    // The pointers are shared with the text fields and made once in initState(), so the typed text
    // lasts through rebuilds.
    QHash<QString, std::shared_ptr<tk::TextEditingController>> fields_;
    QString kind_ = QStringLiteral("deposit");
    QString lang_;
    QString currency_;
    // Ticked from the start: the first four clauses, which fit both kinds of paper. The deposit
    // and transfer cost clauses are left for the user to choose.
    QStringList terms_{QStringLiteral("fines_seller"), QStringLiteral("papers_clean"), QStringLiteral("inspect_first"),
                       QStringLiteral("no_hidden")};
    std::optional<rt::LocalDate> restOn_;
    std::optional<rt::LocalDate> handoverOn_;
    // The three errors are worked out anew at each press of the button and stay on screen until
    // the next one, also while the user types.
    std::optional<QString> priceError_;
    std::optional<QString> paidError_;
    std::optional<QString> carError_;
    bool busy_ = false;
};

}  // namespace contract_screen_detail

std::unique_ptr<tk::StateBase> ContractScreen::createState() const {
    return std::make_unique<contract_screen_detail::ContractScreenState>();
}

}  // namespace mer
