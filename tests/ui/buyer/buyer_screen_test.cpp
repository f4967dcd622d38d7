// The buyer check screen: its steps, the checklist, what the adapter pages
// bring back, the draft it keeps, the reset and the PDF.
#include "lib/ui/buyer/buyer_screen.h"

#include "lib/core/buyer/buyer_draft.h"
#include "lib/core/obd/basic/obd_scan.h"
#include "lib/ui/carhistory/car_history_screen.h"
#include "lib/ui/carhistory/contract_screen.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/obd/obd_screen.h"
#include "tests/ui/buyer/buyer_fixture.h"
#include "toolkit/controls/choice.h"

namespace buyer_test {
namespace {

using mer::BuyerCheck;

// Drives the screen through its keys and checks two things side by side: what the page shows and,
// through `draft`, what has reached the store.
class BuyerScreenTest : public BuyerScreens {
protected:
    void open(const char* lang = "en") {
        start(false);
        mount(std::make_shared<mer::BuyerScreen>(), lang);
        t.pump();
    }
    // Reads the store afresh at each call, so an expectation on it fails when a change lives just
    // in the screen's memory.
    BuyerCheck draft() { return mer::loadBuyerDraft(h.kv); }
    void next() { tapKey(QStringLiteral("buy-next")); }
    // Presses "Next" until the step is there. The step must be the current one or a later one,
    // since this cannot go back and the last step has no "Next".
    void toStep(int step) {
        while (!shows(QStringLiteral("buy-step-%1").arg(step))) next();
    }
    bool selected(const QString& key) { return t.widget<tk::ChoiceChip>(find::byKey(key)).args.selected; }

    // Opens an adapter page with the button and closes it with `result`.
    template <typename T>
    void adapterGives(const char* button, T result) {
        // The scan, module, catalyst and run buttons each open a page holding an ObdScreen, which
        // is why one helper serves them.
        tapKey(QString::fromLatin1(button));
        t.pump();
        ASSERT_TRUE(t.exists(find::byType<mer::ObdScreen>()));
        // Pops from the ObdScreen's own place in the tree, handing the result to the check screen
        // as if the adapter page had finished its work.
        tk::Navigator::pop<T>(t.first(find::byType<mer::ObdScreen>()), std::move(result));
        // The first frame takes in the pop, the second what the check screen makes of the result.
        t.pump();
        t.pump();
    }

