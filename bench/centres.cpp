// The centres list with 2,000 centres in a real Qt window: one filter change
// (a service chip on or off) ranks the directory again and shows the list,
// against a plain std::stable_sort of the same records by distance and a
// plain lazy list of their names in the same run. Also the ranking alone.
#include "bench/frame_window.h"
#include "lib/core/directory/center_ranking.h"
#include "lib/core/directory/directory_repo.h"
#include "lib/ui/centers/centers_screen.h"
#include "tests/support/bench_main.h"

#include <algorithm>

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
        return tk::Scaffold({.body = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                 .children = {tk::TextButton({.onPressed = [this] { flip(); }, .child = tk::Text("brakes"), .key = "plain-filter"}),
                                                              tk::Expanded(tk::ListView::builder(
                                                                  {.itemCount = int(shown_.size()),
                                                                   .itemBuilder = [this](tk::BuildContext&, int i) -> tk::WidgetPtr {
                                                                       return tk::Text(shown_[std::size_t(i)].first->names.of(u"en"));
                                                                   },
                                                                   .measureRows = true}))}})});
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

void filtering(benchmark::State& state, bool centres) {
    mer::bench::FrameWindow w;
    const rt::Json json = directoryJson();
    w.h.run(w.h.kv.setString(QString::fromLatin1(mer::DirectoryRepo::kJson), rt::toQString(json.dump())));
    w.h.run(w.h.kv.setString(QString::fromLatin1(mer::DirectoryRepo::kCity), QStringLiteral("baghdad")));
    w.h.start();
    w.show(centres ? tk::WidgetPtr(std::make_shared<mer::CentersScreen>())
                   : tk::WidgetPtr(std::make_shared<PlainList>(std::make_shared<mer::Directory>(mer::Directory::fromJson(json)))),
           30);
    const QString filter = centres ? QStringLiteral("service-brakes") : QStringLiteral("plain-filter");
    bool found = true;
    mer::bench::timeFrames(state, w, [&](int) { found = found && w.tap(filter); });
    if (!found) state.SkipWithError("no filter control");
}

void BM_FilterPlainList(benchmark::State& s) { filtering(s, false); }
void BM_FilterCentres(benchmark::State& s) { filtering(s, true); }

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
void BM_RankCentres(benchmark::State& state) {
    const mer::Directory d = mer::Directory::fromJson(directoryJson());
    const mer::Origin origin{mer::GeoPoint{33.3, 44.4}, true};
    for (auto _ : state) {
        auto ranked = mer::rankCenterIndexes(d, origin, {QStringLiteral("brakes")}, std::nullopt, QStringLiteral("toyota"));
        benchmark::DoNotOptimize(ranked.data());
    }
}

BENCHMARK(BM_FilterPlainList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterCentres)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortPlain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RankCentres)->Unit(benchmark::kMicrosecond);

}  // namespace centres_bench

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("MERVANE_SERVER_URL", "http://127.0.0.1:9");
    return mer::bench::runWithQt<QApplication>(argc, argv);
}
