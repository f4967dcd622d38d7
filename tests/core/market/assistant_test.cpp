// The assistant's records and repository over a fake service.
#include "lib/core/assistant/assistant_repo.h"
#include "lib/core/storage/blob_store.h"
#include "lib/core/storage/kv_store.h"
#include "runtime/clock.h"
#include "tests/core/market/market_test_support.h"

#include <gtest/gtest.h>

using namespace market_test;
using mer::AiAccess;
using mer::AiAnswer;
using mer::AiFinding;
using mer::AiReview;
using mer::AiSource;
using mer::AnswerPack;
using mer::AssistantRepo;
using mer::FindingAction;
using mer::GuideWalk;
using mtest::FakeAnswer;

// Checks how the assistant's JSON records are read and what its repository keeps, sends and
// forgets. The AiRecords tests feed JSON text straight to the readers and pin down which malformed
// parts get a default, which are dropped alone and which make the whole record fail. The
// AssistantTest cases drive a repository over a fake HTTP client, in-memory stores and a clock
// standing at 2025-06-01 12:00 UTC. Inside such a test the steps build on each other: stored
// records, quota and registered answers carry over from one call to the next, so their order
// matters.
TEST(AiRecords, AccessAndAnswer) {
    const AiAccess a = AiAccess::fromJson(j(R"({"available": true, "granted": "yes", "limit": 5.0, "used": 2, "provider": 7})"));
    EXPECT_TRUE(a.available);
    // The text "yes" is no JSON boolean and reads as false; likewise the number 7 is no provider
    // name, so the provider is written back as null below.
    EXPECT_FALSE(a.granted);
    EXPECT_EQ(a.limit, 0);  // a real is no count
    EXPECT_EQ(a.used, 2);
    EXPECT_FALSE(a.provider);
    EXPECT_EQ(dump(a.toJson()), R"({"available":true,"granted":false,"provider":null,"limit":0,"used":2,"endsOn":null})");
    // A value that is no object does not fail here: it gives the same record as default
    // construction.
    EXPECT_EQ(AiAccess::fromJson(j("[]")), AiAccess());

    struct Row {
        const char* source;
        AiSource value;
    } rows[] = {{R"("learned")", AiSource::learned}, {R"("new")", AiSource::written}, {R"("reference")", AiSource::reference},
                {R"("other")", AiSource::personal}, {"null", AiSource::personal}, {"3", AiSource::personal}};
    // The source is spliced in as raw JSON, which is why the words carry their own quotes while
    // null and 3 do not. An unknown word, null and a number all fall back to personal.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.source);
        EXPECT_EQ(AiAnswer::fromJson(j(std::string(R"({"source": )") + r.source + "}")).source, r.value);
    }
    const AiAnswer ans = AiAnswer::fromJson(j(R"({"answer": 5, "limit": 5.0, "used": 1, "caseId": 9})"));
    // A numeric answer is turned into text, unlike the numeric provider above, which is dropped.
    EXPECT_EQ(ans.answer, q("5"));
    EXPECT_EQ(ans.limit, 0);
    EXPECT_EQ(ans.caseId, 9);
}