    // `cleared` is the distance in km since the codes were erased; nullopt stands for a car that
    // gives none.
    static mer::obd::ObdScan scanOf(std::vector<const char*> codes, std::optional<int> cleared, bool simulated) {
        mer::obd::ObdScan scan;
        for (const char* c : codes) scan.codes.push_back({.code = QString::fromLatin1(c)});
        scan.distances.cleared = cleared;
        scan.simulated = simulated;
        return scan;
    }
};

TEST_F(BuyerScreenTest, AFirstOpenWalksTheStepsToAnUnknownVerdict) {
    open();
    EXPECT_EQ(text("buy-step-0"), "The car");
    EXPECT_EQ(t.controller(find::byKey("buy-car"))->text(), "");
    EXPECT_TRUE(selected("buy-currency-IQD"));
    EXPECT_FALSE(selected("buy-currency-USD"));
    EXPECT_FALSE(shows("buy-back"));
    // The scan and the run, steps 4 and 5, can be left out, so without a result their button says
    // "Skip".
    const std::vector<std::pair<int, const char*>> labels{{0, "Next"}, {1, "Next"}, {2, "Next"}, {3, "Next"}, {4, "Skip"}, {5, "Skip"}};
    // Each round checks the step and then leaves it, so the six rounds end on step 6.
    for (const auto& [step, label] : labels) {
        ASSERT_TRUE(shows(QStringLiteral("buy-step-%1").arg(step)));
        EXPECT_EQ(text("buy-next"), label) << step;
        next();
    }
    ASSERT_TRUE(shows("buy-step-6"));
    EXPECT_FALSE(shows("buy-next"));
    EXPECT_TRUE(shows("buy-level-unknown"));
    EXPECT_EQ(text("buy-coverage"), "0% of the list checked");
    EXPECT_TRUE(shows("buy-no-reasons"));
    tapKey("buy-back");
    EXPECT_TRUE(shows("buy-step-5"));
    EXPECT_TRUE(h.kv.getString(QString::fromLatin1(mer::kBuyerDraftKey))) << "a step change writes the draft";
}

TEST_F(BuyerScreenTest, AnswersAreStoredAndUnselectingMakesAnItemUnanswered) {
    open();
    t.enterText(find::byKey("buy-car"), QStringLiteral("Camry 2015"));
    tapKey("buy-currency-USD");
    // What is typed is kept as it is typed: leaving the check loses nothing.
    EXPECT_EQ(draft().car, QStringLiteral("Camry 2015"));
    next();
    tapKey("buy-vin_matches-issue");
    EXPECT_TRUE(selected("buy-vin_matches-issue"));
    EXPECT_EQ(draft().answers.at(QStringLiteral("vin_matches")), "issue");
    EXPECT_EQ(draft().car, "Camry 2015") << "the fields go with the next write";
    EXPECT_EQ(draft().currency, "USD");
    // A second choice for the same item replaces the first one.
    tapKey("buy-vin_matches-ok");
    EXPECT_EQ(draft().answers.at(QStringLiteral("vin_matches")), "ok");
    tapKey("buy-name_matches-ok");
    // Tapping the chosen answer again takes it back. The item then leaves the map altogether, so
    // it counts as unanswered and not as an empty answer.
    tapKey("buy-name_matches-ok");
    EXPECT_FALSE(selected("buy-name_matches-ok"));
    EXPECT_EQ(draft().answers.count(QStringLiteral("name_matches")), 0u);
    toStep(6);
    // One answer is left by now, the chassis number; the name that was tapped twice adds nothing.
    EXPECT_EQ(text("buy-coverage"), "5% of the list checked");

    // The screen reopens at the first step with the stored draft.
    t.pumpWidget(tk::SizedBox::shrink());
    mount(std::make_shared<mer::BuyerScreen>());
    t.pump();
    EXPECT_TRUE(shows("buy-step-0"));
    EXPECT_EQ(t.controller(find::byKey("buy-car"))->text(), "Camry 2015");
    EXPECT_TRUE(selected("buy-currency-USD"));
}

TEST_F(BuyerScreenTest, AdapterResultsAreStoredAsTheyComeBack) {
    open();
    toStep(4);
    // Before any scan there is no codes line at all, while a scan that finds nothing gets a
    // sentence of its own further down.
    EXPECT_FALSE(shows("buy-codes"));
    // P0420 comes twice and is kept once, at its first place.
    adapterGives("buy-scan", scanOf({"P0420", "P0171", "P0420"}, 5, true));
    EXPECT_EQ(text("buy-codes"), "P0420 · P0171");
    EXPECT_EQ(text("buy-cleared"), "Since codes were cleared: 5 km");
    EXPECT_TRUE(t.exists(find::byType<mer::SimBadge>()));
    // With a scan in hand the step is no longer skipped, so "Skip" has become "Next".
    EXPECT_EQ(text("buy-next"), "Next");
    EXPECT_EQ(draft().codes, (QStringList{QStringLiteral("P0420"), QStringLiteral("P0171")}));
    EXPECT_TRUE(draft().simulated);

    // A second scan replaces the codes, the distances and the flag.
    adapterGives("buy-scan", scanOf({}, std::nullopt, false));
    EXPECT_EQ(text("buy-codes"), "The car reports no stored codes.");
    EXPECT_FALSE(shows("buy-cleared"));
    EXPECT_FALSE(draft().simulated);

    // Module readings keep the codes; no card while the odometer is not a whole number.
    mer::obd::ObdScan modules = scanOf({}, 2000, false);
    // The readings are present but hold their default values; being present is enough for the
    // draft to keep them.
    modules.modules = mer::obd::MerModules{};
    adapterGives("buy-mer", modules);
    EXPECT_TRUE(draft().modules);
    // Still an empty list, which means scanned without codes, and not unset.
    EXPECT_EQ(draft().codes, QStringList{});
    EXPECT_EQ(text("buy-cleared"), "Since codes were cleared: 2,000 km");
    EXPECT_FALSE(shows("buy-modules"));

    mer::CatalystVerdict verdict;
    // A tested "calm" verdict from the catalyst page is stored in the draft as "clear".
    verdict.kind = QStringLiteral("calm");
    verdict.tested = true;
    adapterGives("buy-cat", verdict);
    EXPECT_TRUE(shows("buy-cat-clear"));
    EXPECT_EQ(draft().catalyst, QStringLiteral("clear"));

    // Back from an adapter page without a result changes nothing.
    tapKey("buy-cat");
    // Going back closes the page without a result, and the verdict from before must survive that.
    t.back();
    t.pump();
    EXPECT_EQ(draft().catalyst, QStringLiteral("clear"));

    next();
    // 589 seconds are 9 minutes and 49 seconds, shown as whole minutes rounded down. The run
    // counts as short up to here; 590 seconds, ten short of the full ten minutes, is enough.
    adapterGives("buy-run", mer::EngineRun{.seconds = 589, .maxC = 96, .voltage = 14.1, .acCold = true});
    EXPECT_EQ(text("buy-run-short"), "Stopped after 9 min");
    EXPECT_EQ(text("buy-run-temp"), "Highest temperature: " + mer::ltrIsolate(QStringLiteral("96 °C")));
    EXPECT_EQ(text("buy-run-ac"), "Is the A/C cold after ten minutes? Yes");
    adapterGives("buy-run", mer::EngineRun{.seconds = 590});
    EXPECT_FALSE(shows("buy-run-short"));
    EXPECT_EQ(draft().run->seconds, 590);
}

TEST_F(BuyerScreenTest, ResetRemovesThePhotosAndStartsAFreshCheck) {
    open();
    // The photos are put straight into the store under the names the reset has to clear; slots 0
    // to 2 are filled.
    for (int i = 0; i < 3; ++i) h.run(h.blobs.write(QStringLiteral("buyer-%1").arg(i), QByteArray("photo")));
    t.enterText(find::byKey("buy-car"), QStringLiteral("Golf"));
    next();
    tapKey("buy-fines_paid-ok");

    // Cancelled: nothing changes.
    tapKey("buy-reset");
    // Refusing must leave both the draft and the photos, so the two are checked before the second
    // try.
    tapKey("confirm-no");
    EXPECT_EQ(draft().car, "Golf");
    EXPECT_TRUE(h.run(h.blobs.read(QStringLiteral("buyer-0"))));

    tapKey("buy-reset");
    EXPECT_TRUE(t.exists(find::text("This check and its photos are erased from this phone.")));
    tapKey("confirm-yes");
    t.pump();
    EXPECT_TRUE(shows("buy-step-0"));
    EXPECT_EQ(t.controller(find::byKey("buy-car"))->text(), "");
    // Compared with a new check as a whole, so an answer or field left over from the old one fails
    // here.
    EXPECT_EQ(draft(), BuyerCheck());
    // Goes through eight slots although three were filled. A read must give nullopt, as an empty
    // photo would still be an entry.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(h.run(h.blobs.read(QStringLiteral("buyer-%1").arg(i))), std::nullopt) << "slot " << i << " is removed, not emptied";
}

TEST_F(BuyerScreenTest, ThePdfIsSharedOnceMadeAndAFailureSaysSo) {
    std::optional<rt::Json> sent;
    bool fail = true;
    // The route holds the locals by reference, so changing `fail` below changes the next answer,
    // and `sent` has the body of the latest request.
    h.service.routes[QStringLiteral("POST /inspections/report.pdf")] = [&](const rt::HttpRequest& r) {
        sent = rt::Json::parse(r.body.toStdString());
        return fail ? mtest::FakeAnswer::json(500, {{"error", "server_error"}}) : mtest::FakeAnswer::status(200, QByteArray("%PDF-1.4 buy"));
    };
    open();
    t.enterText(find::byKey("buy-car"), QStringLiteral("Corolla"));
    toStep(6);
    // The answer is held back so that the busy state lasts long enough to be seen. It is set here,
    // after the steps, since just the PDF needs it.
    h.service.delay = rt::milliseconds(100);
    tapKey("buy-pdf");
    EXPECT_FALSE(t.enabled(find::byKey("buy-pdf"))) << "busy while the PDF is made";
    // 500 ms are well past the delay of 100 ms, so the failure has arrived and the button is free
    // again.
    pumpFor(rt::milliseconds(500));
    EXPECT_EQ(t.snackText(), "The PDF could not be made. Check the connection, or share it as text.");
    EXPECT_TRUE(t.enabled(find::byKey("buy-pdf"))) << "the button can be pressed again";
    EXPECT_TRUE(fakes->share->files.empty());
    ASSERT_TRUE(sent);
    EXPECT_EQ((*sent)["facts"][0]["value"], "Corolla");

    fail = false;
    t.enterText(find::byKey("buy-notes"), QStringLiteral("Seller in a hurry"));
    tapKey("buy-pdf");
    pumpFor(rt::milliseconds(500));
    EXPECT_EQ(draft().notes, "Seller in a hurry") << "the draft is written first";
    EXPECT_EQ((*sent)["notes"], "Seller in a hurry");
    // One file after two tries: the failed one shared nothing.
    ASSERT_EQ(fakes->share->files.size(), 1u);
    EXPECT_EQ(fakes->share->files[0].name, "Mervane-buying.pdf");
    EXPECT_EQ(fakes->share->files[0].bytes, QByteArray("%PDF-1.4 buy"));
}

// The deposit receipt opens filled with what the check knows of the car.
TEST_F(BuyerScreenTest, TheDepositReceiptOpensFilledWithTheCheckedCar) {
    open();
    // The blanks around the name are expected to be gone in the receipt.
    t.enterText(find::byKey("buy-car"), QStringLiteral(" Kia Rio "));
    t.enterText(find::byKey("buy-year"), QStringLiteral("2019"));
    t.enterText(find::byKey("buy-price"), QStringLiteral("7500"));
    // The odometer is asked for at step 3, the other fields at step 0, so the receipt gathers from
    // several steps.
    toStep(3);
    t.enterText(find::byKey("buy-km"), QStringLiteral("88000"));
    toStep(6);
    tapKey("buy-deposit");
    t.pumpAndSettle();
    ASSERT_TRUE(t.exists(find::byType<mer::ContractScreen>()));
    const auto field = [&](const char* name) {
        // The key sits on the whole field, so the typed text is read from the editable part below
        // it.
        return t.text(find::descendant(find::byKey("ct-" + QString::fromLatin1(name)), find::byType<tk::EditableText>()));
    };
    EXPECT_EQ(field("car"), QStringLiteral("Kia Rio"));
    EXPECT_EQ(field("year"), QStringLiteral("2019"));
    EXPECT_EQ(field("km"), QStringLiteral("88000"));
    EXPECT_EQ(field("price"), QStringLiteral("7500"));
    EXPECT_TRUE(t.selected(find::byKey("ct-currency-IQD")).value_or(false));
}

// The asking price is a money field: a decimal comma stays as typed and is
// said under it, never read as ten times the price.
TEST_F(BuyerScreenTest, TheAskingPriceRefusesADecimalComma) {
    open();
    // One digit follows the comma, so it cannot be a thousands mark. Dropping it would turn 12.5
    // into 125.
    t.enterText(find::byKey("buy-price"), QStringLiteral("12,5"));
    t.pump();
    EXPECT_EQ(t.controller(find::byKey("buy-price"))->text(), QStringLiteral("12,5"));
    EXPECT_EQ(t.errorText(find::byKey("buy-price")), mer::lookupAppLocalizations(QStringLiteral("en"))->fieldCommaThousands());
    // Three digits follow this comma, which makes it a thousands mark, so the error goes away.
    t.enterText(find::byKey("buy-price"), QStringLiteral("7,500"));
    t.pump();
    EXPECT_EQ(t.errorText(find::byKey("buy-price")), std::nullopt);
}

TEST_F(BuyerScreenTest, ThePapersStepOpensTheCarHistoryPage) {
    open();
    toStep(1);
    ASSERT_TRUE(shows("buy-history"));
    // The button borrows the title of the page it opens, so the two cannot drift apart unnoticed.
    EXPECT_EQ(text("buy-history"), mer::lookupAppLocalizations(QStringView(u"en"))->ahTitle());
    tapKey("buy-history");
    t.pumpAndSettle();
    EXPECT_TRUE(t.exists(find::byType<mer::CarHistoryScreen>()));
}

}  // namespace
}  // namespace buyer_test
