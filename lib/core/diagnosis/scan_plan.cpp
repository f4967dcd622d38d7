/*
 * Boils a scan's codes and the findings around them down to at most three next steps. scanPlan
 * builds a PlanMaker for a single make() call, which runs thirteen rules in order of weight; each
 * may append one step to steps_, and the list is then cut to three. The order of the calls is
 * therefore the priority. It also carries state: charging() leaves a slightly low charge for
 * chargeAgain(), and wiring() looks at steps_ to see whether battery() has already spoken.
 */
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

// Takes what there is when the list is shorter than count, so a finding with too few numbers is
// never read past its end.
std::vector<double> firstNumbers(const std::vector<double>& numbers, std::size_t count) {
    return std::vector<double>(numbers.begin(), numbers.begin() + std::min(count, numbers.size()));
}

// The plan's rules, each adding at most one step, in the order of their
// weight; the first three steps are the plan.
class PlanMaker {
public:
    // The maker keeps references to nearly all its arguments and pointers into codes, so it must
    // not outlive them. scanPlan meets this by using it within one statement.
    PlanMaker(const std::vector<PlanCode>& codes, const std::vector<CodeCombo>& combos, const QStringList& freezeKeys,
              const std::optional<QString>& freezeCode, const std::vector<ScanInsight>& insights, const QString& lang,
              const std::optional<RankedFault>& likely, bool likelyFromModel, const std::vector<WiringShared>& shared,
              std::optional<double> voltage)
        : codes_(codes), combos_(combos), freezeKeys_(freezeKeys), freezeCode_(freezeCode), insights_(insights), lang_(lang),
          likely_(likely), likelyFromModel_(likelyFromModel), shared_(shared), voltage_(voltage) {
        // Two passes put the confirmed codes first and keep the given order within each group. The
        // rules that take the first match in ordered_ thereby prefer a confirmed code to a pending
        // one.
        for (const PlanCode& c : codes)
            if (!c.pending) ordered_.push_back(&c);
        for (const PlanCode& c : codes)
            if (c.pending) ordered_.push_back(&c);
        for (const PlanCode& c : codes) codeSet_.append(c.code);
        // Stays at shared.end() when no part entry lists any parts; sharedPart() and wiring() both
        // test for that before using it.
        sharedPart_ = std::find_if(shared.begin(), shared.end(),
                                   [](const WiringShared& w) { return w.kind == QLatin1String("part") && !w.parts.empty(); });
    }

    std::vector<PlanStep> make() {
        urgentOrPending();
        returned();
        charging();
        battery();
        sharedBus();
        sharedPart();
        freezeFrame();
        combo();
        history();
        fixStat();
        wiring();
        chargeAgain();
        likelyFault();
        // Rules past the third step still run, and their steps are dropped here. A new rule's
        // place in the calls above decides whether it can ever be seen.
        if (steps_.size() > 3) steps_.resize(3);
        // Moves the steps out of the maker, so make() is good for one call only.
        return std::move(steps_);
    }

private:
    // An insight of a real (not simulated) scan.
    const ScanInsight* counting(const char* kind) const {
        for (const ScanInsight& i : insights_)
            if (i.kind == QLatin1String(kind) && !i.simulated) return &i;
        return nullptr;
    }

    // 1. An urgent code, or a scan of pending codes only.
    void urgentOrPending() {
        // Takes the first urgent code in ordered_, with no comparison of how grave the urgent ones
        // are. A pending code is chosen only when no confirmed one is urgent.
        const auto urgent = std::find_if(ordered_.begin(), ordered_.end(), [](const PlanCode* c) { return graveUrgency(c->urgency); });
        if (urgent != ordered_.end()) {
            PlanStep s = planStep("urgent");
            s.code = (*urgent)->code;
            if ((*urgent)->pending) s.detail = QStringLiteral("pending");
            steps_.push_back(std::move(s));
        } else if (!codes_.empty() && std::all_of(codes_.begin(), codes_.end(), [](const PlanCode& c) { return c.pending; })) {
            // std::all_of is true for an empty list, so without the emptiness test a scan with no
            // codes at all would get this step.
            steps_.push_back(planStep("pending"));
        }
    }

    // 2. A code that came back after its repair (simulated scans too).
    void returned() {
        for (const ScanInsight& i : insights_) {
            // The code must also be among those being planned for, so a finding about some other
            // code gives no step.
            if (i.kind != QLatin1String("returned") || !i.code || !codeSet_.contains(*i.code)) continue;
            PlanStep s = planStep("returned");
            s.code = i.code;
            steps_.push_back(std::move(s));
            return;
        }
    }

