// Two users of one loopback service, each in the real program's window on an
// X server (an Xvfb this test starts itself), one session after the other,
// each with a fresh home folder: a workshop registers from the settings tab
// and invites its customer from the customer's page; the customer opens the
// invite link, ties the account, reads the car's codes from the simulated
// adapter and asks the workshop about one of them; the workshop switches to
// its app from the owner's home, finds the question in its cases tab, marks
// the car as arrived, opens the job, writes what it found (a second code),
// adds a picture, moves the job to ready, tells the customer on WhatsApp and
// switches back to the owner's side; the customer then sees the repair among
// the billed repairs. The system's links, shares and picture picking are the
// recording fakes. Screenshots of each step in English and Arabic
// (links-e2e-*.png in the test's build folder).
#include "lib/controller/app_controller.h"
#include "lib/controller/feature_wiring.h"
#include "lib/controller/secret_store.h"
#include "lib/core/links/app_links.h"
#include "lib/core/storage/blob_store.h"
#include "lib/core/storage/kv_store.h"
#include "lib/core/workshop/lenient.h"
#include "lib/ui/app/app_routes.h"
#include "lib/ui/app/mervane_app.h"
#include "runtime/http_client.h"
#include "tests/support/elm_sim_link.h"
#include "tests/support/elm_simulator.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/window_driver.h"
#include "tests/support/xvfb.h"
#include "tests/support/text_fit.h"
#include "tests/ui/kit/app_frame.h"
#include "toolkit/controls/choice.h"
#include "toolkit/qt/renderer.h"
#include "toolkit/qt/views.h"
#include "toolkit/testing/fake_services.h"
#include "toolkit/testing/tester.h"
#include "toolkit/tk.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollArea>
#include <QUrlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace shop_links_e2e {

using mtest::RecordedRequest;
using mtest::ScriptedReply;

// ok() builds the reply and the status is overwritten afterwards, so an error such as the 404 of
// the desk card still carries its JSON body.
ScriptedReply jsonReply(const rt::Json& body, int status = 200) {
    ScriptedReply r = ScriptedReply::ok(QByteArray::fromStdString(body.dump()), "application/json");
    r.status = status;
    return r;
}

// The walk looks for exactly 40 letters and digits after "/c/" and then compares the end of the
// link with this code. A shorter code would not match the pattern, and a longer one would be cut
// and fail the comparison.
const std::string kInvite = "Kx7Qm2Lp9Rt4Vw8Yz3Bn6Cd1Fg5Hj0Ks2Mq7Np4A";  // 40 letters and digits

// One workshop, one customer: who calls is read from the sign-in token.
class LinksService {
public:
    // The handler keeps a pointer to this object, so the service has to stay where it is for as
    // long as its server may get requests.
    LinksService() {
        server.setHandler([this](const RecordedRequest& r) { return answer(r); });
    }
    mtest::LoopbackHttpServer server;
    // The token of the session now running (answered at a new registration).
    std::string session = "t-shop";
    // The members from here on are the service's memory. They outlive the windows, which is how
    // what one user does in a session is seen by the other in the next.
    bool placeOpen = false;
    bool linked = false;
    // Kept as the customer's app sent it: the walk compares it, and GET /me/shops builds the
    // link's settings from it.
    rt::Json linkBody;
    // While this is empty there is no case in the lists of either side.
    std::optional<rt::Json> sentCase;
    // Taking the car in is what makes job 5 exist: before it the jobs list and the customer's
    // repairs are empty and the desk card answers 404.
    bool arrived = false;
    QString jobStatus = QStringLiteral("waiting");
    // Every accepted move in order, so the walk can tell a single move to ready from a repeated
    // one.
    std::vector<QString> moves;
    // What the job's notes and picture calls brought.
    std::optional<rt::Json> notes;
    // The whole request is kept, since the walk checks its header as well as the parts of its
    // body.
    std::optional<RecordedRequest> photoUpload;
    QByteArray photoBytes;  // the picture the job's tile reads back
    QStringList seen;  // every request line, for a failure's message

