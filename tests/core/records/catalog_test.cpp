/*
 * Reads catalog bundles, their records and the manifest from JSON, then looks records up by id and
 * by owner. Lookups return pointers into the bundle's own lists, which is why several tests
 * compare addresses and not just contents. Lists keep repeated ids in the order given, and a
 * lookup by id takes the first. The last two tests use the generated catalog, one for its size and
 * one for lookups from several threads.
 */
#include "lib/core/catalog/catalog.h"
#include "tests/core/records/catalog_fixture.h"
#include "tests/core/records/records_test_util.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using records_test::dump;
using records_test::j;
using namespace mer;

// Joins the id with the English name, because two records can share an id and the id alone would
// not tell them apart.
QStringList idsOf(const std::vector<const CarModel*>& list) {
    QStringList out;
    for (const CarModel* m : list) out << m->id + "/" + m->names.of(u"en");
    return out;
}

TEST(CatalogBundle, RevisionDefaultsDifferBetweenReadAndEmpty) {
    const CatalogBundle read = CatalogBundle::fromJson(j("{}"));
    // A document without a revision reads as -1, while a bundle that was never read has 0, so the
    // two can be told apart.
    EXPECT_EQ(read.revision(), -1);
    EXPECT_EQ(read.schemaVersion(), 1);
    EXPECT_EQ(CatalogBundle::empty().revision(), 0);
    EXPECT_EQ(CatalogBundle::empty().schemaVersion(), 1);
    EXPECT_TRUE(CatalogBundle::empty().makes().empty());
    EXPECT_EQ(CatalogBundle().revision(), 0);
    // A revision written as text is still read as a number, and a schema version of 2.7 is cut to
    // 2, not rounded.
    EXPECT_EQ(CatalogBundle::fromJson(j(R"({"revision": "12", "schemaVersion": 2.7})")).revision(), 12);
    EXPECT_EQ(CatalogBundle::fromJson(j(R"({"schemaVersion": 2.7})")).schemaVersion(), 2);
}

TEST(CatalogBundle, FirstRecordOfAnIdWinsAndGroupsKeepCatalogOrder) {
    const CatalogBundle b = CatalogBundle::fromJson(j(R"({
        "makes": [{"id": "kia", "names": {"en": "Kia"}}, {"id": "kia", "names": {"en": "Kia old"}}, 7, "x"],
        "models": [{"id": "rio", "makeId": "kia", "names": {"en": "Rio"}},
                   {"id": "cee", "makeId": "seat", "names": {"en": "Leon"}},
                   {"id": "rio", "makeId": "kia", "names": {"en": "Rio 2"}},
                   {"id": "soul", "makeId": "kia", "names": {"en": "Soul"}}],
        "variants": ["text", 12, {"id": "v1", "modelId": "rio"}, {"id": "v2", "modelId": "rio"}, {"id": "v1", "modelId": "soul"}],
        "markets": [{"code": "IQ", "names": {"en": "Iraq"}}, {"code": "IQ", "names": {"en": "Second"}}],
        "codeDefinitions": [{"id": "d1", "code": "P0301"}, {"id": "d1", "code": "P0302"}]
    })"));
    // The number and the text are dropped, but both "kia" records stay in the list; the repeat
    // matters for lookups alone.
    ASSERT_EQ(b.makes().size(), 2u);
    ASSERT_TRUE(b.make("kia"));
    EXPECT_EQ(b.make("kia")->names.of(u"en"), "Kia");
    EXPECT_EQ(b.model("rio")->names.of(u"en"), "Rio");
    EXPECT_EQ(b.variant("v1")->modelId, "rio");
    EXPECT_EQ(b.make("nope"), nullptr);

    // The group holds both "rio" records. "cee" names another make and is left out, and an unknown
    // make gives an empty group.
    EXPECT_EQ(idsOf(b.modelsOf("kia")), QStringList({"rio/Rio", "rio/Rio 2", "soul/Soul"}));
    EXPECT_TRUE(b.modelsOf("unknown").empty());
    // The second "v1" belongs to "soul", so "rio" has v1 and v2 in catalog order.
    ASSERT_EQ(b.variantsOf("rio").size(), 2u);
    EXPECT_EQ(b.variantsOf("rio")[1]->id, "v2");
    EXPECT_EQ(b.variants().size(), 3u);  // the text and the number are skipped

    EXPECT_EQ(b.marketOf("IQ")->names.of(u"en"), "Iraq");
    EXPECT_EQ(b.marketOf("iq"), nullptr);
    EXPECT_EQ(b.definition("d1")->code, "P0301");
    EXPECT_EQ(b.definition("d2"), nullptr);
}

