// The centres list with 2,000 centres in a real Qt window: one filter change
// (a service chip on or off) ranks the directory again and shows the list,
// against plain lists in the same run:
//  - PlainCards, the fair baseline: the records the screen ranks (the chosen
//    city's centres, with the chosen service) ordered by std::stable_sort on
//    the same keys, each row the texts a centre card shows as plain texts;
//  - PlainList, the older baseline: every centre sorted by distance alone,
//    each row its name only.
// Also the ranking alone, against std::stable_sort by distance and by the
// ranking's own keys.
#include "bench/frame_window.h"
#include "lib/core/directory/center_ranking.h"
#include "lib/core/directory/directory_repo.h"
#include "lib/ui/centers/centers_screen.h"
#include "tests/support/bench_main.h"

#include "lib/l10n/app_localizations.h"
#include "lib/ui/centers/center_parts.h"
#include "lib/ui/kit/format.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <tuple>

namespace centres_bench {

constexpr int kCentres = 2000;
const char* const kServices[] = {"diagnostics", "brakes", "tires", "oil", "engine", "electrical", "ac", "body", "towing", "wash"};
const char* const kCities[] = {"baghdad", "erbil", "basra", "mosul", "najaf"};

rt::Json directoryJson() {
    rt::Json cities = rt::Json::array();
    for (int c = 0; c < 5; ++c) cities.push_back({{"key", kCities[c]}, {"names", {{"en", kCities[c]}}}, {"lat", 30.0 + c}, {"lng", 44.0 + c * 0.5}});
    rt::Json centres = rt::Json::array();
    for (int i = 0; i < kCentres; ++i) {
        rt::Json services = rt::Json::array();
        for (int s = 0; s < 3; ++s) services.push_back(kServices[(i + s * 3) % 10]);
        rt::Json c = {{"id", i + 1},
                      {"names", {{"en", "Centre " + std::to_string(i + 1)}}},
                      {"city", kCities[i % 5]},
                      {"services", services},
                      {"verified", i % 3 == 0},
                      {"phone", "07801" + std::to_string(100000 + i)}};
        if (i % 4 != 0) {
            c["lat"] = 30.0 + (i % 97) * 0.05;
            c["lng"] = 44.0 + (i % 89) * 0.05;
        }
        if (i % 5 == 0) c["rating"] = {{"average", 3.0 + (i % 20) / 10.0}, {"count", i % 50}};
        centres.push_back(c);
    }
    rt::Json services = rt::Json::array();
    for (const char* s : kServices) services.push_back(s);
    return {{"cities", cities}, {"centers", centres}, {"services", services}};
}

// A baseline page: the button that flips a service filter over a plain lazy
// list of `count` rows.
template <typename ItemBuilder>
tk::WidgetPtr plainPage(std::function<void()> flip, int count, ItemBuilder item) {
    return tk::Scaffold({.body = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                             .children = {tk::TextButton({.onPressed = std::move(flip), .child = tk::Text("brakes"), .key = "plain-filter"}),
                                                          tk::Expanded(tk::ListView::builder({.itemCount = count, .itemBuilder = std::move(item), .measureRows = true}))}})});
}