TEST(AiRecords, Reviews) {
    // Findings at the top level are not enough: without the "review" object there is no result at
    // all, while an empty one is a valid review with no findings.
    EXPECT_FALSE(AiReview::tryParse(j(R"({"findings": [{"title": "x"}]})")));
    const auto empty = AiReview::tryParse(j(R"({"review": {}})"));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->findings.empty());

    const auto r = AiReview::tryParse(j(R"({"review": {"summary": "ok", "findings": [
        {"title": "   "}, {"title": "Brakes", "priority": "urgent"}, {"title": "Oil", "priority": "high",
         "action": {"type": "find_center", "service": "oil"}, "caseId": 4}, 7]},
        "generatedAt": "2025-03-01T10:00:00Z", "kind": "watch"})"));
    ASSERT_TRUE(r);
    // Four entries go in and two come out: the blank title and the bare 7 are dropped one by one,
    // without failing the rest. Index 0 is therefore "Brakes" and index 1 is "Oil".
    ASSERT_EQ(r->findings.size(), 2u);
    // "urgent" is not a known priority and becomes medium, so "Brakes" is not counted by urgent()
    // below; only "Oil" with "high" is.
    EXPECT_EQ(r->findings[0].priority, q("medium"));
    EXPECT_EQ(r->findings[0].action, FindingAction::none);
    EXPECT_FALSE(r->findings[0].service);
    EXPECT_EQ(r->findings[1].action, FindingAction::findCenter);
    EXPECT_EQ(r->findings[1].service, q("oil"));
    EXPECT_EQ(r->urgent().size(), 1u);
    EXPECT_EQ(r->generatedAt, rt::utcTime(2025, 3, 1, 10));
    EXPECT_FALSE(r->byRules());  // findings without source "rule"
    EXPECT_EQ(mer::toString(FindingAction::updateOdometer), q("FindingAction.updateOdometer"));

    struct Row {
        const char* flags;
        bool outdated;
    } rows[] = {{R"("unchanged": false, "fresh": true)", false}, {R"("unchanged": false)", true},
                {R"("unchanged": true)", false}, {R"("fresh": false)", false}, {R"("unchanged": "false")", false}};
    // Outdated needs a real false in "unchanged" and no true in "fresh". A missing "unchanged" or
    // the text "false" leaves it off, so an incomplete answer does not mark a review as outdated.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.flags);
        EXPECT_EQ(AiReview::tryParse(j(std::string(R"({"review": {}, )") + row.flags + "}"))->outdated, row.outdated);
    }
    // A "watch" review counts as made by rules when it has no findings or when its finding carries
    // the source "rule"; with the kind "full", even an empty one does not.
    EXPECT_TRUE(AiReview::tryParse(j(R"({"review": {}, "kind": "watch"})"))->byRules());
    EXPECT_TRUE(AiReview::tryParse(j(R"({"review": {"findings": [{"title": "a", "source": "rule"}]}, "kind": "watch"})"))->byRules());
    EXPECT_FALSE(AiReview::tryParse(j(R"({"review": {}, "kind": "full"})"))->byRules());
}

namespace {

// A small valid walk: q1 leads to q2 or to the end e1, and q2 leads to e1. It holds one malformed
// option on purpose, and later tests embed the same text in answer packs, so changing it affects
// them too.
const char* kWalk = R"({"start": "q1", "questions": {
    "q1": {"ask": "Does it crank?", "options": [{"label": "Yes", "to": "q2"}, {"label": "No", "to": "e1"}]},
    "q2": {"ask": "Any smell?", "options": [{"label": "No", "to": "e1"}, {"label": 3, "to": "e9"}]}},
  "ends": {"e1": {"title": "Battery", "urgency": 2}}})";

}  // namespace

TEST(AiRecords, GuidedWalks) {
    const auto w = GuideWalk::tryParse(j(kWalk));
    ASSERT_TRUE(w);
    EXPECT_EQ(w->questions.size(), 2u);
    // The dropped option points at e9, which does not exist. A well-formed option with such a
    // target voids the whole walk, as the third invalid text shows, so this one must be skipped
    // before targets are judged.
    EXPECT_EQ(w->question(q("q2"))->options.size(), 1u);  // the malformed option is skipped
    EXPECT_EQ(w->end(q("e1"))->urgency, q("2"));
    // The end names no service, so it gets diagnostics; its numeric urgency 2 was read as the text
    // "2".
    EXPECT_EQ(w->end(q("e1"))->service, q("diagnostics"));
    const char* invalid[] = {
        R"({"start": "e1", "questions": {"q1": {"ask": "a", "options": [{"label": "x", "to": "e1"}]}}, "ends": {"e1": {"title": "t"}}})",
        R"({"start": "q1", "questions": {"q1": {"ask": "a", "options": []}}, "ends": {}})",
        R"({"start": "q1", "questions": {"q1": {"ask": "a", "options": [{"label": "x", "to": "nowhere"}]}}, "ends": {}})",
        R"({"start": "q1", "questions": {"q1": {"ask": "a", "options": [{"label": "x", "to": "e1"}]}}, "ends": {"e1": {"why": "no title"}}})",
        R"({"start": "q1", "questions": [], "ends": {}})",
    };
    // In order: a start that names an end instead of a question, a question without options, an
    // option leading nowhere, an end without a title, and a list where the questions object
    // belongs. Each fails the whole walk, so a caller never gets one with a dead end of these
    // kinds.
    for (const char* text : invalid) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(GuideWalk::tryParse(j(text)));
    }
}

