// The records whose readers have a rule of their own (a field that must be an
// integer, a list whose odd elements keep their printed form, a strict list,
// a text map, a fallback to another field) meet the values that tell such
// rules apart: missing, null, another type, a number out of range, a real
// and a text that spells a number.
#include "lib/core/base/format_error.h"
#include "lib/core/buyer/buyer_check.h"
#include "lib/core/carcheck/inspection_draft.h"
#include "lib/core/carlog/accident_report.h"
#include "lib/core/carlog/car_entry.h"
#include "lib/core/carlog/car_history.h"
#include "lib/core/carlog/record_repo.h"
#include "lib/core/carlog/shared_figures.h"
#include "lib/core/notices/server_inbox.h"
#include "lib/core/records/garage.h"
#include "lib/core/records/passport.h"
#include "lib/core/records/vehicle_facts.h"
#include "lib/core/service/calls/account_api.h"
#include "tests/core/records/records_test_util.h"

#include <gtest/gtest.h>

namespace reading_rules_test {

using records_test::j;
using namespace mer;

// A member entry needs a userId stored as a JSON integer, so 2.0, the text "3", null and the bare
// 4 drop their entries without an error. The max is read loosely: 3.9 is cut to 3 and the text
// "-2" gives -2, while 1e30, "x" and null fall back to 5.
TEST(ReadingRules, MembersNeedAnIntegerUserIdOfAnyRange) {
    struct Row {
        const char* members;
        std::vector<qint64> ids;  // the members kept, by user id
        int max;
    };
    const Row rows[] = {
        {R"({"members": [{"userId": 7}], "max": 3.9})", {7}, 3},
        {R"({"members": [{"userId": 18446744073709551615}], "max": "-2"})", {0}, -2},  // an integer past qint64: kept as 0
        {R"({"members": [{"userId": 9223372036854775807}], "max": 1e30})", {9223372036854775807}, 5},
        {R"({"members": [{"userId": 2.0}, {"userId": "3"}, {"userId": null}, 4], "max": "x"})", {}, 5},
        {R"({"members": "x", "max": null})", {}, 5},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.members);
        const VehicleMembers m = VehicleMembers::fromJson(j(r.members));
        std::vector<qint64> ids;
        // Comparing the collected ids as one vector checks count and order too, so an entry that
        // should have been dropped shows up.
        for (const VehicleMember& e : m.members) ids.push_back(e.userId);
        EXPECT_EQ(ids, r.ids);
        EXPECT_EQ(m.max, r.max);
    }
}

TEST(ReadingRules, AWorkshopKeepsOddRightsInTheirPrintedForm) {
    // The id is cut from 7.9 to 7, the empty name stays empty, and a number given as type gives
    // way to "workshop". The rights keep their order, the repeated "a" and the null.
    const UserInfo u = UserInfo::fromJson(j(R"({"shop": {"id": 7.9, "name": "", "type": 5, "status": "open",
                                                        "may": ["a", 1, null, {"x": 1}, "a", 2.5, true]}})"));
    // The lines below dereference shop, so the test has to stop here if it is missing.
    ASSERT_TRUE(u.shop);
    EXPECT_EQ(u.shop->id, 7);
    EXPECT_EQ(u.shop->name, "");
    EXPECT_EQ(u.shop->type, "workshop");
    EXPECT_EQ(u.shop->status, "open");
    EXPECT_EQ(u.shop->may, (QStringList{"a", "1", "null", R"({"x":1})", "2.5", "true"}));
    // A text is not read as an id: "7" gives 0, though the shop itself is still there.
    EXPECT_EQ(UserInfo::fromJson(j(R"({"shop": {"id": "7"}})")).shop->id, 0);
    EXPECT_FALSE(UserInfo::fromJson(j(R"({"shop": [1]})")).shop);
    // The rights are the strict part: a text in place of the list raises FormatError, where a
    // wrong id or type above fell back to a default.
    EXPECT_THROW(UserInfo::fromJson(j(R"({"shop": {"may": "a"}})")), FormatError);
    // A null isGuest reads as true, the same answer AuthResult gives below for a null user.
    EXPECT_TRUE(UserInfo::fromJson(j(R"({"isGuest": null})")).isGuest);
    EXPECT_FALSE(UserInfo::fromJson(j(R"({"isGuest": false})")).isGuest);
}