TEST(CatalogBundle, CopiesAndMovesAnswerFromTheirOwnLists) {
    auto original = std::make_unique<CatalogBundle>(CatalogBundle::fromJson(
        j(R"({"makes": [{"id": "a"}], "models": [{"id": "m", "makeId": "a"}]})")));
    // These lookups come before the copy and the move so that an index already exists. If its
    // pointers were carried over into the copy, they would still lead to the original, which is
    // destroyed below.
    ASSERT_TRUE(original->make("a"));  // index built before copying
    ASSERT_EQ(original->modelsOf("a").size(), 1u);
    const CatalogBundle copy = *original;
    CatalogBundle moved = std::move(*original);
    original.reset();
    // Addresses are compared because a record of another bundle would have the same contents and
    // hide the mistake.
    EXPECT_EQ(copy.make("a"), &copy.makes()[0]);
    EXPECT_EQ(moved.make("a"), &moved.makes()[0]);
    EXPECT_EQ(moved.modelsOf("a")[0], &moved.models()[0]);
    // Assignment replaces lists that this bundle has already been asked about, so answers must now
    // come from the new ones.
    moved = copy;
    EXPECT_EQ(moved.make("a"), &moved.makes()[0]);
}

TEST(CodeDefinition, ReadsTextsPerLanguageAndUpperCasesTheCode) {
    // Wrong shapes fall back field by field: version "x" becomes 1, scope "all" becomes the
    // default scope, and the German text is skipped because it is no object. The other texts keep
    // document order, so French stays ahead of English.
    const CodeDefinition d = CodeDefinition::fromJson(j(R"({
        "id": "d1", "code": "p0301", "kind": "powertrain", "scope": "all", "version": "x",
        "text": {"fr": {"title": "Raté"}, "de": "Zündaussetzer", "en": {"title": "Misfire", "causes": ["Coil", 3]}},
        "source": {"title": "Guide", "url": 5}, "reviewedAt": "2024-01-01", "services": ["engine", 2]
    })"));
    EXPECT_EQ(d.code, "P0301");
    EXPECT_EQ(d.version, 1);
    EXPECT_EQ(d.urgency, "info");
    EXPECT_EQ(d.scope, CodeScope{});
    ASSERT_EQ(d.texts.size(), 2u);
    EXPECT_EQ(d.texts[0].first, "fr");
    EXPECT_EQ(d.texts[1].first, "en");
    EXPECT_EQ(d.texts[1].second.causes, QStringList({"Coil"}));
    EXPECT_EQ(d.texts[1].second.translationStatus, "draft");
    EXPECT_EQ(d.textIn(u"de"), nullptr);
    // A number given as url is turned into the text "5", unlike the 3 among the causes, which is
    // dropped.
    EXPECT_EQ(dump(d.source->toJson()), R"({"title":"Guide","version":null,"url":"5"})");
    EXPECT_EQ(d.services, QStringList({"engine"}));

    const CodeDefinition bare = CodeDefinition::fromJson(j(R"({"text": "none"})"));
    EXPECT_EQ(bare.code, "");
    EXPECT_TRUE(bare.texts.empty());

    const CodeScope scope = CodeScope::fromJson(j(R"({"makeId": "kia", "powertrains": "ice"})"));
    EXPECT_EQ(scope.makeId, "kia");
    // Powertrains given as a text count as absent, not as a list of one, and the make beside them
    // is still kept.
    EXPECT_FALSE(scope.powertrains);
}

TEST(Variant, KeepsAbsentThemeListsApartFromEmptyOnes) {
    const Variant absent = Variant::fromJson(j(R"({"id": "v", "infotainment": "android"})"));
    // An absent list and an empty one are different answers here, so code that reads themeIds must
    // check that it is present before asking whether it is empty.
    EXPECT_FALSE(absent.themeIds);
    EXPECT_FALSE(absent.infotainmentSystem);
    EXPECT_FALSE(absent.infotainmentVersion);

    const Variant empty = Variant::fromJson(j(R"({"themeIds": [], "infotainment": {"system": "x", "version": 2}})"));
    ASSERT_TRUE(empty.themeIds);
    EXPECT_TRUE(empty.themeIds->isEmpty());
    EXPECT_EQ(empty.infotainmentSystem, "x");
    EXPECT_EQ(empty.infotainmentVersion, "2");

    // The number among the capabilities is dropped, but an empty object under screenAccess is kept
    // as a record with status "unverified".
    const Variant v = Variant::fromJson(j(R"({"capabilities": [{"key": "carplay"}, 1], "screenAccess": [{}]})"));
    ASSERT_EQ(v.capabilities.size(), 1u);
    EXPECT_EQ(v.capabilities[0].status, "unverified");
    EXPECT_FALSE(v.capabilities[0].source);
    ASSERT_EQ(v.screenAccess.size(), 1u);
    EXPECT_EQ(v.screenAccess[0].status, "unverified");
}