TEST(AiRecords, AnswerPackLookups) {
    // Cases given as an object and text that is not JSON both give an empty pack instead of an
    // error. A locale is kept even when there are no cases.
    EXPECT_TRUE(AnswerPack::parse(q(R"({"locale": "en", "cases": {}})")).isEmpty());
    EXPECT_TRUE(AnswerPack::parse(q("not json")).isEmpty());
    EXPECT_EQ(AnswerPack::parse(q(R"({"locale": "ar"})")).locale, q("ar"));
    const std::string packText = std::string(R"({"locale": "en", "cases": [
        {"id": "7", "answer": "dropped"},
        {"id": 1, "intent": "explain", "approved": true, "codes": ["P0301"], "answer": "explain approved"},
        {"id": 2, "intent": "fix", "codes": ["P0301"], "answer": "fix"},
        {"id": 3, "intent": "fix", "codes": ["P0301", "P0172"], "answer": "two codes"},
        {"id": 4, "intent": "fix", "approved": true, "codes": ["P0301"], "symptoms": ["rough_idle"], "answer": "with symptom"},
        {"id": 5, "intent": "warn", "approved": true, "codes": ["P0420"], "answer": "warn"},
        {"id": 6, "intent": "fix", "approved": true, "codes": ["P0420"], "when": ["cold"], "answer": "conditional"},
        {"id": 8, "intent": "fix", "approved": true, "codes": ["P0171"], "answer": "first"},
        {"id": 9, "intent": "fix", "approved": true, "codes": ["P0171"], "answer": "second"},
        {"id": 10, "intent": "fix", "approved": true, "codes": ["P0171"], "engine": "bev", "answer": "electric"},
        {"id": 11, "intent": "fix", "approved": true, "codes": ["P0300"]},
        {"id": 12, "intent": "warn", "when": ["hot"], "symptoms": ["no_start"], "kind": "guide", "guide": )") + kWalk + R"(}
      ]})";
    const AnswerPack pack = AnswerPack::parse(QString::fromStdString(packText));
    // Twelve cases are listed and eleven stay: the one whose id is the text "7" is dropped. Case
    // 11 has no answer but still counts here; it is passed over only when an answer is looked up.
    ASSERT_EQ(pack.cases.size(), 11u);
    struct Row {
        std::optional<QString> code;
        std::optional<QString> light;
        std::optional<QString> symptom;
        QString engine;
        std::optional<qint64> id;
    } rows[] = {
        {q("P0301"), std::nullopt, std::nullopt, q("ice"), 2},            // fix beats explain approved
        {q("P0301"), std::nullopt, q("rough_idle"), q("ice"), 4},
        {q("P0420"), std::nullopt, std::nullopt, q("ice"), std::nullopt}, // warn and conditional never chosen
        {q("P0171"), std::nullopt, std::nullopt, q("ice"), 8},            // the first of equals
        {q("P0171"), std::nullopt, std::nullopt, q("bev"), 10},
        {q("P0300"), std::nullopt, std::nullopt, q("ice"), std::nullopt}, // no answer text
        {std::nullopt, std::nullopt, std::nullopt, q("ice"), std::nullopt},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.code.value_or(q("-")).toStdString());
        // For P0301 alone the choice is case 2: case 3 also wants P0172 and case 4 a symptom that
        // was not given. With rough_idle, case 4 fits and wins. For P0171, cases 8 and 9 tie on
        // ice, while bev gets case 10, which names that engine, ahead of both.
        const auto* found = pack.about(r.code, r.light, r.symptom, r.engine);
        // The null pointer for "no case" is mapped to an empty id, so rows that expect nothing
        // compare in the same way as the others.
        EXPECT_EQ(found ? std::optional<qint64>(found->id) : std::nullopt, r.id);
    }
    ASSERT_TRUE(pack.walk(q("no_start"), q("ice")));
    // Case 12 is an unapproved "warn" with a condition, which would rule it out in about(), yet
    // walk() returns it. It names no engine and is offered for ice but not for bev.
    EXPECT_EQ(pack.walk(q("no_start"), q("ice"))->id, 12);
    EXPECT_FALSE(pack.walk(q("no_start"), q("bev")));
}

