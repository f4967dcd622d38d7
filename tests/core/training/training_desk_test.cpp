// The training desk: films read from what is stored per language, the clock,
// the watched set and the offer mark, and the refresh against a service on
// the loopback interface through the real API client.
#include "lib/core/training/training_desk.h"
#include "lib/core/service/api_client.h"
#include "lib/core/storage/kv_store.h"
#include "lib/core/wiring/book_text.h"
#include "runtime/assets.h"
#include "runtime/task.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

namespace training_desk_test {

using mer::TrainingDesk;
using mer::TrainingFilm;
using rt::Json;

// Keeps the order of the list, so the tests also check that films stay in the order they were
// sent.
QStringList keysOf(const std::vector<TrainingFilm>& films) {
    QStringList out;
    for (const TrainingFilm& f : films) out << f.key;
    return out;
}

TEST(TrainingDeskFilm, ReadsOnlyHttpFilmsWithAKey) {
    struct Case {
        const char* json;
        bool film;
    };
    // The scheme is matched without regard to case, but a relative address, a malformed one or
    // another scheme gives no film. The script row uses the delimiter x because its text contains
    // a parenthesis followed by a quote, which would end a plain raw string.
    const Case cases[] = {
        {R"({"key": "a", "watch": "https://films.example/a"})", true},
        {R"({"key": "a", "watch": "HTTP://films.example/a"})", true},
        {R"({"key": "a", "watch": "ftp://films.example/a"})", false},
        {R"x({"key": "a", "watch": "javascript:alert(1)"})x", false},
        {R"({"key": "a", "watch": "/relative"})", false},
        {R"({"key": "a", "watch": "http://exa mple.com/ bad"})", false},
        {R"({"watch": "https://films.example/a"})", false},
        {R"({"key": 7, "watch": "https://films.example/a"})", false},
        {R"({"key": "a", "watch": 7})", false},
        {R"(["key", "watch"])", false},
    };
    for (const Case& c : cases) EXPECT_EQ(TrainingFilm::of(rt::parseJson(std::string_view(c.json))).has_value(), c.film) << c.json;

    // Only the key and the address are required. A missing title or poster reads as empty, and
    // seconds of the wrong type do not cost the film.
    const auto bare = TrainingFilm::of(rt::parseJson(std::string_view(R"({"key": "k", "watch": "https://x.example/w", "seconds": "95"})")));
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->title, "");
    EXPECT_EQ(bare->poster, "");
    EXPECT_EQ(bare->clock(), "") << "seconds given as text give no clock";
}

TEST(TrainingDeskFilm, ClockIsMinutesAndTwoDigitSeconds) {
    struct Case {
        qint64 seconds;
        const char* clock;
    };
    // Minutes never roll over into hours: 3600 gives 60:00. Seconds are padded to two digits, so 5
    // gives 0:05, and 0 is a real length that still shows a clock.
    for (const Case& c : {Case{95, "1:35"}, Case{5, "0:05"}, Case{3600, "60:00"}, Case{0, "0:00"}, Case{600, "10:00"}}) {
        TrainingFilm f;
        f.seconds = c.seconds;
        EXPECT_EQ(f.clock(), QString::fromLatin1(c.clock)) << c.seconds;
    }
}

// Of the four parts only "read" and "all" are usable: "bad" has no address and "ftp" has the wrong
// scheme. The key "all" stands both for the full film and for a part, with different addresses, so
// a test can tell which one was returned.
const char* const kFilms = R"({
 "full": {"key": "all", "title": "The whole tour", "watch": "https://films.example/all", "seconds": 300},
 "parts": [
  {"key": "read", "title": "Reading", "watch": "https://films.example/read?x=1", "poster": "https://films.example/read.jpg", "seconds": 95},
  {"key": "bad", "title": "No address"},
  {"key": "ftp", "watch": "ftp://films.example/f"},
  {"key": "all", "title": "A part that shares the full film's key", "watch": "http://films.example/part"}
 ]})";

// Runs a real desk, API client and HTTP client against a scripted local server. The server address
// and the language are handed over as functions that read the members, so a test changes base,
// lang or reply and the next call sees it.
class TrainingDeskTest : public ::testing::Test {
public:
    TrainingDeskTest() {
        server.setHandler([this](const mtest::RecordedRequest& r) -> std::optional<mtest::ScriptedReply> {
            // Counted before the path is checked, so a request to a wrong address shows up in the
            // count as well.
            ++calls;
            languages << QString::fromLatin1(r.header("Accept-Language"));
            if (r.path() != "/api/v1/training" || r.method != "GET") return mtest::ScriptedReply::withStatus(404);
            return reply;
        });
        // Can only be set here, once the server exists; the client asks for it through serverUrl.
        base = server.url(QStringLiteral("/")).toString();
        desk.addListener([this] { ++told; });
    }

    // Waits for the whole refresh, so the counters and the store can be checked right after it.
    void refresh() { rt::waitFor(desk.refresh()); }

    // Members are built in this order and destroyed in reverse. The client must come after http,
    // whose raw pointer it is given, and the desk after kv and api.
    mtest::LoopbackHttpServer server;
    QString base;
    QString lang = QStringLiteral("en");
    std::unique_ptr<rt::HttpClient> http = rt::makeQtHttpClient();
    mer::ApiClient api{mer::ApiClient::Config{.client = http.get(),
                                              .serverUrl = [this] { return base; },
                                              .token = [] { return std::optional<QString>(); },
                                              .locale = [this] { return lang; },
                                              .region = [] { return std::optional<QString>(); }}};
    mer::MemoryKvStore kv;
    TrainingDesk desk{kv, api, [this] { return lang; }};
    mtest::ScriptedReply reply = mtest::ScriptedReply::ok(QByteArray(kFilms), "application/json");
    int calls = 0;
    int told = 0;
    QStringList languages;
};

TEST_F(TrainingDeskTest, NothingStoredMeansNoFilms) {
    EXPECT_TRUE(desk.parts().empty());
    EXPECT_FALSE(desk.full());
    EXPECT_FALSE(desk.film(QStringLiteral("read")));
    EXPECT_TRUE(desk.watched().isEmpty());
    EXPECT_FALSE(desk.offered());
    // A plain field, unlike the offer mark, which is read through offered() and kept in the store.
    EXPECT_FALSE(desk.mayOffer);
}

TEST_F(TrainingDeskTest, RefreshKeepsTheAnswerPerLanguageAsItCame) {
    refresh();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(languages.value(0), "en");
    EXPECT_EQ(told, 1);
    // The stored text equals the reply as sent, unusable films included; these are dropped when
    // the list is read, not when it is saved.
    EXPECT_EQ(kv.getString(QStringLiteral("training.films.en")), QString::fromUtf8(kFilms));
    EXPECT_EQ(keysOf(desk.parts()), (QStringList{"read", "all"})) << "films without an http address are left out";
    ASSERT_TRUE(desk.full());
    EXPECT_EQ(desk.full()->title, "The whole tour");
    // 300 seconds are 5 full minutes.
    EXPECT_EQ(desk.full()->clock(), "5:00");
    ASSERT_TRUE(desk.film(QStringLiteral("all")));
    EXPECT_EQ(desk.film(QStringLiteral("all"))->watch, "http://films.example/part") << "film() looks at the parts only";
    EXPECT_FALSE(desk.film(QStringLiteral("nothing")));

    // Another language has its own list: none until it is fetched.
    lang = QStringLiteral("ar");
    // No request is made between the switch and this check: the desk looks up the list for the
    // current language at each call.
    EXPECT_TRUE(desk.parts().empty());
    EXPECT_FALSE(desk.full());
    reply = mtest::ScriptedReply::ok(R"({"parts": [{"key": "ar1", "watch": "https://films.example/ar1"}]})", "application/json");
    refresh();
    EXPECT_EQ(languages.value(1), "ar");
    EXPECT_EQ(keysOf(desk.parts()), (QStringList{"ar1"}));
    EXPECT_FALSE(desk.full());
    lang = QStringLiteral("en");
    // The English list was not overwritten by the Arabic one and is back without another refresh.
    EXPECT_EQ(keysOf(desk.parts()), (QStringList{"read", "all"}));
}

TEST_F(TrainingDeskTest, FailuresKeepTheStoredListQuietly) {
    refresh();
    ASSERT_EQ(told, 1);
    // Taken after one good refresh, as the text each failure below must leave untouched.
    const std::optional<QString> stored = kv.getString(QStringLiteral("training.films.en"));
    struct Case {
        const char* what;
        mtest::ScriptedReply reply;
    };
    // Covers error statuses, a lost connection and answers that cannot be read. The last body is
    // given its length of 4: the bytes FF and FE, which never occur in UTF-8, and then two braces.
    const Case cases[] = {
        {"server error", mtest::ScriptedReply::withStatus(500, R"({"error": {"code": "boom"}})")},
        {"not found", mtest::ScriptedReply::withStatus(404)},
        {"dropped connection", mtest::ScriptedReply::dropAfterRequest()},
        {"not JSON", mtest::ScriptedReply::ok("<html>", "text/html")},
        {"not UTF-8", mtest::ScriptedReply::ok(QByteArray("\xff\xfe{}", 4), "application/json")},
    };
    for (const Case& c : cases) {
        reply = c.reply;
        EXPECT_NO_THROW(refresh()) << c.what;
        // Still the one call from the first refresh, so listeners may take a call as a sign that a
        // readable answer arrived.
        EXPECT_EQ(told, 1) << c.what << ": nobody is told";
        EXPECT_EQ(kv.getString(QStringLiteral("training.films.en")), stored) << c.what;
    }
    // Without any service at all.
    base = QStringLiteral("http://127.0.0.1:1/");
    EXPECT_NO_THROW(refresh());
    EXPECT_EQ(told, 1);
    EXPECT_EQ(keysOf(desk.parts()), (QStringList{"read", "all"}));
}

TEST_F(TrainingDeskTest, AJsonAnswerThatIsNoObjectIsNotStoredButTold) {
    refresh();
    reply = mtest::ScriptedReply::ok("[1, 2]", "application/json");
    refresh();
    // One call from the first refresh and one from the array. Being told therefore does not prove
    // that the stored list changed.
    EXPECT_EQ(told, 2);
    EXPECT_EQ(kv.getString(QStringLiteral("training.films.en")), QString::fromUtf8(kFilms));
    // A stored list that is no object reads as no list.
    rt::waitFor(kv.setString(QStringLiteral("training.films.en"), QStringLiteral("[]")));
    EXPECT_TRUE(desk.parts().empty());
    // Here the outer object is fine but both fields have the wrong type; each reads as absent
    // instead of throwing.
    rt::waitFor(kv.setString(QStringLiteral("training.films.en"), QStringLiteral(R"({"parts": {"a": 1}, "full": 3})")));
    EXPECT_TRUE(desk.parts().empty());
    EXPECT_FALSE(desk.full());
}

TEST_F(TrainingDeskTest, WatchedFilmsAndTheOfferPersist) {
    rt::waitFor(desk.markWatched(QStringLiteral("read")));
    rt::waitFor(desk.markWatched(QStringLiteral("all")));
    rt::waitFor(desk.markWatched(QStringLiteral("read")));
    // Each of the three calls tells the listeners, even the repeated one that changes nothing.
    EXPECT_EQ(told, 3);
    // Marking "read" again neither adds a second entry nor moves it to the end.
    EXPECT_EQ(desk.watched(), (QStringList{"read", "all"}));
    EXPECT_EQ(kv.getJson(QStringLiteral("training.watched")), Json::parse(R"(["read", "all"])"));
    rt::waitFor(desk.markOffered());
    EXPECT_TRUE(desk.offered());
    EXPECT_EQ(kv.getString(QStringLiteral("training.offered")), "1");

    // A new desk on the same store sees the same.
    TrainingDesk again{kv, api, [] { return QStringLiteral("en"); }};
    EXPECT_EQ(again.watched(), (QStringList{"read", "all"}));
    EXPECT_TRUE(again.offered());
}

TEST_F(TrainingDeskTest, TheBookIsHeldPerLanguage) {
    const QByteArray chapters = R"({"c": ["i"]})";
    // The English and Arabic files share ids and differ in their titles, which shows whose book
    // came back. The French text is cut short and cannot be parsed.
    auto files = std::make_shared<rt::MemoryAssetSource>(std::map<QString, QByteArray>{
        {QStringLiteral("training/chapters.json"), chapters},
        {QStringLiteral("training/en.json"), R"({"chapters": {"c": ["Chapter", "sub"]}, "items": {"i": {"t": "Item", "w": "w", "s": []}}})"},
        {QStringLiteral("training/ar.json"), R"({"chapters": {"c": ["فصل", "sub"]}, "items": {"i": {"t": "بند", "w": "w", "s": []}}})"},
        {QStringLiteral("training/fr.json"), "{broken"}});
    mer::wiring::setBookAssets(files);
    const auto en = rt::waitFor(desk.book());
    EXPECT_EQ(en->chapters.at(0).title, "Chapter");
    // Compares the pointers, not the content: a book parsed anew from the same files would be a
    // different object and fail here.
    EXPECT_EQ(rt::waitFor(desk.book()), en) << "the held book is given again";
    lang = QStringLiteral("ar");
    const auto ar = rt::waitFor(desk.book());
    EXPECT_EQ(ar->chapters.at(0).title, QString::fromUtf8("فصل"));
    lang = QStringLiteral("fr");
    EXPECT_ANY_THROW(rt::waitFor(desk.book()));
    lang = QStringLiteral("ar");
    // Same pointer as before the failure, so the attempt at French did not push out the Arabic
    // book.
    EXPECT_EQ(rt::waitFor(desk.book()), ar) << "a failed read holds nothing new";
    // The fixture does not clear this process-wide source, so the test does it itself.
    mer::wiring::setBookAssets(nullptr);
}

}  // namespace training_desk_test
