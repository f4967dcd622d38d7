/*
 * Checks how a gzip-packed world list of cars is merged into a service catalog, and tests the
 * unpacking and the wording of trim lines on their own. fixtureCatalog and fixtureWorld share some
 * ids on purpose, so that one merge shows what the catalog keeps, what the list adds and what is
 * skipped. The merge tests pack the world fixture and hand it to addWorldCars, which gives back a
 * new bundle or nothing. The fault cases edit copies of the same fixture by row and column, so
 * moving a row or a column there changes what they test.
 */
#include "lib/core/catalog/world_cars.h"
#include "tests/core/catalog/catalog_test_util.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

namespace world_cars_test {

using mer::CatalogBundle;
using rt::Json;

Json j(const char* text) { return rt::parseJson(std::string_view(text)); }

// A small service catalog: two makes, two models, one detailed variant.
CatalogBundle fixtureCatalog() {
    // toyota, corolla, camry and corolla-2020 are also in the world list, while lada and niva are
    // not. corolla has no body style but camry has one, which covers both ways of filling that
    // field. The order of capabilityKeys matters too, as merged variants list their capabilities
    // in it.
    return CatalogBundle::fromJson(j(R"({
      "revision": 7, "schemaVersion": 1, "capabilityKeys": ["carplay", "android_auto"],
      "markets": [{"code": "IQ", "names": {"en": "Iraq"}}],
      "makes": [
        {"id": "toyota", "names": {"en": "Toyota", "ar": "تويوتا"}, "aliases": ["TYT"]},
        {"id": "lada", "names": {"en": "Lada"}}
      ],
      "models": [
        {"id": "corolla", "makeId": "toyota", "names": {"en": "Corolla"}, "family": {"en": "Compact"},
         "imageAssetId": "img-corolla"},
        {"id": "camry", "makeId": "toyota", "names": {"en": "Camry"}, "bodyStyle": "sedan", "aliases": ["Camri"]},
        {"id": "niva", "makeId": "lada", "names": {"en": "Niva"}}
      ],
      "variants": [
        {"id": "corolla-2020", "modelId": "corolla", "trim": {"en": "GLi"}, "market": "IQ", "powertrain": "petrol",
         "capabilities": [{"key": "carplay", "status": "verified"}]}
      ],
      "codeDefinitions": [{"id": "d1", "code": "P0300"}]
    })"));
}

// The world list: rows by position.
Json fixtureWorld() {
    // A make row is id, English name, Arabic name, aliases and a flag for popular. A model row is
    // id, make index, the two names, aliases and body style. A variant row is id, model index,
    // first and last year, powertrain, trim, Arabic trim and engine. Indexes count from 0 within
    // this list and not within the merged bundle: sportage has make 1, which is kia here but
    // stands at 2 after the merge.
    return j(R"({
      "format": 1,
      "makes": [
        ["toyota", "Toyota World", "تويوتا ورلد", ["TYT", "Toyota Motor", "TYT"], 1],
        ["kia", "Kia", "", ["KIA Motors", 5, null], 0],
        ["byd", "BYD", "بي واي دي", "not a list", 1]
      ],
      "models": [
        ["corolla", 0, "Corolla World", "", ["Altis", "Corolla"], "hatchback"],
        ["camry", 0, "Camry", "", ["Camri", "Camry Hybrid"], "wagon"],
        ["sportage", 1, "Sportage", "سبورتاج", [], "suv"],
        ["seal", 2, "Seal", "", [], ""]
      ],
      "variants": [
        ["corolla-2020", 0, 1999, 2001, "diesel", "Ignored", "", ""],
        ["sportage-2021", 2, 2021, 2024, "petrol", "", "", "1.6 T"],
        ["sportage-2019", 2, 2019, 2020, "diesel", "", "", "1.6 T"],
        ["seal-2023", 3, 2023, 2025, "electric", "Generation 3", "الجيل 3", ""]
      ]
    })");
}

QStringList ids(const auto& list) {
    QStringList out;
    for (const auto& e : list) out.append(e.id);
    return out;
}

