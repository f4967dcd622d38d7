// The desk's record fields that have a rule of their own: what each makes of
// missing, null, wrong-type, out-of-range and text-number values.
#include "lib/core/desk/bills.h"
#include "lib/core/desk/desk_records.h"
#include "lib/core/desk/jobs.h"
#include "lib/core/desk/office.h"
#include "lib/core/desk/office_find.h"
#include "lib/core/desk/office_more.h"
#include "tests/support/record_rows.h"

#include <gtest/gtest.h>

namespace desk_record_rules_table_test {

using namespace mer;
using mtest::checkRows;
using mtest::RecordRow;

TEST(DeskRecordRulesTable, TillDay) {
    // A missing or null list reads as empty, while a text or an object in its place throws. Text
    // numbers are read here, so "12.5" gives 12.5 and "1e3" gives 1000. A fraction on an id is
    // cut, 7.9 to 7, and 1e30, beyond any 64-bit integer, becomes 0.
    checkRows(
        {
            {R"({})", "||||0"},
            {R"({"day":5,"kinds":["a",null,3,2.5,true,{"x":1}],"categories":null,"accountsList":[]})",
             R"(|a,null,3,2.5,true,{"x":1}|||0)"},
            {R"({"kinds":"a"})", "throws"},
            {R"({"categories":{}})", "throws"},
            {R"({"staff":"x"})", "throws"},
            {R"({"rows":[{"id":"7","way":"1","amount":"12.5","doc":{"no":""}},{"id":7.9,"way":0.9,"amount":true,"doc":[1]},{"id":1e30,"way":-1}]})",
             "||||0|7 1 12.5 -|7 0 0 -|0 0 0 -"},
            {R"({"staff":[{"id":"3","name":""},{"id":2.5,"name":7}],"accounts":[{"now":"1e3","before":null,"account":""}]})",
             "||||2|3:|2:|cash 1000 0"},
        },
        [](const rt::Json& doc) {
            const TillDay d = TillDay::of(doc);
            // These five cells come first whatever the record holds, so an empty one prints four
            // empty texts and the staff count. Entries of kinds survive with any type, as their
            // JSON text, unlike the account lists of jobs below, which drop what is not text.
            QStringList out{d.day, d.kinds.join(u','), d.categories.join(u','), d.accountsList.join(u','),
                            QString::number(d.staff.size())};
            // Rows, staff and accounts add one cell per entry, in this order and without a label,
            // so an expectation tells the groups apart by shape alone.
            for (const TillRow& r : d.rows)
                out << QStringLiteral("%1 %2 %3 %4").arg(r.id).arg(r.way).arg(r.amount).arg(mtest::shown(r.docNo));
            for (const TillStaff& s : d.staff) out << QStringLiteral("%1:%2").arg(s.id).arg(s.name);
            for (const TillAccount& a : d.accounts) out << QStringLiteral("%1 %2 %3").arg(a.account).arg(a.now).arg(a.before);
            return out.join(u'|');
        });
}

TEST(DeskRecordRulesTable, JobAndBill) {
    // Text numbers are not read here, unlike in the till day: km "12" stays unset, total "5"
    // counts as 0 and a technician's id "2" gives 0. Fractions are still cut, so id 3.5 becomes 3
    // and year 2020.9 becomes 2020.
    checkRows(
        {
            {R"({})", "0|||IQD|-|-|-|-|-"},
            {R"({"id":"3","no":5,"car":[1],"customer":"x","money":{"accounts":"cash"}})", "throws"},
            {R"({"id":3.5,"km":"12","promisedAt":5,"car":{"name":"N","label":"","year":2020.9},"money":{"total":"5","paid":3,"accounts":[],"balance":{"IQD":"4","USD":2.5,"EUR":null}},"sure":["a",1]})",
             "3|||IQD|2020 N|-|-|-|0 0 3 cash USD:2.5|a"},
            {R"({"categories":"x"})", "throws"},
            {R"({"money":{"accounts":["bank",5,"cash"]},"message":{"text":""},"technician":{"id":"2"}})",
             "0|||IQD|-|-|-|tech 0 |0 0 0 bank,cash "},
            {R"({"message":{"text":"T","whatsapp":5},"technician":{"id":2,"name":""}})", "0|||IQD|-|-|msg T |tech 2 |-"},
        },
        [](const rt::Json& doc) {
            const DeskJob d = DeskJob::of(doc);
            QStringList out{QString::number(d.id), d.no, d.status, d.currency};
            out << (d.car ? QStringLiteral("%1 %2").arg(mtest::shown(d.car->year), d.car->label) : QStringLiteral("-"));
            out << mtest::shown(d.km);
            // A message with an empty text counts as no message. A technician is kept even with id
            // 0 and no name, which prints as "tech 0 " with its trailing space.
            out << (d.message ? QStringLiteral("msg %1 %2").arg(d.message->text, d.message->whatsapp) : QStringLiteral("-"));
            out << (d.technician ? QStringLiteral("tech %1 %2").arg(d.technician->id).arg(d.technician->name) : QStringLiteral("-"));
            if (d.money) {
                QStringList bal;
                // Balances that are not numbers are left out rather than zeroed: of IQD "4", USD
                // 2.5 and EUR null, USD:2.5 remains.
                for (const auto& [c, n] : d.money->balance) bal << QStringLiteral("%1:%2").arg(c).arg(n);
                QString accounts = d.money->accounts.join(u',');
                out << QStringLiteral("%1 %2 %3 %4 %5").arg(d.money->total).arg(d.money->discount).arg(d.money->paid).arg(accounts, bal.join(u','));
            } else {
                out << QStringLiteral("-");
            }
            // This tenth cell exists only when the list has entries, so most expectations end with
            // the money cell.
            if (!d.sure.isEmpty()) out << d.sure.join(u',');
            return out.join(u'|');
        });
    // The fallback to cash applies after entries that are not text are dropped, so [5,null] ends
    // as cash just like a missing list. A ref that is an object is kept even when its id reads as
    // 0, while the list [1] gives no ref.
    checkRows(
        {
            {R"({})", "0 IQD cash -"},
            {R"({"id":"4","currency":"","accounts":[5,null],"ref":{"id":"2","kind":3}})", "0 IQD cash ref 0 "},
            {R"({"accounts":"cash"})", "throws"},
            {R"({"id":4.2,"accounts":["bank"],"ref":[1],"left":"3"})", "4 IQD bank -"},
        },
        [](const rt::Json& doc) {
            const DeskDoc d = DeskDoc::of(doc);
            return QStringLiteral("%1 %2 %3 %4")
                .arg(d.row.id)
                .arg(d.row.currency, d.accounts.join(u','), d.ref ? QStringLiteral("ref %1 %2").arg(d.ref->id).arg(d.ref->kind) : QStringLiteral("-"));
        });
    // Currencies are filtered the same way but have their own default pair, which one usable entry
    // replaces: ["EUR",1] gives EUR alone.
    checkRows(
        {
            {R"({})", "cash IQD,USD 0"},
            {R"({"accounts":[],"currencies":["EUR",1],"rate":"1500"})", "cash EUR 0"},
            {R"({"accounts":{},"rate":1500})", "throws"},
            {R"({"accounts":["bank"],"rate":1500.5})", "bank IQD,USD 1500.5"},
        },
        [](const rt::Json& doc) {
            const TillSetup t = TillSetup::of(doc);
            return QStringLiteral("%1 %2 %3").arg(t.accounts.join(u','), t.currencies.join(u',')).arg(t.rate);
        });
}

TEST(DeskRecordRulesTable, QueuedAndSent) {
    const char* base = R"("id":"w","path":"/shop/jobs/1","method":"POST","at":"2025-01-02T00:00:00Z")";
    std::vector<RecordRow> rows;
    std::vector<std::string> docs;
    // Each tail is appended to the four required fields, so it starts with a comma or is empty. A
    // missing key or kind becomes the text "null", and other JSON values become their JSON text.
    // The temporary id must be a JSON integer that fits: "3", 3.0 and 18446744073709551615 all
    // leave it unset, 4 is taken.
    const std::vector<std::pair<const char*, const char*>> tails{
        {"", R"(null|null|null|- wait - 0)"},
        {R"(,"key":5,"kind":["x"],"body":null,"temp":"3")", R"(5|["x"]|null|- wait - 0)"},
        {R"(,"key":"k","kind":"job.save","body":[1,"a"],"temp":3.0,"state":"REFUSED")", R"(k|job.save|[1,"a"]|- wait - 0)"},
        {R"(,"body":"text","temp":4,"state":"refused","code":5,"message":"m","today":1)", R"(null|null|"text"|4 refused - 0)"},
        {R"(,"body":{"a":1},"temp":18446744073709551615,"code":"c","today":true)", R"(null|null|{"a":1}|- wait c 1)"},
    };
    for (const auto& [tail, seen] : tails) docs.push_back(std::string("{") + base + tail + "}");
    // The pointers from c_str() are taken only once docs is complete, since growing the vector can
    // move its strings and leave earlier pointers dangling. For the same reason docs must outlive
    // the checkRows call.
    for (std::size_t i = 0; i < docs.size(); ++i) rows.push_back({docs[i].c_str(), tails[i].second});
    rows.push_back({R"({"id":"w","path":"/p","method":"POST","at":5})", "none"});
    rows.push_back({R"({"id":1,"path":"/p","method":"POST","at":"2025-01-02"})", "none"});
    checkRows(rows, [](const rt::Json& doc) {
        const auto w = DeskQueuedWrite::of(doc);
        if (!w) return QStringLiteral("none");
        return QStringLiteral("%1|%2|%3|%4 %5 %6 %7")
            .arg(w->key, w->kind, rt::dumpJsonText(w->body), mtest::shown(w->temp), w->state, mtest::shown(w->code))
            .arg(w->today);
    });
    // Both times are required, so the last row gives no record. Notes keep their objects and lose
    // other entries, and an object in place of the list gives an empty one. Seen needs a real
    // true; the text "true" reads as 0.
    checkRows(
        {
            {R"({"at":"2025-01-02","sentAt":"2025-01-02"})", "null|null|null|-|[]|0"},
            {R"({"at":"2025-01-02","sentAt":"2025-01-02","id":7,"kind":"k","body":{"a":1},"no":5,"notes":[{"n":1},"x",2,{"m":2}],"seen":"true"})",
             R"(7|k|{"a":1}|-|[{"n":1},{"m":2}]|0)"},
            {R"({"at":"2025-01-02","sentAt":"2025-01-02","notes":{"n":1},"no":"N","seen":true})", "null|null|null|N|[]|1"},
            {R"({"at":"2025-01-02"})", "none"},
        },
        [](const rt::Json& doc) {
            const auto s = DeskSent::of(doc);
            if (!s) return QStringLiteral("none");
            return QStringLiteral("%1|%2|%3|%4|%5|%6")
                .arg(s->id, s->kind, rt::dumpJsonText(s->body), mtest::shown(s->no), rt::dumpJsonText(s->notes))
                .arg(s->seen);
        });
}

TEST(DeskRecordRulesTable, FinderRows) {
    // The first cell is the number of entries held, which also reveals entries that no term finds.
    // Hits follow in the order of the terms, so an entry matched by two terms is printed twice.
    const auto hits = [](DeskFinder& f, std::initializer_list<const char*> terms) {
        QStringList rows{QString::number(f.size())};
        for (const char* t : terms)
            for (const FindHit& h : f.find(QString::fromUtf8(t), 99))
                rows << QStringLiteral("%1 %2 %3 %4 %5").arg(h.kind).arg(h.id).arg(h.name, mtest::shown(h.sub), mtest::shown(h.contactId));
        return rows.join(u'|');
    };
    // Size 2 means that four of the six entries were left out, among them the text id "2" and the
    // supplier. Entry 6 has no kind and still counts as a customer, and its numeric name is
    // searchable as text.
    checkRows(
        {
            {R"({"1":{"id":1,"name":"Ali","phone":7701234,"kind":"customer"},"2":{"id":"2","name":"Bad"},"3":{"id":3.9,"name":5.5,"phone":null,"kind":5},"4":{"id":4,"kind":"supplier","name":"S"},"5":"x","6":{"id":6,"name":18446744073709551615}})",
             "2|customer 1 Ali 7701234 -|customer 6 18446744073709551615 - -"},
            {R"([{"id":1,"name":"Ali"}])", "0"},
        },
        [&](const rt::Json& doc) {
            DeskFinder f;
            f.addPeople(doc);
            return hits(f, {"al", "18446"});
        });
    // Car 7 has neither label nor name, yet it is counted. An empty label gives way to the name,
    // and the contact id "5" stays unset while 5.5 is cut to 5.
    checkRows(
        {
            {R"({"9":{"id":9,"label":"","name":"Car","plate":12,"contact":{"id":"5","name":"Ali","phone":"0770"},"vin":"V"},"8":{"id":8,"label":"Lbl","contact":{"id":5.5,"name":null}},"7":{"id":7,"contact":[1]}})",
             "3|car 9 Car 12 · Ali -|car 8 Lbl - 5"},
        },
        [&](const rt::Json& doc) {
            DeskFinder f;
            f.addCars(doc);
            return hits(f, {"car", "lb"});
        });
    // The sku is searchable although the hit shows the brand instead, so "oil" and "12" both lead
    // to item 1.
    checkRows(
        {
            {R"({"1":{"id":1,"name":"Oil filter","brand":3,"sku":12},"2":{"id":null,"name":"x"}})", "1|item 1 Oil filter 3 -|item 1 Oil filter 3 -"},
        },
        [&](const rt::Json& doc) {
            DeskFinder f;
            f.addItems(doc);
            return hits(f, {"oil", "12"});
        });
}

}  // namespace desk_record_rules_table_test
