/*
 * Turns codes, urgencies, freeze frames and the guide's records into advice on driving, likely
 * causes, past services and videos. Codes reach the pattern rules in two forms: baseCode cuts them
 * to five plain characters, while the combination and history rules only upper-case them. codeFits
 * is the shared test beneath the pattern rules, and it is case-sensitive, so codes have to be
 * normalised before they get there. The DiagGuide methods walk the guide's lists in stored order,
 * which decides the order of results and which entry wins.
 */
#include "lib/core/diagnosis/guide_rules.h"

#include "lib/core/service/api_client.h"
#include "runtime/numbers.h"

#include <algorithm>

namespace mer {

QString name(DriveVerdict verdict) {
    switch (verdict) {
        case DriveVerdict::ok: return QStringLiteral("ok");
        case DriveVerdict::soon: return QStringLiteral("soon");
        case DriveVerdict::stop: return QStringLiteral("stop");
    }
    // Reached only by a value outside the enum, which gives a null string.
    return {};
}

QString toString(DriveVerdict verdict) { return QStringLiteral("DriveVerdict.") + name(verdict); }

bool graveUrgency(const QString& urgency) {
    return urgency == QLatin1String("stop_safely") || urgency == QLatin1String("urgent");
}

// A missing urgency is not grave.
bool graveUrgency(const std::optional<QString>& urgency) { return urgency && graveUrgency(*urgency); }

// The checks run from worst to mildest, so a grave urgency wins over the rest: an unconfirmed code
// with the lamp off and urgencies "check_soon" and "urgent" still gives stop.
DriveVerdict driveVerdict(bool confirmed, bool lampOn, const QStringList& urgencies) {
    if (std::any_of(urgencies.begin(), urgencies.end(), [](const QString& u) { return graveUrgency(u); }))
        return DriveVerdict::stop;
    if (confirmed || lampOn) return DriveVerdict::soon;
    if (urgencies.contains(QStringLiteral("check_soon"))) return DriveVerdict::soon;
    return DriveVerdict::ok;
}

QString baseCode(const QString& code) {
    QString out;
    for (const QChar c : code.toUpper()) {
        const char16_t u = c.unicode();
        if ((u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9')) out.append(c);
        // Stops right after the fifth kept character, so a suffix is cut off whether or not a dash
        // precedes it.
        if (out.size() == 5) break;
    }
    return out;
}

// Only the lower-case "x" is a wildcard; an upper-case "X" must match literally. Patterns must
// therefore not be upper-cased along with the code.
bool codeFits(const QString& pattern, const QString& code) {
    if (pattern.size() != code.size()) return false;
    for (qsizetype i = 0; i < pattern.size(); ++i)
        if (pattern[i] != QLatin1Char('x') && pattern[i] != code[i]) return false;
    return true;
}

// With the engine off and the car standing, the other readings are not judged. If either the speed
// or the engine speed is missing, the frame counts as a running one.
QStringList freezeRemarkKeys(const obd::ObdFreezeFrame& f) {
    if (f.rpm && f.speedKmh && *f.rpm == 0 && *f.speedKmh == 0) return {QStringLiteral("engine_off")};
    const QString b = baseCode(f.code);
    // A long-term trim of 10 or more makes the frame lean whatever its code is.
    const bool lean = b == QLatin1String("P0171") || b == QLatin1String("P0174") || (f.longTrim && *f.longTrim >= 10.0);
    const bool misfire = codeFits(QStringLiteral("P030x"), b);
    const bool idle = f.rpm && *f.rpm >= 400 && *f.rpm <= 1199;
    const bool highLoad = (f.loadPercent && *f.loadPercent >= 60) || (f.rpm && *f.rpm >= 2500);
    QStringList keys;
    // The lean remarks exclude each other. P0171 at 800 rpm gives "air_leak" at 25 percent load,
    // nothing at 40, and "fuel_delivery" at 70, because load alone is enough for highLoad.
    if (lean && idle && f.loadPercent && *f.loadPercent < 35) keys.append(QStringLiteral("air_leak"));
    else if (lean && highLoad) keys.append(QStringLiteral("fuel_delivery"));
    // The misfire remarks can both apply: P0301 with coolant at 30 and load at 70 yields both
    // keys.
    if (misfire && f.coolantC && *f.coolantC < 50) keys.append(QStringLiteral("cold_misfire"));
    if (misfire && f.loadPercent && *f.loadPercent >= 60) keys.append(QStringLiteral("load_misfire"));
    return keys;
}

QUrl videoSearchUri(const QString& code, const QString& lang, const std::optional<QString>& make,
                    const std::optional<QString>& model, const VideoSite& site) {
    QString repair = QStringLiteral("fix");
    if (lang == QLatin1String("ar")) repair = QStringLiteral("تصليح");
    else if (lang == QLatin1String("ckb")) repair = QStringLiteral("چاککردن");
    else if (lang == QLatin1String("fr")) repair = QStringLiteral("réparation");
    else if (lang == QLatin1String("es")) repair = QStringLiteral("reparación");
    // Blank parts are left out, so a missing make or model leaves no gap between the words.
    QStringList terms;
    for (const QString& t : {baseCode(code), make.value_or(QString()), model.value_or(QString()), repair})
        if (!t.trimmed().isEmpty()) terms.append(t);
    const QByteArray query = encodeQuery({{QStringLiteral("search_query"), terms.join(QLatin1Char(' '))}});
    // fromEncoded expects text that is already escaped, so the terms must have passed through
    // encodeQuery; strict mode gives an invalid URL instead of repairing a malformed one.
    return QUrl::fromEncoded("https://www." + site.mainDomain.toUtf8() + "/results?" + query, QUrl::StrictMode);
}

// ---- rules over the guide's records ----

namespace {

// The number of codes that at least one of the patterns fits.
qint64 patternHits(const QStringList& patterns, const QStringList& codes) {
    // Counts codes, not patterns: a code that two patterns fit adds one.
    qint64 hits = 0;
    for (const QString& c : codes)
        if (std::any_of(patterns.begin(), patterns.end(), [&](const QString& p) { return codeFits(p, c); })) ++hits;
    return hits;
}

// Keeps the first place of each code, so "p0301" and "P0301" cannot count as two hits towards a
// combination's minimum.
QStringList upperOnce(const QStringList& codes) {
    QStringList out;
    for (const QString& c : codes) {
        const QString up = c.toUpper();
        if (!out.contains(up)) out.append(up);
    }
    return out;
}

}  // namespace

// Each pattern in all needs a fitting code, though one code may serve several patterns. From any,
// at least min different codes must fit, with a min of zero or less taken as one; with needs a
// single hit. For any = P030x and min = 2, P0301 and P0302 match, but P0301 given twice does not.
// An empty list sets no condition.
bool CodeCombo::matches(const QStringList& codes) const {
    const QStringList set = upperOnce(codes);
    for (const QString& p : all)
        if (patternHits({p}, set) < 1) return false;
    if (!any.isEmpty() && patternHits(any, set) < (min > 0 ? min : 1)) return false;
    if (!with.isEmpty() && patternHits(with, set) < 1) return false;
    return true;
}

// The code keeps its suffix here, so "P0420-1F" does not fit a five-character pattern.
bool HistoryHint::covers(const QString& code) const {
    const QString up = code.toUpper();
    return std::any_of(codes.begin(), codes.end(), [&](const QString& p) { return codeFits(p, up); });
}

// A listed model replaces the overall counts entirely: if its entry has no reports or causes, the
// result is absent and the overall figures are not used instead.
std::optional<FixTop> FixStat::top(const std::optional<QString>& modelId) const {
    const Counts* counts = &causes;
    qint64 reports = total;
    bool fromModel = false;
    if (modelId) {
        for (const auto& [id, entry] : models)
            if (id == *modelId) {
                counts = &entry.causes;
                reports = entry.total;
                fromModel = true;
                break;
            }
    }
    if (reports < 1 || counts->empty()) return std::nullopt;
    const std::pair<qint64, qint64>* best = &counts->front();
    // The strict comparison leaves a tie with the cause listed first.
    for (const auto& c : *counts)
        if (c.second > best->second) best = &c;
    // The share is taken of the report total, not of the sum of the causes: 7 of 9 reports gives
    // 78.
    const qint64 percent = rt::roundToInt(double(best->second) * 100.0 / double(reports)).value_or(0);
    return FixTop{best->first, percent, fromModel, reports};
}

std::vector<HistoryRemark> DiagGuide::remarksFor(const QString& code, const std::function<QString(qint64)>& formatKm,
                                                 const QString& lang, const std::vector<ServicePoint>& services,
                                                 std::optional<qint64> odometerKm) const {
    std::vector<HistoryRemark> out;
    for (const HistoryHint& h : historyHints) {
        if (!h.covers(code)) continue;
        const auto point = std::find_if(services.begin(), services.end(),
                                        [&](const ServicePoint& p) { return p.item == h.category; });
        // No service on record gives "never" even when the odometer is unknown, since no distance
        // is needed for it.
        if (point == services.end()) {
            out.push_back(HistoryRemark{h.category, QStringLiteral("never"), guideText(h.text, lang, "never")});
            continue;
        }
        // Without both readings, or with an odometer below the one at the service, no distance can
        // be told and the hint stays silent.
        if (!odometerKm || !point->km || *odometerKm < *point->km) continue;
        const qint64 d = *odometerKm - *point->km;
        QString status;
        // For an interval of 30000, a distance of 30000 or more is overdue and one up to 7500 is
        // recent; anything between gives no remark.
        if (d >= h.km) status = QStringLiteral("overdue");
        else if (d <= h.km / 4) status = QStringLiteral("recent");
        else continue;
        QString text = guideText(h.text, lang, status == QLatin1String("overdue") ? "overdue" : "recent");
        text.replace(QStringLiteral("{km}"), formatKm ? formatKm(d) : rt::formatInt(d));
        out.push_back(HistoryRemark{h.category, status, text});
    }
    return out;
}

std::vector<CodeCombo> DiagGuide::combosFor(const QStringList& codes) const {
    const QStringList set = upperOnce(codes);
    std::vector<CodeCombo> out;
    // Counted after duplicates are removed, so one code typed twice is not a combination.
    if (set.size() < 2) return out;
    for (const CodeCombo& c : combos)
        if (c.matches(set)) out.push_back(c);
    return out;
}

// A record without a version fits any version; one with a version needs the same one, so an
// unknown version does not match it. The pointer leads into fixStats and holds only while the
// guide and that list stay unchanged.
const FixStat* DiagGuide::statFor(const std::optional<QString>& definitionId, std::optional<qint64> version) const {
    if (!definitionId) return nullptr;
    for (const FixStat& s : fixStats)
        if (s.definitionId == *definitionId && (!s.definitionVersion || s.definitionVersion == version)) return &s;
    return nullptr;
}

// Prefixes are compared as stored with the upper-cased code, so they must be in upper case to take
// effect.
bool DiagGuide::allowsDiyVideo(const QString& code, const std::optional<QString>& urgency) const {
    if (graveUrgency(urgency)) return false;
    const QString up = code.toUpper();
    return std::none_of(noDiyPrefixes.begin(), noDiyPrefixes.end(), [&](const QString& p) { return up.startsWith(p); });
}

std::vector<FaultVideo> DiagGuide::videosFor(const QString& code, const QString& lang) const {
    const QString key = baseCode(code);
    std::vector<FaultVideo> out;
    for (const auto& [c, list] : videos) {
        if (c != key) continue;
        // Two passes put the wanted language first and the other languages after it, keeping the
        // stored order within each group.
        for (const FaultVideo& v : list)
            if (v.locale == lang) out.push_back(v);
        for (const FaultVideo& v : list)
            if (v.locale != lang) out.push_back(v);
        break;
    }
    return out;
}

}  // namespace mer
