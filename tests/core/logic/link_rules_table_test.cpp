// The fields of the workshop's bill, the owner's workshop links and the
// assistant's records that have a rule of their own: what each makes of
// missing, null, wrong-type, out-of-range and text-number values.
#include "lib/core/assistant/ai_records.h"
#include "lib/core/workshop/lenient.h"
#include "lib/core/workshop/shop_bill.h"
#include "lib/core/workshop/shop_links.h"
#include "runtime/time.h"
#include "tests/support/record_rows.h"

#include <gtest/gtest.h>

namespace link_rules_table_test {

using namespace mer;
using mtest::checkRows;

// Wrong types are treated field by field. The texts number, date and currency take other JSON in
// its written form (12 gives "12"), while a wrong-typed category falls back to "other". Amounts
// must be JSON numbers, so total "5" gives 0. The distances must be whole numbers: 5.0 and "9"
// read as absent, yet -3 is kept. A list of the wrong type throws, but a null list is just empty.
TEST(LinkRulesTable, ShopBill) {
    checkRows(
        {
            {R"({})", "||||0|other|-|-|-|-|0 0|-|-|0"},
            {R"({"number":12,"shop":null,"date":true,"currency":["x"],"total":"5","category":5,"car":"","km":5.0,"nextKm":"9","warrantyDays":1e30})",
             R"(12||true|["x"]|0|other||-|-|-|0 0|-|-|0)"},
            {R"({"total":12.5,"category":"oil","verified":1,"taken":true,"km":120,"nextKm":-3,"warrantyDays":30})",
             "||||12.5|oil|-|-|-|-|0 1|120|-3|30"},
            {R"({"items":"x"})", "throws"},
            {R"({"items":{}})", "throws"},
            {R"({"items":null})", "||||0|other|-|-|-|-|0 0|-|-|0"},
            {R"({"items":[{"name":5,"qty":"2","amount":3,"kind":"labor"},"x",{"qty":2.5,"amount":null,"kind":"LABOR"}]})",
             "||||0|other|-|-|-|-|0 0|-|-|0|5 1 3 1| 2.5 0 0"},
        },
        [](const rt::Json& doc) {
            const ShopBill b = ShopBill::fromJson(doc);
            // These fourteen columns come first in a fixed order, and the expected strings depend
            // on it. An absent optional shows as "-" and a present but empty text as nothing,
            // which is how the car "" row differs from the row without a car.
            QStringList out{b.number, b.shop, b.date, b.currency, b.total.toString(), b.category, mtest::shown(b.car),
                            mtest::shown(b.plate), mtest::shown(b.nextOn), mtest::shown(b.vehicleId),
                            QStringLiteral("%1 %2").arg(b.verified).arg(b.taken), mtest::shown(b.km), mtest::shown(b.nextKm),
                            QString::number(b.warrantyDays)};
            // Items follow the fixed columns, so a skipped entry such as "x" simply leaves no
            // column. In "5 1 3 1" the quantity "2" was a text and fell back to 1; "LABOR" gives 0
            // because the kind is compared with its case.
            for (const BillItem& i : b.items)
                out << QStringLiteral("%1 %2 %3 %4").arg(i.name, i.qty.toString(), i.amount.toString()).arg(i.labor);
            return out.join(u'|');
        });
}

// The reader takes dashed and compact forms, a lower-case z, an hour without minutes and an offset
// without a colon. Results are shown in UTC, so 10:20+0300 becomes 07:20Z. Trailing text makes the
// value absent, and a bare number is not taken as seconds since 1970.
TEST(LinkRulesTable, LooseTimes) {
    checkRows(
        {
            {R"("2025-01-02T10:20:30Z")", "2025-01-02T10:20:30.000Z"},
            {R"("20250102T102030Z")", "2025-01-02T10:20:30.000Z"},
            {R"("2025-01-02T10z")", "2025-01-02T10:00:00.000Z"},
            {R"("2025-01-02T10:20+0300")", "2025-01-02T07:20:00.000Z"},
            {R"("2025-01-02x")", "-"},
            {R"(1735776000)", "-"},
            {R"(null)", "-"},
        },
        [](const rt::Json& doc) { return mtest::shown(readTime(doc)); });
}

// The car's years come from "year" if that is a whole number, otherwise from the text "years". A
// "2019" in quotes or a real 2019.0 therefore falls through to "years", but a whole number too
// large to hold gives no value at all, without falling through. The id and km accept reals and cut
// them, 4.7 to 4 and 12.9 to 12. A car or shop of the wrong type counts as missing, while offer
// slots or codes that are not lists throw.
TEST(LinkRulesTable, ShopCase) {
    checkRows(
        {
            {R"({})", "0|ask|new||-|-|-|-|-|-|0"},
            {R"({"id":"4","kind":"","status":null,"car":{"year":2019,"years":"2018-2020","km":"5"}})",
             "0|ask|new||-|-|2019|-|-|-|0"},
            {R"({"id":4.7,"car":{"year":"2019","years":"2018-2020","km":12.9,"name":"","plate":"P"}})",
             "4|ask|new||-|P|2018-2020|12|-|-|0"},
            {R"({"car":{"year":2019.0,"years":"x"}})", "0|ask|new||-|-|x|-|-|-|0"},
            {R"({"car":{"year":18446744073709551615,"years":"x"}})", "0|ask|new||-|-|-|-|-|-|0"},
            {R"({"car":[1],"shop":"s","slots":[1]})", "0|ask|new||-|-|-|-|-|-|0"},
            {R"({"bookedAt":"2025-01-02T10:00Z","shop":{"name":5,"verified":1},"offers":[{"id":2,"low":"5","high":7.5,"slots":["2025-01-02",5,null],"slot":"20250103"}]})",
             "0|ask|new||-|-|-|-|2025-01-02T10:00:00.000Z|shop  0|1|offer 2 0 7.5 IQD 1 2025-01-03T00:00:00.000Z"},
            {R"({"offers":[{"slots":"2025-01-02"}]})", "throws"},
            {R"({"codes":"x"})", "throws"},
            {R"({"codes":[{"code":5,"cleared":"true"},"x"],"messages":[{"id":"1","from":"","text":7,"mine":1,"at":"2025-01-02"}]})",
             "0|ask|new||-|-|-|-|-|-|0|code  0|message 0 note 0  2025-01-02T00:00:00.000Z"},
        },
        [](const rt::Json& doc) {
            const ShopCase c = ShopCase::of(doc);
            QStringList out{QString::number(c.id), c.kind, c.status, c.title, mtest::shown(c.carName), mtest::shown(c.carPlate),
                            mtest::shown(c.carYears), mtest::shown(c.carKm), mtest::shown(c.bookedAt)};
            // The shop's name is stricter than the bill's texts: 5 gives an empty name instead of
            // "5", hence the two blanks in "shop  0".
            out << (c.shop ? QStringLiteral("shop %1 %2").arg(c.shop->name).arg(c.shop->verified) : QStringLiteral("-"));
            out << QString::number(c.offers.size());
            // Of the slots "2025-01-02", 5 and null only the first is a time, so the count shown
            // is 1. A low of "5" becomes 0, and a missing currency becomes IQD.
            for (const CaseOffer& o : c.offers)
                out << QStringLiteral("offer %1 %2 %3 %4 %5 %6")
                           .arg(o.id)
                           .arg(o.low.toString(), o.high.toString(), o.currency)
                           .arg(o.slotTimes.size())
                           .arg(mtest::shown(o.slot));
            // Codes and messages are printed without a count, so the dropped "x" shows only by the
            // lack of a second code column. "cleared" has to be a real boolean: the text "true"
            // leaves it 0.
            for (const CaseCode& k : c.codes) out << QStringLiteral("code %1 %2").arg(k.code).arg(k.gone);
            for (const CaseMessage& m : c.messages)
                out << QStringLiteral("message %1 %2 %3 %4 %5").arg(m.id).arg(m.from).arg(m.mine).arg(m.text, mtest::shown(m.at));
            return out.join(u'|');
        });
}

TEST(LinkRulesTable, Assistant) {
    checkRows(
        {
            {R"({"available":1,"granted":true,"provider":5,"limit":5.0,"used":"3","endsOn":"2025"})", "access 0 1 - 0 0 2025"},
            {R"({"limit":1e30,"used":-2})", "access 0 0 - 0 -2 -"},
            {R"([])", "access 0 0 - 0 0 -"},
        },
        [](const rt::Json& doc) {
            // Counters take whole numbers only, so 5.0, "3" and 1e30 all give 0, while -2 passes
            // unchanged. The end date is kept as the text received, here just "2025", and a
            // document that is not an object gives the defaults.
            const AiAccess a = AiAccess::fromJson(doc);
            return QStringLiteral("access %1 %2 %3 %4 %5 %6")
                .arg(a.available)
                .arg(a.granted)
                .arg(mtest::shown(a.provider))
                .arg(a.limit)
                .arg(a.used)
                .arg(mtest::shown(a.endsOn));
        });
    // A review that is not an object yields no result at all, whereas findings that are not a list
    // only yield an empty list. Findings with a blank title are dropped and an unknown priority
    // becomes medium. The review is outdated when "unchanged" is a real false and "fresh" is not a
    // real true: the text "true" does not count as fresh, and the text "false" does not make it
    // outdated.
    checkRows(
        {
            {R"({"review":[]})", "none"},
            {R"({"review":{"summary":5,"findings":[{"title":" "},{"title":"t","priority":"urgent","detail":3,"action":{"type":"scan","service":7}},{"title":"u","priority":"low","action":"scan","caseId":4.0}]},"generatedAt":"2025-01-01T00:00:00Z","unchanged":false,"fresh":"true","kind":5})",
             "review |t medium 3 - -|u low 9 - -|2025-01-01T00:00:00.000Z|1|"},
            {R"({"review":{"findings":{"title":"t"}},"generatedAt":20250101,"unchanged":"false","kind":"watch"})",
             "review |-|0|watch"},
            {R"({"review":{"findings":[{"title":"t","action":{"type":"find_center","service":"tyres","category":"oil"},"caseId":9}]},"unchanged":false,"fresh":true})",
             "review |t medium 0 tyres 9|-|0|"},
        },
        [](const rt::Json& doc) {
            const auto r = AiReview::tryParse(doc);
            if (!r) return QStringLiteral("none");
            QStringList out{QStringLiteral("review ") + r->summary};
            // The action is printed as its enumerator's number: 0 for find_center, 3 for scan and
            // 9 when the action is no object. Reordering the enumeration changes these
            // expectations.
            for (const AiFinding& f : r->findings)
                out << QStringLiteral("%1 %2 %3 %4 %5")
                           .arg(f.title, f.priority)
                           .arg(int(f.action))
                           .arg(mtest::shown(f.service), mtest::shown(f.caseId));
            out << mtest::shown(r->generatedAt) << QString::number(r->outdated) << r->kind;
            return out.join(u'|');
        });
    // "counted" is 1 in the row where both used and limit are whole numbers; a limit of 5.0 reads
    // as 0 and clears it. The source prints as its enumerator's number, with 2 for a value that is
    // not recognised. A case id in quotes is absent, not converted.
    checkRows(
        {
            {R"({"answer":5,"source":"new","caseId":"3","understood":7,"used":2,"limit":5.0})", "5 1 - - 2 0 0"},
            {R"({"answer":null,"source":"learned","caseId":3,"used":2,"limit":5})", " 0 3 - 2 5 1"},
            {R"({"source":5})", " 2 - - 0 0 0"},
        },
        [](const rt::Json& doc) {
            const AiAnswer a = AiAnswer::fromJson(doc);
            return QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                .arg(a.answer)
                .arg(int(a.source))
                .arg(mtest::shown(a.caseId), mtest::shown(a.understood))
                .arg(a.used)
                .arg(a.limit)
                .arg(a.counted);
        });
    // Cases of the wrong type empty the whole pack, its locale included, while missing cases leave
    // the locale in place. In the long row the id 1.0 and the entry "x" are dropped, leaving 2
    // cases. Only one of the three options has a text label, and the end titled 3 goes, although a
    // numeric "why" is kept as "5".
    checkRows(
        {
            {R"({"cases":{},"locale":"ar"})", "|0"},
            {R"({"locale":5})", "5|0"},
            {R"({"locale":"ar","cases":[{"id":1.0},{"id":2,"kind":"guide","guide":{"start":"q","questions":{"q":{"ask":"A","options":[{"label":"y","to":"e"},{"label":5,"to":"e"},"x"]},"r":{"ask":5}},"ends":{"e":{"title":"E","why":5,"urgency":null},"f":{"title":3}}}},{"id":3,"kind":"guide","guide":{"start":"q","questions":{"q":{"ask":"A","options":[{"label":"y","to":"nowhere"}]}},"ends":{}}},"x"]})",
             "ar|2|2 guide q 1 ends e:5/check_soon|3 -"},
        },
        [](const rt::Json& doc) {
            const AnswerPack p = AnswerPack::fromJson(doc);
            QStringList out{p.locale, QString::number(p.cases.size())};
            for (const KeptAnswer& k : p.cases) {
                // A case outlives its guide. Case 3 has a single option leading to an end that
                // does not exist, so its guide is rejected and the case is listed as "3 -".
                if (!k.guide) {
                    out << QString::number(k.id) + QStringLiteral(" -");
                    continue;
                }
                QStringList ends;
                for (const auto& [id, e] : k.guide->ends) ends << id + u':' + e.why + u'/' + e.urgency;
                // front() needs a non-empty question list, which holds here because the guide that
                // is kept has a question with one usable option.
                out << QStringLiteral("%1 guide %2 %3 ends %4")
                           .arg(k.id)
                           .arg(k.guide->start)
                           .arg(k.guide->questions.front().second.options.size())
                           .arg(ends.join(u','));
            }
            return out.join(u'|');
        });
}

}  // namespace link_rules_table_test
