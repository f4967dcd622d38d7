// The service record form over a real controller and the owner features:
// what an invoice prefills and how long its values stay marked as read from
// the invoice, the number rules, the outcome of a save (saved, kept on the
// phone, a likely duplicate, refused) and a save whose local store fails.
#include "lib/ui/owner/forms/record_form_screen.h"
#include "tests/ui/owner/forms/forms_fixture.h"

using namespace tk::testing;

namespace forms_test {
namespace {

// Nests the code the way the service reports failures: errorBody("duplicate") gives
// {"error":{"code":"duplicate"}}. A caller can add more fields beside "error", as answerUploads
// does with the list of duplicates.
rt::Json errorBody(const char* code) {
    rt::Json e = rt::Json::object();
    e["error"]["code"] = code;
    return e;
}

// Each test opens the form through its real entry point, types by widget key, presses Save, and
// then reads the stored record back through records(). What the form shows and what reaches the
// store are checked separately, because a value can look right on screen and still be stored with
// the wrong source.
class RecordFormTest : public FormsTest {
public:
    // Opens the form over a plain one-line page. That page counts as one route, so routes().size()
    // equal to 1 after a save means the form has closed itself. Nothing here waits for the form's
    // result, as it is still open when this method returns.
    void open(mer::RecordFormArgs args = {}) {
        mount(tk::Scaffold({.body = tk::Center(tk::Text("records"))}));
        // The page has to be built before its text can be found and its ref handed to
        // openRecordForm.
        t.pump();
        tk::testing::Pending<void>(mer::openRecordForm(t.first(find::text(QStringLiteral("records"))).ref(), std::move(args)));
        t.pumpAndSettle();
    }
    // Settling lets everything a save starts run out, including the upload, a closing route and a
    // question dialog. The expectations after it therefore see the outcome and not a state in
    // between.
    void save() {
        t.tap(find::byKey("rec-save"));
        t.pumpAndSettle();
    }
    // The record service answers every upload with the record as sent.
    void serviceTakesRecords() {
        // The list request gets an empty list, so the car starts without records from the service
        // and the sizes checked on records() count only what the form stored.
        h.service.routes[QStringLiteral("GET /vehicles/v1/records")] = [](const rt::HttpRequest&) {
            return mtest::FakeAnswer::json(200, {{"data", rt::Json::array()}});
        };
    }
    // Turns the record's list of field and source pairs into a map for lookup by field name.
    // Reading an absent name with [] on the result would insert an empty source, so tests that
    // expect no source ask count() instead.
    std::map<QString, mer::FieldSource> sources(const mer::ServiceRecord& r) {
        std::map<QString, mer::FieldSource> m;
        for (const auto& [f, s] : r.fieldSources) m[f] = s;
        return m;
    }
};

// The currency is deliberately not IQD, which the form stores when nothing else is given (see
// NumbersItemsAndCategoryRules), so finding USD in the saved record proves that it came from the
// prefill. There is no title here, so that field has to be typed by the test.
mer::RecordPrefill invoice() {
    mer::RecordPrefill p;
    p.attachmentId = QStringLiteral("att-1");
    p.amount = mer::Num(1500.5);
    p.currency = QStringLiteral("USD");
    p.date = QStringLiteral("2024-11-03");
    p.odometerKm = 84200;
    return p;
}

// The source of a field is decided by comparing its present text with the invoice value, not by
// whether it was ever touched. The total is changed and restored, the odometer is changed for
// good, and the saved sources must tell the two apart.
TEST_F(RecordFormTest, InvoiceValuesStayMarkedOnlyWhileTheTextEqualsTheInvoice) {
    serviceTakesRecords();
    startWithCar();
    open({.prefill = invoice()});
    EXPECT_TRUE(t.exists(find::byKey("rec-invoice-note")));
    EXPECT_EQ(t.controller(find::byKey("rec-total"))->text(), QStringLiteral("1500.5"));
    EXPECT_EQ(t.controller(fieldIn("rec-odometer"))->text(), QStringLiteral("84200"));
    EXPECT_TRUE(t.exists(find::byKey("rec-date-hint")));
    // Three fields carry the note at first. Typing 1600 over 1500.5 takes it off the total and
    // leaves two.
    EXPECT_EQ(t.count(find::text(QStringLiteral("From the invoice — check it before saving"))), 3);

    // The total changed and changed back is from the invoice again; the
    // odometer changed stays manual.
    t.enterText(find::byKey("rec-total"), QStringLiteral("1600"));
    t.pump();
    EXPECT_EQ(t.count(find::text(QStringLiteral("From the invoice — check it before saving"))), 2);
    t.enterText(find::byKey("rec-total"), QStringLiteral("1500.5"));
    // 84300 differs from the invoice's 84200 and is never put back, so this field must be saved as
    // manual.
    t.enterText(fieldIn("rec-odometer"), QStringLiteral("84300"));
    t.enterText(find::byKey("rec-title"), QStringLiteral("Oil and filter"));
    t.pump();
    save();
    ASSERT_EQ(records().size(), 1u);
    const mer::ServiceRecord r = records()[0];
    EXPECT_EQ(r.performedOn, QStringLiteral("2024-11-03"));
    EXPECT_EQ(r.attachmentId, QStringLiteral("att-1"));
    EXPECT_EQ(r.currency, QStringLiteral("USD"));
    auto s = sources(r);
    EXPECT_EQ(s[QStringLiteral("totalAmount")].origin, QStringLiteral("ocr"));
    // The prefill names no page, so its values are expected to be recorded as read from page 1.
    EXPECT_EQ(s[QStringLiteral("totalAmount")].page, 1);
    EXPECT_EQ(s[QStringLiteral("currency")].origin, QStringLiteral("ocr"));
    EXPECT_EQ(s[QStringLiteral("performedOn")].origin, QStringLiteral("ocr"));
    EXPECT_EQ(s[QStringLiteral("odometerKm")].origin, QStringLiteral("manual"));
    EXPECT_EQ(s[QStringLiteral("title")].origin, QStringLiteral("manual"));
    // The workshop was neither prefilled nor typed, and a field without a value gets no source
    // entry at all.
    EXPECT_EQ(s.count(QStringLiteral("workshopName")), 0u);
}

// Editing must leave the sources of untouched fields alone. Only the odometer is retyped, so it
// alone turns manual, while the total keeps both its origin and its page.
TEST_F(RecordFormTest, AnEditedRecordKeepsItsInvoicePageAndMilesSaveAsKilometres) {
    serviceTakesRecords();
    startWithCar();
    mer::ServiceRecord existing;
    existing.id = QStringLiteral("r1");
    existing.vehicleId = QStringLiteral("v1");
    existing.performedOn = QStringLiteral("2024-06-01");
    existing.title = QStringLiteral("Brakes");
    existing.category = QStringLiteral("brakes");
    existing.odometerKm = 50000;
    existing.totalAmount = mer::Num(qint64(12000));
    existing.currency = QStringLiteral("IQD");
    // Page 2 is used because a prefilled value gets page 1. A form that stamped the sources anew
    // on saving would be caught by the page number.
    existing.fieldSources = {{QStringLiteral("odometerKm"), {.origin = QStringLiteral("ocr"), .page = 2}},
                             {QStringLiteral("totalAmount"), {.origin = QStringLiteral("ocr"), .page = 2}}};
    existing.rev = 4;
    open({.existing = existing});
    EXPECT_EQ(t.controller(find::byKey("rec-total"))->text(), QStringLiteral("12000"));
    EXPECT_TRUE(t.exists(find::text(QStringLiteral("Edit record"))));
    // The total keeps its invoice page; the odometer switched to miles and
    // typed becomes manual.
    t.tap(find::byKey("mer-unit"));
    t.pumpAndSettle();
    // Typed after the switch, so the number means miles: 100 × 1.609344 = 160.93, which is stored
    // rounded as 161 km.
    t.enterText(fieldIn("rec-odometer"), QStringLiteral("100"));
    t.pump();
    save();
    ASSERT_EQ(records().size(), 1u);
    const mer::ServiceRecord r = records()[0];
    // The same id must come back, so that the edit replaces the record and does not add a second
    // one.
    EXPECT_EQ(r.id, QStringLiteral("r1"));
    EXPECT_EQ(r.odometerKm, 161);
    auto s = sources(r);
    EXPECT_EQ(s[QStringLiteral("odometerKm")].origin, QStringLiteral("manual"));
    EXPECT_EQ(s[QStringLiteral("totalAmount")].origin, QStringLiteral("ocr"));
    EXPECT_EQ(s[QStringLiteral("totalAmount")].page, 2);
}

// Walks one open form through two refused saves and a good one. Each refusal must store nothing
// and leave the typed text in place, so the user can correct it.
TEST_F(RecordFormTest, NumbersItemsAndCategoryRules) {
    serviceTakesRecords();
    startWithCar();
    open({.initialCategory = QStringLiteral("washing"), .initialTitle = QStringLiteral("Service")});
    // A title is required; a total that is not a number is refused and kept.
    t.enterText(find::byKey("rec-title"), QStringLiteral("  "));
    // Two decimal points make this no number. Both faults are present in one save, and the title
    // and the total must each show their own message.
    t.enterText(find::byKey("rec-total"), QStringLiteral("1.2.3"));
    save();
    EXPECT_EQ(t.errorText(find::byKey("rec-title")), QStringLiteral("This field is required"));
    // The total is the kit's number field: what is no number says so under it.
    const auto kit = mer::lookupAppLocalizations(QStringLiteral("en"));
    // The expected text is taken from the same text table the kit uses, so rewording the message
    // does not break the test.
    EXPECT_EQ(t.errorText(find::byKey("rec-total")), kit->fieldNumberOnly());
    EXPECT_EQ(t.controller(find::byKey("rec-total"))->text(), QStringLiteral("1.2.3"));
    EXPECT_TRUE(records().empty());
    // A decimal comma is said at the field, never saved as ten times the amount.
    t.enterText(find::byKey("rec-total"), QStringLiteral("12,5"));
    save();
    // One digit after the comma cannot be a group of thousands. Simply dropping the comma would
    // turn 12,5 into 125, so the field has to refuse it.
    EXPECT_EQ(t.errorText(find::byKey("rec-total")), kit->fieldCommaThousands());
    EXPECT_EQ(t.controller(find::byKey("rec-total"))->text(), QStringLiteral("12,5"));
    EXPECT_TRUE(records().empty());

    t.enterText(find::byKey("rec-title"), QStringLiteral("Service"));
    // Here three digits follow the comma, so it is read as a thousands separator and the total
    // becomes 1250.
    t.enterText(find::byKey("rec-total"), QStringLiteral("1,250"));
    // Two rows are added, numbered 0 and 1 in their keys. A pump follows each tap so that the row
    // is built before anything is typed into it.
    t.tap(find::byKey("rec-item-add"));
    t.pump();
    t.tap(find::byKey("rec-item-add"));
    t.pump();
    // The spaces around the name are there to be trimmed; the saved item is expected as "Oil
    // filter".
    t.enterText(find::byKey("rec-item-name-0"), QStringLiteral(" Oil filter "));
    t.enterText(find::byKey("rec-item-qty-0"), QStringLiteral("2"));
    t.enterText(find::byKey("rec-item-amount-0"), QStringLiteral("1,000.5"));
    t.enterText(find::byKey("rec-item-qty-1"), QStringLiteral("3"));  // no name: not saved
    t.pump();
    save();
    ASSERT_EQ(records().size(), 1u);
    const mer::ServiceRecord r = records()[0];
    EXPECT_EQ(r.category, QStringLiteral("other")) << "an unknown initial category is ignored";
    ASSERT_TRUE(r.totalAmount);
    EXPECT_DOUBLE_EQ(r.totalAmount->toDouble(), 1250);
    // No currency was chosen in this test, so a total on its own is stored in IQD.
    EXPECT_EQ(r.currency, QStringLiteral("IQD"));
    // The second row has a quantity but no name, so only the first becomes an item.
    ASSERT_EQ(r.items.size(), 1u);
    EXPECT_EQ(r.items[0].name, QStringLiteral("Oil filter"));
    EXPECT_DOUBLE_EQ(r.items[0].amount->toDouble(), 1000.5);
}

// An amount and its currency go together: with no total there must be no currency either, not even
// the default one. Zero would be wrong as well, since it would claim that the work was free.
TEST_F(RecordFormTest, AnEmptyTotalSavesNoAmountNoCurrencyAndNoSourcesForThem) {
    serviceTakesRecords();
    startWithCar();
    open({.initialTitle = QStringLiteral("Look-over")});
    save();
    ASSERT_EQ(records().size(), 1u);
    const mer::ServiceRecord r = records()[0];
    EXPECT_FALSE(r.totalAmount);
    EXPECT_FALSE(r.currency);
    auto s = sources(r);
    EXPECT_EQ(s.count(QStringLiteral("totalAmount")), 0u);
    EXPECT_EQ(s.count(QStringLiteral("currency")), 0u);
    // The title arrived as an argument and was never typed, yet it is a filled field and so has a
    // source.
    EXPECT_EQ(s.count(QStringLiteral("title")), 1u);
}

TEST_F(RecordFormTest, OfflineTheRecordIsKeptOnThePhoneAndSaysSo) {
    startWithCar();
    // Set after the car is loaded, so that only the save and its upload meet the lost connection.
    h.service.offline = true;
    open({.initialTitle = QStringLiteral("Tyres")});
    save();
    EXPECT_EQ(t.snackText(), QStringLiteral("Saved on the phone; it will upload when the connection is back."));
    EXPECT_EQ(t.routes().size(), 1) << "the form closed";
    ASSERT_EQ(records().size(), 1u);
    // Pending means that the record still waits for its upload. It is the stored counterpart of
    // the message above, and it is what sets this case apart from a refusal.
    EXPECT_TRUE(owner().records().isPending(QStringLiteral("v1"), records()[0].id));
}

// Answers record uploads: a likely duplicate unless the upload allows one,
// or a refusal; everything else goes to the scripted service.
void answerUploads(RecordFormTest& f, int* puts, bool refuse) {
    // The handler keeps a reference to the test and the caller's counter pointer, so both must
    // outlive every request. The counter is a local of the test body, declared before the form is
    // opened.
    f.h.http.setHandler([&f, puts, refuse](const rt::HttpRequest& r) -> std::optional<mtest::FakeAnswer> {
        if (r.method == "PUT" && r.url.path().contains(u"/records/")) {
            // Counted before any answer is chosen, so refused and duplicate uploads are included.
            ++*puts;
            const rt::Json body = rt::Json::parse(r.body.toStdString());
            if (refuse) return mtest::FakeAnswer::json(422, errorBody("validation_failed"));
            // Only the presence of the key matters, not its value. The first upload lacks it and
            // gets 409; the repeat after the user's choice carries it and goes through.
            if (!body.contains("allowDuplicate")) {
                rt::Json e = errorBody("duplicate");
                e["duplicateOf"] = rt::Json::array({"r0"});
                return mtest::FakeAnswer::json(409, e);
            }
            rt::Json answer = body;
            // The id is the last part of the request path, so ".../records/abc" gives "abc". The
            // answer therefore names the record that was uploaded, whatever id the phone gave it.
            answer["id"] = r.url.path().section(u'/', -1).toStdString();
            answer["vehicleId"] = "v1";
            answer["rev"] = 1;
            return mtest::FakeAnswer::json(200, answer);
        }
        // Other requests, the record list among them, still need their scripted routes, which is
        // why tests call serviceTakesRecords first.
        return f.h.service.answer(r);
    });
}

TEST_F(RecordFormTest, ALikelyDuplicateAsksAndKeepingPushesAgain) {
    serviceTakesRecords();
    startWithCar();
    int puts = 0;
    answerUploads(*this, &puts, false);
    open({.initialTitle = QStringLiteral("Oil")});
    save();
    EXPECT_TRUE(t.exists(find::text(QStringLiteral("Looks like an existing record"))));
    t.tap(find::byKey("dup-keep"));
    t.pumpAndSettle();
    // One upload was answered with 409 and one, after the choice to keep, with 200. A third would
    // mean a needless repeat, and a single one that the choice never reached the service.
    EXPECT_EQ(puts, 2);
    EXPECT_EQ(t.snackText(), QStringLiteral("Record saved"));
    EXPECT_EQ(t.routes().size(), 1);
    ASSERT_EQ(records().size(), 1u);
    // The accepted second upload must also clear the pending mark, or the record would be sent
    // again later.
    EXPECT_FALSE(owner().records().isPending(QStringLiteral("v1"), records()[0].id));
}

TEST_F(RecordFormTest, ARefusedRecordStaysOnThePhoneMarkedRefused) {
    serviceTakesRecords();
    startWithCar();
    int puts = 0;
    answerUploads(*this, &puts, true);
    open({.initialTitle = QStringLiteral("Oil")});
    save();
    // A refusal is final: sending the same record again would get the same answer, so exactly one
    // upload is expected.
    EXPECT_EQ(puts, 1);
    EXPECT_EQ(t.snackText(), QStringLiteral("The service refused this record. It stays on the phone, marked as refused, so nothing is lost."));
    ASSERT_EQ(records().size(), 1u);
    EXPECT_TRUE(owner().records().isRefused(QStringLiteral("v1"), records()[0].id));
}

// The local store comes before the network: if it fails, nothing has been kept anywhere, so the
// form must stay open with its text. The test then lets the store recover and saves from the same
// open form.
TEST_F(RecordFormTest, AFailedLocalSaveKeepsTheFormAndSaveCanBePressedAgain) {
    startWithCar();
    h.service.offline = true;
    bool failWrites = true;
    h.kv.onWrite = [&failWrites](const QString&, const QString& key) {
        // Only keys of the records store fail, so other writes still work and the error can come
        // only from saving the record. The flag is captured by reference, which lets the test
        // repair the store later without a new hook.
        if (failWrites && key.startsWith(u"records.")) throw std::runtime_error("disk full");
    };
    open({.initialTitle = QStringLiteral("Battery")});
    save();
    EXPECT_EQ(t.routes().last(), QStringLiteral("RecordFormScreen")) << "the form stays";
    EXPECT_TRUE(t.exists(find::byKey("rec-error")));
    EXPECT_TRUE(t.enabled(find::byKey("rec-save"))) << "Save can be pressed again";
    EXPECT_EQ(t.controller(find::byKey("rec-title"))->text(), QStringLiteral("Battery"));

    failWrites = false;
    save();
    EXPECT_EQ(t.routes().size(), 1);
    // Had the failed try left a copy behind, or the second try made a new id, there would be two.
    EXPECT_EQ(records().size(), 1u) << "the second try stores the same record, not another";
}

}  // namespace
}  // namespace forms_test
