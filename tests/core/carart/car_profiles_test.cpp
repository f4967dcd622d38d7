// The side-picture catalogue and picture downloads against a service on the
// loopback interface, through the real API client, on a fake clock.
#include "lib/core/carart/car_profiles.h"
#include "lib/core/service/api_client.h"
#include "lib/core/storage/blob_store.h"
#include "lib/core/storage/kv_store.h"
#include "runtime/clock.h"
#include "runtime/task.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/qt_printers.h"

#include <QCryptographicHash>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace car_profiles_test {

using mer::CarProfiles;
using mer::SidePicture;
using rt::Json;

// Drives CarProfiles through the real API client against a scripted loopback server, with stores
// in memory and, in one test, on disk. The fixture's fields are the server's state: a test changes
// the catalogue, tag, failure or delay, and the handler reads them at the next request, while its
// counters show what really reached the server. Throttling runs on the fake clock and moves only
// when a test advances it; reply delays are real time. Hashes are computed from the served bytes,
// so catalogue and files agree unless a test makes them differ.
QString sha(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Plain text is enough here: load compares hashes and returns the bytes, and these tests never
// decode an image.
const QByteArray kCamry = "PNG-camry-side";
const QByteArray kNiva = "PNG-niva-side";

TEST(SidePicture, OfReadsOnlyValidEntries) {
    const std::string good(64, 'a');
    // The bad hashes differ from a good one in a single respect each. "../" with 61 letters is
    // still 64 long, as is 63 letters with a g, so only the check of the characters can refuse
    // them.
    struct Case {
        Json value;
        bool valid;
    } cases[] = {
        {{{"url", "/p/a.png"}, {"sha256", good}, {"generation", "E210"}, {"from", 2019}}, true},
        {{{"url", "/p/a.png"}, {"sha256", std::string(64, 'A')}}, false},  // upper case
        {{{"url", "/p/a.png"}, {"sha256", std::string(63, 'a')}}, false},
        {{{"url", "/p/a.png"}, {"sha256", std::string(63, 'a') + "g"}}, false},
        {{{"url", "/p/a.png"}, {"sha256", "../" + std::string(61, 'a')}}, false},
        {{{"sha256", good}}, false},
        {{{"url", 5}, {"sha256", good}}, false},
        {Json::array({"/p/a.png", good}), false},
        {"text", false},
    };
    for (const Case& c : cases) EXPECT_EQ(SidePicture::of(c.value).has_value(), c.valid) << rt::dumpJson(c.value);
}

class CarProfilesTest : public ::testing::Test {
public:
    // The starting state for each test is two variants, both downloadable, under tag "c1". The url
    // base ends in a slash and is kept as a string so that a test can point the client elsewhere.
    CarProfilesTest() {
        server.setHandler([this](const mtest::RecordedRequest& r) { return answer(r); });
        base = server.url(QStringLiteral("/")).toString();
        files["/pics/camry.png"] = kCamry;
        files["/pics/niva.png"] = kNiva;
        publish({{"camry-2020", "/pics/camry.png", sha(kCamry)}, {"niva-2019", "/pics/niva.png", sha(kNiva)}},
                "\"c1\"");
    }

    struct Entry {
        std::string variant, url;
        QString sha;
    };
    // Replaces the whole catalogue and its tag but leaves the served files alone. The tag carries
    // its own double quotes, as an ETag header value does.
    void publish(const std::vector<Entry>& entries, QByteArray tag) {
        Json variants = Json::object();
        for (const Entry& e : entries) variants[e.variant] = {{"url", e.url}, {"sha256", e.sha.toStdString()}};
        catalogue = QByteArray::fromStdString(rt::dumpJson(Json{{"variants", variants}}));
        etag = std::move(tag);
    }

    // Plays the service. The request is counted and its tag recorded before a failure is
    // considered, so failed requests show up in the counts too. A path that is neither the
    // catalogue nor a known file gives nullopt.
    std::optional<mtest::ScriptedReply> answer(const mtest::RecordedRequest& r) {
        if (r.path() == "/api/v1/catalog/side-images") {
            ++catalogueRequests;
            lastIfNoneMatch = r.header("if-none-match");
            if (failure) return *failure;
            // An empty tag never matches, so clearing it forces a full answer, and that answer
            // then has no ETag header either.
            if (!etag.isEmpty() && lastIfNoneMatch == etag) return mtest::ScriptedReply::withStatus(304);
            mtest::ScriptedReply reply = mtest::ScriptedReply::ok(catalogue, "application/json");
            if (!etag.isEmpty()) reply.headers.append({"ETag", etag});
            reply.headerDelay = delay;
            return reply;
        }
        if (auto it = files.find(r.path()); it != files.end()) {
            ++downloads[r.path()];
            mtest::ScriptedReply reply = mtest::ScriptedReply::ok(it->second, "image/png");
            reply.headerDelay = delay;
            return reply;
        }
        return std::nullopt;
    }

    // Waits for the refresh to end. The result is true only when a new catalogue was taken; a
    // throttled call, a 304, a failure and an unreadable document all give false.
    bool refresh(CarProfiles& p) { return rt::waitFor(p.refresh(api)); }

    mtest::LoopbackHttpServer server;
    QString base;
    // Must be declared before the API client, which takes the raw pointer while it is being
    // initialised; members are initialised in the order of declaration.
    std::unique_ptr<rt::HttpClient> http = rt::makeQtHttpClient();
    // The server address is a function that reads base at call time, so changing base redirects
    // later requests. A token is always on offer, which gives the checks for a missing
    // authorization header their meaning.
    mer::ApiClient api{mer::ApiClient::Config{.client = http.get(),
                                              .serverUrl = [this] { return base; },
                                              .token = [] { return std::optional<QString>(QStringLiteral("secret")); },
                                              .locale = [] { return QStringLiteral("en"); },
                                              .region = [] { return std::optional<QString>(); }}};
    mer::MemoryKvStore kv;
    mer::MemoryBlobStore blobs;
    rt::FakeClock clock;

    QByteArray catalogue, etag, lastIfNoneMatch;
    std::map<QByteArray, QByteArray> files;
    std::map<QByteArray, int> downloads;
    // While set, this answers each catalogue request in place of the document, whatever tag was
    // sent. File downloads are not affected.
    std::optional<mtest::ScriptedReply> failure;
    // Real time, not fake clock time: it holds a reply back long enough for a second call to
    // arrive while the first is still running.
    std::chrono::milliseconds delay{0};
    int catalogueRequests = 0;
};

TEST_F(CarProfilesTest, FirstRefreshStoresTheCatalogueAndItsTag) {
    CarProfiles p(kv, clock);
    EXPECT_FALSE(p.picture(QStringLiteral("camry-2020")));
    EXPECT_TRUE(refresh(p));
    EXPECT_EQ(catalogueRequests, 1);
    // Null means that the header was absent: with nothing stored there is no tag to send.
    EXPECT_TRUE(lastIfNoneMatch.isNull());
    // Anonymous: the sign-in token is not sent.
    EXPECT_TRUE(server.requests().last().header("authorization").isNull());
    EXPECT_EQ(p.picture(QStringLiteral("camry-2020")), (SidePicture{QStringLiteral("/pics/camry.png"), sha(kCamry)}));
    EXPECT_FALSE(p.picture(std::nullopt));
    EXPECT_FALSE(p.picture(QStringLiteral("other")));
    // The document is kept as received, not written out again from the parsed entries, so it can
    // be compared with the served bytes.
    EXPECT_EQ(kv.getString(QStringLiteral("car.profiles")), QString::fromUtf8(catalogue));
    EXPECT_EQ(kv.getString(QStringLiteral("car.profiles.etag")), "\"c1\"");
    EXPECT_EQ(p.nextRequestAt(), clock.now() + rt::hours(12));

    // A new instance on the same store starts from the kept document.
    CarProfiles again(kv, clock);
    EXPECT_EQ(again.size(), 2u);
    EXPECT_TRUE(again.picture(QStringLiteral("niva-2019")));
}

TEST_F(CarProfilesTest, ThrottlesAfterAnswersAndNetworkFailures) {
    CarProfiles p(kv, clock);
    ASSERT_TRUE(refresh(p));

    // Within 12 hours no request is made.
    clock.advance(rt::hours(12) - rt::Micros(1));
    EXPECT_FALSE(refresh(p));
    EXPECT_EQ(catalogueRequests, 1);

    // Then a 304 with the stored tag: nothing changes, 12 hours again.
    clock.advance(rt::Micros(1));
    // One microsecond earlier the call was held back; at exactly 12 hours it goes out, so the
    // limit itself counts as expired.
    EXPECT_FALSE(refresh(p));
    EXPECT_EQ(catalogueRequests, 2);
    EXPECT_EQ(lastIfNoneMatch, "\"c1\"");
    EXPECT_EQ(p.size(), 2u);
    EXPECT_EQ(p.nextRequestAt(), clock.now() + rt::hours(12));

    // A server failure waits 12 hours too.
    clock.advance(rt::hours(12));
    failure = mtest::ScriptedReply::withStatus(500, "{}");
    EXPECT_FALSE(refresh(p));
    EXPECT_EQ(catalogueRequests, 3);
    EXPECT_EQ(p.nextRequestAt(), clock.now() + rt::hours(12));
    EXPECT_EQ(p.size(), 2u);

    // No network (nothing listens on the port): 10 minutes.
    clock.advance(rt::hours(12));
    failure.reset();
    const QString served = base;
    base = QStringLiteral("http://127.0.0.1:1/");
    EXPECT_FALSE(refresh(p));
    EXPECT_EQ(p.nextRequestAt(), clock.now() + rt::minutes(10));
    base = served;
    clock.advance(rt::minutes(10) - rt::Micros(1));
    EXPECT_FALSE(refresh(p));
    // Still three: the first of the two calls never reached this server, and the second came one
    // microsecond before the 10 minutes were over.
    EXPECT_EQ(catalogueRequests, 3);
    EXPECT_EQ(p.size(), 2u);
    clock.advance(rt::Micros(1));

    // A new catalogue replaces the pictures.
    publish({{"niva-2019", "/pics/niva.png", sha(kNiva)}}, "\"c2\"");
    // The client sends "c1" while the server now has "c2", so the full document comes back instead
    // of a 304.
    EXPECT_TRUE(refresh(p));
    EXPECT_EQ(p.size(), 1u);
    EXPECT_EQ(kv.getString(QStringLiteral("car.profiles.etag")), "\"c2\"");
}

TEST_F(CarProfilesTest, DocumentsThatDoNotReadAreIgnored) {
    CarProfiles p(kv, clock);
    ASSERT_TRUE(refresh(p));
    const auto kept = kv.getString(QStringLiteral("car.profiles"));
    // In turn: no JSON at all, a list at the top, variants that are a list, and no variants. None
    // of them may replace the kept catalogue.
    for (const char* bad : {"not json", "[1]", "{\"variants\": [1]}", "{}"}) {
        clock.advance(rt::hours(12));
        catalogue = bad;
        // A tag unlike the stored "c1" keeps the server from answering 304, which would hide
        // whether the bad document was read.
        etag = "\"bad\"";
        EXPECT_FALSE(refresh(p)) << bad;
        EXPECT_EQ(p.size(), 2u);
        EXPECT_EQ(kv.getString(QStringLiteral("car.profiles")), kept);
        // Document and tag must stay a pair. If "bad" were stored beside the old document, the
        // next request could get a 304 and the old one would count as current.
        EXPECT_EQ(kv.getString(QStringLiteral("car.profiles.etag")), "\"c1\"");
    }
    // A document with bad entries is used: only the valid ones stay. The
    // tag is stored only when the answer carries one.
    clock.advance(rt::hours(12));
    etag.clear();
    catalogue = R"({"variants": {"a": {"url": "/x", "sha256": "ABC"}, "b": 4,
                    "c": {"url": "/pics/camry.png", "sha256": ")" + sha(kCamry).toUtf8() + R"("}}})";
    EXPECT_TRUE(refresh(p));
    EXPECT_EQ(p.size(), 1u);
    EXPECT_TRUE(p.picture(QStringLiteral("c")));
    EXPECT_EQ(kv.getString(QStringLiteral("car.profiles.etag")), "\"c1\"");

    // A broken stored document starts empty; its tag is then not sent.
    rt::waitFor(kv.setString(QStringLiteral("car.profiles"), QStringLiteral("{broken")));
    CarProfiles fresh(kv, clock);
    EXPECT_EQ(fresh.size(), 0u);
    rt::waitFor(kv.remove(QStringLiteral("car.profiles")));
    CarProfiles none(kv, clock);
    // The served tag now equals the one still in the store. A client that sent it would get a 304
    // and false, so true shows a full answer. The new instance is not held back by the earlier
    // one's throttle either, as the clock has not moved.
    etag = "\"c1\"";
    EXPECT_TRUE(refresh(none));
    EXPECT_TRUE(lastIfNoneMatch.isNull());
}