namespace {

// The repository is built from the members above it, and members are initialised in the order they
// are declared, so it has to stay last. The blob store is not part of it: pack calls are handed
// one each time.
struct AssistantTest : ::testing::Test {
    FakeApi fake;
    mer::MemoryKvStore kv;
    mer::MemoryBlobStore blobs;
    rt::FakeClock clock{rt::utcTime(2025, 6, 1, 12)};
    AssistantRepo repo{fake.api, kv, clock};
    std::string stored(const QString& key) const { return kv.getString(key).value_or(q("<none>")).toStdString(); }
};

AiReview reviewWith(const std::vector<QString>& urgentTitles) {
    AiReview r;
    for (const QString& t : urgentTitles) {
        AiFinding f;
        // Priority "high" is what makes these findings urgent; it is also the first half of the
        // ledger entry, as in "high|Brakes".
        f.priority = q("high");
        f.title = t;
        r.findings.push_back(f);
    }
    return r;
}

}  // namespace

TEST_F(AssistantTest, PackFreshness) {
    struct Row {
        const char* name;
        std::optional<std::string> stored;  // the ai.pack record
        bool fetched;
    } rows[] = {
        {"nothing stored", std::nullopt, true},
        {"11 hours old", R"({"at": "2025-06-01T01:00:00Z", "locale": "en"})", false},
        {"12 hours old", R"({"at": "2025-06-01T00:00:00Z", "locale": "en"})", true},
        {"another language", R"({"at": "2025-06-01T11:00:00Z", "locale": "ar"})", true},
        {"unreadable time", R"({"at": "yesterday", "locale": "en"})", true},
        {"in the future", R"({"at": "2025-06-02T00:00:00Z", "locale": "en"})", false},
    };
    // Each row gets its own client and stores, so a pack fetched in one row cannot make the next
    // one look fresh. Only the clock is shared, and it stands at 12:00: 01:00 is 11 hours back and
    // still fresh, 00:00 is exactly 12 hours back and already stale.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        FakeApi api;
        mer::MemoryKvStore store;
        mer::MemoryBlobStore files;
        if (r.stored) rt::waitFor(store.setString(q("ai.pack"), QString::fromStdString(*r.stored)));
        AssistantRepo a(api.api, store, clock);
        api.http.on("GET", q("/api/v1/ai/pack"), FakeAnswer::json(200, j(R"({"locale": "en", "cases": [{"id": 1, "answer": "x"}]})")));
        rt::waitFor(a.refreshPack(files, q("en")));
        // The blob store is empty in every row, so the rows without a request show that the
        // "ai.pack" record alone decides, not the presence of the pack itself.
        EXPECT_EQ(api.http.requests().size(), r.fetched ? 1 : 0);
        if (r.fetched) {
            EXPECT_EQ(a.pack().cases.size(), 1u);
            EXPECT_EQ(store.getString(q("ai.pack")), q(R"({"at":"2025-06-01T12:00:00Z","locale":"en"})"));
            EXPECT_EQ(files.blobs().at(q("ai-pack")), QByteArray(R"({"locale":"en","cases":[{"id":1,"answer":"x"}]})"));
            // A second repository over the same two stores shows that the pack outlives the object
            // that fetched it.
            AssistantRepo reloaded(api.api, store, clock);
            rt::waitFor(reloaded.loadPack(files));
            EXPECT_EQ(reloaded.pack().cases.size(), 1u);
        }
    }
}

