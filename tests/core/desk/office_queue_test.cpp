// How the queue screen sorts and explains the desk's queued and sent writes.
#include "lib/core/desk/office_queue.h"

#include "desk_fixture.h"

#include <gtest/gtest.h>
#include <utility>
#include <vector>

using desktest::J;
using mer::DeskQueuedWrite;
using mer::DeskSent;

namespace office_queue_test_t {

// The three optionals default to unset, so a test row spells out just the parts that decide its
// result.
DeskQueuedWrite out(const char* id, const char* state, std::optional<QString> code = {}, std::optional<QString> message = {},
            std::optional<QString> reason = {}) {
    DeskQueuedWrite w;
    w.id = QString::fromLatin1(id);
    w.state = QString::fromLatin1(state);
    w.code = std::move(code);
    w.message = std::move(message);
    w.reason = std::move(reason);
    return w;
}

// The number becomes the id, which lets the checks below tell by id which rows were kept. Notes
// and seen are set apart because a clash depends on both.
DeskSent sent(int n, bool notes, bool seen) {
    DeskSent s;
    s.id = QString::number(n);
    if (notes) s.notes = J(R"([{"kind":"stock_minus","name":"Filter","qty":-1}])");
    s.seen = seen;
    return s;
}


TEST(OfficeQueue, SortsWritesIntoSections) {
    std::vector<DeskSent> all;
    // Of the 40 rows, 3 and 5 carry notes, and 5 has already been seen, so 3 is the one open
    // clash.
    for (int i = 0; i < 40; ++i) all.push_back(sent(i, i == 3 || i == 5, i == 5));
    const auto v = mer::QueueView::of({out("a", "wait"), out("b", "refused"), out("c", "wait")}, all);
    ASSERT_EQ(v.refused.size(), 1u);
    EXPECT_EQ(v.refused[0].id, u"b");
    ASSERT_EQ(v.waiting.size(), 2u);
    EXPECT_EQ(v.waiting[1].id, u"c");
    ASSERT_EQ(v.clashes.size(), 1u);
    EXPECT_EQ(v.clashes[0].id, u"3");
    // Row 3 is left out, so the list runs 0, 1, 2, 4, 5 and index 4 holds id 5. Ids 0 to 30
    // without 3 make 30 rows, which is why the last one is 30 and the rows from 31 on are cut.
    ASSERT_EQ(v.lately.size(), 30u);  // the 30 newest without unseen notes; a seen clash counts
    EXPECT_EQ(v.lately[4].id, u"5");
    EXPECT_EQ(v.lately.back().id, u"30");
    EXPECT_FALSE(v.nothing());
    // A sent write without notes does not keep the screen from counting as empty.
    EXPECT_TRUE(mer::QueueView::of({}, {sent(1, false, false)}).nothing());
}

TEST(OfficeQueue, WhyAndRetryFollowCodeThenMessage) {
    using mer::QueueRetry;
    using mer::QueueWhy;
    const QString msg = QStringLiteral("Closed day");
    struct Case {
        DeskQueuedWrite w;
        QueueWhy why;
        QueueRetry retry;
    };
    // The codes depends, not_found and forbidden explain themselves, even when a message is there.
    // For validation_failed the message is shown if there is one, else the general invalid text.
    // An empty message counts as none, so the http_503 row is held. For the retry, the reason
    // day_closed outranks the code: car_open alone gives second, with that reason it gives today.
    const Case cases[] = {
        {out("1", "wait"), QueueWhy::none, QueueRetry::again},
        {out("2", "refused", QStringLiteral("depends"), msg), QueueWhy::depends, QueueRetry::none},
        {out("3", "refused", QStringLiteral("not_found"), msg), QueueWhy::notFound, QueueRetry::again},
        {out("4", "refused", QStringLiteral("forbidden")), QueueWhy::forbidden, QueueRetry::again},
        {out("5", "refused", QStringLiteral("validation_failed"), msg), QueueWhy::message, QueueRetry::again},
        {out("6", "refused", QStringLiteral("validation_failed")), QueueWhy::invalid, QueueRetry::again},
        {out("7", "refused", QStringLiteral("car_open")), QueueWhy::held, QueueRetry::second},
        {out("8", "refused", QStringLiteral("car_open"), {}, QStringLiteral("day_closed")), QueueWhy::held,
         QueueRetry::today},
        {out("9", "wait", QStringLiteral("http_503"), QString()), QueueWhy::held, QueueRetry::again},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mer::queueWhy(c.w), c.why) << c.w.id.toStdString();
        EXPECT_EQ(mer::queueRetry(c.w), c.retry) << c.w.id.toStdString();
    }
}

TEST(OfficeQueue, DetailTakesThreeTellingValues) {
    using Kind = mer::QueueDetailPart::Kind;
    // At most three parts are taken, in a fixed order and not in that of the body: car, name and
    // complaint fill the second row, so amount and the step are dropped. Empty text is skipped,
    // and lines give their count, so [1,2,3] shows 3. The number 2.0 keeps its written form. A car
    // that is a number, lines that are an object, or a body that is an array yield nothing.
    struct Case {
        const char* body;
        std::vector<std::pair<Kind, const char*>> want;
    } const cases[] = {
        {R"({"name":"","qty":2,"lines":[1,2,3]})", {{Kind::figure, "2"}, {Kind::lines, "3"}}},
        {R"({"to":"ready","car":"Corolla","complaint":"Noise","name":"Ali","amount":"5,000"})",
         {{Kind::typed, "Corolla"}, {Kind::typed, "Ali"}, {Kind::typed, "Noise"}}},
        // The step a car moved to is told apart from what was typed.
        {R"({"to":"inspecting","car":"Kia"})", {{Kind::typed, "Kia"}, {Kind::status, "inspecting"}}},
        {R"({"amount":2.0,"counted":"1","now":true})", {{Kind::figure, "2.0"}, {Kind::figure, "1"}}},
        {R"(["car"])", {}},
        {R"({"car":7,"lines":{}})", {}},
    };
    for (const Case& c : cases) {
        const std::vector<mer::QueueDetailPart> got = mer::queueDetailParts(J(c.body));
        // The sizes must match before the loop starts, since it counts over got and indexes want
        // with the same number.
        ASSERT_EQ(got.size(), c.want.size()) << c.body;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].kind, c.want[i].first) << c.body << " part " << i;
            EXPECT_EQ(got[i].text, QString::fromUtf8(c.want[i].second)) << c.body << " part " << i;
        }
    }
}

}  // namespace office_queue_test_t
