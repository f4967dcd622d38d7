/*
 * Grants a permit to clear trouble codes, then carries the clearing out and documents it. A permit
 * comes from checks on the workshop and the job. With it, clearCodesForJob keeps the scan, stops
 * if the engine is reported as turning, sends the request and judges the answer. The outcome goes
 * into the book first without and then with the codes read afterwards, so the order of the store
 * calls matters.
 */
#include "lib/core/obd/pro/clear_codes.h"

#include "lib/core/obd/link/obd_exception.h"
#include "lib/core/obd/pro/pro_engine.h"

namespace mer::obd {

bool ShopJob::open() const {
    static const QStringList openStates{QStringLiteral("waiting"), QStringLiteral("inspecting"),
                                        QStringLiteral("approval"), QStringLiteral("working"),
                                        QStringLiteral("ready")};
    return openStates.contains(status);
}

// The workshop is checked before the job. The permit holds its own id, number and car, so a later
// change to the job does not alter it.
std::optional<ClearPermit> ClearPermit::forJob(const ShopContext& controller, const std::optional<ShopJob>& job) {
    if (!controller.atShop()) return std::nullopt;
    const auto place = controller.place();
    if (!place || place->parts()) return std::nullopt;
    if (!job || !job->open()) return std::nullopt;
    return ClearPermit(job->id, job->no, place->name, job->car);
}

namespace clear_codes_impl {

struct ClearVerdict {
    QString outcome = QStringLiteral("no_answer");
    std::optional<int> nrc;
};

// One unit that answers 44 settles the outcome as cleared, whichever order the units come in. 7F
// 04 22 alone gives refused with nrc 0x22; an answer with neither form leaves no_answer.
ClearVerdict judgeClear(const QString& answer, bool can) {
    ClearVerdict v;
    const ObdPayloads payloads = obdPayloads(answer, can);
    for (const auto& [unit, p] : payloads.entries()) {
        if (!p.empty() && p[0] == 0x44) {
            v.outcome = QStringLiteral("cleared");
        } else if (p.size() >= 3 && p[0] == 0x7F && p[1] == 0x04 && v.outcome != QLatin1String("cleared")) {
            v.nrc = p[2];
            v.outcome = QStringLiteral("refused");
        }
    }
    return v;
}

QStringList clearCodeTexts(const std::vector<ObdCode>& codes) {
    QStringList out;
    for (const auto& c : codes) out << codeWithStatus(c);
    return out;
}

}  // namespace clear_codes_impl

rt::Task<ClearResult> clearCodesForJob(ObdLink& link, FullScan scan, ProScanBook& book, ClearPermit permit,
                                       rt::Clock& clock) {
    using namespace clear_codes_impl;
    // The scan as it was before clearing is kept whatever happens next.
    co_await book.keepForJob(permit.job(), scan);

    VadUze engine(link, clock);
    const ObdSession session = co_await engine.elm().start(true);
    co_await engine.attach();

    // Only a reading above zero stops the clearing; a car that reports no engine speed goes on.
    const auto rpm = co_await engine.elm().rpm(session);
    if (rpm && *rpm > 0) co_return ClearResult{QStringLiteral("engine_running"), {}, {}, {}, {}, {}};

    // The one request that changes the car, sent past the engine's read-only rules.
    ClearVerdict verdict;
    try {
        QString answer = co_await link.send(QStringLiteral("04"), rt::seconds(10));
        answer.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        verdict = judgeClear(answer, session.can);
    } catch (const ObdException& e) {
        // Other failures leave the verdict at no_answer, and the attempt is still recorded below
        // with ok false.
        if (e.code() == QLatin1String("link_lost")) throw;
    }

    ClearedLine line;
    line.at = clock.now();
    line.place = permit.place();
    line.job = permit.job();
    line.no = permit.no();
    line.car = permit.car();
    line.before = clearCodeTexts(scan.codes);
    line.ok = verdict.outcome == QLatin1String("cleared");
    line.simulated = session.simulated;
    // Recorded before anything is read back: the car may already be cleared.
    co_await book.addCleared(line);
    co_await book.keepForJob(permit.job(), scan.withCleared(line));

    const ProCodes after = co_await engine.codes();
    const ProReadiness readiness = co_await engine.readiness();

    // line stays unchanged because replaceCleared takes the old entry beside the new one.
    ClearedLine done = line;
    done.after = clearCodeTexts(after.codes);
    // Built from the original scan, not from the copy kept above, so the clearing is appended
    // once.
    FullScan kept = scan.withCleared(done);
    co_await book.replaceCleared(line, done);
    co_await book.keepForJob(permit.job(), kept);

    ClearResult result;
    result.outcome = verdict.outcome;
    result.nrc = verdict.nrc;
    result.codes = after.codes;
    result.readiness = readiness;
    result.line = done;
    result.scan = std::move(kept);
    co_return result;
}

}  // namespace mer::obd