TEST_F(CarProfilesTest, TwoRefreshesShareOneRequest) {
    CarProfiles p(kv, clock);
    delay = std::chrono::milliseconds(150);
    auto first = p.refresh(api);
    auto second = p.refresh(api);
    // Both calls give true: the second joins the running request and gets its result, not the
    // throttle's false. Waiting for it first shows that it does not depend on the first caller
    // waiting.
    EXPECT_TRUE(rt::waitFor(std::move(second)));
    EXPECT_TRUE(rt::waitFor(std::move(first)));
    EXPECT_EQ(catalogueRequests, 1);
    // Once it has ended, the throttle answers.
    EXPECT_FALSE(refresh(p));
    EXPECT_EQ(catalogueRequests, 1);
}

TEST_F(CarProfilesTest, PicturesAreCheckedKeptAndReadFromTheStore) {
    CarProfiles p(kv, clock);
    ASSERT_TRUE(refresh(p));
    const SidePicture camry = *p.picture(QStringLiteral("camry-2020"));
    EXPECT_EQ(rt::waitFor(p.load(api, blobs, camry)), kCamry);
    // The hash is the blob's key, so a picture whose content changes gets a new name and cannot be
    // mistaken for the old one.
    EXPECT_EQ(blobs.blobs().at(sha(kCamry)), kCamry);
    EXPECT_EQ(downloads["/pics/camry.png"], 1);
    // Kept: no second download.
    EXPECT_EQ(rt::waitFor(p.load(api, blobs, camry)), kCamry);
    EXPECT_EQ(downloads["/pics/camry.png"], 1);
    EXPECT_TRUE(server.requests().last().header("authorization").isNull());

    // Bytes whose hash differs are refused and not kept.
    const SidePicture wrong{QStringLiteral("/pics/niva.png"), sha("something else")};
    EXPECT_FALSE(rt::waitFor(p.load(api, blobs, wrong)));
    EXPECT_EQ(blobs.blobs().count(sha("something else")), 0u);
    // A hash in any other form is never a blob name and is not fetched.
    const int before = downloads["/pics/niva.png"];
    EXPECT_FALSE(rt::waitFor(p.load(api, blobs, SidePicture{QStringLiteral("/pics/niva.png"), sha(kNiva).toUpper()})));
    EXPECT_FALSE(rt::waitFor(p.load(api, blobs, SidePicture{QStringLiteral("/pics/niva.png"), QStringLiteral("..")})));
    // Compared with a saved count and not with zero, because the refused load above did fetch this
    // file before its hash was checked.
    EXPECT_EQ(downloads["/pics/niva.png"], before);
    // Missing files and unreachable hosts give none.
    EXPECT_FALSE(rt::waitFor(p.load(api, blobs, SidePicture{QStringLiteral("/pics/none.png"), sha("x")})));
    EXPECT_FALSE(rt::waitFor(
        p.load(api, blobs, SidePicture{QStringLiteral("http://127.0.0.1:1/a.png"), sha("y")})));
    // An absolute address works as well as a path.
    const SidePicture absolute{server.url(QStringLiteral("/pics/niva.png")).toString(), sha(kNiva)};
    EXPECT_EQ(rt::waitFor(p.load(api, blobs, absolute)), kNiva);
}