TEST(ReadingRules, SignInRefusesATokenOrUserOfAnotherType) {
    // Null counts as nothing given: the token becomes empty and the user a guest without an id,
    // with no error.
    const AuthResult none = AuthResult::fromJson(j(R"({"token": null, "user": null})"));
    EXPECT_EQ(none.token, "");
    EXPECT_TRUE(none.user.isGuest);
    EXPECT_EQ(none.user.id, "");
    const AuthResult some = AuthResult::fromJson(j(R"({"token": "t", "user": {"id": 5, "isGuest": false}})"));
    EXPECT_EQ(some.token, "t");
    // A numeric id is printed as text, but a numeric token is refused below, so the two fields do
    // not share a rule.
    EXPECT_EQ(some.user.id, "5");
    EXPECT_FALSE(some.user.isGuest);
    EXPECT_THROW(AuthResult::fromJson(j(R"({"token": 5})")), FormatError);
    EXPECT_THROW(AuthResult::fromJson(j(R"({"user": []})")), FormatError);
    EXPECT_THROW(AuthResult::fromJson(j(R"({"user": "u"})")), FormatError);
}

TEST(ReadingRules, VinFactsTakeYearsThatAreIntegersOnly) {
    // Of the seven years two survive. 2020.0 and 1e30 are reals, "2021" is text, and
    // 9223372036854775808 is one above the largest qint64, so it is dropped and not kept as 0 the
    // way an oversized userId is. -5 stays, since no plausible range is applied.
    const VinFacts f = VinFacts::fromJson(
        j(R"({"found": 1, "years": [2019, 2020.0, "2021", 1e30, 9223372036854775808, -5, null], "checkDigit": "true",
              "litres": "1.6", "cylinders": 4.0, "make": " ", "model": 5})"));
    EXPECT_EQ(f.years, (std::vector<qint64>{2019, -5}));
    // found is 1 and not true, so it reads as false; the blank make and the numeric model count as
    // absent.
    EXPECT_FALSE(f.found);
    EXPECT_FALSE(f.litres);
    EXPECT_FALSE(f.cylinders);
    EXPECT_FALSE(f.make);
    EXPECT_FALSE(f.model);
    EXPECT_EQ(VinFacts::fromJson(j(R"({"checkDigit": false})")).checkDigit, std::optional<bool>(false));
    // The text "false" leaves checkDigit at its default. Comparing with a fresh VinFacts avoids
    // spelling that default out here.
    EXPECT_EQ(VinFacts::fromJson(j(R"({"checkDigit": "false"})")).checkDigit, VinFacts{}.checkDigit);
}

TEST(ReadingRules, ServiceListsRefuseADataThatIsNoList) {
    // An object or a text under data raises FormatError, while null passes for an empty list.
    EXPECT_THROW(RecallList::fromJson(j(R"({"data": {}})")), FormatError);
    EXPECT_THROW(IdeaList::fromJson(j(R"({"data": "x"})")), FormatError);
    EXPECT_TRUE(IdeaList::fromJson(j(R"({"data": null})")).items.empty());
    // The three middle elements are dropped for a real id, a numeric text and not being an object.
    // Entry 3 stays despite its empty text. A bad votes value costs just the count: 2.0 and
    // 9223372036854775808 both give 0.
    const IdeaList ideas = IdeaList::fromJson(j(R"({"data": [{"id": 1, "text": "a", "votes": 2.0, "status": " "},
        {"id": 1.0, "text": "b"}, {"id": 2, "text": 3}, "x", {"id": 3, "text": "", "votes": 9223372036854775808}]})"));
    ASSERT_EQ(ideas.items.size(), 2u);
    EXPECT_EQ(ideas.items[0].votes, 0);
    EXPECT_EQ(ideas.items[0].status, Idea{}.status);
    EXPECT_EQ(ideas.items[1].id, 3);
    EXPECT_EQ(ideas.items[1].votes, 0);
}