TEST_F(AssistantTest, DroppingThePack) {
    rt::waitFor(repo.dropPack(blobs));
    EXPECT_TRUE(blobs.blobs().empty());  // nothing stored: nothing written
    EXPECT_TRUE(kv.values().empty());
    fake.http.on("GET", q("/api/v1/ai/pack"), FakeAnswer::json(200, j(R"({"locale": "en", "cases": []})")));
    rt::waitFor(repo.refreshPack(blobs, q("en")));
    rt::waitFor(repo.dropPack(blobs));
    EXPECT_EQ(stored(q("ai.pack")), "<none>");
    // Dropping removes the record but leaves the blob's name with zero bytes, so at() still finds
    // an entry.
    EXPECT_TRUE(blobs.blobs().at(q("ai-pack")).isEmpty());
    EXPECT_TRUE(repo.pack().isEmpty());
}

TEST_F(AssistantTest, UrgentFindingsAreAnnouncedOnce) {
    const QString v = q("car-1");
    EXPECT_EQ(rt::waitFor(repo.takeNewUrgent(v, reviewWith({q("Brakes"), q("Oil")}))).size(), 2u);
    // "Oil" is already in the ledger from the call before, so only "Tyres" is returned and added.
    // Entries join priority and title, and the newest goes to the end.
    const auto again = rt::waitFor(repo.takeNewUrgent(v, reviewWith({q("Oil"), q("Tyres")})));
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].title, q("Tyres"));
    EXPECT_EQ(stored(q("ai.notified.car-1")), R"(["high|Brakes","high|Oil","high|Tyres"])");
    EXPECT_TRUE(rt::waitFor(repo.takeNewUrgent(v, reviewWith({q("Oil")}))).empty());

    // The ledger keeps the last 200: after 201 distinct findings the first is forgotten.
    std::vector<QString> many;
    // The ledger holds 3 entries by now; 198 more make 201, so "Brakes", the oldest, falls out and
    // "Oil" moves to the front. That is why "Brakes" counts as new again at the end.
    for (int i = 0; i < 198; ++i) many.push_back(QStringLiteral("F%1").arg(i));
    rt::waitFor(repo.takeNewUrgent(v, reviewWith(many)));
    const auto list = kv.getJson(q("ai.notified.car-1"));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->size(), 200u);
    EXPECT_EQ(dump((*list)[0]), "\"high|Oil\"");
    EXPECT_EQ(rt::waitFor(repo.takeNewUrgent(v, reviewWith({q("Brakes")}))).size(), 1u);
}

TEST_F(AssistantTest, VotesKeepTheirPlaceAndTheLast200) {
    fake.http.setFallback(FakeAnswer::json(200, j("{}")));
    for (int i = 1; i <= 200; ++i) rt::waitFor(repo.vote(i, i % 2 == 0));
    rt::waitFor(repo.vote(1, false));  // a case voted before keeps its place
    EXPECT_EQ(repo.voted(1), false);
    auto votes = kv.getJson(q("ai.votes"));
    // The record keeps its keys in the order the votes were first cast, not sorted: sorted as
    // text, "10" would come before the "2" expected at the front further down.
    EXPECT_EQ(votes->begin().key(), "1");
    rt::waitFor(repo.vote(201, true));  // the 201st removes the oldest
    votes = kv.getJson(q("ai.votes"));
    EXPECT_EQ(votes->size(), 200u);
    EXPECT_EQ(votes->begin().key(), "2");
    // Voting again did not renew case 1: its place stayed the oldest, so it is the one removed.
    EXPECT_FALSE(repo.voted(1));
    EXPECT_EQ(repo.voted(201), true);
    EXPECT_EQ(wirePath(fake.http.requests().back()), q("/api/v1/ai/cases/201/vote"));
    EXPECT_EQ(dump(bodyOf(fake.http.requests().back())), R"({"helpful":true})");

    // A failed vote records nothing.
    fake.http.on("POST", q("/api/v1/ai/cases/500/vote"), FakeAnswer::fail(q("connection_refused")));
    // The error reaches the caller, and the vote is written down only once the service has taken
    // it, so a failed one can simply be cast again.
    EXPECT_THROW(rt::waitFor(repo.vote(500, true)), mer::NetworkException);
    EXPECT_FALSE(repo.voted(500));
}