TEST_F(CarProfilesTest, OneDownloadPerPictureAtATime) {
    CarProfiles p(kv, clock);
    ASSERT_TRUE(refresh(p));
    const SidePicture niva = *p.picture(QStringLiteral("niva-2019"));
    delay = std::chrono::milliseconds(150);
    auto a = p.load(api, blobs, niva);
    auto b = p.load(api, blobs, niva);
    EXPECT_EQ(rt::waitFor(std::move(b)), kNiva);
    EXPECT_EQ(rt::waitFor(std::move(a)), kNiva);
    // The 150 ms delay keeps the first download open while the second load begins, so a count of 1
    // means that they shared it.
    EXPECT_EQ(downloads["/pics/niva.png"], 1);
}

TEST_F(CarProfilesTest, PicturesOnDiskUnderTheirHash) {
    QTemporaryDir dir;
    mer::FileBlobStore disk(dir.path());
    CarProfiles p(kv, clock);
    ASSERT_TRUE(refresh(p));
    EXPECT_EQ(rt::waitFor(p.load(api, disk, *p.picture(QStringLiteral("camry-2020")))), kCamry);
    // The file lies directly in the store's directory, and its name is the bare hash without an
    // extension.
    QFile f(dir.filePath(sha(kCamry)));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), kCamry);
}

