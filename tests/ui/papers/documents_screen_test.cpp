// The papers page, its paper form, the state chip and the home banner.
#include "lib/ui/papers/documents_screen.h"
#include "lib/ui/papers/paper_pieces.h"
#include "tests/ui/papers/papers_rig.h"
#include "toolkit/testing/tester_ext.h"

#include <gtest/gtest.h>

using namespace tk::testing;

namespace papers_documents_screen_test {

using mtest::PapersRig;
using mtest::texts;

// The state text, the state and the order of papers with and without expiry.
TEST(DocumentsScreen, StateTextsColoursAndOrder) {
    PapersRig r;
    // The papers go in as the exact reverse of the order expected below, so that order cannot come
    // from insertion.
    r.paper("none", "inspection", std::nullopt);
    r.paper("d31", "insurance", 31);
    r.paper("d30", "registration", 30);
    r.paper("d0", "ownership", 0);
    r.paper("dm1", "driving_license", -1);
    r.paper("dm5", "weird_kind", -5, "Garage pass");
    r.show(mer::DocumentsScreen());
    r.t.pump();
    const auto& l = texts();
    struct Case {
        const char* id;
        QString text;
        mer::DocState state;
    };
    // The rows sit on the edges of each state: 0 days left is still due soon and -1 is expired, 30
    // is the last due-soon day and 31 is already valid.
    const std::vector<Case> cases{
        {"dm5", l.docExpiredDays(5), mer::DocState::expired},
        {"dm1", l.docExpiredDays(1), mer::DocState::expired},
        {"d0", l.docExpiresToday(), mer::DocState::dueSoon},
        {"d30", l.docDaysLeft(30), mer::DocState::dueSoon},
        {"d31", l.docDaysLeft(31), mer::DocState::valid},
        {"none", l.docNoExpiry(), mer::DocState::noExpiry},
    };
    const auto papers = r.papers();
    // The loop indexes papers by the position in cases, so a size mismatch has to stop the test
    // here.
    ASSERT_EQ(papers.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].id);
        EXPECT_EQ(papers[i].id, QString::fromLatin1(cases[i].id));  // soonest first, no expiry last
        EXPECT_EQ(r.t.text(find::byKey(QStringLiteral("doc-chip-") + QString::fromLatin1(cases[i].id))), cases[i].text);
        EXPECT_EQ(papers[i].state(r.today()), cases[i].state);
    }
    // One day overdue is worded without a number, which is the text the dm1 chip has to show
    // above.
    EXPECT_EQ(l.docExpiredDays(1), QStringLiteral("Ran out yesterday"));
    // An unknown kind reads as another paper; a name wins over the kind.
    EXPECT_TRUE(r.t.exists(find::text(QStringLiteral("Garage pass"))));
    EXPECT_FALSE(r.t.exists(find::byKey("doc-empty")));
    EXPECT_TRUE(r.t.exists(find::byKey("doc-add")));

    const tk::ColorScheme scheme = tk::ThemeData::light().colorScheme;
    // The colours expected for expired and due soon are fixed values, while the first colour for
    // no expiry is taken from the scheme and so changes with the theme.
    EXPECT_EQ(mer::documentStateColors(mer::DocState::expired, false, scheme).first, tk::Color(0xFFB3261E));
    EXPECT_EQ(mer::documentStateColors(mer::DocState::dueSoon, true, scheme).second, tk::Color(0xFF2B1E00));
    EXPECT_EQ(mer::documentStateColors(mer::DocState::noExpiry, false, scheme).first, scheme.secondaryContainer);
}

TEST(DocumentsScreen, BannerNamesThePaperThatRanOutFirstAndOpensThePapers) {
    PapersRig r;
    // Both papers are overdue, by 2 and by 9 days. The one with -9 ran out first, so the banner
    // has to name the registration with nine days, although the insurance was stored before it.
    r.paper("late", "insurance", -2);
    r.paper("later", "registration", -9);
    r.paper("none", "ownership", std::nullopt);
    r.show(tk::Scaffold({.body = tk::Column({.children = {mer::DocumentBanner()}})}));
    r.t.pump();
    EXPECT_EQ(r.t.text(descendantOf(find::byKey("doc-banner"), find::byType<tk::Text>())),
              texts().docBannerSoon(texts().docKindRegistration(), texts().docExpiredDays(9)));
    r.t.tap(find::byKey("doc-banner"));
    r.t.pumpAndSettle();
    EXPECT_EQ(r.t.routes().last(), QStringLiteral("DocumentsScreen"));
}

