// The checkpoint screen: the order of papers, their pages and the empty state.
#include "lib/ui/papers/checkpoint_screen.h"
#include "tests/ui/papers/papers_rig.h"
#include "toolkit/testing/tester_ext.h"

#include <gtest/gtest.h>

using namespace tk::testing;

namespace papers_checkpoint_screen_test {

using mtest::PapersRig;
using mtest::texts;

// Covers the checkpoint screen at two levels: the ordering function gets hand-built papers, and
// the widget runs over papers stored through a PapersRig. The doc and ids helpers serve the
// ordering cases, turning short literals into documents and the result back into a list of ids
// that can be compared. The screen tests put any papers in place before show, then pump, and find
// the widgets of one paper by keys ending in its id.
mer::CarDocument doc(const char* id, const char* kind, const char* expires = nullptr) {
    mer::CarDocument d;
    d.id = QString::fromLatin1(id);
    d.kind = QString::fromLatin1(kind);
    if (expires) d.expiresOn = QString::fromLatin1(expires);
    return d;
}

QStringList ids(const std::vector<mer::CarDocument>& papers) {
    QStringList out;
    for (const auto& p : papers) out << p.id;
    return out;
}

TEST(Checkpoint, OrderOfKindsWithAnUnknownKindFirst) {
    struct Case {
        const char* name;
        std::vector<mer::CarDocument> in;  // in store order (soonest expiry first)
        QStringList want;
    };
    // Input order counts only within one kind: i1 stays ahead of i2 while the registration moves
    // in front of both. The unlisted boat_licence goes ahead even of the registration, whereas the
    // kind "other" stays at the back, so an unknown kind is not treated as "other".
    const std::vector<Case> cases{
        {"kinds", {doc("ins", "insurance"), doc("reg", "registration"), doc("lic", "driving_license")}, {"reg", "lic", "ins"}},
        {"same kind keeps its order", {doc("i1", "insurance", "2025-01-01"), doc("reg", "registration"), doc("i2", "insurance")}, {"reg", "i1", "i2"}},
        {"unknown kind first", {doc("reg", "registration"), doc("own", "ownership"), doc("x", "boat_licence"), doc("o", "other")}, {"x", "reg", "own", "o"}},
        {"empty", {}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(ids(mer::checkpointOrder(c.in)), c.want) << c.name;
}

TEST(Checkpoint, PagesShowNameNumberStateAndPhotoState) {
    PapersRig r;
    r.paper("ins", "insurance", std::nullopt, "Full cover");
    r.paper("reg", "registration", 20);
    {
        // The paper call above takes no number, so the stored paper is read back, given one and
        // saved again under the same id. The dereference relies on that paper having been stored
        // already.
        auto d = *r.owner().documents().byId(QStringLiteral("v1"), QStringLiteral("reg"));
        d.number = QStringLiteral("BGD 12345");
        r.h.run(r.owner().documents().save(d));
    }
    r.show(mer::CheckpointScreen());
    r.t.pumpAndSettle();
    ASSERT_TRUE(r.t.exists(find::byKey("checkpoint-reg")));
    EXPECT_EQ(r.t.text(find::byKey("checkpoint-number-reg")), QStringLiteral("BGD 12345"));
    EXPECT_EQ(r.t.text(find::byKey("checkpoint-nophoto-reg")), texts().checkpointNoPhoto());
    EXPECT_EQ(r.t.text(find::byKey("doc-chip-reg")), texts().docDaysLeft(20));
    EXPECT_FALSE(r.t.exists(find::byKey("checkpoint-empty")));
}

TEST(Checkpoint, WithoutPapersTheEmptyTextLeadsToThePapers) {
    PapersRig r;
    r.show(mer::CheckpointScreen());
    r.t.pump();
    EXPECT_EQ(r.t.text(find::byKey("checkpoint-empty")), texts().checkpointEmpty());
    r.t.tap(find::byKey("checkpoint-add"));
    r.t.pumpAndSettle();
    EXPECT_EQ(r.t.routes().last(), QStringLiteral("DocumentsScreen"));
}

}  // namespace papers_checkpoint_screen_test