TEST(WorldCars, MergeKeepsCatalogDetailAndAppendsTheWorldInRowOrder) {
    const CatalogBundle catalog = fixtureCatalog();
    const auto merged = mer::addWorldCars(catalog, cattest::gzipJson(fixtureWorld()));
    ASSERT_TRUE(merged);

    // Makes: the catalog's unnamed ones first, then one per row.
    EXPECT_EQ(ids(merged->makes()), (QStringList{"lada", "toyota", "kia", "byd"}));
    const mer::Make* toyota = merged->make(QStringLiteral("toyota"));
    // The catalog's names win over "Toyota World" and its Arabic form.
    EXPECT_EQ(toyota->names.of(u"en"), "Toyota");
    EXPECT_EQ(toyota->names.of(u"ar"), "تويوتا");
    // The catalog's aliases come first, then those of the row that are not there yet: TYT plus
    // (TYT, Toyota Motor, TYT) gives TYT, Toyota Motor.
    EXPECT_EQ(toyota->aliases, (QStringList{"TYT", "Toyota Motor"}));
    // The flag comes from the row, as the catalog's JSON sets none. lada has no row and stays
    // unmarked.
    EXPECT_TRUE(toyota->popular);
    EXPECT_FALSE(merged->make(QStringLiteral("lada"))->popular);
    const mer::Make* kia = merged->make(QStringLiteral("kia"));
    // An empty Arabic name is filled with the English one, so the make has a name in both
    // languages.
    EXPECT_EQ(kia->names.entries(), (std::vector<mer::LocalizedText::Entry>{{"ar", "Kia"}, {"en", "Kia"}}));
    // Aliases are read leniently: the number and the null are left out and the text stays. For byd
    // the whole value is a text instead of a list, which gives no aliases and does not spoil the
    // merge.
    EXPECT_EQ(kia->aliases, QStringList{"KIA Motors"});
    EXPECT_FALSE(kia->popular);
    EXPECT_TRUE(merged->make(QStringLiteral("byd"))->aliases.isEmpty());

    // Models: the catalog's unnamed one first, then one per row.
    EXPECT_EQ(ids(merged->models()), (QStringList{"niva", "corolla", "camry", "sportage", "seal"}));
    const mer::CarModel* corolla = merged->model(QStringLiteral("corolla"));
    EXPECT_EQ(corolla->names.of(u"en"), "Corolla");
    EXPECT_EQ(corolla->family.of(u"en"), "Compact");
    EXPECT_EQ(corolla->imageAssetId, "img-corolla");
    // An alias that equals the model's own name is kept.
    EXPECT_EQ(corolla->aliases, (QStringList{"Altis", "Corolla"}));
    EXPECT_EQ(corolla->bodyStyle, "hatchback");  // the catalog had none
    const mer::CarModel* camry = merged->model(QStringLiteral("camry"));
    EXPECT_EQ(camry->bodyStyle, "sedan");  // the catalog's wins
    EXPECT_EQ(camry->aliases, (QStringList{"Camri", "Camry Hybrid"}));
    EXPECT_EQ(merged->model(QStringLiteral("sportage"))->makeId, "kia");
    EXPECT_EQ(merged->model(QStringLiteral("sportage"))->names.of(u"ar"), "سبورتاج");
    EXPECT_EQ(merged->model(QStringLiteral("seal"))->makeId, "byd");
    // An empty body style in the row becomes no value, not an empty text.
    EXPECT_FALSE(merged->model(QStringLiteral("seal"))->bodyStyle);

    // Variants: the catalog's untouched and first; a known id is skipped.
    EXPECT_EQ(ids(merged->variants()), (QStringList{"corolla-2020", "sportage-2021", "sportage-2019", "seal-2023"}));
    // The row with this id says 1999 to 2001 and diesel. None of that reaches the catalog's
    // variant, which is compared as a whole.
    EXPECT_EQ(merged->variants()[0], catalog.variants()[0]);
    const mer::Variant& sportage = merged->variants()[1];
    EXPECT_EQ(sportage.modelId, "sportage");
    EXPECT_EQ(sportage.yearFrom, 2021);
    EXPECT_EQ(sportage.yearTo, 2024);
    EXPECT_EQ(sportage.powertrain, "petrol");
    // Variants from the list get this market code, as their rows have no column for one.
    EXPECT_EQ(sportage.market, "WW");
    // A variant from the list gets one capability per key of the catalog, in the catalog's order,
    // each unverified and without a reason.
    ASSERT_EQ(sportage.capabilities.size(), 2u);
    EXPECT_EQ(sportage.capabilities[0].key, "carplay");
    EXPECT_EQ(sportage.capabilities[1].key, "android_auto");
    for (const auto& c : sportage.capabilities) {
        EXPECT_EQ(c.status, "unverified");
        EXPECT_TRUE(c.reason.isEmpty());
    }
    EXPECT_TRUE(sportage.screenAccess.empty());
    // These two are unset, which is not the same as set but empty.
    EXPECT_FALSE(sportage.themeIds);
    EXPECT_FALSE(sportage.infotainmentSystem);
    // The row has no trim, so the line is made from the engine "1.6 T" alone. The entries are
    // compared as a list, so the order of the languages counts as well.
    EXPECT_EQ(sportage.trim.entries(), (std::vector<mer::LocalizedText::Entry>{{"ar", "1.6 لتر تيربو"},
                                                                              {"en", "1.6 L turbo"},
                                                                              {"ckb", "1.6 لیتر تێربۆ"},
                                                                              {"fr", "1.6 L turbo"},
                                                                              {"es", "1.6 L turbo"}}));
    EXPECT_EQ(merged->variants()[2].trim, sportage.trim);
    const mer::Variant& seal = merged->variants()[3];
    // Without the row's Arabic text this would read "Generation 3", since worldTrim does not
    // translate that word into Arabic.
    EXPECT_EQ(seal.trim.of(u"ar"), "الجيل 3");  // the Arabic trim where there is one
    EXPECT_EQ(seal.trim.of(u"fr"), "Génération 3");
    EXPECT_EQ(seal.trim.of(u"en"), "Generation 3");

    // Everything else of the catalog stays.
    EXPECT_EQ(merged->revision(), 7);
    EXPECT_EQ(merged->capabilityKeys(), catalog.capabilityKeys());
    EXPECT_EQ(merged->markets(), catalog.markets());
    EXPECT_EQ(merged->codeDefinitions(), catalog.codeDefinitions());
    // The lookup of models by make also covers makes that came from the list.
    EXPECT_EQ(merged->modelsOf(QStringLiteral("kia")).size(), 1u);
}

