/*
 * Gathers what is known about the current car into one JSON document for a workshop, and turns
 * such a document into plain text. techReport collects the last real scan, expenses, service
 * records and insights, runs the diagnosis plan over the scan's codes, and writes facts, titled
 * sections and a disclaimer. techText works from that JSON alone, taking even the language from
 * its locale field, so a field added to the document shows up in the text only when techText reads
 * it.
 */
#include "lib/ui/diagnosis/tech_report.h"

#include "lib/controller/facades/diagnosis_facade.h"
#include "lib/controller/facades/log_facade.h"
#include "lib/controller/facades/owner_log_ops.h"
#include "lib/core/base/json_read.h"
#include "lib/core/carlog/expenses.h"
#include "lib/core/catalog/catalog_sync.h"
#include "lib/core/diagnosis/code_lookup.h"
#include "lib/core/diagnosis/outlook_repo.h"
#include "lib/core/diagnosis/scan_history.h"
#include "lib/core/records/passport.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/diagnosis/plan_texts.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/labels.h"
#include "lib/ui/kit/vehicle_titles.h"
#include "lib/ui/obd/obd_report.h"
#include "lib/ui/wiring/wiring_button.h"
#include "lib/ui/wiring/wiring_screen.h"
#include "runtime/numbers.h"
#include "runtime/time.h"

#include <QRegularExpression>
#include <algorithm>
#include <map>