TEST(DocumentsScreen, BannerTakesNoRoomWithoutAnUrgentPaper) {
    PapersRig r;
    // 31 days is one past the due-soon limit of 30, and a paper without expiry has no deadline, so
    // neither calls for the banner.
    r.paper("far", "insurance", 31);
    r.paper("none", "ownership", std::nullopt);
    r.show(tk::Scaffold({.body = tk::Column({.children = {mer::DocumentBanner()}})}));
    r.t.pump();
    EXPECT_FALSE(r.t.exists(find::byKey("doc-banner")));
}

TEST(DocumentsScreen, WithoutACarOnlyTheIntroAndTheEmptyText) {
    PapersRig r("en", false);
    r.show(mer::DocumentsScreen());
    r.t.pump();
    EXPECT_TRUE(r.t.exists(find::byKey("doc-intro")));
    EXPECT_TRUE(r.t.exists(find::byKey("doc-empty")));
    EXPECT_FALSE(r.t.exists(find::byKey("doc-add")));
    // The label is looked up as well as the key, so an add button under a different key would also
    // fail the test.
    EXPECT_FALSE(r.t.exists(find::text(texts().docAdd())));
}

// A new paper offline: a blank name is no name, the picked day is stored,
// and the card waits for the upload.
TEST(DocumentsScreen, AddingAPaperOfflineStoresItAndShowsItWaiting) {
    PapersRig r;
    // Set before the screen is shown, so whatever it asks of the service during this test fails.
    r.h.service.offline = true;
    r.show(mer::DocumentsScreen());
    r.t.pump();
    r.t.tap(find::byKey("doc-add"));
    r.t.pumpAndSettle();
    r.t.tap(find::byKey("doc-kind-insurance"));
    // Text is trimmed before it is stored: three blanks become no title at all rather than an
    // empty one, and the number below loses its outer blanks.
    r.t.enterText(find::byKey("doc-title"), QStringLiteral("   "));
    r.t.enterText(find::byKey("doc-number"), QStringLiteral(" IQ-4471 "));
    r.t.pump();
    r.t.tap(find::byKey("doc-expires"));
    r.t.pumpAndSettle();
    const rt::LocalDate t = r.today();
    // The 15th exists in every month, and staying in the rig's current month lets its cell be
    // tapped without turning pages. The cell's key and the stored expiry both use the yyyy-MM-dd
    // form.
    const QDate picked(t.year, t.month, 15);
    r.t.tap(find::byKey(QStringLiteral("day-") + picked.toString(QStringLiteral("yyyy-MM-dd"))));
    r.t.tap(find::byKey("picker-ok"));
    r.t.pumpAndSettle();
    r.t.tap(find::byKey("doc-save"));
    r.t.pumpAndSettle();

    const auto papers = r.papers();
    ASSERT_EQ(papers.size(), 1u);
    const mer::CarDocument& d = papers[0];
    EXPECT_EQ(d.kind, QStringLiteral("insurance"));
    EXPECT_FALSE(d.title.has_value());
    EXPECT_EQ(d.number, QStringLiteral("IQ-4471"));
    EXPECT_EQ(d.expiresOn, picked.toString(QStringLiteral("yyyy-MM-dd")));
    EXPECT_FALSE(r.t.exists(find::byKey("doc-save")));  // the sheet closed
    EXPECT_TRUE(r.t.exists(find::text(texts().docKindInsurance())));
    // The id is made when the paper is saved, so this key can only be built from the stored paper.
    EXPECT_TRUE(r.t.exists(find::byKey(QStringLiteral("doc-waiting-") + d.id)));
}

TEST(DocumentsScreen, ClearingTheDateStoresThePaperWithoutExpiry) {
    PapersRig r;
    r.paper("p1", "registration", 12, "Old name");
    r.show(mer::DocumentsScreen());
    r.t.pump();
    r.t.tap(find::byKey("doc-p1"));
    r.t.pumpAndSettle();
    EXPECT_EQ(r.t.controller(find::byKey("doc-title"))->text(), QStringLiteral("Old name"));
    // A chip that reports no selection state counts as not selected, so a missing state fails the
    // check instead of passing unseen.
    EXPECT_TRUE(r.t.selected(find::byKey("doc-kind-registration")).value_or(false));
    r.t.tap(find::byKey("doc-clear-date"));
    r.t.pump();
    EXPECT_EQ(r.t.text(descendantOf(find::byKey("doc-expires"), find::byType<tk::Text>())),
              texts().docExpires() + QStringLiteral(": ") + texts().docNoDate());
    r.t.tap(find::byKey("doc-save"));
    r.t.pumpAndSettle();
    const auto stored = r.owner().documents().byId(QStringLiteral("v1"), QStringLiteral("p1"));
    ASSERT_TRUE(stored);
    EXPECT_FALSE(stored->expiresOn.has_value());
    // Saving the form writes back what it loaded: only the expiry goes, and the untouched title
    // survives.
    EXPECT_EQ(stored->title, QStringLiteral("Old name"));
}