    // The shop part appears after POST /me/place. The first session is therefore started with a
    // user who has no workshop, and the third with the owner of one.
    rt::Json shopUser() const {
        rt::Json u = {{"id", "shop-1"}, {"isGuest", false}, {"name", "Karim"}};
        if (placeOpen)
            u["shop"] = {{"id", 7}, {"name", "Karim Motors"}, {"status", "verified"}, {"type", "workshop"}, {"role", "owner"},
                         {"may", {"money", "jobs", "work", "sell", "stock", "reports", "setup"}}};
        return u;
    }
    static rt::Json ownerUser() { return {{"id", "owner-1"}, {"isGuest", false}, {"name", "Ali Hassan"}}; }

private:
    // A request without a token, such as a fresh registration, counts for the user of the session
    // now running. Otherwise the end of the header decides, so a bearer value ending in "t-shop"
    // is the workshop and any other is the customer.
    bool isShop(const RecordedRequest& r) const {
        const QByteArray auth = r.header("Authorization");
        return auth.isEmpty() ? session == "t-shop" : auth.endsWith("t-shop");
    }
    // Both sides get the same case 61, told from where they stand: the one message is from
    // "customer" and not mine for the workshop, and from "me" and mine for the customer.
    rt::Json caseRow(bool shopSide) const {
        rt::Json c = {{"id", 61},      {"kind", "fault"},        {"status", arrived ? "in" : "new"}, {"title", "P0420"},
                      {"open", true},  {"talk", true},           {"name", "Ali Hassan"},             {"phone", "07701234567"},
                      {"car", {{"name", "Toyota Corolla"}}},      {"codes", rt::Json::array({{{"code", "P0420"}}})},
                      {"shop", {{"name", "Karim Motors"}, {"phone", "07501234567"}}}};
        // The text is what the customer's app sent, so a case request must carry a "text".
        if (sentCase) c["messages"] = rt::Json::array({{{"id", 1}, {"from", shopSide ? "customer" : "me"}, {"mine", !shopSide}, {"text", (*sentCase)["text"]}}});
        // The number of the job that the arrival opened. The case page needs it to lead on to the
        // job, and it has to match the 5 in the job routes.
        if (arrived) c["docId"] = 5;
        return c;
    }
    static rt::Json person() {
        return {{"id", 1}, {"name", "Ali Hassan"}, {"phone", "07701234567"}, {"linked", false}, {"cars", rt::Json::array({{{"id", 3}, {"name", "Toyota Corolla"}}})}};
    }
    // The job's desk card, with what the notes and the picture added.
    rt::Json deskCard() const {
        // Built anew at each call from the stored status, notes and upload, so the answer to a
        // save already holds what was saved.
        rt::Json c = {{"id", 5},
                      {"no", "J-105"},
                      {"status", rt::fromQString(jobStatus)},
                      {"open", true},
                      {"car", {{"id", 3}, {"name", "Toyota Corolla"}}},
                      {"customer", {{"id", 1}, {"name", "Ali Hassan"}, {"phone", "07701234567"}}},
                      {"complaint", "P0420"},
                      {"photos", rt::Json::array()}};
        // The stage is read out of the raw multipart body: the part's header, an empty line, then
        // the value. With "after" in that place the picture is an "after" one, otherwise a
        // "before" one. Its id 31 is the one in the picture route and in the tile's key.
        if (photoUpload)
            c["photos"].push_back({{"id", 31}, {"stage", photoUpload->body.contains("name=\"stage\"\r\n\r\nafter") ? "after" : "before"}});
        // The request's "waiting_for" goes back as "waitingFor". The mileage is optional and is
        // copied just when it was sent.
        if (notes) {
            c["found"] = (*notes)["found"];
            c["waitingFor"] = (*notes)["waiting_for"];
            if (notes->contains("km")) c["km"] = (*notes)["km"];
        }
        return c;
    }
    // The flat form of the same job, for the jobs list and as the answer to a move, with the car
    // as a plain string.
    rt::Json jobRow() const {
        return {{"id", 5},           {"no", "J-105"},          {"status", rt::fromQString(jobStatus)}, {"car", "Toyota Corolla"},
                {"name", "Ali Hassan"}, {"phone", "07701234567"}, {"complaint", "P0420"}};
    }
    // Turns the request into a line such as "GET /shop/jobs" and compares it with the known ones.
    // The first match answers, and the branches that change state do so before they build their
    // reply, so the reply shows the new state.
    std::optional<ScriptedReply> answer(const RecordedRequest& r) {
        QString path = QString::fromLatin1(r.path());
        // Takes off the seven characters of the prefix: "/api/v1/shop/jobs" becomes "/shop/jobs".
        // A path without the prefix is left as it is.
        if (path.startsWith(u"/api/v1")) path = path.mid(7);
        const QString line = QString::fromLatin1(r.method + ' ') + path;
        const bool shop = isShop(r);
        // Noted before any branch is tried, so a request that nothing answers shows up in the
        // failure messages too.
        seen << line;
        const rt::Json none = rt::Json::array();
        // A new registration gets the token of the running session, so the program stays the same
        // user even if it registers again.
        if (line == u"POST /devices/register") return jsonReply({{"token", session}, {"user", shop ? shopUser() : ownerUser()}});
        if (line == u"GET /me") return jsonReply({{"user", shop ? shopUser() : ownerUser()}});
        if (line == u"GET /health") return jsonReply({{"ok", true}});
        // The same car v1 that the window puts into the local garage, so a sync does not bring in
        // a second one.
        if (line == u"GET /vehicles") {
            return jsonReply({{"data", rt::Json::array({{{"id", "v1"}, {"usageCountry", "IQ"}, {"unknownVariant", {{"makeText", "Toyota"}, {"modelText", "Corolla"}}}}})}});
        }
        // Accepts the car as sent and gives it the id from the path: for "/vehicles/v1" the pieces
        // are "", "vehicles" and "v1", and number 2 is the id.
        if (line.startsWith(u"PUT /vehicles/")) {
            rt::Json body = rt::Json::parse(r.body.toStdString());
            body["id"] = path.section(u'/', 2, 2).toStdString();
            return jsonReply(body);
        }
        if (line.startsWith(u"GET /vehicles/") && line.endsWith(u"/log")) return jsonReply({{"data", none}, {"cursor", 0}});
        if (line.startsWith(u"GET /vehicles/") && line.endsWith(u"/events")) return jsonReply({{"data", none}});
        // Any code is answered as matched, with the same explanation and the code put in. The walk
        // asks about P0136 and needs a result page, not the right words for it.
        if (line == u"POST /codes/explain") {
            const rt::Json body = rt::Json::parse(r.body.toStdString());
            const std::string code = body.value("code", std::string());
            return jsonReply({{"result", "matched"},
                              {"normalizedCode", code},
                              {"baseCode", code},
                              {"explanation", {{"code", code}, {"kind", "powertrain"}, {"urgency", "check_soon"}, {"title", "Catalyst efficiency below threshold"},
                                               {"meaning", "The engine computer saw a reading out of range."}}}});
        }
        // ---- the workshop
        if (line == u"POST /me/place") {
            placeOpen = true;
            return jsonReply(rt::Json::object());
        }
        // The home of the workshop follows the story: the question is listed until the car
        // arrives, then the car counts as in the shop, and after the move to ready it counts as
        // ready too.
        if (line == u"GET /shop")
            return jsonReply({{"counts", {{"asks", 0}, {"inShop", arrived ? 1 : 0}, {"ready", jobStatus == u"ready" ? 1 : 0}, {"late", 0}}},
                              {"today", none}, {"booked", none}, {"cases", sentCase && !arrived ? rt::Json::array({caseRow(true)}) : none}});
        if (line == u"GET /shop/jobs") return jsonReply({{"data", arrived ? rt::Json::array({jobRow()}) : none}});
        if (line == u"GET /shop/cases") return jsonReply({{"data", sentCase ? rt::Json::array({caseRow(true)}) : none}});
        if (line == u"GET /shop/cases/61") return jsonReply(caseRow(true));
        // From this call on, the case has its job and all the job's routes have something to show.
        if (line == u"POST /shop/cases/61/arrived") {
            arrived = true;
            return jsonReply(caseRow(true));
        }
        if (line == u"GET /shop/people") return jsonReply({{"data", rt::Json::array({person()})}});
        if (line == u"GET /shop/people/1") return jsonReply(person());
        if (line == u"POST /shop/people/1/invite") {
            // The service words the message and makes the WhatsApp chat of the customer's number.
            const std::string url = "http://127.0.0.1/c/" + kInvite;
            // The link must be the last thing in the message or be followed by a space, because
            // the walk picks it out as one run of characters.
            const std::string text = "Karim Motors invites you to tie your app: " + url;
            // The message is percent-encoded as a whole, so the signs inside its link do not break
            // up the chat's own query. The number is the customer's 07701234567 in its
            // international form.
            const QByteArray chat = "https://wa.me/9647701234567?text=" + QUrl::toPercentEncoding(QString::fromStdString(text));
            return jsonReply({{"text", text}, {"url", url}, {"whatsapp", chat.toStdString()}});
        }
        // Before the arrival the card is a 404 with the code "not_found", which the job page takes
        // as the desk not having the job.
        if (line == u"GET /shop/jobs/5/card") return jsonReply(arrived ? deskCard() : rt::Json({{"error", {{"code", "not_found"}}}}), arrived ? 200 : 404);
        // The notes replace the earlier ones as a whole, and the answer is the card with the new
        // ones in it.
        if (line == u"POST /shop/jobs/5/notes") {
            notes = rt::Json::parse(r.body.toStdString());
            return jsonReply(deskCard());
        }
        if (line == u"POST /shop/jobs/5/photos") {
            photoUpload = r;
            return jsonReply(deskCard());
        }
        // The third session sets these bytes before any picture is uploaded, so the tile has
        // something to draw.
        if (line == u"GET /shop/photos/31") return ScriptedReply::ok(photoBytes, "image/png");
        if (line == u"GET /shop/jobs/5/scans") return jsonReply({{"data", none}});
        // The new status is stored first, then the row is built from it. The workshop's counts,
        // the desk card and the customer's repairs read the same status later.
        if (line == u"POST /shop/jobs/5/status") {
            const rt::Json body = rt::Json::parse(r.body.toStdString());
            jobStatus = rt::toQString(body["to"].get<std::string>());
            moves.push_back(jobStatus);
            return jsonReply(jobRow());
        }
        // ---- the customer
        if (line == QStringLiteral("GET /shop-invites/") + QString::fromStdString(kInvite))
            return jsonReply({{"card", "Ali Hassan"}, {"cars", {"Toyota Corolla"}}, {"shop", {{"name", "Karim Motors"}, {"city", "Erbil"}}}});
        // Saying yes to the invite stores what the customer agreed to share; GET /me/shops lists
        // the workshop from then on.
        if (line == QStringLiteral("POST /shop-invites/") + QString::fromStdString(kInvite)) {
            linked = true;
            linkBody = rt::Json::parse(r.body.toStdString());
            return jsonReply(rt::Json::object());
        }
        // The link's id 4 gives the "shop-4" row and comes back as "linkId" in the customer's
        // question. A setting missing from the request falls back to sharing the faults but not
        // the records.
        if (line == u"GET /me/shops") {
            rt::Json links = none;
            if (linked)
                links.push_back({{"id", 4}, {"faults", linkBody.value("faults", true)}, {"records", linkBody.value("records", false)},
                                 {"shop", {{"name", "Karim Motors"}, {"city", "Erbil"}, {"phone", "07501234567"}, {"verified", true}}}});
            return jsonReply({{"personNo", "48213377"}, {"shareRepairs", true}, {"shops", links}});
        }
        if (line == u"GET /me/cases") return jsonReply({{"data", sentCase ? rt::Json::array({caseRow(false)}) : none}});
        // Asking stores the question and answers with the customer's view of it, which the app
        // opens as the case page.
        if (line == u"POST /me/cases") {
            sentCase = rt::Json::parse(r.body.toStdString());
            return jsonReply(caseRow(false));
        }
        if (line == u"GET /me/cases/61") return jsonReply(caseRow(false));
        // The repair is there as soon as the car has arrived, with the job's current status. The
        // walk finds it by its bill as "in-shop-b5" and by its number as "repair-J-105".
        if (line == u"GET /me/repairs") {
            if (!arrived) return jsonReply({{"data", none}});
            return jsonReply({{"data", rt::Json::array({{{"bill", "b5"}, {"no", "J-105"}, {"status", rt::fromQString(jobStatus)}, {"shop", "Karim Motors"},
                                                         {"car", "Toyota Corolla"}, {"on", "2026-12-17"}, {"what", "Catalyst check"}, {"total", 150000},
                                                         {"currency", "IQD"}}})}});
        }
        // A request that is not known here is left to the loopback server.
        return std::nullopt;
    }
};