TEST(WorldCars, AnyFaultInTheListLeavesTheCatalogUnmerged) {
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    // The edit is made on a fresh fixture every time, so each case has one fault and the cases
    // can't affect each other.
    auto withWorld = [](auto edit) {
        Json w = fixtureWorld();
        edit(w);
        return cattest::gzipJson(w);
    };
    // A gzip member ends with eight bytes, four of checksum and four of length. Cutting six leaves
    // the compressed data whole but the trailer incomplete.
    const QByteArray good = cattest::gzipJson(fixtureWorld());
    // In the checksum case size - 6 is the third of the four checksum bytes. The valid make
    // indexes are 0 to 2 and the model indexes 0 to 3, so 3 and 4 are the first ones past the end.
    // Numbers must be stored as integers: even 1.0 is refused. The variant corolla-2020 would be
    // skipped as known, yet its index is still checked, so a bad row can't hide behind a known id.
    const Case cases[] = {
        {"not gzip", QByteArray("{\"format\":1}")},
        {"gzip cut short", good.left(good.size() - 6)},
        {"gzip with a broken checksum", [&] { QByteArray b = good; b[b.size() - 6] = char(b[b.size() - 6] ^ 0x55); return b; }()},
        {"not UTF-8", cattest::gzipOf("{\"format\":1,\"makes\":[[\"a\xff\",\"A\",\"\"]],\"models\":[],\"variants\":[]}")},
        {"not JSON", cattest::gzipOf("{\"format\":1,")},
        {"not an object", cattest::gzipOf("[1]")},
        {"format 2", withWorld([](Json& w) { w["format"] = 2; })},
        {"format as text", withWorld([](Json& w) { w["format"] = "1"; })},
        {"no variants list", withWorld([](Json& w) { w.erase("variants"); })},
        {"models not a list", withWorld([](Json& w) { w["models"] = Json::object(); })},
        {"a make row that is an object", withWorld([](Json& w) { w["makes"][1] = Json::object(); })},
        {"a make id that is a number", withWorld([](Json& w) { w["makes"][1][0] = 9; })},
        {"a make row too short", withWorld([](Json& w) { w["makes"][1] = Json::array({"kia", "Kia"}); })},
        {"a model's make index past the end", withWorld([](Json& w) { w["models"][2][1] = 3; })},
        {"a negative make index", withWorld([](Json& w) { w["models"][2][1] = -1; })},
        {"a make index as a real", withWorld([](Json& w) { w["models"][2][1] = 1.0; })},
        {"a body style that is a number", withWorld([](Json& w) { w["models"][2][5] = 4; })},
        {"a variant's model index past the end", withWorld([](Json& w) { w["variants"][3][1] = 4; })},
        {"a skipped variant's bad index", withWorld([](Json& w) { w["variants"][0][1] = 99; })},
        {"a year as a real", withWorld([](Json& w) { w["variants"][1][2] = 2021.5; })},
        {"an engine that is a list", withWorld([](Json& w) { w["variants"][1][7] = Json::array(); })},
    };
    // One catalog serves all the cases. A single bad row makes addWorldCars return nothing,
    // instead of a bundle without that row.
    const CatalogBundle catalog = fixtureCatalog();
    for (const Case& c : cases) EXPECT_FALSE(mer::addWorldCars(catalog, c.bytes)) << c.what;
}