TEST(DocumentsScreen, DeletingAsksFirstThenRemovesThePaper) {
    PapersRig r;
    r.paper("p1", "registration", 12);
    r.show(mer::DocumentsScreen());
    r.t.pump();
    r.t.tap(find::byKey("doc-p1"));
    r.t.pumpAndSettle();
    r.t.tap(find::byKey("doc-delete"));
    r.t.pumpAndSettle();
    EXPECT_TRUE(r.t.exists(find::text(texts().docDeleteConfirm())));
    r.t.tap(find::text(texts().cancel()));
    r.t.pumpAndSettle();
    // Cancelling closes just the dialog. The paper stays stored and the form stays open, which is
    // why doc-delete can be tapped again right away.
    EXPECT_EQ(r.papers().size(), 1u);
    r.t.tap(find::byKey("doc-delete"));
    r.t.pumpAndSettle();
    // The form is still open beneath the dialog, so the label is searched inside the AlertDialog
    // to keep the tap off any text with the same wording below it.
    r.t.tap(descendantOf(find::byType<tk::AlertDialog>(), find::text(texts().expDelete())));
    r.t.pumpAndSettle();
    EXPECT_TRUE(r.papers().empty());
    EXPECT_FALSE(r.t.exists(find::byKey("doc-p1")));
}

// A photo for a paper never saved: the paper is stored first, the photo is
// kept on the device and queued while offline, and the sheet closes.
TEST(DocumentsScreen, PhotoOfANewPaperStoresThePaperFirstAndQueuesOffline) {
    PapersRig r;
    r.h.service.offline = true;
    // These are the bytes the fake picker hands back. With none set, picking counts as given up,
    // as the camera test further down relies on.
    r.fakes->pictures->nextBytes = mtest::paperPng(qRgb(200, 30, 30));
    r.show(mer::DocumentsScreen());
    r.t.pump();
    r.t.tap(find::byKey("doc-add"));
    r.t.pumpAndSettle();
    r.t.tap(find::byKey("doc-kind-insurance"));
    // Save is never tapped here. Picking the photo stores the paper itself, with the kind chosen
    // just before, because a queued photo is filed under the car and the paper's id.
    r.t.tap(find::byKey("doc-photo-gallery"));
    r.t.pumpAndSettle();
    const auto papers = r.papers();
    ASSERT_EQ(papers.size(), 1u);
    EXPECT_EQ(papers[0].kind, QStringLiteral("insurance"));
    EXPECT_TRUE(r.owner().documents().hasQueuedPhoto(QStringLiteral("v1"), papers[0].id));
    EXPECT_FALSE(r.t.exists(find::byKey("doc-save")));
    EXPECT_EQ(r.t.snackText(), texts().docPhotoQueued());
    EXPECT_TRUE(r.t.exists(find::byKey(QStringLiteral("doc-photo-mark-") + papers[0].id)));

    // Opened again, the form shows the photo and offers to replace or remove it.
    r.t.tap(find::byKey(QStringLiteral("doc-") + papers[0].id));
    r.t.pumpAndSettle();
    EXPECT_TRUE(r.t.exists(find::byKey("doc-photo-open")));
    EXPECT_EQ(r.t.text(descendantOf(find::byKey("doc-photo-gallery"), find::byType<tk::Text>())), texts().docPhotoReplace());
    // The service is still offline, so removing the photo has to take the waiting upload out of
    // the queue on the device.
    r.t.tap(find::byKey("doc-photo-remove"));
    r.t.pumpAndSettle();
    EXPECT_FALSE(r.owner().documents().hasQueuedPhoto(QStringLiteral("v1"), papers[0].id));
    EXPECT_FALSE(r.t.exists(find::byKey("doc-photo-remove")));
}

TEST(DocumentsScreen, GivingUpThePickerChangesNothing) {
    PapersRig r;
    r.show(mer::DocumentsScreen());
    r.t.pump();
    r.t.tap(find::byKey("doc-add"));
    r.t.pumpAndSettle();
    r.t.tap(find::byKey("doc-photo-camera"));
    r.t.pumpAndSettle();
    // A new paper is stored on the way to keeping its photo, so this shows that storing waits
    // until a picture has really been picked. Otherwise giving up would leave an unwanted paper
    // behind.
    EXPECT_TRUE(r.papers().empty());
    EXPECT_TRUE(r.t.exists(find::byKey("doc-save")));
    // The form must be usable again after the picker returns with nothing, not left in a disabled
    // state.
    EXPECT_TRUE(r.t.enabled(find::byKey("doc-save")));
}

}  // namespace papers_documents_screen_test