TEST(ReadingRules, InspectionCodesWithoutAStatusAreStored) {
    const InspectionDraft d = InspectionDraft::fromJson(j(R"({"car": 5, "states": {"a": "ok", "b": 1, "c": null},
        "codes": [{"code": "P1", "status": null}, {"code": "P2", "status": 5}, {"code": "P3"}, {"code": 7},
                  "P4", {"code": "P5", "status": "pending"}, {"code": "P6", "status": {"x": 1}}]})"));
    EXPECT_EQ(d.car, "");
    EXPECT_EQ(d.states, (std::map<QString, QString>{{"a", "ok"}}));
    ASSERT_TRUE(d.codes);
    std::vector<std::pair<QString, QString>> codes;
    for (const auto& c : *d.codes) codes.emplace_back(c.code, c.status);
    // A null or missing status becomes "stored", while 5 and the object are printed as text.
    // Entries without a text code, {"code": 7} and the bare "P4", are left out.
    EXPECT_EQ(codes, (std::vector<std::pair<QString, QString>>{
                         {"P1", "stored"}, {"P2", "5"}, {"P3", "stored"}, {"P5", "pending"}, {"P6", R"({"x":1})"}}));
    // No list and an empty list stay apart: a text under codes leaves the optional unset, while []
    // sets it to a list without elements.
    EXPECT_FALSE(InspectionDraft::fromJson(j(R"({"codes": "P1"})")).codes);
    EXPECT_TRUE(InspectionDraft::fromJson(j(R"({"codes": []})")).codes);
}

TEST(ReadingRules, ABuyerCheckTakesDistancesThatFitAndTextAnswers) {
    const BuyerCheck c = BuyerCheck::fromJson(j(R"({"currency": "", "year": 2019.0, "answers": {"a": "ok", "b": true},
        "codes": [1, "P1"], "distances": {"mer": 3000000000, "cleared": 5.0, "lamp": -7},
        "run": {"seconds": 60, "startC": 20.5, "voltage": "12", "longTrim": 3, "acCold": 1}, "catalyst": 3})"));
    // An empty currency falls back to IQD, and 2019.0 is a real, so the year stays unset.
    EXPECT_EQ(c.currency, "IQD");
    EXPECT_FALSE(c.year);
    EXPECT_EQ(c.answers, (std::map<QString, QString>{{"a", "ok"}}));
    EXPECT_EQ(c.codes, std::optional<QStringList>(QStringList{"P1"}));
    ASSERT_TRUE(c.distances);
    EXPECT_FALSE(c.distances->odometer);
    EXPECT_FALSE(c.distances->cleared);
    // A negative distance is kept; the sign is not checked on reading.
    EXPECT_EQ(c.distances->lamp, -7);
    ASSERT_TRUE(c.run);
    EXPECT_EQ(c.run->seconds, 60);
    // startC needs an integer and refuses 20.5, while longTrim is a real and takes the integer 3
    // as 3.0.
    EXPECT_FALSE(c.run->startC);
    EXPECT_FALSE(c.run->voltage);
    EXPECT_EQ(c.run->longTrim, 3.0);
    EXPECT_FALSE(c.run->acCold);
    EXPECT_FALSE(c.catalyst);
    // The real 60.0 for seconds drops the whole run, where a wrong startC or voltage above cost
    // just that field.
    EXPECT_FALSE(BuyerCheck::fromJson(j(R"({"run": {"seconds": 60.0}})")).run);
    EXPECT_FALSE(BuyerCheck::fromJson(j(R"({"codes": "P1", "distances": []})")).codes);
}

TEST(ReadingRules, InboxMessagesNeedAnIntegerIdAndATextTitle) {
    const auto messages = InboxMessage::parse(j(R"({"data": [
        {"id": 1, "title": "a", "type": 5, "data": {"vehicleId": 9}},
        {"id": 2.0, "title": "b"}, {"id": "3", "title": "c"}, {"id": 4, "title": 4},
        {"id": 5, "title": "e", "data": {"vehicleId": "v1"}, "delivered": "true"},
        {"id": 6, "title": "f", "data": "v1", "body": null}]})"));
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].type, "5");
    // The number 5 is printed as the type, yet the number 9 is not taken as a vehicleId, which has
    // to be text.
    EXPECT_FALSE(messages[0].vehicleId);
    EXPECT_EQ(messages[1].vehicleId, "v1");
    EXPECT_FALSE(messages[1].delivered);
    // Message 6 is kept although its data is a text, and its null body reads as empty.
    EXPECT_EQ(messages[2].id, 6);
    EXPECT_EQ(messages[2].body, "");
    // An object under data gives no messages and no error, unlike the recall and idea lists, which
    // raise FormatError.
    EXPECT_TRUE(InboxMessage::parse(j(R"({"data": {"id": 1, "title": "a"}})")).empty());
}

