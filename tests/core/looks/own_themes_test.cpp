// Own themes: the stored record, and the sync against a service on the
// loopback interface through the real API client.
#include "lib/core/looks/own_themes.h"
#include "lib/core/service/api_client.h"
#include "lib/core/service/api_errors.h"
#include "lib/core/storage/kv_store.h"
#include "runtime/task.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>
#include <map>

namespace own_themes_test {

using mer::OwnThemes;
using mer::ThemeRecipe;
using rt::Json;

// Only the name varies, so two calls with the same name give equal bodies and palettes, which lets
// tests rebuild the expected value.
ThemeRecipe recipeNamed(const char* name) {
    ThemeRecipe r;
    r.name = QString::fromUtf8(name);
    r.accent = 0xFFE6BE84u;
    r.lightGround = QStringLiteral("white");
    r.darkGround = QStringLiteral("black");
    return r;
}

QStringList idsOf(const std::vector<mer::ThemeDef>& list) {
    QStringList out;
    for (const auto& d : list) out.append(d.id);
    return out;
}

// A theme as the service lists it.
Json serverTheme(const std::string& id, const std::string& arabic) {
    // Starting from a default recipe's body supplies both palettes. Erasing the name leaves
    // names.ar as the place a test can expect the name to come from.
    Json t = ThemeRecipe{}.toBody();
    t.erase("name");
    t["id"] = id;
    t["names"] = {{"ar", arabic}, {"en", "E"}};
    return t;
}

// Runs OwnThemes over a real ApiClient against a local server, with the record kept in memory. A
// test scripts the service through statuses and listReply before a sync, then reads calls, bodies
// and the stored record to see what was sent and what was kept.
class OwnThemesTest : public ::testing::Test {
public:
    OwnThemesTest() {
        // The handler uses members declared further down, so it is installed in the constructor
        // body, once all of them exist.
        server.setHandler([this](const mtest::RecordedRequest& r) { return answer(r); });
        base = server.url(QStringLiteral("/")).toString();
    }

    // The call is logged before a reply is chosen, so refused requests show up in calls too. A
    // refused request leaves no entry in bodies, because the error reply returns first.
    std::optional<mtest::ScriptedReply> answer(const mtest::RecordedRequest& r) {
        const QByteArray key = r.method + " " + r.path();
        calls.append(QString::fromLatin1(key));
        if (auto it = statuses.find(key); it != statuses.end()) {
            Json err = {{"error", {{"code", "nope"}, {"message", ""}}}};
            return mtest::ScriptedReply{.status = it->second,
                                        .headers = {{"Content-Type", "application/json"}},
                                        .body = QByteArray::fromStdString(rt::dumpJson(err))};
        }
        if (r.path() == "/api/v1/me/themes" && r.method == "GET")
            return mtest::ScriptedReply::ok(QByteArray::fromStdString(rt::dumpJson(listReply)), "application/json");
        // A request without a body is recorded as JSON null, since empty bytes would not parse. A
        // later request with the same method and path overwrites the entry.
        bodies[QString::fromLatin1(key)] = rt::parseJson(r.body.isEmpty() ? QByteArray("null") : r.body);
        return mtest::ScriptedReply::ok("{}", "application/json");
    }

    // Reads the store rather than the themes object, so the tests see what was really saved. The
    // record must exist, as the optional is dereferenced unchecked.
    Json record() const { return *kv.getJson(QStringLiteral("themes.own")); }
    void sync() { rt::waitFor(themes.sync()); }

    mtest::LoopbackHttpServer server;
    // The client fetches this through a lambda, so a test can point it elsewhere after
    // construction.
    QString base;
    std::unique_ptr<rt::HttpClient> http = rt::makeQtHttpClient();
    mer::ApiClient api{mer::ApiClient::Config{.client = http.get(),
                                              .serverUrl = [this] { return base; },
                                              .token = [] { return std::optional<QString>(QStringLiteral("tok")); },
                                              .locale = [] { return QStringLiteral("en"); },
                                              .region = [] { return std::optional<QString>(); }}};
    mer::MemoryKvStore kv;
    // Declared after http, api and kv because members are built in declaration order and each of
    // these is handed to a later one.
    OwnThemes themes{api, kv};

