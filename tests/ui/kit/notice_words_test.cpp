// The notice words over the real text table and the kit's formatters: whole
// notices in English and Arabic, and the paper and part names they use.
#include "lib/core/carlog/owner/notice_text.h"
#include "lib/ui/kit/labels.h"
#include "lib/ui/kit/notice_words.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace notice_words_test {

using namespace Qt::Literals::StringLiterals;

// The two marks are U+2066, which opens a left-to-right isolate, and U+2069, which closes it. They
// draw nothing, but QString equality counts them, so an expected text must spell them out wherever
// a formatter wraps a figure or a raw word.
const QString LRI = u"\u2066"_s;
const QString PDI = u"\u2069"_s;

// The links run by id: camry-gcc to camry to toyota. The variant has no names of its own, so a
// title such as "Toyota Camry" needs all three entries, and the Arabic title comes from the "ar"
// names of the same two.
std::shared_ptr<const mer::CatalogBundle> catalog() {
    return std::make_shared<const mer::CatalogBundle>(mer::CatalogBundle::fromJson(rt::parseJson(std::string_view(R"({
      "revision": 1,
      "makes": [{"id": "toyota", "names": {"en": "Toyota", "ar": "تويوتا"}}],
      "models": [{"id": "camry", "makeId": "toyota", "names": {"en": "Camry", "ar": "كامري"}}],
      "variants": [{"id": "camry-gcc", "modelId": "camry", "powertrain": "hev"}]
    })"))));
}

// One car named by the catalog (no nickname), one by its nickname.
std::vector<mer::Vehicle> garage() {
    mer::Vehicle camry;
    camry.id = u"v1"_s;
    camry.variantId = u"camry-gcc"_s;
    // This car has no variantId, so its title rests on the nickname alone and reads "Blue" in the
    // Arabic notices as well.
    mer::Vehicle blue;
    blue.id = u"v2"_s;
    blue.nickname = u"Blue"_s;
    return {camry, blue};
}

// Fills what every kind shares. The caller then adds the fine, part, document or reminder its kind
// is written from, and may replace the day. The stage is 14 for "two weeks" and 2 for "2 days
// left".
mer::PlannedNotice notice(const QString& kind, qint64 stage, const QString& vehicleId = u"v1"_s) {
    mer::PlannedNotice n;
    n.kind = kind;
    n.vehicleId = vehicleId;
    n.day = u"2025-06-14"_s;
    n.stage = stage;
    return n;
}

TEST(NoticeWords, NoticesInEnglishAndArabic) {
    struct Case {
        const char* name;
        mer::PlannedNotice n;
        QString enTitle, enBody, arTitle, arBody;
    };
    std::vector<Case> cases;
    {
        // The summary is dated on the first day of a month and speaks of the one just ended.
        // January is used so that the step back must change the year too: 2025-01-01 gives
        // December 2024.
        auto n = notice(u"summary"_s, 0);
        n.day = u"2025-01-01"_s;
        cases.push_back({"summary names the month before", n, u"December 2024: your car’s month is ready"_s,
                         u"See what Toyota Camry cost you in December 2024 and what is coming up."_s,
                         u"كانون الأول 2024: ملخّص شهر سيارتك جاهز"_s,
                         u"شوف شگد كلّفتك تويوتا كامري بشهر كانون الأول 2024 وشنو الجاي."_s});
    }
    {
        // The "discount" detail at stage 0 gives the half-price wording. The Arabic title has its
        // 12 in Arabic-Indic digits, while the amount keeps Latin digits and a comma in both
        // languages: 125000 becomes "125,000 IQD", isolated so that the right-to-left sentence
        // can't reorder it.
        auto n = notice(u"fine"_s, 0, u"v2"_s);
        n.detail = u"discount"_s;
        n.fine = mer::Fine{};
        n.fine->amount = mer::Num(qint64(125000));
        n.fine->currency = u"IQD"_s;
        cases.push_back({"fine: money in English digits, isolated", n, u"12 hours left at half price"_s,
                         u"Blue: fine of "_s + LRI + u"125,000 IQD"_s + PDI + u". The discount ends after that."_s,
                         u"باقي ١٢ ساعة على نص الغرامة"_s,
                         u"Blue: غرامة "_s + LRI + u"125,000 IQD"_s + PDI + u". بعدها يروح الخصم."_s});
    }
    {
        auto n = notice(u"warranty"_s, 14);
        n.part = mer::CarPart{};
        n.part->category = u"oil_filter"_s;
        cases.push_back({"warranty: part label and day", n, u"Guarantee on Oil filter ends in two weeks"_s,
                         u"Toyota Camry: if anything is wrong, go back before Jun 14, 2025."_s,
                         u"ضمان فلتر الدهن ينتهي بعد أسبوعين"_s,
                         u"تويوتا كامري: إذا أكو أي مشكلة، ارجع قبل 14 حزيران 2025."_s});
    }
    {
        // With no title set, the kind's label stands in for it, in the notice's title and between
        // the quotes of the body. Stage 2 tests the count as well: English has "2 days", Arabic
        // its dual form without a digit.
        auto n = notice(u"document"_s, 2);
        n.document = mer::CarDocument{};
        n.document->kind = u"insurance"_s;
        cases.push_back({"document without title: kind label, plural days", n, u"Insurance runs out soon"_s,
                         u"“Insurance” for Toyota Camry runs out on Jun 14, 2025 (2 days left)."_s,
                         u"التأمين قربت تنتهي"_s,
                         u"«التأمين» مال تويوتا كامري تنتهي بتاريخ 14 حزيران 2025 (باقي يومين)."_s});
    }
    {
        // The estimated flag picks the wording that speaks of a pace. The value 1234.5 is an exact
        // tie and must come out as 1,235, so rounding half to even would fail here. The reminder's
        // stored title stays as it is in Arabic.
        auto n = notice(u"service"_s, 7, u"v2"_s);
        n.reminder = mer::Reminder{};
        n.reminder->title = u"Oil change"_s;
        n.estimated = true;
        n.value = 1234.5;
        cases.push_back({"estimated service: pace grouped", n, u"Oil change is coming up (estimate)"_s,
                         u"At your pace of roughly 1,235 km a day, Oil change for Blue comes due around Jun 14, "
                         "2025. Update the odometer in Mervane to sharpen the estimate."_s,
                         u"Oil change قرب موعده (تقدير)"_s,
                         u"على معدّلك حوالي 1,235 كم باليوم، Oil change مال Blue موعده تقريباً 14 حزيران 2025. "
                         "حدّث العدّاد بـ Mervane حتى يصير التقدير أدق."_s});
    }

    const mer::KitNoticeWords en(u"en", catalog());
    const mer::KitNoticeWords ar(u"ar_IQ", catalog());
    // The region is dropped: "ar_IQ" gives the language "ar".
    EXPECT_EQ(ar.lang(), u"ar"_s);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const mer::NoticeText e = mer::writeNotice(en, garage(), c.n);
        EXPECT_EQ(e.title, c.enTitle);
        EXPECT_EQ(e.body, c.enBody);
        const mer::NoticeText a = mer::writeNotice(ar, garage(), c.n);
        EXPECT_EQ(a.title, c.arTitle);
        EXPECT_EQ(a.body, c.arBody);
    }
    EXPECT_EQ(mer::noticeChannelName(en), u"Car reminders"_s);
    EXPECT_EQ(mer::noticeChannelName(ar), u"تذكيرات السيارة"_s);
}

// No catalog is needed to build the words. An empty day gives a bare dash, a day that is no date
// is kept as written inside isolates, and money without a currency is the number alone, with no
// space after it.
TEST(NoticeWords, DayMoneyAndCarEdges) {
    const mer::KitNoticeWords en(u"en", nullptr);
    EXPECT_EQ(en.day(QString()), u"—"_s);
    EXPECT_EQ(en.day(u"soon"_s), LRI + u"soon"_s + PDI);
    EXPECT_EQ(en.money(mer::Num(12.5), QString()), LRI + u"12.5"_s + PDI);
    // Without a catalog a catalog car falls back to its raw variant id.
    EXPECT_EQ(en.vehicleTitle(garage()[0]), LRI + u"camry-gcc"_s + PDI);
    // An unknown key throws instead of giving an empty text, and a language without texts is
    // refused in the constructor, before any notice could be written.
    EXPECT_THROW(en.text(u"noSuchNoticeKey"), mer::NoticeUnwritable);
    EXPECT_THROW(mer::KitNoticeWords(u"de", nullptr), mer::UnsupportedLocaleError);
}

TEST(NoticeWords, PaperAndPartNames) {
    const auto l = mer::lookupAppLocalizations(u"en");
    mer::CarDocument paper;
    // A title wins over the kind, but an empty one counts as none, so the second row falls back to
    // its kind's label. A kind without a label, such as "passport", reads the same as "other".
    struct DocCase {
        std::optional<QString> title;
        const char* kind;
        QString name;
    } docs[] = {
        {u"Green card"_s, "insurance", u"Green card"_s},
        {u""_s, "driving_license", l->docKindDrivingLicense()},
        {std::nullopt, "ownership", l->docKindOwnership()},
        {std::nullopt, "other", l->catOther()},
        {std::nullopt, "passport", l->catOther()},
    };
    for (const DocCase& d : docs) {
        paper.title = d.title;
        paper.kind = QString::fromLatin1(d.kind);
        EXPECT_EQ(mer::documentName(*l, paper), d.name) << d.kind;
    }
    // The labels come from three groups of texts: parts, components such as the engine, and
    // categories such as brakes. A word found in none of them, here "turbo", becomes "Other".
    struct PartCase {
        const char* category;
        QString label;
    } parts[] = {
        {"oil_filter", l->partOilFilter()}, {"ac", l->partAc()},          {"engine", l->compEngine()},
        {"brakes", l->catBrakes()},         {"inspection", l->catInspection()}, {"turbo", l->catOther()},
    };
    for (const PartCase& p : parts) EXPECT_EQ(mer::partLabel(*l, QString::fromLatin1(p.category)), p.label) << p.category;
}

}  // namespace notice_words_test