// The baseline: the same records sorted by distance with std::stable_sort,
// shown as plain texts in a lazy list; the button flips a service filter.
class PlainList : public tk::StatefulWidget {
public:
    explicit PlainList(std::shared_ptr<const mer::Directory> d) : tk::StatefulWidget(tk::Key()), directory(std::move(d)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    std::shared_ptr<const mer::Directory> directory;
};

class PlainListState : public tk::State<PlainList> {
public:
    void initState() override { sort(); }
    tk::WidgetPtr build(tk::BuildContext&) override {
        return plainPage([this] { flip(); }, int(shown_.size()), [this](tk::BuildContext&, int i) -> tk::WidgetPtr {
            return tk::Text(shown_[std::size_t(i)].first->names.of(u"en"));
        });
    }

private:
    void flip() {
        filtered_ = !filtered_;
        setState([this] { sort(); });
    }
    void sort() {
        const mer::GeoPoint origin{33.3, 44.4};
        shown_.clear();
        for (const mer::ServiceCenter& c : widget().directory->centers) {
            if (filtered_ && !c.services.contains(QStringLiteral("brakes"))) continue;
            shown_.emplace_back(&c, c.point ? mer::distanceKm(origin, *c.point) : 1e9);
        }
        std::stable_sort(shown_.begin(), shown_.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    }
    std::vector<std::pair<const mer::ServiceCenter*, double>> shown_;
    bool filtered_ = false;
};

std::unique_ptr<tk::StateBase> PlainList::createState() const { return std::make_unique<PlainListState>(); }

// A centre as the plain ranking holds it: its place and the keys it is ordered by.
struct PlainRanked {
    const mer::ServiceCenter* centre = nullptr;
    int tier = 0;
    bool located = false;
    double km = 0;
    bool make = false;
    bool verified = false;
    double average = 0;
    qint64 id = 0;
};

// The plain form of what the ranking does: the city's centres that offer a
// wanted service (or "diagnostics" for the last tier), the distance from the
// centre's point or its city's, then std::stable_sort by tier, distance,
// make, verification, rating and id (no distance band).
std::vector<PlainRanked> plainRank(const mer::Directory& d, const mer::GeoPoint& origin, const std::optional<QString>& service,
                                   const std::optional<QString>& cityKey, const std::optional<QString>& makeId, bool dropLastTier) {
    std::vector<PlainRanked> out;
    for (const mer::ServiceCenter& c : d.centers) {
        if (cityKey && c.city != *cityKey) continue;
        int tier = 0;
        if (service) {
            if (c.services.contains(*service))
                tier = 0;
            else if (!dropLastTier && c.services.contains(QStringLiteral("diagnostics")))
                tier = 2;
            else
                continue;
        }
        std::optional<mer::GeoPoint> point = c.point;
        if (!point)
            if (const mer::CityRef* city = d.city(c.city)) point = city->point;
        out.push_back({.centre = &c,
                       .tier = tier,
                       .located = point.has_value(),
                       .km = point ? mer::distanceKm(origin, *point) : 0.0,
                       .make = makeId && c.makeIds.contains(*makeId),
                       .verified = c.verified,
                       .average = c.average.value_or(0),
                       .id = c.id});
    }
    std::stable_sort(out.begin(), out.end(), [](const PlainRanked& a, const PlainRanked& b) {
        return std::make_tuple(a.tier, !a.located, a.km, !a.make, !a.verified, -a.average, a.id) <
               std::make_tuple(b.tier, !b.located, b.km, !b.make, !b.verified, -b.average, b.id);
    });
    return out;
}

// The fair baseline: the screen's records ranked plainly, each row the texts
// of a centre card (name, city and distance, rating, offer tag, the first
// three services, the contact buttons' labels) as plain texts.
class PlainCards : public tk::StatefulWidget {
public:
    explicit PlainCards(std::shared_ptr<const mer::Directory> d) : tk::StatefulWidget(tk::Key()), directory(std::move(d)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    std::shared_ptr<const mer::Directory> directory;
};

class PlainCardsState : public tk::State<PlainCards> {
public:
    void initState() override { sort(); }
    tk::WidgetPtr build(tk::BuildContext&) override {
        return plainPage([this] { flip(); }, int(shown_.size()), [this](tk::BuildContext& b, int i) { return row(b, shown_[std::size_t(i)]); });
    }

private:
    tk::WidgetPtr row(tk::BuildContext& b, const PlainRanked& r) const {
        const mer::AppLocalizations& l = mer::L10nX::l(b);
        const QString lang = mer::L10nX::lang(b);
        const mer::Directory& d = *widget().directory;
        const mer::ServiceCenter& c = *r.centre;
        const mer::CityRef* city = d.city(c.city);
        QString place = city ? city->names.of(lang) : c.city;
        if (r.located) {
            const QString number = r.km >= 10 ? QString::number(qint64(std::round(r.km))) : QString::number(std::round(r.km * 10) / 10, 'f', 1);
            place += QStringLiteral(" · ") + l.centerAboutKm(number);  // measured from the chosen city
        }
        std::vector<tk::WidgetPtr> texts{tk::Text(c.names.of(lang)), tk::Text(place)};
        if (c.average && c.count > 0) {
            texts.push_back(tk::Text(QString::number(*c.average, 'f', 1)));
            texts.push_back(tk::Text(QStringLiteral("(%1)").arg(c.count)));
        }
        if (!c.offers.empty()) texts.push_back(tk::Text(l.offerTag()));
        for (qsizetype s = 0; s < c.services.size() && s < 3; ++s) texts.push_back(tk::Text(mer::serviceName(l, c.services[s])));
        if (c.services.size() > 3) texts.push_back(tk::Text(QStringLiteral("+") + QString::number(c.services.size() - 3)));
        if (c.phone) texts.push_back(tk::Text(l.centerCall()));
        if (c.whatsapp) texts.push_back(tk::Text(l.centerWhatsapp()));
        texts.push_back(tk::Text(l.centerDirections()));
        return tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::start, .children = std::move(texts)});
    }
    void flip() {
        filtered_ = !filtered_;
        setState([this] { sort(); });
    }
    void sort() {
        const mer::Directory& d = *widget().directory;
        const mer::CityRef* city = d.city(QStringLiteral("baghdad"));
        shown_ = plainRank(d, city->point, filtered_ ? std::optional<QString>(QStringLiteral("brakes")) : std::nullopt, city->key, std::nullopt, true);
    }
    std::vector<PlainRanked> shown_;
    bool filtered_ = false;
};

std::unique_ptr<tk::StateBase> PlainCards::createState() const { return std::make_unique<PlainCardsState>(); }

enum class Page { plainList, plainCards, centres };

void open(mer::bench::FrameWindow& w, Page page) {
    const rt::Json json = directoryJson();
    w.h.run(w.h.kv.setString(QString::fromLatin1(mer::DirectoryRepo::kJson), rt::toQString(json.dump())));
    w.h.run(w.h.kv.setString(QString::fromLatin1(mer::DirectoryRepo::kCity), QStringLiteral("baghdad")));
    w.h.start();
    auto directory = std::make_shared<mer::Directory>(mer::Directory::fromJson(json));
    w.show(page == Page::centres      ? tk::WidgetPtr(std::make_shared<mer::CentersScreen>())
           : page == Page::plainCards ? tk::WidgetPtr(std::make_shared<PlainCards>(directory))
                                      : tk::WidgetPtr(std::make_shared<PlainList>(directory)),
           30);
}

// The step of a filter change: a tap on the page's service filter. Sets
// `found` false once the filter is not there.
std::function<void(int)> flipper(mer::bench::FrameWindow& w, Page page, bool& found) {
    const QString filter = page == Page::centres ? QStringLiteral("service-brakes") : QStringLiteral("plain-filter");
    return [&w, filter, &found](int) { found = found && w.tap(filter); };
}

void filtering(benchmark::State& state, Page page) {
    mer::bench::FrameWindow w;
    open(w, page);
    bool found = true;
    mer::bench::timeFrames(state, w, flipper(w, page, found));
    if (!found) state.SkipWithError("no filter control");
}

// The centres list and the fair baseline open side by side, eight frames of each in turn.
void BM_FilterCentresAgainstPlainCards(benchmark::State& state) {
    mer::bench::FrameWindow centres, plain;
    open(centres, Page::centres);
    open(plain, Page::plainCards);
    bool found = true;
    mer::bench::timeAgainst(state, centres, flipper(centres, Page::centres, found), plain, flipper(plain, Page::plainCards, found));
    if (!found) state.SkipWithError("no filter control");
}

void BM_FilterPlainList(benchmark::State& s) { filtering(s, Page::plainList); }
void BM_FilterPlainCards(benchmark::State& s) { filtering(s, Page::plainCards); }
void BM_FilterCentres(benchmark::State& s) { filtering(s, Page::centres); }

// The ranking alone as the list uses it (by place, no centre copied),
// against std::stable_sort by distance of the same records.
void BM_SortPlain(benchmark::State& state) {
    const mer::Directory d = mer::Directory::fromJson(directoryJson());
    const mer::GeoPoint origin{33.3, 44.4};
    for (auto _ : state) {
        std::vector<std::pair<const mer::ServiceCenter*, double>> list;
        for (const mer::ServiceCenter& c : d.centers)
            if (c.services.contains(QStringLiteral("brakes"))) list.emplace_back(&c, c.point ? mer::distanceKm(origin, *c.point) : 1e9);
        std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
        benchmark::DoNotOptimize(list.data());
    }
}
// The plain form of the ranking below: the same records and keys, std::stable_sort.
void BM_SortPlainSameKeys(benchmark::State& state) {
    const mer::Directory d = mer::Directory::fromJson(directoryJson());
    for (auto _ : state) {
        auto list = plainRank(d, mer::GeoPoint{33.3, 44.4}, QStringLiteral("brakes"), std::nullopt, QStringLiteral("toyota"), false);
        benchmark::DoNotOptimize(list.data());
    }
}
void BM_RankCentres(benchmark::State& state) {
    const mer::Directory d = mer::Directory::fromJson(directoryJson());
    const mer::Origin origin{mer::GeoPoint{33.3, 44.4}, true};
    for (auto _ : state) {
        auto ranked = mer::rankCenterIndexes(d, origin, {QStringLiteral("brakes")}, std::nullopt, QStringLiteral("toyota"));
        benchmark::DoNotOptimize(ranked.data());
    }
}

// The ranking as the screen does it on a filter change: prepared once for the
// directory, the chosen service on and off.
void BM_RankCentresFilterFlip(benchmark::State& state) {
    const mer::Directory d = mer::Directory::fromJson(directoryJson());
    const mer::Origin origin{mer::GeoPoint{33.3, 44.4}, true};
    mer::CenterRanker ranker(d);
    bool on = false;
    for (auto _ : state) {
        on = !on;
        auto ranked = ranker.rank(d, origin, on ? QStringList{QStringLiteral("brakes")} : QStringList{}, QStringLiteral("baghdad"), QStringLiteral("toyota"));
        benchmark::DoNotOptimize(ranked.data());
    }
}
void BM_SortPlainFilterFlip(benchmark::State& state) {
    const mer::Directory d = mer::Directory::fromJson(directoryJson());
    const mer::GeoPoint origin{33.3, 44.4};
    bool on = false;
    for (auto _ : state) {
        on = !on;
        auto list = plainRank(d, origin, on ? std::optional<QString>(QStringLiteral("brakes")) : std::nullopt, QStringLiteral("baghdad"), QStringLiteral("toyota"), true);
        benchmark::DoNotOptimize(list.data());
    }
}

BENCHMARK(BM_FilterPlainList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterPlainCards)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterCentres)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterCentresAgainstPlainCards)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortPlain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SortPlainSameKeys)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RankCentres)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SortPlainFilterFlip)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RankCentresFilterFlip)->Unit(benchmark::kMicrosecond);

}  // namespace centres_bench

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("MERVANE_SERVER_URL", "http://127.0.0.1:9");
    return mer::bench::runWithQt<QApplication>(argc, argv);
}