    Json listReply = {{"themes", Json::array()}};
    std::map<QByteArray, int> statuses;  // "METHOD /path" -> error status
    QStringList calls;
    std::map<QString, Json> bodies;
};

TEST_F(OwnThemesTest, PutKeepsTheRecipeBodyAndMarksItPending) {
    rt::waitFor(themes.put(QStringLiteral("a1"), recipeNamed("Dune")));
    const Json rec = record();
    // Stored themes are keyed with the my_ prefix, while puts and deletes hold the bare id that
    // also goes into the request path.
    const Json& t = rec["themes"]["my_a1"];
    EXPECT_EQ(t["id"], "my_a1");
    EXPECT_EQ(t["names"], (Json{{"ar", "Dune"}, {"en", "Dune"}}));
    EXPECT_EQ(t["name"], "Dune");
    EXPECT_EQ(t["light"], recipeNamed("Dune").toBody()["light"]);
    EXPECT_EQ(rec["puts"], Json::array({"a1"}));
    EXPECT_EQ(rec["deletes"], Json::array());
    EXPECT_EQ(rec["car"], nullptr);
    EXPECT_EQ(rec["carDirty"], false);
    EXPECT_EQ(idsOf(themes.list()), (QStringList{"my_a1"}));
    EXPECT_EQ(themes.list()[0].light, recipeNamed("Dune").palette(false));

    // A second put of the same id replaces it in place, pending once.
    rt::waitFor(themes.put(QStringLiteral("b2"), recipeNamed("Two")));
    // Putting b2 in between makes the order telling: if the repeated a1 were removed and appended,
    // both the list and puts would end with it.
    rt::waitFor(themes.put(QStringLiteral("a1"), recipeNamed("Dune 2")));
    EXPECT_EQ(idsOf(themes.list()), (QStringList{"my_a1", "my_b2"}));
    EXPECT_EQ(record()["puts"], Json::array({"a1", "b2"}));
    EXPECT_EQ(record()["themes"]["my_a1"]["name"], "Dune 2");
}

TEST_F(OwnThemesTest, PutThenRemoveBeforeSyncSendsOnlyTheDelete) {
    rt::waitFor(themes.put(QStringLiteral("a1"), recipeNamed("X")));
    rt::waitFor(themes.remove(QStringLiteral("a1")));
    EXPECT_EQ(record()["puts"], Json::array());
    // The removal cancels the pending put but still queues a delete, even though the service has
    // never been sent this theme.
    EXPECT_EQ(record()["deletes"], Json::array({"a1"}));
    EXPECT_TRUE(themes.list().empty());

    sync();
    EXPECT_EQ(calls, (QStringList{"DELETE /api/v1/me/themes/a1", "GET /api/v1/me/themes"}));
    EXPECT_EQ(record()["deletes"], Json::array());
}

TEST_F(OwnThemesTest, RemovingTheCarThemeClearsTheChoiceButNotItsFlag) {
    rt::waitFor(themes.put(QStringLiteral("a1"), recipeNamed("X")));
    rt::waitFor(themes.remove(QStringLiteral("zz")));
    rt::waitFor(themes.chooseForCar(QStringLiteral("my_a1")));
    EXPECT_EQ(record()["car"], "my_a1");
    EXPECT_EQ(record()["carDirty"], true);

    // Sent once: the flag is cleared by the sync.
    sync();
    EXPECT_EQ(bodies.at("PUT /api/v1/me/car-theme"), (Json{{"themeId", "my_a1"}}));
    EXPECT_FALSE(themes.carDirty());

    // The sync above took over the service's list, which is empty by default, so the theme is gone
    // locally and is put again.
    rt::waitFor(themes.put(QStringLiteral("a1"), recipeNamed("X")));
    rt::waitFor(themes.chooseForCar(QStringLiteral("my_a1")));
    rt::waitFor(themes.remove(QStringLiteral("a1")));
    EXPECT_EQ(record()["car"], nullptr);
    EXPECT_EQ(record()["carDirty"], true);  // left as it was
    // Clearing the choice sends null.
    calls.clear();
    sync();
    // The first sync left my_a1 under this key, so finding null here shows that a second request
    // was sent.
    EXPECT_EQ(bodies.at("PUT /api/v1/me/car-theme"), (Json{{"themeId", nullptr}}));
}

TEST_F(OwnThemesTest, SyncSendsDeletesPutsAndCarThenTakesTheServiceList) {
    rt::waitFor(themes.put(QStringLiteral("a1"), recipeNamed("One")));
    rt::waitFor(themes.put(QStringLiteral("b2"), recipeNamed("Two")));
    // An id that is not stored can be removed too; its delete is queued and sent like the others.
    rt::waitFor(themes.remove(QStringLiteral("old")));
    rt::waitFor(themes.chooseForCar(QStringLiteral("catalog-blue")));
    // The list mixes in entries to be dropped: 7 is not an object and the id 5 is not text. The
    // nameless entry has a usable id, so it stays, with an empty name.
    listReply = {{"themes", Json::array({serverTheme("my_a1", "واحد"), serverTheme("my_other", "ثاني"), 7,
                                         Json{{"id", 5}}, Json{{"id", "my_nameless"}, {"names", "x"}}})},
                 {"carThemeId", "my_other"}};
    sync();
    // The list is fetched last because its reply replaces the local themes and car choice; fetched
    // earlier, it would overwrite changes not yet sent.
    EXPECT_EQ(calls, (QStringList{"DELETE /api/v1/me/themes/old", "PUT /api/v1/me/themes/a1",
                                  "PUT /api/v1/me/themes/b2", "PUT /api/v1/me/car-theme", "GET /api/v1/me/themes"}));
    // The body holds exactly the six recipe keys.
    const Json sent = bodies.at("PUT /api/v1/me/themes/a1");
    const Json body = recipeNamed("One").toBody();
    // The stored entry also carries id and names, so the sync has to leave those out of what it
    // sends.
    EXPECT_EQ(sent, body);
    EXPECT_EQ(bodies.at("PUT /api/v1/me/car-theme"), (Json{{"themeId", "catalog-blue"}}));

    // The service's list replaces the local one; the name comes from names.ar.
    const Json rec = record();
    std::vector<std::string> keys;
    for (const auto& [k, v] : rec["themes"].items()) keys.push_back(k);
    // The keys keep the order of the service's list; sorted, my_nameless would come before
    // my_other.
    EXPECT_EQ(keys, (std::vector<std::string>{"my_a1", "my_other", "my_nameless"}));
    EXPECT_EQ(rec["themes"]["my_a1"]["name"], "واحد");
    EXPECT_EQ(rec["themes"]["my_nameless"]["name"], "");
    EXPECT_EQ(rec["puts"], Json::array());
    EXPECT_EQ(rec["deletes"], Json::array());
    // The service's answer wins even over catalog-blue, which this same sync has just sent.
    EXPECT_EQ(rec["car"], "my_other");
    EXPECT_EQ(rec["carDirty"], false);
    EXPECT_EQ(idsOf(themes.list()), (QStringList{"my_a1", "my_other"}));  // the nameless one has no palettes
}

TEST_F(OwnThemesTest, RefusalsAndFailuresPerStep) {
    // A put refused with 404 or 422 counts as done; 500 stops the run.
    rt::waitFor(themes.put(QStringLiteral("a"), recipeNamed("A")));
    rt::waitFor(themes.put(QStringLiteral("b"), recipeNamed("B")));
    rt::waitFor(themes.put(QStringLiteral("c"), recipeNamed("C")));
    rt::waitFor(themes.put(QStringLiteral("d"), recipeNamed("D")));
    statuses = {{"PUT /api/v1/me/themes/a", 404}, {"PUT /api/v1/me/themes/b", 422}, {"PUT /api/v1/me/themes/c", 500}};
    sync();  // returns normally
    EXPECT_EQ(calls, (QStringList{"PUT /api/v1/me/themes/a", "PUT /api/v1/me/themes/b", "PUT /api/v1/me/themes/c"}));
    // c stays because it failed and d because it was not tried. The refused a and b leave the
    // queue.
    EXPECT_EQ(record()["puts"], Json::array({"c", "d"}));
    // A refresh would have taken the empty default list and left no themes, so four shows that
    // none took place.
    EXPECT_EQ(record()["themes"].size(), 4u);  // no refresh

    // A delete refused with any error stops before the puts, car and refresh.
    calls.clear();
    // Assigning the map drops the earlier refusals. The 404 that settles a put does not settle a
    // delete, so x stays queued.
    statuses = {{"DELETE /api/v1/me/themes/x", 404}};
    rt::waitFor(themes.remove(QStringLiteral("x")));
    // Choosing nothing also marks the choice as unsent, although no car theme was set before.
    rt::waitFor(themes.chooseForCar(std::nullopt));
    sync();
    EXPECT_EQ(calls, (QStringList{"DELETE /api/v1/me/themes/x"}));
    EXPECT_EQ(record()["deletes"], Json::array({"x"}));
    EXPECT_EQ(record()["carDirty"], true);

    // The car choice refused with 422 counts as sent; a refresh failure
    // keeps the local list.
    calls.clear();
    statuses = {{"PUT /api/v1/me/car-theme", 422}, {"GET /api/v1/me/themes", 503}};
    sync();
    // One run now sends everything left over from the two before: the delete of x, the puts of c
    // and d, and the cleared car choice.
    EXPECT_EQ(calls, (QStringList{"DELETE /api/v1/me/themes/x", "PUT /api/v1/me/themes/c", "PUT /api/v1/me/themes/d",
                                  "PUT /api/v1/me/car-theme", "GET /api/v1/me/themes"}));
    EXPECT_EQ(record()["deletes"], Json::array());
    EXPECT_EQ(record()["puts"], Json::array());
    EXPECT_EQ(record()["carDirty"], false);
    // The failed refresh comes after the queues were emptied, so they stay empty, and the themes
    // are not replaced by the empty list.
    EXPECT_EQ(record()["themes"].size(), 4u);

    // A car choice refused otherwise stays pending.
    statuses = {{"PUT /api/v1/me/car-theme", 409}};
    rt::waitFor(themes.chooseForCar(QStringLiteral("t")));
    sync();
    EXPECT_EQ(record()["carDirty"], true);
}

TEST_F(OwnThemesTest, NetworkFailureIsPassedOnAfterSaving) {
    rt::waitFor(themes.put(QStringLiteral("a"), recipeNamed("A")));
    rt::waitFor(themes.remove(QStringLiteral("gone")));
    // Changed only after both edits are queued. The delete goes first and fails to connect, so
    // neither queue may lose its entry.
    base = QStringLiteral("http://127.0.0.1:1/");  // nothing listens there
    EXPECT_THROW(sync(), mer::NetworkException);
    EXPECT_EQ(record()["deletes"], Json::array({"gone"}));
    EXPECT_EQ(record()["puts"], Json::array({"a"}));
}

TEST_F(OwnThemesTest, RefreshWithoutThemesEmptiesAndANumberCarClears) {
    rt::waitFor(themes.put(QStringLiteral("a"), recipeNamed("A")));
    rt::waitFor(themes.chooseForCar(QStringLiteral("my_a")));
    // A reply without a themes key counts as an empty list, so even the theme sent moments before
    // disappears. A car id that is not text reads as no choice.
    listReply = {{"carThemeId", 12}};
    sync();
    EXPECT_TRUE(themes.list().empty());
    EXPECT_TRUE(themes.themes().empty());
    EXPECT_FALSE(themes.car());
}

TEST_F(OwnThemesTest, LoadClearAndLimit) {
    // Written straight to the store, so the object knows nothing of it until load. The entry that
    // is not an object, the number in puts and the repeated "a" are dropped, and the missing
    // deletes read as empty.
    rt::waitFor(kv.setString(QStringLiteral("themes.own"),
                 QString::fromStdString(rt::dumpJson(Json{
                     {"themes", {{"my_a", recipeNamed("A").toBody()}, {"bad", 3}, {"my_b", {{"id", "my_b"}}}}},
                     {"puts", Json::array({"a", 4, "a", "b"})},
                     {"car", "my_a"},
                     {"carDirty", true}}))));
    themes.load();
    std::vector<std::string> keys;
    for (const auto& [k, v] : themes.themes().items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"my_a", "my_b"}));
    EXPECT_EQ(themes.puts(), (QStringList{"a", "b"}));
    EXPECT_TRUE(themes.deletes().isEmpty());
    EXPECT_EQ(themes.car(), "my_a");
    EXPECT_TRUE(themes.carDirty());
    EXPECT_TRUE(themes.list().empty());  // my_a has no id, my_b no palettes

    // An array, broken JSON and a bare text each read as an empty record. The first pass also
    // shows that load replaces the earlier state instead of merging into it.
    for (const char* bad : {"[1,2]", "not json", "\"text\""}) {
        rt::waitFor(kv.setString(QStringLiteral("themes.own"), QString::fromLatin1(bad)));
        themes.load();
        EXPECT_TRUE(themes.themes().empty()) << bad;
        EXPECT_TRUE(themes.puts().isEmpty());
        EXPECT_FALSE(themes.car());
        EXPECT_FALSE(themes.carDirty());
    }

    // Eleven themes, "0" to "10", are still below the limit; the twelfth reaches it.
    for (int i = 0; i < 11; ++i) rt::waitFor(themes.put(QString::number(i), recipeNamed("T")));
    EXPECT_FALSE(themes.full());
    rt::waitFor(themes.put(QStringLiteral("11"), recipeNamed("T")));
    EXPECT_TRUE(themes.full());

    rt::waitFor(themes.clear());
    // Clearing removes the key itself rather than saving an empty record, and the load below must
    // cope with its absence.
    EXPECT_FALSE(kv.getString(QStringLiteral("themes.own")));
    EXPECT_TRUE(themes.list().empty());
    themes.load();
    EXPECT_TRUE(themes.themes().empty());
    EXPECT_TRUE(themes.puts().isEmpty());
}

TEST_F(OwnThemesTest, PendingChangesSurviveARestartAndBadIdsAreDropped) {
    rt::waitFor(themes.put(QStringLiteral("a b/c"), recipeNamed("A")));
    rt::waitFor(themes.remove(QStringLiteral("..")));
    // A second object on the same store stands in for a restart: it shares nothing in memory with
    // the first and has to load before it knows the queues.
    OwnThemes again{api, kv};
    again.load();
    EXPECT_EQ(again.puts(), (QStringList{"a b/c"}));
    // The bad id is accepted and saved by remove; it is the sync that discards it.
    EXPECT_EQ(again.deletes(), (QStringList{".."}));
    rt::waitFor(again.sync());
    // The id is one encoded path segment; "..", which names no theme, is dropped unsent.
    EXPECT_EQ(calls, (QStringList{"PUT /api/v1/me/themes/a%20b%2Fc", "GET /api/v1/me/themes"}));
    EXPECT_TRUE(again.deletes().isEmpty());
}

}  // namespace own_themes_test
