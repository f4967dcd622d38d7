/*
 * Picks a screen kind for a car by trying rule lists from the most specific to the most general:
 * its model, its make, then the default list. The parsed file is checked only for its default
 * list; other groups are tested when they are looked up, and a missing one counts as having no
 * rules. One guide is kept for the process and shared by loadNow(), kept() and forget().
 */
#include "lib/core/drive/car_ways.h"

#include "lib/core/base/json_read.h"
#include "runtime/error.h"

#include <algorithm>

namespace mer {
namespace car_ways_detail {

// Returned by reference so that callers can set and reset the one slot. A caller that already
// holds the guide keeps it alive after forget().
std::shared_ptr<const CarWaysGuide>& keptGuide() {
    static std::shared_ptr<const CarWaysGuide> guide;
    return guide;
}

const rt::Json& rulesAt(const rt::Json& root, const char* group, const std::optional<QString>& id) {
    // Static because a reference to it is returned: callers can loop over the result without a
    // null test. Otherwise the result points into root and must not outlive it.
    static const rt::Json none = rt::Json::array();
    if (!id) return none;
    const rt::Json& g = jField(root, group);
    if (!g.is_object()) return none;
    const auto it = g.find(rt::toUtf8(*id));
    return it != g.end() && it->is_array() ? *it : none;
}

// The first rule of the list that holds for the year.
std::optional<std::pair<QString, QString>> firstFit(const rt::Json& rules, int year) {
    for (const rt::Json& r : rules) {
        if (!r.is_array() || r.size() < 3) continue;
        const std::optional<double> from = jReal(r[0]);
        std::optional<QString> first = jText(r[1]);
        std::optional<QString> second = jText(r[2]);
        if (!from || !first || !second) continue;
        // The order in the file decides, so newer years must come first: for 2015, a rule from
        // 2018 is passed over and a following one from 2010 fits. Were 2010 listed first, the 2018
        // rule would never be reached.
        if (*from <= year) return std::make_pair(std::move(*first), std::move(*second));
    }
    return std::nullopt;
}

}  // namespace car_ways_detail

CarWaysGuide CarWaysGuide::parse(const QByteArray& bytes) {
    std::optional<rt::Json> json = rt::tryParseJson(bytes);
    if (!json || !json->is_object() || !jField(*json, "default").is_array())
        throw rt::Error(QStringLiteral("car_ways"), QStringLiteral("bad-file"), "car ways: not a rule file");
    CarWaysGuide g;
    g.json_ = std::move(*json);
    return g;
}

std::shared_ptr<const CarWaysGuide> CarWaysGuide::loadNow(const rt::AssetSource& assets) {
    // Once a guide is kept, the given assets are not looked at until forget() is called.
    if (auto g = car_ways_detail::keptGuide()) return g;
    const std::optional<QByteArray> bytes = assets.load(QString::fromLatin1(kAsset));
    if (!bytes) throw rt::Error(QStringLiteral("car_ways"), QStringLiteral("missing"), "car ways: no rule file");
    // parse() raises before the assignment takes place, so a bad file leaves the slot empty.
    car_ways_detail::keptGuide() = std::make_shared<const CarWaysGuide>(parse(*bytes));
    return car_ways_detail::keptGuide();
}

rt::Task<std::shared_ptr<const CarWaysGuide>> CarWaysGuide::load(std::shared_ptr<const rt::AssetSource> assets) {
    co_return loadNow(*assets);
}

std::shared_ptr<const CarWaysGuide> CarWaysGuide::kept() { return car_ways_detail::keptGuide(); }

void CarWaysGuide::forget() { car_ways_detail::keptGuide().reset(); }

QStringList CarWaysGuide::waysOf(const QString& kind) const {
    QStringList out;
    const rt::Json& kinds = jField(json_, "kinds");
    if (!kinds.is_object()) return out;
    return jStrList(jField(kinds, rt::toUtf8(kind)));
}

// A model without a fitting rule falls through to its make, but a make that has rules never falls
// through to the default list. If its only rule starts in 2012, a 2005 car is "old" and "likely";
// without rules for the make and with no default that fits, it is "old" and "guess".
CarWaysAnswer CarWaysGuide::of(const std::optional<QString>& makeId, const std::optional<QString>& modelId, int year) const {
    using namespace car_ways_detail;
    auto answer = [this](const QString& kind, const QString& sure) { return CarWaysAnswer{kind, sure, waysOf(kind)}; };
    if (auto fit = firstFit(rulesAt(json_, "models", modelId), year)) return answer(fit->first, fit->second);
    const rt::Json& make = rulesAt(json_, "makes", makeId);
    if (auto fit = firstFit(make, year)) return answer(fit->first, fit->second);
    // Older than every rule of its make: an old factory screen, most likely.
    if (!make.empty()) return answer(QStringLiteral("old"), QStringLiteral("likely"));
    if (auto fit = firstFit(jField(json_, "default"), year)) return answer(fit->first, fit->second);
    return answer(QStringLiteral("old"), QStringLiteral("guess"));
}

std::vector<int> carWaysYears(std::optional<qint64> firstYear, std::optional<qint64> lastYear, int currentYear) {
    std::vector<int> out;
    if (!firstYear) return out;
    const int first = int(*firstYear);
    // From 2020 to 2030 seen in 2024, the list runs 2025 down to 2020. A first year of 2027 would
    // be cut to 2025, so the next line lifts it back and gives 2027 alone.
    int last = std::min<int>(int(lastYear.value_or(first)), currentYear + 1);
    if (last < first) last = first;
    for (int y = last; y >= first; --y) out.push_back(y);
    return out;
}

}  // namespace mer
