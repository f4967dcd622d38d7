/*
 * Checks how vehicle, catalog snapshot, user, linked device and vehicle member records are read
 * from JSON and, for vehicles and users, written back. Input text goes through j() into a fromJson
 * call, and the results are compared field by field or as text from dump(), so key order and
 * explicit nulls count as part of the format. Much of the input is deliberately mistyped or
 * incomplete, because the readers answer it in different ways: a default, a conversion, a skipped
 * entry or a FormatError. The vehicle tests for writing, reading back and copying share one
 * filled-in vehicle from fullVehicle().
 */
#include "lib/core/catalog/catalog.h"
#include "lib/core/base/format_error.h"
#include "lib/core/records/garage.h"
#include "tests/core/records/records_test_util.h"

#include <gtest/gtest.h>

namespace {

using records_test::dump;
using records_test::j;
using records_test::utc;
using namespace mer;

TEST(Vehicle, FieldsFallBackToTheirDefaults) {
    struct Row {
        const char* json;
        QString usageCountry;
        std::optional<QString> photoSha;
        QString providerKey;
    };
    // Each row pins one fallback. A missing or null usageCountry gives "IQ", while the number 7 is
    // turned into the text "7" and not replaced. photo and provider count only in object form, so
    // the plain strings "abc" and "manual" leave the photo unset and the provider key at "none".
    const Row rows[] = {
        {R"({})", "IQ", std::nullopt, "none"},
        {R"({"usageCountry": null})", "IQ", std::nullopt, "none"},
        {R"({"usageCountry": 7})", "7", std::nullopt, "none"},
        {R"({"usageCountry": "DE"})", "DE", std::nullopt, "none"},
        {R"({"photo": "abc"})", "IQ", std::nullopt, "none"},
        {R"({"photo": {"sha256": null}})", "IQ", std::nullopt, "none"},
        {R"({"photo": {"sha256": "ab12"}})", "IQ", QString("ab12"), "none"},
        {R"({"provider": "manual"})", "IQ", std::nullopt, "none"},
        {R"({"provider": {"key": "head_unit"}})", "IQ", std::nullopt, "head_unit"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.json);
        const Vehicle v = Vehicle::fromJson(j(r.json));
        EXPECT_EQ(v.usageCountry, r.usageCountry);
        EXPECT_EQ(v.photoSha, r.photoSha);
        EXPECT_EQ(v.provider.key, r.providerKey);
        EXPECT_EQ(v.provider.status, "none");
        EXPECT_EQ(v.id, "");
        // These members are optionals, so the chain tests whether a value is present, not what it
        // is. An odometer wrongly read as 0 would fail here as well.
        EXPECT_FALSE(v.variantId || v.unknownVariant || v.variantSnapshot || v.odometerKm || v.createdAt);
    }
}

// The second argument of fromJson overrides the stored "_dirty" key in both directions. Without it
// the flag comes from the JSON, and there it must be a real boolean: the string "true" reads as
// not dirty.
TEST(Vehicle, DirtyComesFromTheLocalFlagUnlessGiven) {
    const rt::Json local = j(R"({"id": "v1", "_dirty": true})");
    EXPECT_TRUE(Vehicle::fromJson(local).dirty);
    EXPECT_FALSE(Vehicle::fromJson(local, false).dirty);  // read as a service answer
    EXPECT_TRUE(Vehicle::fromJson(j(R"({"id": "v1"})"), true).dirty);
    EXPECT_FALSE(Vehicle::fromJson(j(R"({"_dirty": "true"})")).dirty);
}

// Gives nearly every field a distinct value, so a dropped or swapped key shows up in the
// comparisons below. The fields left unset, such as yearTo, market and the provider's last reading
// time, show how an absent value is written inside a filled object.
Vehicle fullVehicle() {
    Vehicle v;
    v.id = "v1";
    v.variantId = "va7";
    v.unknownVariant = UnknownVariant{"Lada", "Niva", 1999};
    VariantSnapshot s;
    s.make = LocalizedText::fromJson(j(R"({"en": "Kia"})"));
    s.model = LocalizedText::fromJson(j(R"({"ar": "سبورتاج", "en": "Sportage"})"));
    s.yearFrom = 2016;
    s.powertrain = "ice";
    v.variantSnapshot = s;
    v.nickname = "Blue";
    v.vin = "KNAPM81ABJ7123456";
    v.odometerKm = 120500;
    v.odometerUpdatedAt = utc(2025, 3, 1, 7, 0, 0);
    v.usageCountry = "IQ";
    v.createdAt = utc(2024, 1, 2, 3, 4, 5);
    v.provider = ProviderState{"simulator", "ok", utc(2025, 3, 2), std::nullopt};
    v.photoSha = "ff00";
    v.dirty = true;
    v.shared = true;
    v.ownerName = "Ali";
    return v;
}

// The two forms differ on purpose. The request body carries the editable fields and leaves out the
// id, photo, snapshot, provider, timestamps, dirty flag and sharing data; the local form has them
// all, since it must restore the whole vehicle. The text comparison makes a reordered key fail
// too.
TEST(Vehicle, BodyAndLocalFormHaveTheirKeysInOrder) {
    const Vehicle v = fullVehicle();
    EXPECT_EQ(dump(v.toPutBody()),
              R"({"variantId":"va7","unknownVariant":{"makeText":"Lada","modelText":"Niva","year":1999},)"
              R"("nickname":"Blue","vin":"KNAPM81ABJ7123456","odometerKm":120500,"usageCountry":"IQ"})");
    EXPECT_EQ(dump(v.toLocalJson()),
              R"({"id":"v1","variantId":"va7","unknownVariant":{"makeText":"Lada","modelText":"Niva","year":1999},)"
              R"("nickname":"Blue","vin":"KNAPM81ABJ7123456","odometerKm":120500,"usageCountry":"IQ",)"
              R"("variantSnapshot":{"archived":false,"make":{"en":"Kia"},"model":{"ar":"سبورتاج","en":"Sportage"},)"
              R"("trim":{},"yearFrom":2016,"yearTo":null,"powertrain":"ice","market":null},)"
              R"("photo":{"sha256":"ff00"},"odometerUpdatedAt":"2025-03-01T07:00:00Z","createdAt":"2024-01-02T03:04:05Z",)"
              R"("updatedAt":null,"provider":{"key":"simulator","status":"ok","lastContactAt":"2025-03-02T00:00:00Z",)"
              R"("lastReadingAt":null},"_dirty":true,"shared":true,"ownerName":"Ali"})");

    // Unset fields are sent as explicit nulls rather than left out, and usageCountry goes out with
    // its default "IQ" although the input never named a country.
    const Vehicle empty = Vehicle::fromJson(j("{}"));
    EXPECT_EQ(dump(empty.toPutBody()),
              R"({"variantId":null,"unknownVariant":null,"nickname":null,"vin":null,"odometerKm":null,"usageCountry":"IQ"})");
}

TEST(Vehicle, LocalFormReadsBackEqualWithTimesCutToTheSecond) {
    const Vehicle v = fullVehicle();
    EXPECT_EQ(Vehicle::fromJson(v.toLocalJson()), v);
    EXPECT_EQ(Vehicle::fromJson(Vehicle::fromJson(j("{}")).toLocalJson()), Vehicle::fromJson(j("{}")));

    // Stored times have whole seconds, and the fraction is cut, not rounded: 07:00:00 plus a
    // fraction of 999999 comes back as 07:00:00, not 07:00:01. The equality above holds only
    // because fullVehicle() uses whole seconds.
    Vehicle fine = v;
    fine.odometerUpdatedAt = utc(2025, 3, 1, 7, 0, 0, 999999);
    EXPECT_EQ(Vehicle::fromJson(fine.toLocalJson()).odometerUpdatedAt, utc(2025, 3, 1, 7, 0, 0));
}

// copyWith takes the odometer, photo hash, snapshot and a clear-photo flag by position. An empty
// optional means "keep", so it can't also mean "remove"; that is what the flag is for, and it wins
// even when a new hash "aa" is passed along with it.
TEST(Vehicle, CopyWithReplacesOnlyWhatIsGiven) {
    const Vehicle v = fullVehicle();
    EXPECT_EQ(v.copyWith(), v);
    EXPECT_EQ(v.copyWith(std::nullopt, "aa", std::nullopt, true).photoSha, std::nullopt);
    EXPECT_EQ(v.copyWith(std::nullopt, std::nullopt, std::nullopt, true).photoSha, std::nullopt);
    EXPECT_EQ(v.copyWith(std::nullopt, "aa").photoSha, "aa");

    VariantSnapshot s;
    s.archived = true;
    const Vehicle c = v.copyWith(130000, std::nullopt, s);
    EXPECT_EQ(c.odometerKm, 130000);
    EXPECT_EQ(c.variantSnapshot, s);
    EXPECT_EQ(c.odometerUpdatedAt, v.odometerUpdatedAt);  // not touched
    EXPECT_TRUE(c.dirty);
    EXPECT_EQ(c.photoSha, v.photoSha);
}

// A variant reaches its make through its model: va1 points to mo1, which points to mk1. The bundle
// breaks this chain at both links, at the model for va2 and at the make for va3, to show what a
// snapshot holds then.
TEST(VariantSnapshot, TakenFromTheCatalog) {
    const CatalogBundle bundle = CatalogBundle::fromJson(j(R"({
        "makes": [{"id": "mk1", "names": {"en": "Kia"}}],
        "models": [{"id": "mo1", "makeId": "mk1", "names": {"en": "Rio"}},
                   {"id": "mo2", "makeId": "gone", "names": {"en": "Pride"}}],
        "variants": [{"id": "va1", "modelId": "mo1", "yearFrom": 2017, "yearTo": 2020, "trim": {"en": "LX"},
                      "powertrain": "ice", "market": "IQ"},
                     {"id": "va2", "modelId": "missing"},
                     {"id": "va3", "modelId": "mo2"}]})"));

    EXPECT_EQ(VariantSnapshot::fromCatalog(bundle, "nope"), std::nullopt);

    const auto s = VariantSnapshot::fromCatalog(bundle, "va1");
    ASSERT_TRUE(s);
    EXPECT_FALSE(s->archived);
    EXPECT_EQ(s->make.of(u"en"), "Kia");
    EXPECT_EQ(s->model.of(u"en"), "Rio");
    EXPECT_EQ(s->trim.of(u"en"), "LX");
    EXPECT_EQ(s->yearFrom, 2017);
    EXPECT_EQ(s->yearTo, 2020);
    EXPECT_EQ(s->powertrain, "ice");
    EXPECT_EQ(s->market, "IQ");

    // An unknown variant id gives no snapshot, but a variant with a missing model still gives one
    // with empty names. The make is empty too, since it can be found only through the model.
    const auto noModel = VariantSnapshot::fromCatalog(bundle, "va2");
    ASSERT_TRUE(noModel);
    EXPECT_TRUE(noModel->make.isEmpty());
    EXPECT_TRUE(noModel->model.isEmpty());

    const auto noMake = VariantSnapshot::fromCatalog(bundle, "va3");
    ASSERT_TRUE(noMake);
    EXPECT_TRUE(noMake->make.isEmpty());
    EXPECT_EQ(noMake->model.of(u"en"), "Pride");
}

// Only a literal false makes a full user. The number 0, the string "false" and null all leave
// isGuest true, so an unclear answer falls on the guest side.
TEST(UserInfo, GuestUnlessTheServiceSaysFalse) {
    const std::pair<const char*, bool> rows[] = {
        {R"({})", true},
        {R"({"isGuest": 0})", true},
        {R"({"isGuest": "false"})", true},
        {R"({"isGuest": null})", true},
        {R"({"isGuest": true})", true},
        {R"({"isGuest": false})", false},
    };
    for (const auto& [json, guest] : rows) {
        SCOPED_TRACE(json);
        EXPECT_EQ(UserInfo::fromJson(j(json)).isGuest, guest);
    }
    const UserInfo empty = UserInfo::fromJson(j("{}"));
    EXPECT_EQ(empty.id, "");
    EXPECT_FALSE(empty.shop);
}

TEST(UserInfo, KeepsTheUsersWorkshopAndReadsItsOwnFormBack) {
    // The input mixes conversions: the numeric id 12 becomes "12", the shop id 7.9 is cut to 7,
    // and the rights drop the second "work" and turn 5 into "5" while keeping their order. The
    // unknown key "extra" does not reach the written form.
    const UserInfo u = UserInfo::fromJson(j(R"({"id": 12, "isGuest": false, "email": "a@b.iq", "phone": null,
        "shop": {"id": 7.9, "name": "Al Noor", "type": "parts", "status": "verified", "may": ["work", "stock", "work", 5]},
        "extra": 1})"));
    EXPECT_EQ(u.id, "12");
    ASSERT_TRUE(u.shop);
    EXPECT_EQ(u.shop->id, 7);
    EXPECT_EQ(u.shop->may, QStringList({"work", "stock", "5"}));
    EXPECT_EQ(u.shop->role, "technician");
    EXPECT_TRUE(u.shop->open());
    EXPECT_TRUE(u.shop->parts());
    EXPECT_EQ(dump(u.toJson()),
              R"({"id":"12","isGuest":false,"email":"a@b.iq","name":null,"phone":null,)"
              R"("shop":{"id":7,"name":"Al Noor","type":"parts","status":"verified","role":"technician","may":["work","stock","5"]}})");
    EXPECT_EQ(UserInfo::fromJson(u.toJson()), u);

    // An empty shop object still counts as a shop and gets defaults, among them the status
    // "pending", for which open() is false. A string or a list in its place gives no shop at all.
    const UserInfo plain = UserInfo::fromJson(j(R"({"shop": {}})"));
    ASSERT_TRUE(plain.shop);
    EXPECT_EQ(dump(plain.shop->toJson()),
              R"({"id":0,"name":"","type":"workshop","status":"pending","role":"technician","may":[]})");
    EXPECT_FALSE(plain.shop->open());

    EXPECT_FALSE(UserInfo::fromJson(j(R"({"shop": "Al Noor"})")).shop);
    EXPECT_FALSE(UserInfo::fromJson(j(R"({"shop": [1]})")).shop);
    // A right list that is not a list is a malformed answer, not an empty one.
    EXPECT_THROW(UserInfo::fromJson(j(R"({"shop": {"may": "work"}})")), FormatError);
}

TEST(LinkedDevice, ReadsPrintedFormsAndKeepsTheNamedInstant) {
    // The offset is applied on reading: 10:00 at +03:00 is the same instant as 07:00 UTC. The
    // string "true" does not mark the device as current; that takes a real boolean.
    const LinkedDevice d = LinkedDevice::fromJson(
        j(R"({"id": 5, "platform": "car_android", "lastSeenAt": "2025-03-01T10:00:00+03:00", "current": "true",
              "appVersion": "1.0"})"));
    EXPECT_EQ(d.id, "5");
    EXPECT_EQ(d.platform, "car_android");
    EXPECT_TRUE(d.isCarScreen());
    EXPECT_EQ(d.lastSeenAt, utc(2025, 3, 1, 7));
    EXPECT_FALSE(d.current);

    // Input that isn't an object gives an empty device instead of an error. A time that can't be
    // parsed, or one given as a number, is likewise left unset.
    const LinkedDevice none = LinkedDevice::fromJson(j(R"(["x"])"));
    EXPECT_EQ(none.id, "");
    EXPECT_EQ(none.platform, "");
    EXPECT_FALSE(LinkedDevice::fromJson(j(R"({"lastSeenAt": "yesterday"})")).lastSeenAt);
    EXPECT_FALSE(LinkedDevice::fromJson(j(R"({"lastSeenAt": 1700000000})")).lastSeenAt);
    EXPECT_TRUE(LinkedDevice::fromJson(j(R"({"current": true})")).current);
}

TEST(VehicleMembers, KeepsOnlyMembersWithAnIntegerUserId) {
    // Two of the six entries survive, userId 1 and 4. The string "2" and the fractional form 3.0
    // are not accepted as integers, though other fields are lenient: the role 9 becomes "9". The
    // missing max falls back to 5.
    const VehicleMembers m = VehicleMembers::fromJson(j(R"({"members": [
        {"userId": 1, "role": "owner", "name": "Ali", "you": true, "since": "2025-01-01T00:00:00Z"},
        {"name": "no id"},
        {"userId": "2"},
        {"userId": 3.0},
        "text",
        {"userId": 4, "role": 9}
    ], "canManage": true})"));
    ASSERT_EQ(m.members.size(), 2u);
    EXPECT_EQ(m.members[0].userId, 1);
    EXPECT_EQ(m.members[0].role, "owner");
    EXPECT_TRUE(m.members[0].you);
    EXPECT_EQ(m.members[0].since, utc(2025, 1, 1));
    EXPECT_EQ(m.members[1].userId, 4);
    EXPECT_EQ(m.members[1].role, "9");
    EXPECT_FALSE(m.members[1].name);
    EXPECT_TRUE(m.canManage);
    EXPECT_EQ(m.max, 5);

    // A members value that isn't a list gives an empty list here, unlike a shop's rights, where
    // the same mistake throws. The max given as the string "3" is still read as a number.
    const VehicleMembers other = VehicleMembers::fromJson(j(R"({"members": {"userId": 1}, "max": "3"})"));
    EXPECT_TRUE(other.members.empty());
    EXPECT_EQ(other.max, 3);
}

}  // namespace
