// Workshop links and repairs on the owner's side, and the local steps of the
// directory, location and catalog actions.
#include "tests/controller/actions_fixture.h"

#include "lib/core/directory/directory_repo.h"

#include <gtest/gtest.h>

namespace {

using ctest::ActionsFixture;
using ctest::FakeAnswer;

using ActionsLinksTest = ActionsFixture;

// Runs the owner's calls about workshops, places and the catalog against scripted replies, and
// checks what the controller keeps from each answer and whether it notifies. The repairs() helper
// builds the body of a repairs reply, which shopRepairs() turns into the full list it returns and
// the shorter active list the controller holds. Several tests depend on what the step before left
// behind, so the order of their calls matters. Where requests are counted, the earlier ones are
// settled and cleared first.
rt::Json repairs(std::initializer_list<std::tuple<const char*, const char*, bool>> list) {
    // Made an array at once, so that an empty list is sent as [] and not as null.
    rt::Json data = rt::Json::array();
    for (const auto& [bill, status, asked] : list) data.push_back({{"bill", bill}, {"status", status}, {"asked", asked}});
    return {{"data", data}};
}

TEST_F(ActionsLinksTest, ActiveRepairsNotifyOnlyWhenTheyChange) {
    begin();
    const QString line = QStringLiteral("GET /me/repairs");
    struct Step {
        const char* what;
        rt::Json answer;
        std::size_t all;
        QStringList active;
        bool notifies;
    };
    // The steps build on each other: each answer is compared with the active list left by the one
    // before. A done repair is returned but not active, so the first step gives 2 in all and b2
    // active. A new order, a new status or a changed "asked" is enough to notify, and an answer
    // without "data" counts as an empty list.
    const std::vector<Step> steps = {
        {"a done and a ready repair", repairs({{"b1", "done", false}, {"b2", "ready", false}}), 2, {"b2"}, true},
        {"the same again", repairs({{"b1", "done", false}, {"b2", "ready", false}}), 2, {"b2"}, false},
        {"one more active", repairs({{"b2", "ready", false}, {"b3", "working", false}}), 2, {"b2", "b3"}, true},
        {"the same, other order", repairs({{"b3", "working", false}, {"b2", "ready", false}}), 2, {"b3", "b2"}, true},
        {"asked changes", repairs({{"b3", "working", true}, {"b2", "ready", false}}), 2, {"b3", "b2"}, true},
        {"status changes", repairs({{"b3", "approval", true}, {"b2", "ready", false}}), 2, {"b3", "b2"}, true},
        {"no data", rt::Json::object(), 0, {}, true},
        {"still nothing", rt::Json::object(), 0, {}, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        replies[line] = FakeAnswer::json(200, s.answer);
        const int before = notified;
        const auto all = run(app->shopRepairs());
        EXPECT_EQ(all.size(), s.all);
        QStringList active;
        for (const auto& r : app->activeRepairs()) active << r.bill;
        EXPECT_EQ(active, s.active);
        EXPECT_EQ(notified > before, s.notifies);
    }
    // A failure leaves the active repairs as they were.
    replies[line] = FakeAnswer::json(200, repairs({{"b9", "ready", false}}));
    run(app->shopRepairs());
    replies[line] = FakeAnswer::json(500, rt::Json::object());
    EXPECT_THROW(run(app->shopRepairs()), mer::ApiException);
    ASSERT_EQ(app->activeRepairs().size(), 1u);
}

TEST_F(ActionsLinksTest, MatchingACarStartsASyncOnlyWhenCarsWereAdded) {
    begin();
    // The start has its own background requests; they must end before the log is cleared, or they
    // would be counted as caused by the match.
    settle();
    const QString line = QStringLiteral("PUT /me/shops/4/cars/8");
    replies[line] = FakeAnswer::json(200, rt::Json::object());
    http.clearRequests();
    // The reply has no "added", which is read as 0.
    EXPECT_EQ(run(app->matchShopCar(4, 8, QStringLiteral("v 1"))), 0);
    settle();
    EXPECT_EQ(sentCount("GET /me/shops"), 1) << "the links are reloaded";
    // A full sync asks for the health of the service, so this request shows whether one has run.
    EXPECT_EQ(sentCount("GET /health"), 0) << "no sync";
    EXPECT_EQ(bodyOf(sent(line)[0]), (rt::Json{{"vehicleId", "v 1"}}));

    replies[line] = FakeAnswer::json(200, {{"added", 3}});
    EXPECT_EQ(run(app->matchShopCar(4, 8, QStringLiteral("v 1"))), 3);
    settle();
    // The log was not cleared between the two matches, so this one request belongs to the second.
    EXPECT_EQ(sentCount("GET /health"), 1) << "one full sync";

    // A failing call reloads nothing.
    http.clearRequests();
    replies[line] = FakeAnswer::json(409, rt::Json::object());
    EXPECT_THROW(run(app->matchShopCar(4, 8, std::nullopt)), mer::ApiException);
    EXPECT_EQ(sentCount("GET /me/shops"), 0);
}

TEST_F(ActionsLinksTest, ACarOnlyHereIsUploadedBeforeItIsMatchedOrAskedAbout) {
    store("garage.vehicles", rt::Json::array({{{"id", "v 1"}, {"usageCountry", "IQ"}, {"_dirty", true}}}));
    // The service knows no cars, so a question that names "v 1" needs the car uploaded first.
    service.vehicles = rt::Json{{"data", rt::Json::array()}};
    begin();
    replies[QStringLiteral("POST /me/cases")] = FakeAnswer::json(200, {{"id", 1}});
    run(app->askShop(3, "noise", {}, QStringLiteral("v 1")));
    EXPECT_EQ(sentCount("PUT /vehicles/v%201"), 1);
    // The upload also clears the dirty mark, so the car now counts as being on the service.
    EXPECT_FALSE(vehicle().dirty);
}

TEST_F(ActionsLinksTest, AnswersThatArriveAfterTheSessionChangedAreReturnedButNotKept) {
    begin();
    // Holds both replies back for 1000 microseconds, long enough for the session to be forgotten
    // while they are under way.
    const rt::Micros later(1000);
    replies[QStringLiteral("PUT /me/shops")] = FakeAnswer::json(200, {{"personNo", "P-7"}}).after(later);
    replies[QStringLiteral("GET /me/repairs")] = FakeAnswer::json(200, repairs({{"b1", "ready", false}})).after(later);
    service.routes[QStringLiteral("POST /auth/logout")] = [](const rt::HttpRequest&) { return FakeAnswer::status(204); };
    // The controller is passed as a parameter because a coroutine copies its parameters into its
    // own frame, while captures stay in the lambda object.
    auto both = [](mer::AppController* c) -> rt::Task<void> {
        // Both calls are started without waiting for them. Awaiting them here would finish them
        // under the old session, and nothing would arrive late.
        auto profile = rt::SharedFuture<mer::MyShops>::start(c->saveShopProfile({{"name", "x"}}));
        auto list = rt::SharedFuture<std::vector<mer::ShopRepair>>::start(c->shopRepairs());
        auto out = c->session().forgetSession();
        co_await std::move(out);
        const mer::MyShops shops = co_await profile;
        EXPECT_EQ(shops.personNo, "P-7");
        const std::vector<mer::ShopRepair> all = co_await list;
        EXPECT_EQ(all.size(), 1u);
    };
    run(both(app.get()));
    // The callers got their answers above, but nothing of the old session may show up in the state
    // of the controller.
    EXPECT_FALSE(app->myShops());
    EXPECT_TRUE(app->activeRepairs().empty());

    // For the same user both are kept.
    run(app->session().ensureAuth());
    run(app->saveShopProfile({{"name", "x"}}));
    ASSERT_TRUE(app->myShops());
    EXPECT_EQ(app->myShops()->personNo, "P-7");
}

TEST_F(ActionsLinksTest, ChoosingACityDropsTheDevicePosition) {
    begin();
    // The scripted ports give no position, so the call answers false and leaves the location
    // unset.
    EXPECT_FALSE(run(app->useMyLocation())) << "this build has no position";
    EXPECT_FALSE(app->myLocation());
    app->setMyLocation(mer::GeoPoint{33.3, 44.4});
    // Read after the position is set, so that a notification from that step is not credited to the
    // choice of city.
    const int before = notified;
    run(app->chooseCity(QStringLiteral("erbil")));
    EXPECT_FALSE(app->myLocation());
    EXPECT_EQ(app->directory().cityKey(), "erbil");
    EXPECT_GT(notified, before);
    // Choosing no city clears the key instead of keeping "erbil".
    run(app->chooseCity(std::nullopt));
    EXPECT_FALSE(app->directory().cityKey());
}

TEST_F(ActionsLinksTest, AVariantCountsAsGoneOnlyOnceTheCatalogAndTheWorldListAreIn) {
    mer::Vehicle car = mer::Vehicle::fromJson(rt::Json{{"id", "c"}, {"variantId", "gone"}});
    mer::Vehicle known = mer::Vehicle::fromJson(rt::Json{{"id", "k"}, {"variantId", "va1"}});
    mer::Vehicle none = mer::Vehicle::fromJson(rt::Json{{"id", "n"}});
    begin();
    // Without a catalog, a variant that is not found proves nothing, so the car must not be called
    // archived.
    EXPECT_FALSE(app->isVariantArchived(car)) << "no catalog yet";

    const rt::Json bundle = {{"revision", 2}, {"variants", rt::Json::array({{{"id", "va1"}, {"modelId", "m"}}})}};
    const rt::Json cars = {{"id", "world"}, {"kind", "cars"}, {"sha256", std::string(64, 'a')}};
    // The manifest names a further list of cars that has not been merged. The variant "gone" might
    // be in it, so its absence from the bundle is not yet final.
    store("catalog.active",
          {{"bundle", rt::dumpJson(bundle)}, {"manifest", {{"revision", 2}, {"assets", {cars}}}}, {"etag", nullptr}});
    begin();
    settle();
    EXPECT_FALSE(app->isVariantArchived(car)) << "the world list is not merged";

    // The same bundle with no further list named: it is now complete, and "gone" is truly missing
    // from it.
    store("catalog.active", {{"bundle", rt::dumpJson(bundle)}, {"manifest", {{"revision", 2}}}, {"etag", nullptr}});
    begin();
    EXPECT_TRUE(app->isVariantArchived(car));
    EXPECT_FALSE(app->isVariantArchived(known));
    // A car without a variant id has nothing that could be archived.
    EXPECT_FALSE(app->isVariantArchived(none));
}

}  // namespace