TEST_F(CarProfilesTest, OfKeepsOneCatalogueWithEachStore) {
    CarProfiles& a = CarProfiles::of(kv, clock);
    ASSERT_TRUE(refresh(a));
    // Later callers get the same catalogue, throttle included.
    CarProfiles& b = CarProfiles::of(kv, clock);
    EXPECT_EQ(&a, &b);
    EXPECT_FALSE(refresh(b));
    EXPECT_EQ(catalogueRequests, 1);
    // Another store has its own, made from what it keeps.
    auto other = std::make_unique<mer::MemoryKvStore>(mer::KvEntries{{QStringLiteral("car.profiles"), QString::fromUtf8(catalogue)}});
    // This store holds a document but no tag, and its two entries come from that text without any
    // request.
    CarProfiles& c = CarProfiles::of(*other, clock);
    EXPECT_NE(&c, &a);
    EXPECT_EQ(c.size(), 2u);
    // A refresh still running when its store goes touches nothing after.
    delay = std::chrono::milliseconds(100);
    clock.advance(rt::hours(13));
    auto running = c.refresh(api);
    // Destroys the store while the 100 ms delay still holds the reply back. From here on c must
    // not be used; only the running task is still waited for.
    other.reset();
    EXPECT_FALSE(rt::waitFor(std::move(running)));
}

}  // namespace car_profiles_test
