/*
 * Turns the buyer check's stored keys into sentences in the user's language and builds the JSON
 * report out of them. Checklist keys resolve through one static table of member pointers; risk
 * reasons, levels and odometer verdicts go through chains of comparisons that end in a fallback.
 * The three key lists set which items a step has and in what order, and buyerReport walks those
 * same lists, so a new item needs an entry in a list and in the table. No state is kept apart from
 * these static tables; the language arrives as the AppLocalizations argument.
 */
#include "lib/ui/buyer/buyer_texts.h"

#include "lib/core/diagnosis/odometer_verdict.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/kit/form_bits.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/pro/pro_words.h"

#include <cmath>
#include <unordered_map>

namespace mer {
namespace buyer_words {

using Fixed = QString (AppLocalizations::*)() const;

// Holds member pointers instead of finished strings, so the one table, built on first use, serves
// whichever language object a caller passes later.
const std::unordered_map<QString, Fixed>& itemTable() {
    using L = AppLocalizations;
    static const std::unordered_map<QString, Fixed> table{
        {QStringLiteral("name_matches"), &L::buyNameMatches}, {QStringLiteral("vin_matches"), &L::buyVinMatches},
        {QStringLiteral("fines_paid"), &L::buyFinesPaid},     {QStringLiteral("no_debt"), &L::buyNoDebt},
        {QStringLiteral("paint"), &L::buyPaint},              {QStringLiteral("gaps"), &L::buyGaps},
        {QStringLiteral("water"), &L::buyWater},              {QStringLiteral("airbag"), &L::buyAirbag},
        {QStringLiteral("leaks"), &L::buyLeaks},              {QStringLiteral("smoke"), &L::buySmoke},
        {QStringLiteral("noise"), &L::buyNoise},              {QStringLiteral("gearbox"), &L::buyGearbox},
        {QStringLiteral("brakes"), &L::buyBrakes},            {QStringLiteral("catalyst"), &L::buyCatalyst},
        {QStringLiteral("pedals"), &L::buyPedals},            {QStringLiteral("wheel"), &L::buyWheel},
        {QStringLiteral("seat"), &L::buySeat},                {QStringLiteral("shift"), &L::buyShift},
    };
    return table;
}

// The first n characters of a text longer than n.
QString cut(const QString& text, int n) { return text.size() > n ? text.left(n) : text; }

// Keeps the order of the modules; an empty list gives an empty text.
QString modulesText(const AppLocalizations& l, const QStringList& modules) {
    QStringList names;
    for (const QString& m : modules) names.push_back(merModuleName(l, m));
    return names.join(QStringLiteral(", "));
}

}  // namespace buyer_words

// The order of the keys is also the order of the rows in the report's section.
const QStringList& buyerPapersItems() {
    static const QStringList keys{QStringLiteral("name_matches"), QStringLiteral("vin_matches"), QStringLiteral("fines_paid"),
                                  QStringLiteral("no_debt")};
    return keys;
}

const QStringList& buyerBodyItems() {
    static const QStringList keys{QStringLiteral("paint"), QStringLiteral("gaps"),  QStringLiteral("water"),
                                  QStringLiteral("airbag"), QStringLiteral("leaks"), QStringLiteral("smoke"),
                                  QStringLiteral("noise"), QStringLiteral("gearbox"), QStringLiteral("brakes"),
                                  QStringLiteral("catalyst")};
    return keys;
}

const QStringList& buyerWearItems() {
    static const QStringList keys{QStringLiteral("pedals"), QStringLiteral("wheel"), QStringLiteral("seat"), QStringLiteral("shift")};
    return keys;
}

// Calls the stored member on the given language object. A key missing from the table comes back
// unchanged, so the raw key is shown instead of a sentence.
QString buyerItem(const AppLocalizations& l, const QString& key) {
    const auto& table = buyer_words::itemTable();
    const auto it = table.find(key);
    return it == table.end() ? key : (l.*(it->second))();
}

// A key that matches none of the named reasons is taken for a checklist item with an issue:
// "brakes" becomes the issue word, a colon and the buyBrakes sentence. A new kind of reason
// therefore needs its own branch, or its raw key ends up behind that colon.
QString buyerReason(const AppLocalizations& l, const RiskReason& reason) {
    const QString d = reason.detail.value_or(QString());
    const QString& k = reason.key;
    if (k == u"wear") return l.buyRWear(d);
    if (k == u"low_km") return l.buyRLowKm();
    if (k == u"mer_higher") return l.buyRMerHigher();
    if (k == u"mer_differs") return l.buyRMerDiffers();
    if (k == u"cleared") return l.buyRCleared();
    if (k == u"codes") return l.buyRCodes(ltrIsolate(d));
    if (k == u"catalyst_sensor") return l.buyRCatalyst();
    if (k == u"overheat") return l.buyROverheat(d);
    if (k == u"warm_start") return l.buyRWarmStart(d);
    if (k == u"charging") return l.buyRCharging(d);
    if (k == u"mixture") return l.buyRMixture(d);
    if (k == u"ac") return l.buyRAc();
    return l.buyIssue() + l.labelColon() + buyerItem(l, k);
}

QString buyerLevel(const AppLocalizations& l, const QString& level) {
    if (level == u"low") return l.buyLow();
    if (level == u"medium") return l.buyMedium();
    if (level == u"high") return l.buyHigh();
    return l.buyUnknown();
}

QString merSayText(const AppLocalizations& l, const QString& verdict) {
    if (verdict == u"clean") return l.merSayClean();
    if (verdict == u"suspect") return l.merSaySuspect();
    if (verdict == u"tampered") return l.merSayTampered();
    return l.merSayUnknown();
}

// The placeholders are prepared before the key is looked at, so the branches need no checks of
// their own: a missing km reads as a dash, and an empty module list gives an empty name. Sentences
// about one module take the first of the list, those about several join them. An unknown key is
// returned as it is.
QString merWhyText(const AppLocalizations& l, const MerReason& r) {
    const QString lang = l.localeTag();
    const QString km = r.km ? fmtNumberIn(lang, *r.km) : QStringLiteral("—");
    const QString module = r.modules.isEmpty() ? QString() : merModuleName(l, r.modules.front());
    const QString& k = r.key;
    if (k == u"engine_higher") return l.merWhyEngineHigher(km);
    if (k == u"cleared") return l.merWhyCleared();
    if (k == u"computer_fits") return l.merVerdictFits();
    if (k == u"module_lower") return l.merWhyLower(km, module);
    if (k == u"miles") return l.merWhyMiles();
    if (k == u"modules_higher") return l.merWhyModulesHigher(km, buyer_words::modulesText(l, r.modules));
    if (k == u"module_higher") return l.merWhyModuleHigher(km, module);
    if (k == u"event_higher") return l.merWhyEvent(km, module);
    if (k == u"foreign") return l.merWhyForeign(buyer_words::modulesText(l, r.modules));
    if (k == u"modules_agree") return l.merWhyAgree(buyer_words::modulesText(l, r.modules));
    if (k == u"slow_hours") return l.merWhySlow(km);
    if (k == u"fast_hours") return l.merWhyFast();
    if (k == u"paper_back") return l.merWhyPaper();
    if (k == u"paper_jump") return l.merWhyJump();
    return k;
}

// Takes a share, not a percentage: 0.5 gives 50, and 0.125 gives 12.5 and so 13.
int coveragePercent(double coverage) { return int(std::lround(coverage * 100)); }

// Facts and sections are present in each report, while "simulated", the codes and the notes appear
// with their titles only when there is something to say. A reader of the report has to treat those
// keys as optional.
rt::Json buyerReport(const BuyerCheck& check, const BuyerRisk& risk, const AppLocalizations& l, const QString& lang,
                     const std::function<QString(double)>& money) {
    using buyer_words::cut;
    const auto text = [](const QString& s) { return s.toStdString(); };
    rt::Json report = rt::Json::object();
    report["locale"] = text(lang);
    report["title"] = text(l.buyTitle());
    report["summary"] = text(cut(buyerLevel(l, risk.level()), 300));
    // Either the check itself or its adapter run can mark the report. The key is never written as
    // false; its absence carries that meaning.
    if (check.simulated || (check.run && check.run->simulated)) report["simulated"] = true;

    rt::Json facts = rt::Json::array();
    // Facts appear in the order of these calls, and a value the buyer left out adds no row.
    const auto fact = [&](const QString& label, const QString& value) {
        facts.push_back(rt::Json{{"label", text(label)}, {"value", text(value)}});
    };
    const QString car = check.car.trimmed();
    if (!car.isEmpty()) fact(l.buyCar(), cut(car, 200));
    if (check.year) fact(l.buyYear(), QString::number(*check.year));
    // The odometer value is written as plain digits with a fixed unit, while the price below goes
    // through the caller's money function.
    if (const auto km = check.km()) fact(l.inspMer(), QString::number(*km) + QStringLiteral(" km"));
    if (const auto price = numOf(check.price)) fact(l.buyPrice(), money(*price));
    // Added even when nothing else was filled in; a coverage of 0.5 puts "50" into the sentence.
    fact(l.buyStepResult(), l.buyChecked(QString::number(coveragePercent(risk.coverage))));
    report["facts"] = std::move(facts);

    rt::Json sections = rt::Json::array();
    // The reasons come ahead of the checklists, and without reasons the section is left out
    // instead of standing empty.
    if (!risk.reasons.empty()) {
        rt::Json items = rt::Json::array();
        for (const RiskReason& r : risk.reasons)
            items.push_back(rt::Json{{"label", text(cut(buyerReason(l, r), 200))}, {"state", "issue"}, {"stateLabel", text(l.inspIssue())}});
        sections.push_back(rt::Json{{"title", text(l.buyWhy())}, {"items", std::move(items)}});
    }
    // Lists each key of the step, answered or not: a key without an answer gets the state
    // "unchecked". The state word is passed on as stored, while its label reads unchecked for
    // anything but "ok" and "issue".
    const auto section = [&](const QString& title, const QStringList& keys) {
        rt::Json items = rt::Json::array();
        for (const QString& key : keys) {
            const auto it = check.answers.find(key);
            const QString state = it == check.answers.end() ? QStringLiteral("unchecked") : it->second;
            const QString label = state == u"ok" ? l.inspOk() : state == u"issue" ? l.inspIssue() : l.inspUnchecked();
            items.push_back(rt::Json{{"label", text(cut(buyerItem(l, key), 200))}, {"state", text(state)}, {"stateLabel", text(label)}});
        }
        sections.push_back(rt::Json{{"title", text(title)}, {"items", std::move(items)}});
    };
    section(l.buyStepPapers(), buyerPapersItems());
    section(l.buyStepBody(), buyerBodyItems());
    section(l.buyStepWear(), buyerWearItems());
    report["sections"] = std::move(sections);

    // No list at all and an empty list differ: the first leaves the block out, the second adds one
    // row with a dash saying that there are no codes.
    if (check.codes) {
        report["codesTitle"] = text(l.inspCodesTitle());
        rt::Json codes = rt::Json::array();
        if (check.codes->isEmpty())
            codes.push_back(rt::Json{{"code", "—"}, {"text", text(l.obdNoCodes())}});
        // At most 30 codes are written, so of 42 the last 12 are left out.
        for (qsizetype i = 0; i < check.codes->size() && i < 30; ++i) codes.push_back(rt::Json{{"code", text(check.codes->at(i))}, {"text", ""}});
        report["codes"] = std::move(codes);
    }
    const QString notes = check.notes.trimmed();
    // Notes of nothing but spaces count as none, and then the title is left out too.
    if (!notes.isEmpty()) {
        report["notesTitle"] = text(l.inspNotes());
        report["notes"] = text(notes);
    }
    report["disclaimer"] = text(l.buyNote());
    return report;
}

}  // namespace mer