    // 3. Charging; a slightly low charge waits for rule 12.
    void charging() {
        const ScanInsight* charge = counting("charge_low");
        if (!charge) charge = counting("charge_high");
        const bool low = charge && charge->kind == QLatin1String("charge_low");
        // A normal voltage in this scan overrules the low battery test: with a test of 13.0 and
        // 14.1 now, neither this rule nor rule 12 adds a step. The band has the same limits that
        // batteryInsights uses for charging. A high charge is not overruled.
        if (low && voltage_ && *voltage_ >= 13.5 && *voltage_ <= 14.8) charge = nullptr;
        if (!charge) return;
        // A test of 13.3 is put off to rule 12, where it may fall outside the three steps; 12.9
        // gives the "low" step right here. A finding without numbers is treated as plainly low.
        if (low && !charge->numbers.empty() && charge->numbers.front() >= 13.2) {
            softCharge_ = charge;
            return;
        }
        PlanStep s = planStep("charging");
        s.detail = low ? QStringLiteral("low") : QStringLiteral("high");
        s.numbers = firstNumbers(charge->numbers, 1);
        steps_.push_back(std::move(s));
    }

    // 4. Battery.
    void battery() {
        // The branches exclude each other, so there is one battery step at most, and a weak crank
        // in the battery test outranks this scan's voltage.
        if (const ScanInsight* crank = counting("crank_weak")) {
            PlanStep s = planStep("battery");
            s.detail = QStringLiteral("crank");
            s.numbers = firstNumbers(crank->numbers, 1);
            steps_.push_back(std::move(s));
        } else if (voltage_ && *voltage_ > 6.0 && *voltage_ < 11.8) {
            // Both limits are exclusive: 11.5 gives this step, while 11.8, or a reading of 6.0 or
            // less, falls through to the falling-voltage check.
            PlanStep s = planStep("battery");
            s.detail = QStringLiteral("scan");
            s.numbers = {*voltage_};
            steps_.push_back(std::move(s));
        } else if (const ScanInsight* falling = counting("voltage_falling"); falling && falling->numbers.size() >= 3) {
            PlanStep s = planStep("battery");
            s.detail = QStringLiteral("falling");
            s.numbers = firstNumbers(falling->numbers, 3);
            steps_.push_back(std::move(s));
        }
    }

    // 5. A shared bus.
    void sharedBus() {
        // Two searches rather than one, so that a "buses" entry wins even when a "bus" entry
        // stands before it in the list.
        auto entry = std::find_if(shared_.begin(), shared_.end(), [](const WiringShared& w) { return w.kind == QLatin1String("buses"); });
        if (entry == shared_.end())
            entry = std::find_if(shared_.begin(), shared_.end(), [](const WiringShared& w) { return w.kind == QLatin1String("bus"); });
        if (entry == shared_.end()) return;
        PlanStep s = planStep("network");
        s.detail = entry->kind;
        s.shared = *entry;
        steps_.push_back(std::move(s));
    }

    // 6. A shared fuse or ground.
    void sharedPart() {
        if (sharedPart_ == shared_.end()) return;
        PlanStep s = planStep("shared_part");
        s.shared = *sharedPart_;
        steps_.push_back(std::move(s));
    }

    // 7. The freeze frame.
    void freezeFrame() {
        if (freezeKeys_.isEmpty()) return;
        PlanStep s = planStep("freeze");
        // May be absent; the step then names only the first freeze-frame key.
        s.code = freezeCode_;
        s.detail = freezeKeys_.front();
        steps_.push_back(std::move(s));
    }

    // 8. A known code combination.
    void combo() {
        for (const CodeCombo& c : combos_) {
            const QStringList lines = c.steps(lang_);
            // A combination without steps in this language is skipped and the next one tried, so
            // front() below always has a line to return.
            if (lines.isEmpty()) continue;
            PlanStep s = planStep("combo");
            s.text = lines.front();
            s.title = c.title(lang_);
            steps_.push_back(std::move(s));
            return;
        }
    }