TEST(ReadingRules, BookEntriesNeedTextKeysAndAnObjectOfData) {
    // id and kind must be text for an entry to exist, but vehicleId is looser: 7 becomes "7". The
    // data comes back unchanged, nested list included.
    const auto e = CarEntry::tryParse(j(R"({"id": "e1", "kind": "tyres", "data": {"a": [1]}, "vehicleId": 7})"));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->vehicleId, "7");
    EXPECT_EQ(e->data, j(R"({"a": [1]})"));
    EXPECT_FALSE(CarEntry::tryParse(j(R"({"id": 1, "kind": "tyres", "data": {}})")));
    EXPECT_FALSE(CarEntry::tryParse(j(R"({"id": "e1", "kind": "tyres", "data": []})")));
    EXPECT_FALSE(CarEntry::tryParse(j(R"({"id": "e1", "data": {}})")));
}

TEST(ReadingRules, ParkedDuplicatesKeepTheTextFormOfEachId) {
    RecordExtra extra;
    RecordStorage::readExtra(RecordStorage::kDuplicateOf, j(R"({"r1": ["a", 2, null, {}, 2.5], "r2": "x", "r3": []})"),
                             extra);
    ASSERT_TRUE(extra.duplicateOf.find("r1"));
    // Null is skipped here, while a workshop's rights keep it as "null".
    EXPECT_EQ(*extra.duplicateOf.find("r1"), (QStringList{"a", "2", "{}", "2.5"}));
    // A text in place of a list leaves no entry for r2, but the empty list of r3 leaves an entry
    // that is empty.
    EXPECT_FALSE(extra.duplicateOf.find("r2"));
    ASSERT_TRUE(extra.duplicateOf.find("r3"));
    EXPECT_TRUE(extra.duplicateOf.find("r3")->isEmpty());
    // The first argument picks the part of extra to fill. In this part the number 1 is ignored and
    // not turned into "1", so the rule differs from that for duplicateOf.
    RecordStorage::readExtra(RecordStorage::kAllowDuplicate, j(R"(["a", 1, "b", "a"])"), extra);
    EXPECT_TRUE(extra.allowDuplicate.contains("a"));
    EXPECT_TRUE(extra.allowDuplicate.contains("b"));
    EXPECT_FALSE(extra.allowDuplicate.contains("1"));
}

TEST(ReadingRules, SharedFiguresNeedRealsAndIntegersOfTheirOwnType) {
    // A low of 1 is accepted as a real, but the text "1" drops the whole USD item. owners is
    // milder: 2.0 and "4" read as 0 and the row stays.
    const MarketPrices m = MarketPrices::fromJson(j(R"({"items": [
        {"category": "oil", "currency": "IQD", "low": 1, "mid": 2.5, "high": 3, "owners": 2.0},
        {"category": "oil", "currency": "USD", "low": "1", "mid": 2, "high": 3},
        "x"], "fuel": [{"currency": "IQD", "perLitre": 750, "owners": "4"}, {"currency": 5, "perLitre": 1}]})"));
    ASSERT_EQ(m.items.size(), 1u);
    EXPECT_EQ(m.items[0].owners, 0);
    EXPECT_EQ(m.items[0].mid, 2.5);
    ASSERT_EQ(m.fuel.size(), 1u);
    EXPECT_EQ(m.fuel[0].owners, 0);
    EXPECT_EQ(m.fuel[0].perLitre, 750.0);

    // Here a bad owners drops the row: 1.5 removes P2, and 9223372036854775808 removes oil because
    // it does not fit a qint64. -1 fits and is kept.
    const SimilarCars s = SimilarCars::fromJson(j(R"({"fromKm": 1000.0, "toKm": 2000,
        "faults": [{"code": "P1", "owners": 3, "title": 5}, {"code": "P2", "owners": 1.5}, "P3"],
        "services": [{"category": "oil", "owners": 9223372036854775808}, {"category": "brakes", "owners": -1}]})"));
    EXPECT_FALSE(s.fromKm);
    EXPECT_EQ(s.toKm, 2000);
    ASSERT_EQ(s.faults.size(), 1u);
    EXPECT_FALSE(s.faults[0].title);
    ASSERT_EQ(s.services.size(), 1u);
    EXPECT_EQ(s.services[0].owners, -1);
}

