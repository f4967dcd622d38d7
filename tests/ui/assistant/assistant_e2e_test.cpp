// The assistant and the centres in a real window on an X server (an Xvfb
// this test starts itself): a signed-in owner starts the program from its
// root; the smart assistant card opens the data notice and nothing about the
// car is sent before the owner agrees; the review comes with its findings;
// a finding opens the centres for its service, a centre is opened, rated and
// its offer code copied; a question is asked and voted on; a workshop
// request is sent and a quote accepted; the car memory answers with its
// sources. A screenshot of each step in English and Arabic.
#include "lib/core/directory/directory_repo.h"
#include "lib/ui/app/mervane_app.h"
#include "tests/support/app_harness.h"
#include "tests/support/window_driver.h"
#include "tests/support/xvfb.h"
#include "tests/ui/kit/harness_window.h"
#include "tests/ui/assistant/assistant_fixture.h"
#include "toolkit/qt/renderer.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace asst_e2e {
namespace {

int count(const std::vector<QString>& trace, const char* line) {
    int n = 0;
    for (const QString& l : trace) n += l == QString::fromLatin1(line);
    return n;
}

class Window : public mer::kit_test::HarnessWindow {
public:
    Window(QString dir, QString lang) : HarnessWindow(std::move(dir), std::move(lang), "assistant") {
        h_.run(h_.secrets->write(QStringLiteral("auth.token"), QStringLiteral("tok-u")));
        h_.storeText("auth.user", R"({"id":"u1","isGuest":false,"email":"owner@example.com"})");
        h_.storeText("prefs.onboarded", "1");
        h_.storeText("prefs.locale", lang_.toLatin1().constData());
        h_.storeText("training.offered", "1");
        h_.storeText("push.prompt.answered", "1");
        h_.storeText("prefs.phoneReminders", "1");
        h_.storeText("notices.allowed", "1");
        const rt::Json cars = rt::Json::array({{{"id", "v1"}, {"usageCountry", "IQ"}, {"unknownVariant", {{"makeText", "Toyota"}, {"modelText", "Camry"}}}}});
        h_.storeText("garage.vehicles", cars.dump().c_str());
        h_.storeText("garage.current", "v1");
        h_.service.vehicles = rt::Json{{"data", cars}};
        h_.run(h_.kv.setString(QString::fromLatin1(mer::DirectoryRepo::kJson), rt::toQString(asst_test::directoryJson().dump())));
        h_.storeText(mer::DirectoryRepo::kCity, "baghdad");
        const rt::Json access = {{"available", true}, {"granted", true}, {"provider", "Acme AI"}, {"limit", 5}, {"used", 1}};
        h_.storeText("ai.access", access.dump().c_str());
        auto& r = h_.service.routes;
        r[QStringLiteral("GET /me/ai")] = [access](const rt::HttpRequest&) { return mtest::FakeAnswer::json(200, access); };
        r[QStringLiteral("POST /vehicles/v1/ai/review")] = [](const rt::HttpRequest&) {
            return mtest::FakeAnswer::json(200, rt::Json::parse(R"({"review": {"summary": "Brakes need a look.",
              "findings": [{"priority": "high", "title": "Brakes are due", "action": {"type": "find_center", "service": "brakes"},
                            "evidence": ["Last brake service: 2024-03-01"]}]}, "generatedAt": "2026-12-01T08:00:00Z", "kind": "ai"})"));
        };
        r[QStringLiteral("POST /vehicles/v1/ai/ask")] = [](const rt::HttpRequest&) {
            return mtest::FakeAnswer::json(200, {{"answer", "Have the brake pads measured first."}, {"source", "new"}, {"caseId", 7}, {"used", 2}, {"limit", 5}});
        };
        r[QStringLiteral("POST /ai/cases/7/vote")] = [](const rt::HttpRequest&) { return mtest::FakeAnswer::json(200, rt::Json::object()); };
        r[QStringLiteral("PUT /service-centers/1/rating")] = [this](const rt::HttpRequest& q) {
            rated_ = rt::Json::parse(q.body.toStdString());
            return mtest::FakeAnswer::json(200, {{"rating", {{"average", 4.5}, {"count", 13}}}});
        };
        r[QStringLiteral("GET /service-requests")] = [this](const rt::HttpRequest&) { return mtest::FakeAnswer::json(200, {{"data", requests_}}); };
        r[QStringLiteral("POST /service-requests")] = [this](const rt::HttpRequest& q) {
            const rt::Json body = rt::Json::parse(q.body.toStdString());
            requests_.push_back({{"id", 21}, {"vehicleId", "v1"}, {"title", body["title"]}, {"status", "open"},
                                 {"quotes", rt::Json::array({{{"id", 201}, {"status", "submitted"}, {"currency", "IQD"}, {"totalAmount", 120000},
                                                              {"workshop", {{"name", "Hadi Garage"}, {"verified", true}}}}})}});
            return mtest::FakeAnswer::json(200, requests_.back());
        };
        r[QStringLiteral("POST /service-requests/21/accept")] = [this](const rt::HttpRequest&) {
            requests_.back()["status"] = "booked";
            requests_.back()["quotes"][0]["status"] = "accepted";
            requests_.back()["booking"] = {{"status", "booked"}};
            return mtest::FakeAnswer::json(200, requests_.back());
        };
        r[QStringLiteral("POST /vehicles/v1/assistant")] = [](const rt::HttpRequest&) {
            return mtest::FakeAnswer::json(200, rt::Json::parse(R"({"locale": "en", "engine": "rules", "answer": "No cabin filter change is recorded.",
              "citations": [{"type": "manual", "label": "Owner's manual"}]})"));
        };
        h_.withFeatures = true;
        h_.start();
    }
    // The service's answers write to this walk's members: the window goes first.
    ~Window() { close(); }
    const rt::Json& rated() const { return rated_; }
    // The height of the real button keyed `key`; 0 when there is none.
    int buttonHeight(const char* key) const {
        const QAbstractButton* b = mtest::window::viewOfType<QAbstractButton>(*host_, find(QString::fromLatin1(key)));
        return b ? b->height() : 0;
    }

private:
    rt::Json rated_;
    rt::Json requests_ = rt::Json::array();
};