// Who is signed in at the start of a window. The token has to be one that isShop() can tell apart,
// "t-shop" for the workshop.
struct Session {
    rt::Json user;
    std::string token;
};

class ProgramWindow {
public:
    // Puts a signed-in, set-up program into a fresh home, then starts it and shows its window. The
    // stores are filled before the controller is made, so the program finds them as if left by an
    // earlier run.
    ProgramWindow(LinksService& service, const QString& lang, const Session& s) {
        // Set before the program starts, because a request without a token is taken to be from
        // this session's user.
        service.session = s.token;
        // These variables belong to the whole process, so every window sets them again for its own
        // service and home.
        qputenv("MERVANE_SERVER_URL", service.server.url("").toString().toUtf8());
        qputenv("MERVANE_HOME", home.path().toUtf8());
        blobs = std::make_unique<mer::FileBlobStore>(home.path());
        secrets = std::make_unique<mer::FileSecretStore>(home.filePath(QStringLiteral("secrets.json")));
        // The answers to the first-run questions (server, onboarding, language, training offer,
        // push prompt) are stored beforehand, so that none of them stands in front of the home
        // page. The signed-in user and one car are stored with them.
        for (const auto& [key, value] : {std::pair{"prefs.serverUrl", service.server.url("").toString()}, std::pair{"prefs.onboarded", QStringLiteral("1")},
                                         std::pair{"prefs.locale", lang}, std::pair{"training.offered", QStringLiteral("1")},
                                         std::pair{"push.prompt.answered", QStringLiteral("1")}, std::pair{"auth.user", QString::fromStdString(s.user.dump())},
                                         std::pair{"garage.vehicles", QStringLiteral(R"([{"id":"v1","usageCountry":"IQ","unknownVariant":{"makeText":"Toyota","modelText":"Corolla"}}])")},
                                         std::pair{"garage.current", QStringLiteral("v1")}})
            rt::waitFor(kv.setString(QString::fromLatin1(key), value));
        // The token lives in the secret store and the user in the plain one; both must be there
        // before init() for the program to start signed in.
        rt::waitFor(secrets->write(QStringLiteral("auth.token"), QString::fromStdString(s.token)));
        mer::WiredFeatures wired(mer::FeatureDevices::desktop(desktop, notices, links, mer::NoticeWording::none()));
        mer::AppController::Deps d =
            mtest::testDeps(*blobs, kv, *secrets, *http, rt::Clock::system(), push, sounds, wired, languages);
        d.defaultServerUrl = service.server.url("").toString();
        app = std::make_unique<mer::AppController>(std::move(d));
        features = app->features();
        // The start is run to its end before the window is built on the controller, so the first
        // frame already shows the loaded state.
        mer::sim::runLive(app->init());
        tk::qt::installFonts();
        // The program's services for links, shares and pictures are the fakes, whose records the
        // walk reads. The clock is the real one, since the server and the adapter answer in real
        // time.
        host = std::make_unique<tk::qt::Host>(tk::PlatformScope({.services = fakes->services(), .child = std::make_shared<mer::MervaneApp>(*app)}),
                                              rt::Clock::system());
        host->resize(1000, 800);
        host->show();
        settle();
        // Opens pages as a link from outside would, through the navigator key. The walk checks
        // that the navigator is up before it relies on this.
        routes = std::make_unique<mer::AppRouteHost>(*app, mer::appNavigatorKey());
    }
    // Takes the pages down first, while the controller they use is alive: an empty root and a few
    // frames let them close. Then the window goes, and last the adapter monitor is stopped.
    ~ProgramWindow() {
        host->setRoot(tk::SizedBox::shrink());
        settle(5);
        host.reset();
        routes.reset();
        // An exception leaving a destructor would end the whole test program, so a failed stop is
        // dropped here.
        try {
            mer::sim::runLive(features->monitor().stop());
        } catch (...) {
        }
    }
    // Runs a fixed number of frames and does not wait for anything in particular; a step that
    // depends on an answer uses waitFor().
    void settle(int frames = 20) { mtest::window::runFrames(*host, frames, {}); }
    tk::Element* find(const QString& key) const { return mtest::window::byKey(*host, key); }
    bool shows(const char* key) const { return find(QString::fromLatin1(key)) != nullptr; }
    template <typename Pred>
    bool waitFor(Pred done, int ms = 20000) {
        // Two frames are run between looks at the condition, so the program goes on working while
        // the test waits. The condition is asked once more at the end, which lets one that came
        // true in the last frames still count.
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < ms) settle(2);
        return done();
    }
    bool waitShown(const char* key) { return waitFor([&] { return shows(key); }); }
    // Whether the control keyed `key` takes a tap now (not disabled while
    // its page is busy).
    bool enabled(const char* key) const {
        // A control that is not on the page counts as not enabled, so waiting for it also covers
        // the time until it appears.
        const tk::Element* e = find(QString::fromLatin1(key));
        return e && static_cast<bool>(e->widget().tapTarget().onTap);
    }
    bool waitEnabled(const char* key) { return waitFor([&] { return enabled(key); }); }
    // Puts the notifications nudge away when it comes up.
    void laterForNotices() {
        // The nudge may stay away, so this gives it three seconds and does not fail without it.
        // Left open, it could take the clicks meant for the page.
        if (waitFor([&] { return shows("push-nudge-later"); }, 3000)) click("push-nudge-later");
        settle();
    }
    // A mouse click in the middle of the real control keyed `key` (the first
    // one drawn: kept tabs hold hidden copies).
    bool click(const char* key) {
        const auto found = tk::testing::find::byKey(QString::fromLatin1(key)).evaluate(host->binding().rootElement());
        // Goes through all matches and presses the first whose widget is really visible; one from
        // a hidden tab would take the press without the page in front reacting.
        for (tk::Element* e : found)
            if (QWidget* v = mtest::window::clickable(*host, e, false); v && v->isVisible()) {
                mtest::window::pressMiddle(v);
                settle(5);
                return true;
            }
        // With no visible widget of its own, the last match is tapped through the element tree
        // instead. False means that nothing with this key could be tapped.
        if (found.empty() || !mtest::window::tapInTree(found.back())) return false;
        settle(5);
        return true;
    }
    // Types `text` into the field keyed `key`, as the keyboard does.
    bool type(const char* key, const QString& text) {
        // Finds a single-line field; for one of several lines this gives nothing and the result is
        // false, which is why typeLines() exists.
        QLineEdit* edit = mtest::window::lineEditAt(*host, find(QString::fromLatin1(key)));
        if (!edit) return false;
        mtest::window::focus(edit);
        // With the old text selected, the first key typed replaces it.
        edit->selectAll();
        mtest::window::typeKeys(edit, text);
        settle(5);
        return true;
    }
    // Scrolls the page so that the control keyed `key` is in sight (for a
    // screenshot of it).
    void reveal(const char* key) {
        QWidget* v = mtest::window::clickable(*host, find(QString::fromLatin1(key)), false);
        // Climbs from the control to the nearest scroll area around it. If the control is not
        // there, the loop does not run and the page stays as it is.
        for (QWidget* p = v ? v->parentWidget() : nullptr; p; p = p->parentWidget())
            if (auto* area = qobject_cast<QScrollArea*>(p)) {
                // Keeps 120 pixels above and below the control, so it does not sit at the very
                // edge of the picture.
                area->ensureWidgetVisible(v, 0, 120);
                break;
            }
        settle(5);
    }
    // The back arrow of the top page.
    bool back() {
        QWidget* w = mtest::window::topBackButton(*host);
        if (!w) return false;
        mtest::window::pressMiddle(w);
        settle(5);
        return true;
    }
    // Types `text` into the many-lines field keyed `key`, as the keyboard does.
    bool typeLines(const char* key, const QString& text) {
        tk::Element* e = find(QString::fromLatin1(key));
        QPlainTextEdit* edit = nullptr;
        // Searches the elements depth first and stops at the first editor found. The function
        // calls itself through visitChildren(), which is why it is a std::function and captures
        // itself by reference.
        std::function<void(tk::Element*)> look = [&](tk::Element* x) {
            if (edit || !x) return;
            if (QWidget* v = host->viewOf(x)) {
                edit = qobject_cast<QPlainTextEdit*>(v);
                // The element's widget can be the editor itself or a box around it, so its
                // children are searched as well.
                if (!edit) edit = v->findChild<QPlainTextEdit*>();
                if (edit) return;
            }
            x->visitChildren(look);
        };
        look(e);
        if (!edit) return false;
        edit->setFocus();
        edit->selectAll();
        for (const QChar c : text) {
            // The key code is 0 and the character travels as the event's text, which is what the
            // editor inserts. That way any character can be typed without knowing its key.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(edit, &press);
            QKeyEvent up(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(edit, &up);
        }
        settle(5);
        return true;
    }
    void shot(const QString& name) {
        const QString path = QStringLiteral("%1/links-e2e-%2.png").arg(QCoreApplication::applicationDirPath(), name);
        // The layout has to come to rest first, or the picture and the check of the texts would
        // catch it half way.
        mtest::window::settleLayout(*host);
        EXPECT_TRUE(host->grab().toImage().save(path)) << path.toStdString();
        // Every screenshot is a check as well: a text that does not fit its place fails the walk,
        // in either language.
        mtest::expectNoTextCut(*host, path);
    }

    // Members go away in the reverse of this order, so the folder, being first, is removed after
    // the stores that write into it, and the stores outlast the controller that uses them.
    QTemporaryDir home;
    std::shared_ptr<tk::testing::FakePlatform> fakes = tk::testing::FakePlatform::make();
    mer::MemoryKvStore kv;
    std::unique_ptr<mer::FileBlobStore> blobs;
    std::unique_ptr<mer::FileSecretStore> secrets;
    std::unique_ptr<rt::HttpClient> http = rt::makeQtHttpClient();
    mer::ObdMonitorLinks links;
    mer::SilentNoticeScheduler notices = mer::SilentNoticeScheduler::memoryOnly();
    mer::DesktopDevices desktop;
    std::unique_ptr<mer::AppController> app;
    mtest::FakePush push;
    mtest::FakeSounds sounds;
    mtest::ListedLanguages languages{{QStringLiteral("en-IQ")}};
    // Belongs to the controller and is borrowed here for the destructor, which uses it while the
    // controller is still alive.
    mer::AppFeatures* features = nullptr;
    std::unique_ptr<tk::qt::Host> host;
    std::unique_ptr<mer::AppRouteHost> routes;
};