TEST(WorldCars, EmptyCatalogTakesTheWholeList) {
    const auto merged = mer::addWorldCars(CatalogBundle(), cattest::gzipJson(fixtureWorld()));
    ASSERT_TRUE(merged);
    EXPECT_EQ(ids(merged->makes()), (QStringList{"toyota", "kia", "byd"}));
    EXPECT_EQ(merged->make(QStringLiteral("toyota"))->names.of(u"en"), "Toyota World");
    // With no make to merge into, the row's aliases are taken as they are, so TYT stays twice. The
    // merge above removes that repeat.
    EXPECT_EQ(merged->make(QStringLiteral("toyota"))->aliases, (QStringList{"TYT", "Toyota Motor", "TYT"}));
    // corolla-2020 is no longer a known id, so all four rows are taken.
    EXPECT_EQ(merged->variants().size(), 4u);
    EXPECT_TRUE(merged->variants()[1].capabilities.empty());  // no capability keys, no capabilities
    EXPECT_EQ(merged->revision(), 0);
}

TEST(WorldCars, TrimLineInEachLanguage) {
    struct Case {
        const char* trim;
        const char* engine;
        const char* language;
        const char* line;
    };
    // Trim and engine are joined by a middle dot, and an empty side drops out along with the dot.
    // In the engine, T becomes turbo and D diesel, with the unit after the number. "Generation" is
    // translated only as that exact word before a number, so "Generations 3", "Generation X" and
    // "generation 3" stay. With both sides empty the line says all versions, in English for a
    // language without a text of its own, such as "de".
    const Case cases[] = {
        {"", "1.6 T", "en", "1.6 L turbo"},
        {"", "1.6 T", "es", "1.6 L turbo"},
        {"", "2.0 D", "es", "2.0 L diésel"},
        {"", "2.0 D", "fr", "2.0 L diesel"},
        {"", "2.0 T D", "ar", "2.0 لتر تيربو ديزل"},
        {"", "2.0 T D", "ckb", "2.0 لیتر تێربۆ دیزڵ"},
        {"", "1.5 hybrid", "en", "1.5 L hybrid"},
        {"GLX", "1.8", "en", "GLX · 1.8 L"},
        {"Generation 3", "", "fr", "Génération 3"},
        {"Generation 3", "", "es", "Generación 3"},
        {"Generation 3", "", "ckb", "نەوەی 3"},
        {"Generation 3", "", "en", "Generation 3"},
        {"Generation 3", "", "ar", "Generation 3"},
        {"Generations 3", "", "fr", "Generations 3"},
        {"Generation X", "", "fr", "Generation X"},
        {"generation 3", "", "fr", "generation 3"},
        {"Generation 2 Sport", "1.4 T", "fr", "Génération 2 Sport · 1.4 L turbo"},
        {"", "", "en", "All versions"},
        {"", "", "ar", "كل النسخ"},
        {"", "", "ckb", "هەموو وەشانەکان"},
        {"", "", "fr", "Toutes les versions"},
        {"", "", "es", "Todas las versiones"},
        {"", "", "de", "All versions"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mer::worldTrim(QString::fromUtf8(c.trim), QString::fromUtf8(c.engine), QString::fromUtf8(c.language)),
                  QString::fromUtf8(c.line))
            << c.trim << " / " << c.engine << " / " << c.language;
}

TEST(WorldCars, GunzipReadsMembersInARowAndRefusesWhatIsNotGzip) {
    const QByteArray a = cattest::gzipOf("first part, ");
    const QByteArray b = cattest::gzipOf("second part");
    // The gzip format allows several members one after the other, and their contents are joined.
    EXPECT_EQ(mer::gunzip(a + b), QByteArray("first part, second part"));
    // A member with empty content is a valid result of zero bytes. No input at all, as below, is a
    // failure, so callers have to test the optional and not the size.
    EXPECT_EQ(mer::gunzip(cattest::gzipOf(QByteArray())), QByteArray());

    EXPECT_FALSE(mer::gunzip(QByteArray()));
    // The first member is complete here, but bytes after it that don't start another member make
    // the whole input fail, and the part already unpacked is not returned.
    EXPECT_FALSE(mer::gunzip(a + "trailing"));
    // Just the last byte of the length field is missing, which is enough to refuse the input.
    EXPECT_FALSE(mer::gunzip(a.left(a.size() - 1)));

    // A small file that unpacks to more than allowed is refused.
    const QByteArray zeros(1 << 20, '\0');
    const QByteArray packed = cattest::gzipOf(zeros);
    // The limit is inclusive: 1,048,576 bytes pass a limit of 1,048,576 and fail one of 1,048,575.
    // It applies to the unpacked size, as the packed zeros are far smaller than either.
    EXPECT_EQ(mer::gunzip(packed, std::size_t(1) << 20)->size(), zeros.size());
    EXPECT_FALSE(mer::gunzip(packed, (std::size_t(1) << 20) - 1));
}

}  // namespace world_cars_test