void walk(const QString& lang) {
    SCOPED_TRACE(lang.toStdString());
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/assistant-walk");
    QDir().mkpath(dir);
    Window w(dir, lang);
    w.open();
    const auto& trace = w.harness().trace;

    // The home card leads to the data notice; nothing has gone out yet.
    ASSERT_TRUE(w.shows("smart-card-body"));
    w.shot(QStringLiteral("home"));
    ASSERT_TRUE(w.click("smart-card-body"));
    ASSERT_TRUE(w.shows("ai-consent"));
    EXPECT_EQ(count(trace, "POST /vehicles/v1/ai/review"), 0);
    w.shot(QStringLiteral("consent"));
    ASSERT_TRUE(w.click("ai-consent"));
    ASSERT_TRUE(w.shows("smart-finding-0"));
    EXPECT_EQ(count(trace, "POST /vehicles/v1/ai/review"), 1);
    w.shot(QStringLiteral("review"));

    // The finding's action: the centres for brakes, a centre, its rating and offer.
    ASSERT_TRUE(w.click("smart-action-0"));
    ASSERT_TRUE(w.shows("service-brakes"));
    ASSERT_TRUE(w.shows("center-1"));
    // The contact buttons are real buttons, at least 44 pixels high.
    for (const char* key : {"center-call-1", "center-whatsapp-1", "center-map-1"}) EXPECT_GE(w.buttonHeight(key), 44) << key;
    w.shot(QStringLiteral("centres"));
    ASSERT_TRUE(w.click("center-1"));
    ASSERT_TRUE(w.shows("center-name"));
    w.shot(QStringLiteral("centre"));
    ASSERT_TRUE(w.click("rate-4"));
    ASSERT_TRUE(w.shows("rate-send"));
    w.shot(QStringLiteral("rate-sheet"));
    ASSERT_TRUE(w.click("rate-send"));
    EXPECT_EQ(w.rated(), (rt::Json{{"stars", 4}}));
    EXPECT_TRUE(w.shows("center-your-rating"));
    ASSERT_TRUE(w.click("offer-copy-5"));
    w.shot(QStringLiteral("rated"));
    ASSERT_TRUE(w.back());
    ASSERT_TRUE(w.back());

    // A question and a vote.
    ASSERT_TRUE(w.click("smart-ask"));
    ASSERT_TRUE(w.click("ai-suggest-0"));
    ASSERT_TRUE(w.shows("ai-answer-0"));
    ASSERT_TRUE(w.click("ai-vote-7-yes"));
    EXPECT_EQ(count(trace, "POST /ai/cases/7/vote"), 1);
    if (lang == u"en") EXPECT_EQ(w.text("ai-left"), QStringLiteral("Questions today: 2 of 5"));
    w.shot(QStringLiteral("ask"));
    ASSERT_TRUE(w.back());
    ASSERT_TRUE(w.back());

    // A workshop request and its quote.
    ASSERT_TRUE(w.click("tool-workshops"));
    ASSERT_TRUE(w.shows("ws-title"));
    ASSERT_TRUE(w.type("ws-title", QStringLiteral("Brake noise")));
    ASSERT_TRUE(w.click("ws-send"));
    ASSERT_TRUE(w.shows("ws-request-21"));
    w.shot(QStringLiteral("workshops"));
    ASSERT_TRUE(w.click("ws-accept-201"));
    EXPECT_EQ(count(trace, "POST /service-requests/21/accept"), 1);
    EXPECT_TRUE(w.shows("ws-booked-21"));
    w.shot(QStringLiteral("accepted"));
    ASSERT_TRUE(w.back());

    // The car memory.
    ASSERT_TRUE(w.click("tool-assistant"));
    ASSERT_TRUE(w.click("assistant-suggest-0"));
    ASSERT_TRUE(w.shows("assistant-answer-0"));
    w.shot(QStringLiteral("memory"));
}

TEST(AsstOnX, AgreeReviewFindACentreRateAskAndRequestQuotesInARealWindow) {
    if (QGuiApplication::platformName() == u"xcb") {
        walk(QStringLiteral("en"));
        walk(QStringLiteral("ar"));
        return;
    }
    const mtest::ChildRun run = mtest::runOnPrivateX(QStringLiteral("AsstOnX.AgreeReviewFindACentreRateAskAndRequestQuotesInARealWindow"));
    if (!run.started) GTEST_SKIP() << "no X server could be started (Xvfb missing or failing)";
    EXPECT_TRUE(run.passed()) << run.output.toStdString();
}

}  // namespace
}  // namespace asst_e2e