TEST_F(AssistantTest, ReviewsQuotaAndGuides) {
    rt::waitFor(kv.setString(q("ai.access"), q(R"({"available": true, "granted": true, "limit": 10, "used": 1})")));
    repo.load();
    fake.http.on("POST", q("/api/v1/vehicles/car-1/ai/review"),
                 FakeAnswer::json(200, j(R"({"review": {"findings": []}, "used": 3, "limit": 10})")), 1);
    const auto review = rt::waitFor(repo.requestReview(q("car-1"), j(R"({"scan": {"codes": []}})"), true, true));
    ASSERT_TRUE(review);
    EXPECT_EQ(dump(bodyOf(fake.http.requests().back())), R"({"scan":{"codes":[]},"force":true,"deep":true})");
    // An answer that carries both "used" and "limit" updates the quota in memory and in the stored
    // record, from 1 to 3.
    EXPECT_EQ(repo.access().used, 3);
    EXPECT_EQ(kv.getJson(q("ai.access")).value()["used"], 3);
    EXPECT_TRUE(repo.review(q("car-1")));

    // Without force and deep the body is the summary exactly; "used" without "limit" changes nothing.
    fake.http.on("POST", q("/api/v1/vehicles/car-1/ai/review"), FakeAnswer::json(200, j(R"({"used": 9})")), 1);
    // An answer without a review yields an empty result, not an exception.
    EXPECT_FALSE(rt::waitFor(repo.requestReview(q("car-1"), j(R"({"scan": 1})"))));
    EXPECT_EQ(dump(bodyOf(fake.http.requests().back())), R"({"scan":1})");
    EXPECT_EQ(repo.access().used, 3);
    EXPECT_TRUE(repo.review(q("car-1")));  // the earlier review stays

    // A walk in the pack is answered without a request.
    fake.http.on("GET", q("/api/v1/ai/pack"), FakeAnswer::json(200, j(std::string(R"({"locale": "en", "cases": [
        {"id": 5, "approved": true, "symptoms": ["no_start"], "kind": "guide", "guide": )") + kWalk + "}]}")));
    rt::waitFor(repo.refreshPack(blobs, q("en")));
    // Counted after the pack was fetched, since that fetch is a request of its own.
    const auto before = fake.http.requests().size();
    const auto kept = rt::waitFor(repo.guide(q("car-1"), q("no_start"), q("ice")));
    EXPECT_EQ(fake.http.requests().size(), before);
    EXPECT_TRUE(kept.approved);
    // The walk comes from case 5 and carries its approval, but not its id.
    EXPECT_FALSE(kept.caseId);

    fake.http.on("POST", q("/api/v1/vehicles/car-1/ai/guide"),
                 FakeAnswer::json(200, j(R"({"guide": {"start": "x"}, "used": 4, "limit": 10})")));
    const auto failure = failureOf<mer::ApiException>(repo.guide(q("car-1"), q("stalls"), q("ice")));
    ASSERT_TRUE(failure);
    // The service answered 200, but the guide has no questions and cannot be read. The repository
    // raises the 502 itself, so callers meet an unusable guide as an ApiException like other
    // service errors.
    EXPECT_EQ(failure->status(), 502);
    EXPECT_EQ(failure->code(), q("ai_failed"));
    EXPECT_EQ(repo.access().used, 4);  // the quota applies even so

    rt::waitFor(repo.keepAsked(q("car-1"), q("stamp-1"), rt::utcTime(2025, 6, 1, 8)));
    ASSERT_TRUE(repo.asked(q("car-1")));
    EXPECT_EQ(repo.asked(q("car-1"))->stamp, q("stamp-1"));
    // Dropping a vehicle removes both its review and its asked stamp.
    rt::waitFor(repo.drop(q("car-1")));
    EXPECT_FALSE(repo.review(q("car-1")));
    EXPECT_FALSE(repo.asked(q("car-1")));
    rt::waitFor(repo.clear());
    EXPECT_EQ(repo.access(), AiAccess());
    EXPECT_EQ(stored(q("ai.access")), "<none>");
}