namespace mer {
namespace tech_doc {
namespace {

const QString kDash = QString(QChar(0x2014));

std::string u8(const QString& s) { return s.toStdString(); }

// Label, state label and note are cut here, counted in QString characters before the change to
// UTF-8. What the label loses is gone unless the caller passes the rest as the note, as the
// complaint and the plan steps do. An empty note leaves the key out.
rt::Json item(const QString& label, const char* state, const QString& stateLabel, const QString& note = {}) {
    rt::Json j = rt::Json::object();
    j["label"] = u8(label.left(kTechLabelCut));
    j["state"] = state;
    j["stateLabel"] = u8(stateLabel.left(kTechStateCut));
    if (!note.isEmpty()) j["note"] = u8(note.left(kTechNoteCut));
    return j;
}

rt::Json fact(const QString& label, const QString& value) {
    rt::Json j = rt::Json::object();
    j["label"] = u8(label);
    j["value"] = u8(value);
    return j;
}

rt::Json section(const QString& title, rt::Json items) {
    rt::Json j = rt::Json::object();
    j["title"] = u8(title);
    j["items"] = std::move(items);
    return j;
}

}  // namespace
}  // namespace tech_doc


rt::Json techReport(DiagnosisFacade& app, const WiringAreas& wiring, const AppLocalizations& l, const QString& locale,
                    const QString& complaint) {
    rt::Json doc = rt::Json::object();
    doc["locale"] = tech_doc::u8(locale);
    doc["title"] = tech_doc::u8(l.techTitle());
    rt::Json facts = rt::Json::array();
    rt::Json sections = rt::Json::array();
    const std::optional<Vehicle> car = app.currentVehicle();

    const QString wish = complaint.trimmed();
    if (!wish.isEmpty()) {
        rt::Json items = rt::Json::array();
        // A long complaint runs on in the note: if the cut were 100, a text of 130 characters
        // would give a label of 100 and a note of 30.
        items.push_back(tech_doc::item(wish, "issue", tech_doc::kDash, wish.size() > kTechLabelCut ? wish.mid(kTechLabelCut) : QString()));
        sections.push_back(tech_doc::section(l.techComplaint(), std::move(items)));
    }

    // Without a car the document still has every top-level key: the facts are an empty array and
    // the codes section holds a single "no scan" item.
    if (!car) {
        rt::Json codes = rt::Json::array();
        codes.push_back(tech_doc::item(l.techNoScan(), "unchecked", tech_doc::kDash));
        sections.push_back(tech_doc::section(l.inspCodesTitle(), std::move(codes)));
        doc["facts"] = std::move(facts);
        doc["sections"] = std::move(sections);
        doc["disclaimer"] = tech_doc::u8(l.techDisclaimer());
        return doc;
    }

    const CatalogBundle& bundle = app.catalog().bundle();

    // The last real scan.
    std::optional<SavedScan> scan;
    const std::vector<SavedScan> scans = app.scans().scans(car->id);
    // Searching from the back finds the latest scan only as long as the list runs from oldest to
    // newest.
    for (auto it = scans.rbegin(); it != scans.rend(); ++it)
        if (!it->simulated) {
            scan = *it;
            break;
        }

    // Measured consumption over the real expenses.
    std::vector<Expense> expenses;
    for (const Expense& e : app.carExpenses(car->id))
        if (!e.simulated) expenses.push_back(e);
    const std::optional<FuelStats> fuel = fuelStats(expenses);

    // Real, live service records, newest performed-on text first.
    std::vector<ServiceRecord> services;
    for (const ServiceRecord& r : app.carRecords(car->id))
        if (!r.simulated && !r.deletedAt) services.push_back(r);
    // The stable sort keeps records of the same day in the order they came in. The cap of eight
    // further down relies on the newest being in front.
    std::stable_sort(services.begin(), services.end(),
                     [](const ServiceRecord& a, const ServiceRecord& b) { return a.performedOn > b.performedOn; });

    const std::vector<ScanInsight> insights = app.realInsightsFor(car->id);

    // Code items, and the plan over the same codes.
    rt::Json codeItems = rt::Json::array();
    rt::Json planItems = rt::Json::array();
    if (scan) {
        const VehicleContext context = app.vehicleContext();
        // Each code is looked up once, and a miss is remembered too, as an empty optional. The
        // lambda hands out pointers into this map, which stay valid while more codes are added
        // because std::map doesn't move its entries; a vector here would break them.
        std::map<QString, std::optional<Explanation>> known;
        const auto explanationOf = [&](const QString& code) -> const Explanation* {
            auto it = known.find(code);
            if (it == known.end()) it = known.emplace(code, lookupCode(bundle, code, locale, std::nullopt, std::nullopt, context).explanation).first;
            return it->second ? &*it->second : nullptr;
        };
        const auto labelOf = [&](const QString& code) {
            const Explanation* e = explanationOf(code);
            return e ? (code + QLatin1Char(' ') + e->title).trimmed() : code;
        };
        const QStringList confirmed = scan->confirmed();
        std::vector<ScanCodeEntry> planCodes;
        for (const QString& code : confirmed) {
            // A code that is both stored and permanent is labelled stored; permanent is what
            // remains for a confirmed code not in the stored list.
            codeItems.push_back(tech_doc::item(labelOf(code), "issue", scan->stored.contains(code) ? l.obdStatusStored() : l.obdStatusPermanent()));
            planCodes.push_back({code, false});
        }
        // A pending code that is also confirmed is skipped. With P0171 confirmed and P0171 and
        // P0300 pending, the list is P0171 as an issue, then P0300 as unchecked.
        for (const QString& code : scan->pending)
            if (!confirmed.contains(code)) {
                codeItems.push_back(tech_doc::item(labelOf(code), "unchecked", l.obdStatusPending()));
                planCodes.push_back({code, true});
            }

        // The car's wiring map when the book of the language is already loaded.
        std::unique_ptr<WiringMapView> wiringMap;
        // This function returns its result directly and can't wait for a book to load, so it takes
        // one only if it is at hand; otherwise wiringMap stays null.
        if (const wiring::WiringBook::Ptr book = wiring::WiringBook::kept(locale))
            wiringMap = wiringPlanView(wiringCarMap(wiring, *book, app.currentVariant() ? std::optional<Variant>(*app.currentVariant()) : std::nullopt));
        const std::vector<PlanStep> steps = planFor(app, wiring.log, locale, planCodes, explanationOf, insights, wiringMap.get(), app.currentModelId(),
                                                    app.outlookView().of(car->id), car->id, scan->voltage);
        for (std::size_t i = 0; i < steps.size(); ++i) {
            const PlanLine line = planLine(l, locale, steps[i], wiringMap.get());
            const QString label = QString::number(i + 1) + QStringLiteral(". ") + line.text;
            // The part of the label past the cut moves to the front of the note, before the
            // reason. If the cut were 100, a label of 120 characters would give a note of the last
            // 20, a dash and the reason.
            const QString note = label.size() > kTechLabelCut ? label.mid(kTechLabelCut) + QStringLiteral(" — ") + line.because : line.because;
            planItems.push_back(tech_doc::item(label, "unchecked", tech_doc::kDash, note));
        }
    }

    // Facts.
    facts.push_back(tech_doc::fact(l.inspCar(), vehicleModelLineIn(locale, l, bundle, *car).left(kTechLabelCut)));
    if (const std::optional<qint64> km = wiring.log.ownerLog().odometerKm(car->id))
        facts.push_back(tech_doc::fact(l.inspMer(), fmtNumberIn(locale, *km) + QStringLiteral(" km")));
    if (scan) facts.push_back(tech_doc::fact(l.techScanAt(), fmtDayIn(locale, rt::localDay(scan->at))));
    if (scan && scan->voltage) facts.push_back(tech_doc::fact(l.techVoltage(), rt::formatFixed(*scan->voltage, 1) + QStringLiteral(" V")));
    if (fuel) facts.push_back(tech_doc::fact(l.techFuel(), rt::formatFixed(fuel->per100, 1) + QStringLiteral(" L/100 km")));

    // Sections after the complaint.
    if (!planItems.empty()) sections.push_back(tech_doc::section(l.planReportTitle(), std::move(planItems)));

    rt::Json codes = rt::Json::array();
    // The cap shortens only this list: with 45 codes the plan above has still seen all 45.
    // Confirmed codes were added first, so pending ones are the first to drop out.
    for (std::size_t i = 0; i < codeItems.size() && i < 40; ++i) codes.push_back(codeItems[i]);
    // This section is never left out: a scan without codes reads as "ok", a car without a real
    // scan as "unchecked".
    if (codes.empty()) {
        if (scan) codes.push_back(tech_doc::item(l.obdNoCodes(), "ok", tech_doc::kDash));
        else codes.push_back(tech_doc::item(l.techNoScan(), "unchecked", tech_doc::kDash));
    }
    sections.push_back(tech_doc::section(l.inspCodesTitle(), std::move(codes)));

    rt::Json noticed = rt::Json::array();
    for (std::size_t i = 0; i < insights.size() && i < 8; ++i) noticed.push_back(tech_doc::item(insightText(l, insights[i]), "issue", tech_doc::kDash));
    if (!noticed.empty()) sections.push_back(tech_doc::section(l.techNoticed(), std::move(noticed)));

    rt::Json done = rt::Json::array();
    for (std::size_t i = 0; i < services.size() && i < 8; ++i) {
        const ServiceRecord& r = services[i];
        // The day goes into both the state label and the note, because techText prints the note
        // but not the state label.
        const QString day = fmtDayIn(locale, r.performedOn);
        QString note = day;
        if (r.odometerKm) note += QStringLiteral(" · ") + fmtNumberIn(locale, *r.odometerKm) + QStringLiteral(" km");
        done.push_back(tech_doc::item(categoryLabel(l, r.category) + l.labelColon() + r.title, "ok", day, note));
    }
    if (!done.empty()) sections.push_back(tech_doc::section(l.techServices(), std::move(done)));

    doc["facts"] = std::move(facts);
    doc["sections"] = std::move(sections);
    doc["disclaimer"] = tech_doc::u8(l.techDisclaimer());
    return doc;
}

QString techText(const rt::Json& report) {
    const auto text = [](const rt::Json& j, const char* key) { return jText(j, key).value_or(QString()); };
    // The plain report form, with an empty summary and nothing hidden as unchecked.
    QStringList lines;
    lines << text(report, "title") << QString();
    // A label and its value as the report's language joins them.
    QString colon = QStringLiteral(": ");
    // The separator set above stays in use when the report names a locale that isn't supported.
    try {
        colon = lookupAppLocalizations(QStringView(text(report, "locale")))->labelColon();
    } catch (const UnsupportedLocaleError&) {
    }
    if (const auto facts = report.find("facts"); facts != report.end() && facts->is_array())
        for (const rt::Json& f : *facts) lines << text(f, "label") + colon + text(f, "value");
    if (const auto sections = report.find("sections"); sections != report.end() && sections->is_array())
        for (const rt::Json& s : *sections) {
            const auto items = s.find("items");
            // A section without items is skipped together with its title.
            if (items == s.end() || !items->is_array() || items->empty()) continue;
            lines << QString() << text(s, "title");
            for (const rt::Json& i : *items) {
                QString line = (text(i, "state") == u"ok" ? QStringLiteral("✓ ") : QStringLiteral("✕ ")) + text(i, "label");
                const QString note = text(i, "note");
                if (!note.isEmpty()) line += QStringLiteral(" — ") + note;
                lines << line;
            }
        }
    lines << QString() << text(report, "disclaimer");
    QString out = lines.join(QLatin1Char('\n'));

    // The multiline option lets ^ match at the start of every line, so each item's mark becomes a
    // bullet while the same sign inside a line stays. The text therefore no longer tells "ok" from
    // the other states.
    static const QRegularExpression marks(QStringLiteral("^[✓✕] "), QRegularExpression::MultilineOption);
    static const QRegularExpression breaks(QStringLiteral("\n{3,}"));
    out.replace(marks, QStringLiteral("• "));
    out.replace(breaks, QStringLiteral("\n\n"));
    // The first blank line is the one under the title, and it is closed up. The runs must be
    // shortened before this: without facts the title is followed by three breaks, which become two
    // and then one; the other way round a blank line would remain.
    const qsizetype pair = out.indexOf(QStringLiteral("\n\n"));
    if (pair >= 0) out.replace(pair, 2, QStringLiteral("\n"));
    return out;
}

}  // namespace mer