TEST(ReadingRules, AHistoryLookupReadsPartsThatAreNoObjectsAsEmpty) {
    const HistoryLookup h = HistoryLookup::fromJson(j(R"({"vin": "x", "owners": [{"car": 5, "since": 2019,
        "records": {"on": "x"}, "accidents": [{"photos": ["a", 1]}]}],
        "provider": {"state": "", "at": 7, "provider": {"name": "N"}, "rows": [{"date": "d", "photos": ["http://a", "https://b"]}]}})"));
    // vin is a text and not an object, so its parts read as if absent.
    EXPECT_FALSE(h.ok);
    EXPECT_EQ(h.length, 0);
    EXPECT_EQ(h.state, "off");
    EXPECT_FALSE(h.at);
    EXPECT_EQ(h.providerName, "N");
    ASSERT_EQ(h.owners.size(), 1u);
    EXPECT_EQ(h.owners[0].since, "2019");
    EXPECT_FALSE(h.owners[0].name);
    EXPECT_FALSE(h.owners[0].records) << "records that are no list are none, not an empty list";
    ASSERT_EQ(h.owners[0].accidents.size(), 1u);
    // An accident keeps the photo "a", which is no web address, while a provider row below keeps
    // the https address and drops the http one.
    EXPECT_EQ(h.owners[0].accidents[0].photos, QStringList{"a"});
    ASSERT_EQ(h.rows.size(), 1u);
    EXPECT_EQ(h.rows[0].photos, QStringList{"https://b"});
    EXPECT_EQ(HistoryLookup::fromJson(j(R"({"vin": {"length": 12.9}})")).length, 12);
}

TEST(ReadingRules, AnExtractedCodeIsPrintedAsItsCodeWithoutARawText) {
    struct Row {
        const char* json;
        QString raw;
    };
    // raw wins when it holds a value, even the number 5, which is printed. A missing or null raw
    // falls back to code, which is printed too when it is a number.
    const Row rows[] = {
        {R"({"code": "P0300"})", "P0300"},
        {R"({"code": "P0300", "raw": null})", "P0300"},
        {R"({"code": "P0300", "raw": 5})", "5"},
        {R"({"code": 7})", "7"},
        {R"({"raw": "P03OO"})", "P03OO"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.json);
        EXPECT_EQ(ExtractedCode::fromJson(j(r.json)).raw, r.raw);
    }
    EXPECT_FALSE(Extracted::fromJson(j(R"([1])")));
    const auto x = Extracted::fromJson(j(R"({"amounts": [{"amount": "12.5", "currency": 3}, {"amount": true}],
                                             "odometerKm": "12.5", "dates": ["d", 1]})"));
    ASSERT_TRUE(x);
    ASSERT_EQ(x->amounts.size(), 1u);
    EXPECT_EQ(x->amounts[0].currency, "3");
    // The distance is rounded, from 12.5 to 13, and not cut as a workshop id is.
    EXPECT_EQ(x->odometerKm, 13);
    EXPECT_EQ(x->dates, QStringList{"d"});
}

TEST(ReadingRules, TheBatteryIsReadOnlyWhenApplicableIsTrue) {
    // The text "true" does not switch the battery on, so a percent that could be read stays
    // unread.
    EXPECT_FALSE(BatteryInfo::fromJson(j(R"({"applicable": "true", "soc": {"percent": 50}})")).socPercent);
    const BatteryInfo b = BatteryInfo::fromJson(j(R"({"applicable": true, "soc": {"percent": "50", "simulated": 1},
        "soh": [1], "sohTrend": [{"percent": null}, {"percent": 90, "method": 4}], "consumption": {"value": "x"}})"));
    EXPECT_EQ(b.socPercent, Num::read(j("50")));
    EXPECT_FALSE(b.socSimulated);
    EXPECT_FALSE(b.sohPercent);
    // A trend point without a percent is dropped; a wrong method is printed, 4 as "4".
    ASSERT_EQ(b.sohTrend.size(), 1u);
    EXPECT_EQ(b.sohTrend[0].method, "4");
    EXPECT_FALSE(b.consumption);
}

TEST(ReadingRules, AnAccidentDraftKeepsTextFieldsAndEachStepOnce) {
    const AccidentDraft d = AccidentDraft::fromJson(
        j(R"({"place": 5, "name": "", "done": ["a", "b", "a", 1], "at": 7})"));
    // A field of another type is left out of the map, while an empty text is kept, so a missing
    // and an emptied field can be told apart.
    EXPECT_EQ(d.fields.count("place"), 0u);
    EXPECT_EQ(d.fields.at("name"), "");
    // Steps keep the order of their first appearance; the second "a" and the number 1 are dropped.
    EXPECT_EQ(d.done, (QStringList{"a", "b"}));
    EXPECT_FALSE(d.at);
}

}  // namespace reading_rules_test