    // 9. The service history: overdue first, else never done.
    void history() {
        // Status is the outermost loop, so an overdue remark on the last pending code beats a
        // "never" remark on the first confirmed one.
        for (const char* status : {"overdue", "never"})
            for (const PlanCode* c : ordered_)
                for (const HistoryRemark& r : c->remarks) {
                    if (r.status != QLatin1String(status)) continue;
                    PlanStep s = planStep("history");
                    s.code = c->code;
                    s.detail = r.status;
                    s.text = r.text;
                    steps_.push_back(std::move(s));
                    return;
                }
    }

    // 10. The cause most owners found.
    void fixStat() {
        for (const PlanCode* c : ordered_) {
            // The first code that passes wins, not the highest share: 45 percent on the first code
            // is taken over 80 percent on the second. Blank causes are skipped, as the cause is
            // the text of the step.
            if (!c->fix || c->fix->percent < 40 || c->fix->cause.trimmed().isEmpty()) continue;
            PlanStep s = planStep("fix_stat");
            s.code = c->code;
            s.detail = c->fix->fromModel ? QStringLiteral("model") : QStringLiteral("all");
            s.text = c->fix->cause;
            s.numbers = {double(c->fix->percent), double(c->fix->reports)};
            steps_.push_back(std::move(s));
            return;
        }
    }

    // 11. The first check on the wiring map not already covered.
    void wiring() {
        QStringList excluded;
        // Reads the steps added so far, so battery() has to run before this rule; otherwise the
        // wiring step could send the owner to the battery a second time.
        if (std::any_of(steps_.begin(), steps_.end(), [](const PlanStep& s) { return s.kind == QLatin1String("battery"); }))
            excluded.append(QStringLiteral("battery"));
        // The shared-part step already covers these parts.
        if (sharedPart_ != shared_.end())
            for (const WiringPart& p : sharedPart_->parts) excluded.append(p.id);
        for (const PlanCode* c : ordered_) {
            if (!c->system) continue;
            for (const WiringStep& w : c->system->steps) {
                // When all of a code's steps are excluded, the search goes on with the next code.
                if (excluded.contains(w.part.id)) continue;
                PlanStep s = planStep("wiring");
                s.code = c->code;
                s.system = c->system;
                s.wiringStep = w;
                steps_.push_back(std::move(s));
                return;
            }
        }
    }

    // 12. A slightly low charge: measure again.
    void chargeAgain() {
        // Set only by charging(), which adds no step of its own in that case, so the plan holds at
        // most one "charging" step.
        if (!softCharge_) return;
        PlanStep s = planStep("charging");
        s.detail = QStringLiteral("repeat");
        s.numbers = firstNumbers(softCharge_->numbers, 1);
        steps_.push_back(std::move(s));
    }

    // 13. The most likely expected fault.
    void likelyFault() {
        if (!likely_ || likely_->share < 0.4) return;
        PlanStep s = planStep("likely");
        s.detail = likelyFromModel_ ? QStringLiteral("model") : QStringLiteral("all");
        s.text = likely_->fault.name;
        // The share is a fraction, shown as a whole percentage: 0.437 becomes 44.
        s.numbers = {rt::roundHalfAway(likely_->share * 100.0)};
        steps_.push_back(std::move(s));
    }

    const std::vector<PlanCode>& codes_;
    const std::vector<CodeCombo>& combos_;
    const QStringList& freezeKeys_;
    const std::optional<QString>& freezeCode_;
    const std::vector<ScanInsight>& insights_;
    const QString& lang_;
    const std::optional<RankedFault>& likely_;
    bool likelyFromModel_;
    const std::vector<WiringShared>& shared_;
    std::optional<double> voltage_;

    std::vector<const PlanCode*> ordered_;  // the codes, the pending ones last
    QStringList codeSet_;
    std::vector<WiringShared>::const_iterator sharedPart_;  // the first shared fuse or ground with parts
    const ScanInsight* softCharge_ = nullptr;               // a slightly low charge, for rule 12
    std::vector<PlanStep> steps_;
};

}  // namespace

std::vector<PlanStep> scanPlan(const std::vector<PlanCode>& codes, const std::vector<CodeCombo>& combos,
                               const QStringList& freezeKeys, const std::optional<QString>& freezeCode,
                               const std::vector<ScanInsight>& insights, const QString& lang,
                               const std::optional<RankedFault>& likely, bool likelyFromModel,
                               const std::vector<WiringShared>& shared, std::optional<double> voltage) {
    return PlanMaker(codes, combos, freezeKeys, freezeCode, insights, lang, likely, likelyFromModel, shared, voltage).make();
}

}  // namespace mer