// A car with the catalyst code stored.
mer::sim::SimCar carWithCatalystCode() {
    // Answers the three trouble code services of OBD: 0x03 for stored, 0x07 for pending and 0x0A
    // for permanent codes. The value 0x0420 reads as P0420, and the other two lists are empty, so
    // the scan finds exactly one code.
    mer::sim::SimCar car = mer::sim::SimCar::can11();
    car.unit(QStringLiteral("engine")).codes(0x03, {0x0420}).codes(0x07, {}).codes(0x0A, {});
    return car;
}

// Plays the whole story against a single service in four windows. Each block closes its window
// before the next opens, so what carries over is the service's memory and the invite link. A
// failed ASSERT leaves this function at once, as the later sessions need what the earlier ones
// did.
void walk(const QString& lang) {
    SCOPED_TRACE(lang.toStdString());
    LinksService service;
    // Puts the language in front of the step, giving names such as "en-01-register", so the two
    // walks do not overwrite each other's pictures.
    const auto shotOf = [&](ProgramWindow& w, const char* step) { w.shot(lang + u'-' + QString::fromLatin1(step)); };
    QString inviteUrl;

    {  // The workshop registers from the settings tab and invites its customer.
        ProgramWindow w(service, lang, {service.shopUser(), "t-shop"});
        // Takes a picture just when the home did not come up, before the next line ends the walk,
        // so that there is something to look at.
        if (!w.waitShown("nav-settings")) shotOf(w, "00-start");
        ASSERT_TRUE(w.shows("nav-settings"));
        w.laterForNotices();
        ASSERT_TRUE(w.click("nav-settings"));
        ASSERT_TRUE(w.waitShown("settings-irun"));
        ASSERT_TRUE(w.click("settings-irun"));
        ASSERT_TRUE(w.waitShown("place-name"));
        ASSERT_TRUE(w.type("place-name", QStringLiteral("Karim Motors")));
        ASSERT_TRUE(w.type("place-city", QStringLiteral("Erbil")));
        shotOf(w, "01-register");
        ASSERT_TRUE(w.click("place-send"));
        ASSERT_TRUE(w.waitShown("place-go")) << service.placeOpen;
        shotOf(w, "02-registered");
        ASSERT_TRUE(w.click("place-go"));
        ASSERT_TRUE(w.waitShown("place-shell"));
        shotOf(w, "03-workshop-app");
        // The customers tab, the customer's page and its invite: the
        // service's WhatsApp chat opens with the message that holds the link.
        ASSERT_TRUE(w.waitShown("nav-place-people"));
        ASSERT_TRUE(w.click("nav-place-people"));
        ASSERT_TRUE(w.waitShown("person-1"));
        shotOf(w, "03a-customers");
        ASSERT_TRUE(w.click("person-1"));
        ASSERT_TRUE(w.waitShown("person-card"));
        // The button is there before it can be used: a click while the page is still busy would do
        // nothing, so the walk waits until it takes a tap.
        ASSERT_TRUE(w.waitEnabled("person-invite"));
        shotOf(w, "03b-customer");
        ASSERT_TRUE(w.click("person-invite"));
        ASSERT_TRUE(w.waitFor([&] { return !w.fakes->links->launched.empty(); })) << service.seen.join(u'\n').toStdString();
        ASSERT_EQ(w.fakes->links->launched.size(), 1u);
        const QUrl chat = w.fakes->links->launched.front();
        EXPECT_EQ(chat.host(), QStringLiteral("wa.me"));
        EXPECT_EQ(chat.path(), QStringLiteral("/9647701234567"));
        // The invite went straight to the WhatsApp chat, so the system's share sheet must not have
        // been used as well.
        EXPECT_TRUE(w.fakes->share->texts.isEmpty());
        // Decoding the query gives back the message as the customer reads it, with the link whole
        // again.
        const QString message = QUrlQuery(chat).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded);
        // Takes everything from the last space up to the end of the 40-character code, so the
        // captured text is the complete link.
        const QRegularExpressionMatch link = QRegularExpression(QStringLiteral("\\S+/c/[A-Za-z0-9]{40}")).match(message);
        ASSERT_TRUE(link.hasMatch()) << message.toStdString();
        inviteUrl = link.captured();
    }
    ASSERT_TRUE(inviteUrl.endsWith(QString::fromStdString(kInvite))) << inviteUrl.toStdString();

    {  // The customer ties the account, reads the car and asks about a code.
        ProgramWindow w(service, lang, {LinksService::ownerUser(), "t-owner"});
        mer::sim::ElmSimulator sim(rt::Clock::system(), carWithCatalystCode());
        // The simulator has to listen before its port is read for the form below.
        ASSERT_TRUE(sim.listen());
        ASSERT_TRUE(w.waitShown("nav-settings"));
        // The invite's web page hands the phone the app link with the same code.
        w.laterForNotices();
        // Both must hold before the link is followed, since a page cannot be opened without a
        // navigator.
        ASSERT_TRUE(w.routes->onboarded());
        ASSERT_TRUE(w.routes->navigatorUp());
        // The invite's app link, pasted on this desktop where a share code is
        // typed (the garage's "join a car"), goes where the link leads.
        ASSERT_TRUE(w.click("vehicle-switcher"));
        ASSERT_TRUE(w.waitShown("garage-join"));
        ASSERT_TRUE(w.click("garage-join"));
        ASSERT_TRUE(w.waitShown("join-code"));
        // The last piece of the web link is the invite code; the app's own link is put together
        // from it.
        ASSERT_TRUE(w.type("join-code", QStringLiteral("mervane://shop/") + inviteUrl.section(u'/', -1)));
        ASSERT_TRUE(w.click("join-go"));
        if (!w.waitShown("invite-yes")) shotOf(w, "00-no-invite");
        ASSERT_TRUE(w.shows("invite-yes")) << service.seen.join(u'\n').toStdString();
        EXPECT_FALSE(w.shows("join-code"));
        // `seen` goes back to the start of this walk, so this says that the code was not tried as
        // a share code for a car at any time.
        EXPECT_FALSE(service.seen.join(u'\n').contains(u"vehicle-invites")) << "the link is no share code";
        shotOf(w, "04-invite");
        ASSERT_TRUE(w.click("invite-yes"));
        ASSERT_TRUE(w.waitShown("shop-4"));
        // Compared as text, so the names are in sorted order without spaces. Nothing was changed
        // on the invite, which makes these the page's own settings: faults shared, records not.
        EXPECT_EQ(service.linkBody.dump(), R"({"faults":true,"records":false})");
        w.settle(40);
        shotOf(w, "05-my-workshops");
        // Back to the home, then the car's codes from the adapter.
        w.routes->popToFirst();
        w.settle();
        w.routes->open({.page = mer::RoutePage::obdScan});
        ASSERT_TRUE(w.waitShown("obd-host"));
        // The adapter is reached over a real socket on the simulator's address, so the whole
        // reading runs as with a network adapter.
        ASSERT_TRUE(w.type("obd-host", mer::sim::ElmSimulator::host()));
        ASSERT_TRUE(w.type("obd-port", QString::number(sim.port())));
        ASSERT_TRUE(w.click("obd-read"));
        // Reading the car takes many exchanges with the adapter in real time, so this wait gets a
        // minute instead of the usual twenty seconds.
        ASSERT_TRUE(w.waitFor([&] { return w.shows("ask-shop-P0420"); }, 60000));
        shotOf(w, "06-codes");
        ASSERT_TRUE(w.click("ask-shop-P0420"));
        ASSERT_TRUE(w.waitShown("ask-send"));
        shotOf(w, "07-ask");
        ASSERT_TRUE(w.click("ask-send"));
        ASSERT_TRUE(w.waitShown("case-head"));
        ASSERT_TRUE(service.sentCase.has_value());
        // The question carries the code whose button was pressed and the link from GET /me/shops,
        // which is how the service knows the workshop meant.
        EXPECT_EQ((*service.sentCase)["codes"], rt::Json::array({"P0420"}));
        EXPECT_EQ((*service.sentCase)["linkId"], 4);
        shotOf(w, "08-case");
    }

    {  // The workshop switches to its app, finds the question, takes the
       // car in, writes what it found, adds a picture, readies the car and
       // tells its customer, then goes back to the owner's side.
        ProgramWindow w(service, lang, {service.shopUser(), "t-shop"});
        // The picker hands over a PNG, yet the upload checked below must begin with the bytes FF
        // D8 FF, so the page has to turn the picture into a JPEG before sending it.
        w.fakes->pictures->nextBytes = mer::kit_test::pngOf(qRgb(40, 90, 160), 64, 48);
        service.photoBytes = mer::kit_test::pngOf(qRgb(40, 90, 160), 64, 48);
        ASSERT_TRUE(w.waitShown("nav-settings"));
        w.laterForNotices();
        // A workshop's owner still starts on the owner's side; the switch is offered there because
        // the stored user now has a shop.
        ASSERT_TRUE(w.waitShown("to-shop"));
        shotOf(w, "09-owner-home");
        ASSERT_TRUE(w.click("to-shop"));
        ASSERT_TRUE(w.waitShown("nav-place-cases"));
        EXPECT_TRUE(w.app->shopMode());
        ASSERT_TRUE(w.click("nav-place-cases"));
        ASSERT_TRUE(w.waitShown("case-61"));
        shotOf(w, "10-cases");
        ASSERT_TRUE(w.click("case-61"));
        ASSERT_TRUE(w.waitShown("case-arrived"));
        ASSERT_TRUE(w.click("case-arrived"));
        // The way to the job appears once the arrival has been answered with the job's number.
        ASSERT_TRUE(w.waitShown("case-job"));
        shotOf(w, "11-arrived");
        ASSERT_TRUE(w.click("case-job"));
        // The job's desk card: the notes and pictures cards are there.
        ASSERT_TRUE(w.waitFor([&] { return w.shows("job-summary") && w.shows("dj-notes-edit") && w.shows("job-code-P0420"); }))
            << service.seen.join(u'\n').toStdString();
        shotOf(w, "12-job");

        // What was found, with a second code: it gets a row of its own.
        ASSERT_TRUE(w.click("dj-notes-edit"));
        ASSERT_TRUE(w.waitShown("dj-found"));
        // The code is hidden in the middle of a sentence and differs from the complaint's P0420,
        // so its new row shows that codes are also read from what was found.
        ASSERT_TRUE(w.typeLines("dj-found", QStringLiteral("Catalyst worn; rear oxygen sensor slow (P0136)")));
        ASSERT_TRUE(w.type("dj-waiting", QStringLiteral("Sensor from the supplier")));
        ASSERT_TRUE(w.type("dj-km", QStringLiteral("84500")));
        shotOf(w, "13-notes");
        ASSERT_TRUE(w.click("dj-notes-ok"));
        // Waits for both effects of the save: the form is gone and the new code has its row.
        ASSERT_TRUE(w.waitFor([&] { return w.shows("job-code-P0136") && !w.shows("dj-notes-form"); })) << service.seen.join(u'\n').toStdString();
        ASSERT_TRUE(service.notes.has_value());
        // The whole request is compared, so no further field may be sent. The mileage typed as
        // "84500" must arrive as a number.
        EXPECT_EQ(*service.notes,
                  rt::Json({{"found", "Catalyst worn; rear oxygen sensor slow (P0136)"}, {"waiting_for", "Sensor from the supplier"}, {"km", 84500}}));
        EXPECT_TRUE(w.shows("job-code-P0420"));
        EXPECT_TRUE(w.shows("code-open-P0136"));
        EXPECT_TRUE(w.shows("dj-waits"));
        w.reveal("job-code-P0136");
        shotOf(w, "13b-codes");
        // A code of the job is a way to its explanation.
        ASSERT_TRUE(w.click("code-open-P0136"));
        // The page opens with the code filled in, but its button can be used a little later.
        ASSERT_TRUE(w.waitEnabled("code-explain"));
        ASSERT_TRUE(w.click("code-explain"));
        ASSERT_TRUE(w.waitShown("code-result")) << service.seen.join(u'\n').toStdString();
        EXPECT_TRUE(service.seen.contains(QStringLiteral("POST /codes/explain")));
        shotOf(w, "13c-explain");
        ASSERT_TRUE(w.back());
        // The page going away is waited for as well as the job page, since what lies below may
        // still be found while the upper page closes.
        ASSERT_TRUE(w.waitFor([&] { return !w.shows("code-result") && w.shows("dj-notes-edit"); }));

        // A picture from the camera, before the work.
        ASSERT_TRUE(w.waitEnabled("dj-photo-camera"));
        ASSERT_TRUE(w.click("dj-photo-camera"));
        ASSERT_TRUE(w.waitShown("dj-stage-before"));
        // The stage tiles take the sheet's width, not the width of their words.
        for (const char* stage : {"dj-stage-before", "dj-stage-after"}) {
            // Measured on the real widget: a tile as narrow as its words would stay under the 300
            // pixels asked for here.
            const QWidget* tile = mtest::window::clickable(*w.host, w.find(QString::fromLatin1(stage)), false);
            ASSERT_NE(tile, nullptr) << stage;
            EXPECT_GT(tile->width(), 300) << stage;
        }
        shotOf(w, "14-picture-stage");
        ASSERT_TRUE(w.click("dj-stage-before"));
        // The tile comes from the card answered to the upload, where the picture has the id 31.
        ASSERT_TRUE(w.waitShown("dj-photo-31")) << service.seen.join(u'\n').toStdString();
        ASSERT_TRUE(service.photoUpload.has_value());
        EXPECT_EQ(w.fakes->pictures->asked, std::vector<tk::PictureSource>{tk::PictureSource::camera});
        const QByteArray upload = service.photoUpload->body;
        EXPECT_TRUE(service.photoUpload->header("Content-Type").startsWith("multipart/form-data"));
        EXPECT_TRUE(upload.contains(R"(name="photo"; filename="photo.jpg")")) << upload.left(400).toStdString();
        // The blank line between the part's header and its value is what deskCard() looks for too,
        // so a change in how the parts are written would affect both places.
        EXPECT_TRUE(upload.contains("name=\"stage\"\r\n\r\nbefore\r\n")) << upload.left(400).toStdString();
        EXPECT_TRUE(upload.contains(QByteArray("\xFF\xD8\xFF", 3)));  // the picture as JPEG
        w.settle(20);
        w.reveal("dj-photo-31");
        shotOf(w, "15-picture");

        // Ready: the tell sheet opens by itself; WhatsApp gets the message.
        ASSERT_TRUE(w.waitEnabled("to-ready"));
        ASSERT_TRUE(w.click("to-ready"));
        ASSERT_TRUE(w.waitShown("tell-sheet"));
        EXPECT_EQ(service.moves, std::vector<QString>{QStringLiteral("ready")});
        ASSERT_TRUE(w.waitShown("tell-wa"));
        // Read from the screen so that it can be compared with what WhatsApp gets, whatever the
        // language of the walk.
        const QString told = mtest::window::textBelow(w.find(QStringLiteral("tell-text")));
        // The full sentence is checked in English; for Arabic the next line asks just for the two
        // names, which are the same in both.
        if (lang == u"en") EXPECT_EQ(told, QStringLiteral("Hello Ali Hassan. Your Toyota Corolla is ready to collect. \u2014 Karim Motors"));
        EXPECT_TRUE(told.contains(QStringLiteral("Karim Motors")) && told.contains(QStringLiteral("Toyota Corolla"))) << told.toStdString();
        shotOf(w, "16-tell");
        // Marks where the requests made after this point begin, for the check that follows the
        // tap.
        const qsizetype asked = service.seen.size();
        ASSERT_TRUE(w.click("tell-wa"));
        ASSERT_TRUE(w.waitFor([&] { return !w.fakes->links->launched.empty() && !w.shows("tell-sheet"); }));
        ASSERT_EQ(w.fakes->links->launched.size(), 1u);
        const QUrl chat = w.fakes->links->launched.front();
        EXPECT_EQ(chat.host(), QStringLiteral("wa.me"));
        EXPECT_EQ(chat.path(), QStringLiteral("/9647701234567"));
        EXPECT_EQ(QUrlQuery(chat).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded), told);
        // Telling sends nothing to the service: WhatsApp carries it.
        w.settle(20);
        // Loading again is allowed, so other requests may appear here; a POST would mean that the
        // message also went through the service.
        for (qsizetype i = asked; i < service.seen.size(); ++i) EXPECT_FALSE(service.seen[i].startsWith(u"POST")) << service.seen[i].toStdString();
        ASSERT_TRUE(w.waitShown("job-tell"));
        w.reveal("to-ready");
        shotOf(w, "17-ready");

        // Back to the owner's side through the shell's switch.
        ASSERT_TRUE(w.back());
        // Two pages lie above the shell, the job and under it the case. Each must be gone before
        // the next press, or the second press could hit the arrow of the page that is closing.
        ASSERT_TRUE(w.waitFor([&] { return !w.shows("job-summary"); }));
        ASSERT_TRUE(w.back());
        ASSERT_TRUE(w.waitFor([&] { return !w.shows("case-head"); }));
        ASSERT_TRUE(w.waitShown("place-switch"));
        ASSERT_TRUE(w.click("place-switch"));
        // The shell has to be gone and the owner's home back, since the switch replaces one with
        // the other.
        ASSERT_TRUE(w.waitFor([&] { return w.shows("to-shop") && !w.shows("place-shell"); }));
        EXPECT_FALSE(w.app->shopMode());
        w.laterForNotices();
        shotOf(w, "18-back-to-my-car");
    }

    {  // The customer sees the repair billed.
        ProgramWindow w(service, lang, {LinksService::ownerUser(), "t-owner"});
        ASSERT_TRUE(w.waitShown("nav-settings"));
        w.laterForNotices();
        ASSERT_TRUE(w.click("nav-settings"));
        ASSERT_TRUE(w.waitShown("settings-myshop"));
        ASSERT_TRUE(w.click("settings-myshop"));
        ASSERT_TRUE(w.waitShown("gw-repairs"));
        // The status left by the third session is "ready" and not "delivered", so the car still
        // counts as being at the workshop.
        EXPECT_TRUE(w.waitShown("in-shop-b5"));
        w.settle(40);
        shotOf(w, "19-at-the-workshop");
        ASSERT_TRUE(w.click("gw-repairs"));
        ASSERT_TRUE(w.waitShown("repair-J-105"));
        shotOf(w, "20-repairs");
    }
}

TEST(ShopLinksOnX, FromTheInviteToTheBilledRepair) {
    // On an X display this is already the inner run, started below or by hand, so both languages
    // are walked here. Each has its own service and starts from nothing.
    if (QGuiApplication::platformName() == u"xcb") {
        walk(QStringLiteral("en"));
        walk(QStringLiteral("ar"));
        return;
    }
    // Runs this one test again in a child process on a private X server. The name is a plain
    // string and must follow the test's own name, or the child would find no test to run.
    const mtest::ChildRun run = mtest::runOnPrivateX(QStringLiteral("ShopLinksOnX.FromTheInviteToTheBilledRepair"));
    // A machine without Xvfb skips the test instead of failing it, as nothing about the program
    // was learned.
    if (!run.started) GTEST_SKIP() << "no X server could be started (Xvfb missing or failing)";
    // The child's failures are not seen by this process, so its whole output is passed on as the
    // message.
    EXPECT_TRUE(run.passed()) << run.output.toStdString();
}

}  // namespace shop_links_e2e
