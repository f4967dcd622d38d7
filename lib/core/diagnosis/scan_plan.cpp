#include "lib/core/diagnosis/scan_plan.h"

#include "lib/core/diagnosis/guide_rules.h"
#include "runtime/numbers.h"

#include <algorithm>

namespace mer {

QString PlanStep::toString() const {
    QString out = kind;
    if (code) out += QLatin1Char(':') + *code;
    if (detail) out += QLatin1Char(':') + *detail;
    return out;
}

namespace {

PlanStep planStep(const char* kind) {
    PlanStep s;
    s.kind = QString::fromLatin1(kind);
    return s;
}

std::vector<double> firstNumbers(const std::vector<double>& numbers, std::size_t count) {
    return std::vector<double>(numbers.begin(), numbers.begin() + std::min(count, numbers.size()));
}

}  // namespace

std::vector<PlanStep> scanPlan(const std::vector<PlanCode>& codes, const std::vector<CodeCombo>& combos,
                               const QStringList& freezeKeys, const std::optional<QString>& freezeCode,
                               const std::vector<ScanInsight>& insights, const QString& lang,
                               const std::optional<RankedFault>& likely, bool likelyFromModel,
                               const std::vector<WiringShared>& shared, std::optional<double> voltage) {
    std::vector<const PlanCode*> ordered;
    for (const PlanCode& c : codes)
        if (!c.pending) ordered.push_back(&c);
    for (const PlanCode& c : codes)
        if (c.pending) ordered.push_back(&c);
    QStringList codeSet;
    for (const PlanCode& c : codes) codeSet.append(c.code);
    const auto counting = [&](const char* kind) -> const ScanInsight* {
        for (const ScanInsight& i : insights)
            if (i.kind == QLatin1String(kind) && !i.simulated) return &i;
        return nullptr;
    };

    std::vector<PlanStep> steps;

    // 1. An urgent code, or a scan of pending codes only.
    const auto urgent = std::find_if(ordered.begin(), ordered.end(), [](const PlanCode* c) { return graveUrgency(c->urgency); });
    if (urgent != ordered.end()) {
        PlanStep s = planStep("urgent");
        s.code = (*urgent)->code;
        if ((*urgent)->pending) s.detail = QStringLiteral("pending");
        steps.push_back(std::move(s));
    } else if (!codes.empty() && std::all_of(codes.begin(), codes.end(), [](const PlanCode& c) { return c.pending; })) {
        steps.push_back(planStep("pending"));
    }

    // 2. A code that came back after its repair (simulated scans too).
    for (const ScanInsight& i : insights) {
        if (i.kind != QLatin1String("returned") || !i.code || !codeSet.contains(*i.code)) continue;
        PlanStep s = planStep("returned");
        s.code = i.code;
        steps.push_back(std::move(s));
        break;
    }

    // 3. Charging; a slightly low charge waits for rule 12.
    const ScanInsight* softCharge = nullptr;
    {
        const ScanInsight* charge = counting("charge_low");
        if (!charge) charge = counting("charge_high");
        const bool low = charge && charge->kind == QLatin1String("charge_low");
        if (low && voltage && *voltage >= 13.5 && *voltage <= 14.8) charge = nullptr;
        if (charge) {
            if (low && !charge->numbers.empty() && charge->numbers.front() >= 13.2) {
                softCharge = charge;
            } else {
                PlanStep s = planStep("charging");
                s.detail = low ? QStringLiteral("low") : QStringLiteral("high");
                s.numbers = firstNumbers(charge->numbers, 1);
                steps.push_back(std::move(s));
            }
        }
    }

    // 4. Battery.
    if (const ScanInsight* crank = counting("crank_weak")) {
        PlanStep s = planStep("battery");
        s.detail = QStringLiteral("crank");
        s.numbers = firstNumbers(crank->numbers, 1);
        steps.push_back(std::move(s));
    } else if (voltage && *voltage > 6.0 && *voltage < 11.8) {
        PlanStep s = planStep("battery");
        s.detail = QStringLiteral("scan");
        s.numbers = {*voltage};
        steps.push_back(std::move(s));
    } else if (const ScanInsight* falling = counting("voltage_falling"); falling && falling->numbers.size() >= 3) {
        PlanStep s = planStep("battery");
        s.detail = QStringLiteral("falling");
        s.numbers = firstNumbers(falling->numbers, 3);
        steps.push_back(std::move(s));
    }

    // 5. A shared bus.
    {
        auto entry = std::find_if(shared.begin(), shared.end(), [](const WiringShared& w) { return w.kind == QLatin1String("buses"); });
        if (entry == shared.end())
            entry = std::find_if(shared.begin(), shared.end(), [](const WiringShared& w) { return w.kind == QLatin1String("bus"); });
        if (entry != shared.end()) {
            PlanStep s = planStep("network");
            s.detail = entry->kind;
            s.shared = *entry;
            steps.push_back(std::move(s));
        }
    }

    // 6. A shared fuse or ground.
    const auto part = std::find_if(shared.begin(), shared.end(),
                                   [](const WiringShared& w) { return w.kind == QLatin1String("part") && !w.parts.empty(); });
    if (part != shared.end()) {
        PlanStep s = planStep("shared_part");
        s.shared = *part;
        steps.push_back(std::move(s));
    }

    // 7. The freeze frame.
    if (!freezeKeys.isEmpty()) {
        PlanStep s = planStep("freeze");
        s.code = freezeCode;
        s.detail = freezeKeys.front();
        steps.push_back(std::move(s));
    }

    // 8. A known code combination.
    for (const CodeCombo& c : combos) {
        const QStringList lines = c.steps(lang);
        if (lines.isEmpty()) continue;
        PlanStep s = planStep("combo");
        s.text = lines.front();
        s.title = c.title(lang);
        steps.push_back(std::move(s));
        break;
    }

    // 9. The service history: overdue first, else never done.
    for (const char* status : {"overdue", "never"}) {
        bool found = false;
        for (const PlanCode* c : ordered) {
            for (const HistoryRemark& r : c->remarks) {
                if (r.status != QLatin1String(status)) continue;
                PlanStep s = planStep("history");
                s.code = c->code;
                s.detail = r.status;
                s.text = r.text;
                steps.push_back(std::move(s));
                found = true;
                break;
            }
            if (found) break;
        }
        if (found) break;
    }

    // 10. The cause most owners found.
    for (const PlanCode* c : ordered) {
        if (!c->fix || c->fix->percent < 40 || c->fix->cause.trimmed().isEmpty()) continue;
        PlanStep s = planStep("fix_stat");
        s.code = c->code;
        s.detail = c->fix->fromModel ? QStringLiteral("model") : QStringLiteral("all");
        s.text = c->fix->cause;
        s.numbers = {double(c->fix->percent), double(c->fix->reports)};
        steps.push_back(std::move(s));
        break;
    }

    // 11. The first check on the wiring map not already covered.
    {
        QStringList excluded;
        if (std::any_of(steps.begin(), steps.end(), [](const PlanStep& s) { return s.kind == QLatin1String("battery"); }))
            excluded.append(QStringLiteral("battery"));
        if (part != shared.end())
            for (const WiringPart& p : part->parts) excluded.append(p.id);
        bool found = false;
        for (const PlanCode* c : ordered) {
            if (!c->system) continue;
            for (const WiringStep& w : c->system->steps) {
                if (excluded.contains(w.part.id)) continue;
                PlanStep s = planStep("wiring");
                s.code = c->code;
                s.system = c->system;
                s.wiringStep = w;
                steps.push_back(std::move(s));
                found = true;
                break;
            }
            if (found) break;
        }
    }

    // 12. A slightly low charge: measure again.
    if (softCharge) {
        PlanStep s = planStep("charging");
        s.detail = QStringLiteral("repeat");
        s.numbers = firstNumbers(softCharge->numbers, 1);
        steps.push_back(std::move(s));
    }

    // 13. The most likely expected fault.
    if (likely && likely->share >= 0.4) {
        PlanStep s = planStep("likely");
        s.detail = likelyFromModel ? QStringLiteral("model") : QStringLiteral("all");
        s.text = likely->fault.name;
        s.numbers = {rt::roundHalfAway(likely->share * 100.0)};
        steps.push_back(std::move(s));
    }

    if (steps.size() > 3) steps.resize(3);
    return steps;
}

}  // namespace mer
