// Sharing a car: the members page for the owner and for a member, invitation
// codes, and joining a car through the dialog.
#include "lib/core/service/api_errors.h"
#include "lib/ui/carhistory/sharing_screen.h"
#include "lib/ui/kit/format.h"
#include "tests/ui/carhistory/history_fixture.h"
#include "toolkit/testing/tester_ext.h"

#include <gtest/gtest.h>

using namespace tk::testing;

namespace {

using mtest::FakeAnswer;
using mtest::HistoryRig;
using mtest::texts;

// Builds one row of the members answer. A missing name or "you" is left out rather than sent as
// null or false: member(2, "member") gives only userId and role, so the page is also tried with
// rows that lack those fields.
rt::Json member(qint64 id, const char* role, const char* name = nullptr, bool you = false) {
    rt::Json m = {{"userId", id}, {"role", role}};
    if (name) m["name"] = name;
    if (you) m["you"] = true;
    return m;
}

// The service's error code picks the text, not the status alone: invite_own and share_full both
// come with 409 and have different words. An exception of a foreign type, like the runtime_error
// in the last row, falls back to the server error text.
TEST(Sharing, ProblemsInTheirOwnWords) {
    const auto& l = texts();
    const struct {
        // Held as exception_ptr so that exceptions of unrelated types can stand in one table and
        // keep their real type until they are examined.
        std::exception_ptr failure;
        QString text;
    } cases[] = {
        {std::make_exception_ptr(mer::ApiException(400, QStringLiteral("invite_invalid"))), l.shareCarJoinInvalid()},
        {std::make_exception_ptr(mer::ApiException(409, QStringLiteral("invite_own"))), l.shareCarJoinOwn()},
        {std::make_exception_ptr(mer::ApiException(409, QStringLiteral("share_full"))), l.shareCarFull()},
        {std::make_exception_ptr(mer::ApiException(403, QStringLiteral("forbidden"))), l.shareCarOwnerOnly()},
        // What the service answered is said as it is; only a failed
        // connection is told as one.
        {std::make_exception_ptr(mer::ApiException(404, QStringLiteral("not_found"))), l.errNotFound()},
        {std::make_exception_ptr(mer::ApiException(500, QStringLiteral("server_error"))), l.errServer()},
        {std::make_exception_ptr(mer::NetworkException(QStringLiteral("timeout"))), l.shareCarNeedsOnline()},
        {std::make_exception_ptr(std::runtime_error("anything")), l.errServer()},
    };
    for (const auto& c : cases) EXPECT_EQ(mer::sharingProblem(l, c.failure), c.text);
}

TEST(ShareCarScreen, AMissingCarOnTheServerIsNotCalledOffline) {
    HistoryRig r;
    // The service is reached and answers 404, so the expected text is the not-found one and not
    // shareCarNeedsOnline, which is kept for a NetworkException. Retry stays available in this
    // case too.
    r.h.service.routes["GET /vehicles/v1/members"] = [](const rt::HttpRequest&) {
        return FakeAnswer::json(404, {{"error", {{"code", "not_found"}}}});
    };
    r.show(mer::ShareCarScreen({.vehicleId = QStringLiteral("v1")}));
    r.t.pumpAndSettle();
    EXPECT_EQ(r.t.text(find::byKey("share-car-problem")), texts().errNotFound());
    EXPECT_TRUE(r.t.enabled(find::byKey("share-car-retry")));
}

// Starts with a full car, removes one guest to make room, then invites twice: the first invitation
// is refused by the service and the second gives a code, which is then shared. Each stage relies
// on the state left by the one before.
TEST(ShareCarScreen, OwnerSeesMembersInvitesAndRemoves) {
    HistoryRig r;
    // The owner and five others. Member 3 has a role that is neither owner nor member, and rows 2,
    // 5 and 6 have no name.
    rt::Json list = rt::Json::array({member(1, "owner", nullptr, true), member(2, "member"), member(3, "viewer", "Layla"),
                                     member(4, "member", "Omar"), member(5, "member"), member(6, "member")});
    // The list is captured by reference because the DELETE route edits it: loading the members
    // again after the removal answers five rows instead of six.
    r.h.service.routes["GET /vehicles/v1/members"] = [&list](const rt::HttpRequest&) {
        return FakeAnswer::json(200, {{"members", list}, {"canManage", true}});
    };
    int invites = 0;
    r.h.service.routes["POST /vehicles/v1/invites"] = [&invites](const rt::HttpRequest&) {
        // The counter is raised before it is compared, so the first request is number 1 and is
        // refused; later ones get the code.
        return ++invites == 1 ? FakeAnswer::json(409, {{"error", {{"code", "share_full"}}}})
                              : FakeAnswer::json(201, {{"code", "ABCD-2345"}, {"expiresAt", "2099-01-01T00:00:00Z"}});
    };
    r.h.service.routes["DELETE /vehicles/v1/members/4"] = [&list](const rt::HttpRequest&) {
        // Index 3 counted from zero is the row with userId 4. This holds only while no earlier row
        // has been taken out, so the route is good for a single removal.
        list.erase(3);
        return FakeAnswer::status(204);
    };
    r.show(mer::ShareCarScreen({.vehicleId = QStringLiteral("v1")}));
    r.t.pumpAndSettle();

    EXPECT_TRUE(r.t.exists(find::text(texts().shareCarIntro())));
    // The user's own row joins two words of the text table, the role and "you" in brackets.
    // Looking inside member-1 keeps the match from coming from another row.
    EXPECT_TRUE(r.t.exists(find::descendant(find::byKey("member-1"), find::text(texts().shareCarOwner() + QStringLiteral(" (") + texts().shareCarYou() + u')'))));
    // The role "member" is worded with shareCarGuest, while the unfamiliar role "viewer" below
    // gets the general shareCarMember.
    EXPECT_TRUE(r.t.exists(find::descendant(find::byKey("member-2"), find::text(texts().shareCarGuest()))));
    EXPECT_TRUE(r.t.exists(find::descendant(find::byKey("member-3"), find::text(texts().shareCarMember()))));
    EXPECT_FALSE(r.t.exists(find::byKey("member-remove-1")));
    EXPECT_FALSE(r.t.exists(find::byKey("member-remove-3")));  // neither owner nor plain member
    EXPECT_TRUE(r.t.exists(find::byKey("member-remove-2")));
    // Five besides the owner and a limit of five: no more invitations.
    EXPECT_FALSE(r.t.enabled(find::byKey("invite-new")));

    r.t.tap(find::byKey("member-remove-4"));
    r.t.pumpAndSettle();
    // The search is limited to the dialog, so the tap confirms the removal and cannot land on the
    // same word elsewhere on the page.
    r.t.tap(find::descendant(find::byType<tk::AlertDialog>(), find::text(texts().shareCarRemove())));
    r.t.pumpAndSettle();
    EXPECT_FALSE(r.t.exists(find::byKey("member-4")));
    // Four guests are left, one under the limit, so inviting is possible again. An ASSERT, since
    // the rest of the test taps this button.
    ASSERT_TRUE(r.t.enabled(find::byKey("invite-new")));

    // A refusal is a snack and no code; the next try shows the code to send.
    r.t.tap(find::byKey("invite-new"));
    r.t.pumpAndSettle();
    EXPECT_EQ(r.t.snackText(), texts().shareCarFull());
    EXPECT_FALSE(r.t.exists(find::byKey("invite-code")));
    r.t.tap(find::byKey("invite-new"));
    r.t.pumpAndSettle();
    ASSERT_TRUE(r.t.exists(find::byKey("invite-code")));
    EXPECT_EQ(r.t.text(find::byKey("invite-code-text")), QStringLiteral("ABCD-2345"));
    // Selectable, so the code can also be copied by hand.
    EXPECT_TRUE(r.t.widget<tk::Text>(find::byKey("invite-code-text")).args.selectable);
    r.t.tap(find::byKey("invite-send"));
    r.t.pumpAndSettle();
    // The share fake keeps every text handed to it. The count is asserted first because the next
    // line reads element 0.
    ASSERT_EQ(r.fakes->share->texts.size(), 1);
    EXPECT_EQ(r.fakes->share->texts[0], texts().shareCarCodeMessage(QStringLiteral("ABCD-2345")));
    EXPECT_NE(r.t.snackText(), texts().shareCopied()) << "handed to another app: nothing to say";
    // Where sharing puts the text on the clipboard (the desktop), it says so.
    r.fakes->share->copiesText = true;
    r.t.tap(find::byKey("invite-send"));
    r.t.pumpAndSettle();
    ASSERT_EQ(r.fakes->share->texts.size(), 2);
    EXPECT_EQ(r.t.snackText(), texts().shareCopied());
}

TEST(ShareCarScreen, MemberOfASharedCarOnlyLeaves) {
    HistoryRig r;
    // The car itself is marked as shared and names its owner, matching the members answer, where
    // the user is the second row and may not manage.
    r.carOnService({{"id", "v1"}, {"usageCountry", "IQ"}, {"shared", true}, {"ownerName", "Sara"}});
    r.h.service.routes["GET /vehicles/v1/members"] = [](const rt::HttpRequest&) {
        return FakeAnswer::json(200, {{"members", rt::Json::array({member(1, "owner", "Sara"), member(2, "member", "Me", true)})},
                                      {"canManage", false}});
    };
    r.show(mer::ShareCarScreen({.vehicleId = QStringLiteral("v1")}));
    r.t.pumpAndSettle();
    EXPECT_TRUE(r.t.exists(find::textContaining(QStringLiteral("Sara"))));
    // Matches the whole line, with the name passed through autoIsolate, whereas the check above
    // accepts Sara within any text.
    EXPECT_TRUE(r.t.exists(find::text(texts().shareCarSharedBy(mer::autoIsolate(QStringLiteral("Sara"))))));
    // For someone who may not manage, the button is missing altogether; for an owner with a full
    // car it is there but disabled.
    EXPECT_FALSE(r.t.exists(find::byKey("invite-new")));
    // The user's own row offers no removal. Going away is done through share-leave instead.
    EXPECT_FALSE(r.t.exists(find::byKey("member-remove-2")));
    ASSERT_TRUE(r.t.exists(find::byKey("share-leave")));
}

TEST(ShareCarScreen, FailedLoadShowsTheProblemAndRetries) {
    HistoryRig r;
    int calls = 0;
    r.h.service.routes["GET /vehicles/v1/members"] = [&calls](const rt::HttpRequest&) {
        // Only the first load is refused, so the row of member 1 at the end can only come from a
        // second request made by the retry button.
        if (++calls == 1) return FakeAnswer::json(403, {{"error", {{"code", "forbidden"}}}});
        return FakeAnswer::json(200, {{"members", rt::Json::array({member(1, "owner")})}, {"canManage", true}});
    };
    r.show(mer::ShareCarScreen({.vehicleId = QStringLiteral("v1")}));
    r.t.pumpAndSettle();
    // The load failure is worded by the same rule as in the table test: forbidden becomes the
    // owner-only text.
    EXPECT_EQ(r.t.text(find::byKey("share-car-problem")), texts().shareCarOwnerOnly());
    r.t.tap(find::byKey("share-car-retry"));
    r.t.pumpAndSettle();
    EXPECT_TRUE(r.t.exists(find::byKey("member-1")));
}

// A page with a button that opens the join dialog and keeps its answer.
class JoinOpener : public tk::StatelessWidget {
public:
    // The answer is shared with the test. It stays empty until the dialog closes, then holds true
    // for a joined car and false when a link was followed, as the two tests below check.
    explicit JoinOpener(std::shared_ptr<std::optional<bool>> answer) : answer(std::move(answer)) {}
    tk::WidgetPtr build(tk::BuildContext& ctx) const override {
        const tk::ContextRef ref = ctx.ref();
        // A copy of the pointer, so that the button's callback holds the answer itself and does
        // not depend on this widget still existing.
        auto out = answer;
        // The callback must return at once, while the dialog stays open for many frames, so
        // waiting for it is left to a spawned task.
        return tk::Scaffold({.body = tk::TextButton({.onPressed = [ref, out] { rt::spawn(ask(ref, out)); },
                                                     .child = tk::Text(QStringLiteral("join")),
                                                     .key = "open-join"})});
    }
    // Static with parameters by value: a coroutine keeps its own copies of them, so they stay
    // valid after the tap's callback has returned.
    static rt::Task<void> ask(tk::ContextRef ref, std::shared_ptr<std::optional<bool>> out) {
        auto dialog = mer::showJoinCarDialog(ref);
        *out = co_await std::move(dialog);
    }
    std::shared_ptr<std::optional<bool>> answer;
};

TEST(JoinCarDialog, CodeLengthRefusalsAndJoining) {
    HistoryRig r;
    std::vector<rt::Json> sent;
    r.h.service.routes["POST /vehicle-invites/redeem"] = [&sent, &r](const rt::HttpRequest& q) {
        // Recorded before the answer is chosen, so sent.size() is the number of the current
        // request, counted from 1.
        sent.push_back(rt::parseJson(q.body.toStdString()));
        // On the fourth request the car is put into the service's list before the answer goes out,
        // so a car list fetched after joining already holds v9.
        if (sent.size() == 4) (*r.h.service.vehicles)["data"].push_back({{"id", "v9"}, {"usageCountry", "IQ"}, {"shared", true}});
        switch (sent.size()) {
            case 1: return FakeAnswer::json(409, {{"error", {{"code", "invite_own"}}}});
            case 2: return FakeAnswer::json(400, {{"error", {{"code", "invite_invalid"}}}});
            // No answer at all, unlike the two refusals above: the connection fails, which leads
            // to the needs-online text.
            case 3: return FakeAnswer::fail(QStringLiteral("connection refused"));
            default: return FakeAnswer::json(200, {{"id", "v9"}, {"usageCountry", "IQ"}, {"shared", true}});
        }
    };
    auto answer = std::make_shared<std::optional<bool>>();
    r.show(std::make_shared<JoinOpener>(answer));
    r.t.pump();
    r.t.tap(find::byKey("open-join"));
    r.t.pumpAndSettle();
    ASSERT_TRUE(r.t.exists(find::byKey("join-code")));
    r.t.enterText(find::byKey("join-code"), QStringLiteral("  abc-234 "));  // 7 once trimmed
    r.t.pump();
    EXPECT_FALSE(r.t.enabled(find::byKey("join-go")));
    // "abcd-234" has eight characters with its hyphen, one more than the refused text. The blanks
    // around it do not count.
    r.t.enterText(find::byKey("join-code"), QStringLiteral(" abcd-234 "));
    r.t.pump();
    ASSERT_TRUE(r.t.enabled(find::byKey("join-go")));
    // The texts stand in the order of the route's cases 1 to 3. Each refusal leaves the dialog
    // open with its button usable, which is what lets the loop tap again.
    for (const QString& told : {texts().shareCarJoinOwn(), texts().shareCarJoinInvalid(), texts().shareCarNeedsOnline()}) {
        r.t.tap(find::byKey("join-go"));
        r.t.pumpAndSettle();
        EXPECT_EQ(r.t.errorText(find::byKey("join-code")), std::optional<QString>(told));
        EXPECT_EQ(r.t.controller(find::byKey("join-code"))->text(), QStringLiteral(" abcd-234 "));  // kept for correction
    }
    r.t.tap(find::byKey("join-go"));
    r.t.pumpAndSettle();
    EXPECT_FALSE(r.t.exists(find::byKey("join-code")));
    EXPECT_EQ(*answer, std::optional<bool>(true));
    EXPECT_EQ(sent.back(), (rt::Json{{"code", "abcd-234"}}));  // trimmed, not upper-cased
    // Joining also makes the new car the current one.
    EXPECT_EQ(r.h.app->currentVehicle()->id, QStringLiteral("v9"));
}

// The field takes a pasted link of the program's own: it is no code, so
// nothing is redeemed, and the dialog closes for the link's page. A longer
// text that is no such link is refused as a code.
TEST(JoinCarDialog, APastedLinkIsFollowedNotRedeemed) {
    HistoryRig r;
    int redeemed = 0;
    r.h.service.routes["POST /vehicle-invites/redeem"] = [&redeemed](const rt::HttpRequest&) {
        ++redeemed;
        // This refusal has the same wording as the one the dialog gives by itself, so the error
        // text alone could not tell whether a request was made. The counter does.
        return FakeAnswer::json(400, {{"error", {{"code", "invite_invalid"}}}});
    };
    auto answer = std::make_shared<std::optional<bool>>();
    r.show(std::make_shared<JoinOpener>(answer));
    r.t.pump();
    r.t.tap(find::byKey("open-join"));
    r.t.pumpAndSettle();
    // Forty letters at the end make this far longer than a code, and the address is not one of the
    // program's own.
    r.t.enterText(find::byKey("join-code"), QStringLiteral("https://elsewhere.example/c/") + QString(40, u'a'));
    r.t.pump();
    r.t.tap(find::byKey("join-go"));
    r.t.pumpAndSettle();
    EXPECT_EQ(r.t.errorText(find::byKey("join-code")), std::optional<QString>(texts().shareCarJoinInvalid()));
    EXPECT_EQ(redeemed, 0);
    // The leading blank checks that a link is still recognised when it was pasted with space
    // around it.
    const QString link = QStringLiteral(" mervane://shop/") + QString(40, u'a');
    r.t.enterText(find::byKey("join-code"), link);
    EXPECT_EQ(r.t.controller(find::byKey("join-code"))->text(), link) << "the whole link is taken";
    r.t.pump();
    r.t.tap(find::byKey("join-go"));
    r.t.pumpAndSettle();
    EXPECT_FALSE(r.t.exists(find::byKey("join-code")));
    // The dialog answers false, not true, because no car was joined.
    EXPECT_EQ(*answer, std::optional<bool>(false));
    EXPECT_EQ(redeemed, 0);
}

}  // namespace
