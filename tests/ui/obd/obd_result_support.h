/*
 * Builds the inputs for tests of the result page without a service, an adapter or real waiting.
 * explanation() makes the text of a code, and matched() and outcome() turn it, or a bare result
 * word, into an ExplainResult. The coroutines then deliver that result at once, deliver it after a
 * delay on the given clock, or end in a NetworkException, and now() wraps the immediate one as a
 * SharedFuture. FakeWiringMap answers from its two public vectors, which a test fills first, and
 * from a few fixed words.
 */
#pragma once
// What the result page's tests share: explanation lookups that answer at
// once, later or not at all, a small wiring map, and scans.
#include "lib/core/obd/basic/obd_scan.h"
#include "lib/core/records/car_events.h"
#include "lib/core/service/api_errors.h"
#include "lib/ui/diagnosis/plan_texts.h"
#include "lib/ui/kit/format.h"
#include "runtime/clock.h"
#include "runtime/task.h"

#include <memory>

namespace obdresult_test {

// Looks each language up once. The static map keeps the tables alive and std::map does not move
// its entries, so a returned reference stays valid when another language is added.
inline const mer::AppLocalizations& texts(const char16_t* lang) {
    static std::map<QString, std::shared_ptr<const mer::AppLocalizations>> tables;
    const QString code = QString::fromUtf16(lang);
    auto& t = tables[code];
    if (!t) t = mer::lookupAppLocalizations(QStringView(code));
    return *t;
}

inline QString iso(const QString& s) { return mer::ltrIsolate(s); }

inline mer::Explanation explanation(const QString& code, const QString& urgency, const QString& title = {}) {
    mer::Explanation e;
    e.code = code;
    e.urgency = urgency;
    e.title = title.isEmpty() ? QStringLiteral("Title of ") + code : title;
    e.meaning = QStringLiteral("What ") + code + QStringLiteral(" means.");
    return e;
}

inline mer::ExplainResult matched(const mer::Explanation& e) {
    mer::ExplainResult r;
    r.result = QStringLiteral("matched");
    r.normalizedCode = e.code;
    r.explanation = e;
    return r;
}

inline mer::ExplainResult outcome(const QString& result, const QString& code) {
    mer::ExplainResult r;
    r.result = result;
    r.normalizedCode = code;
    return r;
}

inline rt::Task<mer::ExplainResult> answerNow(mer::ExplainResult r) { co_return r; }

// The result is taken by value because the coroutine still needs it after the wait. The clock is a
// bare pointer and must outlive the task.
inline rt::Task<mer::ExplainResult> answerLater(rt::Clock* clock, rt::Micros after, mer::ExplainResult r) {
    auto wait = clock->delay(after);
    co_await std::move(wait);
    co_return r;
}

inline rt::Task<mer::ExplainResult> failLater(rt::Clock* clock, rt::Micros after) {
    auto wait = clock->delay(after);
    co_await std::move(wait);
    throw mer::NetworkException(QStringLiteral("offline"));
}

inline rt::SharedFuture<mer::ExplainResult> now(mer::ExplainResult r) {
    return rt::SharedFuture<mer::ExplainResult>::start(answerNow(std::move(r)));
}

inline mer::obd::ObdCode code(const char* text, mer::obd::ObdCodeStatus status = mer::obd::ObdCodeStatus::stored,
                              const char* ecu = "7E8") {
    return {.code = QString::fromLatin1(text), .status = status, .ecu = QString::fromLatin1(ecu)};
}

// A wiring map with fixed answers.
class FakeWiringMap : public mer::WiringMapView {
public:
    // Keeps the order of `systems`, and returns an empty list when none of them carries the code.
    std::vector<mer::WiringSystem> forCode(const QString& code) const override {
        std::vector<mer::WiringSystem> out;
        for (const auto& s : systems)
            if (s.codes.contains(code)) out.push_back(s);
        return out;
    }
    // The codes asked for are ignored: whatever the test put in `shared` comes back for any
    // selection.
    std::vector<mer::WiringShared> together(const QStringList&) const override { return shared; }
    // Only a part with the id "relay" has a place, so a test can show both a located part and one
    // without a location.
    std::vector<mer::WiringPlace> placesOf(const mer::WiringPart& part) const override {
        if (part.id == u"relay") return {{.zone = QStringLiteral("bay"), .how = QStringLiteral("diagram")}};
        return {};
    }
    QString zoneName(const QString& zone) const override { return zone == u"bay" ? QStringLiteral("Engine bay") : zone; }
    QString how(const QString& key) const override {
        return key == u"diagram" ? QStringLiteral("from the maker's diagram") : key;
    }
    QString busName(const QString& bus) const override { return bus == u"can_hs" ? QStringLiteral("CAN high speed") : bus; }
    // The brackets make the key visible: ui("x") gives "[x]", so a test can tell which text was
    // asked for.
    QString ui(const QString& key) const override { return QStringLiteral("[") + key + QStringLiteral("]"); }

    std::vector<mer::WiringSystem> systems;
    std::vector<mer::WiringShared> shared;
};

}  // namespace obdresult_test