TEST(CatalogManifest, ReadsTheBundleReferenceAndAssets) {
    const CatalogManifest m = CatalogManifest::fromJson(j(R"({"revision": 9, "publishedAt": "2025-01-01",
        "bundle": {"url": "/catalog/9.json", "sha256": "ABCDEF01"},
        "assets": [{"id": "cars", "url": "/a", "sha256": "AA", "kind": "cars", "bytes": 10},
                   {"id": "cars", "url": "/b", "sha256": "bb"}, "x"]})"));
    EXPECT_EQ(m.revision, 9);
    EXPECT_EQ(m.minClientContract, 1);
    EXPECT_EQ(m.bundleUrl, "/catalog/9.json");
    // Hashes are lowered on reading, so they can be compared with lower-case digests as plain
    // text.
    EXPECT_EQ(m.bundleSha256, "abcdef01");
    ASSERT_EQ(m.assets.size(), 2u);
    // Both "cars" assets are in the list and the first one answers the lookup, as with ids in a
    // bundle.
    EXPECT_EQ(m.asset("cars")->url, "/a");
    EXPECT_EQ(m.asset("cars")->sha256, "aa");
    EXPECT_EQ(m.asset("none"), nullptr);
    // The document is kept in raw, so a value without a field checked here can still be reached by
    // key.
    EXPECT_EQ(m.raw.at("publishedAt"), "2025-01-01");

    const CatalogManifest bare = CatalogManifest::fromJson(j(R"({"bundle": "x"})"));
    EXPECT_EQ(bare.revision, -1);
    EXPECT_EQ(bare.bundleUrl, "");
    EXPECT_EQ(bare.bundleSha256, "");
}

TEST(CatalogBundle, ReadsACatalogOfRealisticSize) {
    const CatalogBundle b = CatalogBundle::fromJson(rt::parseJson(records_fixture::makeCatalogText()));
    EXPECT_EQ(b.revision(), 42);
    EXPECT_EQ(b.makes().size(), 200u);
    EXPECT_EQ(b.models().size(), 5000u);
    EXPECT_EQ(b.variants().size(), 30000u);
    EXPECT_EQ(b.codeDefinitions().size(), 10000u);
    EXPECT_EQ(b.themes().size(), 12u);
    // 5000 models dealt over 200 makes give 25 to a make, and 30000 variants over 5000 models give
    // 6.
    EXPECT_EQ(b.modelsOf("mk00007").size(), 25u);
    EXPECT_EQ(b.variantsOf("mo04999").size(), 6u);
    ASSERT_TRUE(b.variant("va29999"));
    EXPECT_EQ(b.variant("va29999")->capabilities[0].source->title, "Manual");
    // Definition 9999 has code 3000 + 9999 % 1000, which is 3999, written in lower case and raised
    // on reading.
    EXPECT_EQ(b.definition("def09999")->code, "P3999");
    EXPECT_EQ(b.defaultTheme().id, "th_0");
}

TEST(CatalogBundle, LookupsFromSeveralThreadsBuildEachIndexOnce) {
    // Nothing is looked up before the threads start, so the first lookups, which build the
    // indexes, can run at the same time. An earlier call here would take away what the test is
    // for.
    const CatalogBundle b = CatalogBundle::fromJson(rt::parseJson(records_fixture::makeCatalogText({20, 400, 3000, 10})));
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // Thread t takes t, t + 4, t + 8 and so on, so the four threads cover the 3000
            // variants without sharing one.
            for (int i = t; i < 3000; i += 4) {
                const QString id = QString::fromStdString(records_fixture::fixtureId("va", i));
                const Variant* v = b.variant(id);
                // Misses are counted in an atomic and checked after the joins, which keeps the
                // expectations on the main thread. The three kinds of lookup make the threads meet
                // on several indexes.
                if (!v || v->id != id || b.variantsOf(v->modelId).empty() || !b.model(v->modelId)) ++wrong;
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(wrong.load(), 0);
    // The generator writes variants in number order, so "va00003" must be the record at index 3 of
    // the bundle's own list.
    EXPECT_EQ(b.variant("va00003"), &b.variants()[3]);
}

}  // namespace
