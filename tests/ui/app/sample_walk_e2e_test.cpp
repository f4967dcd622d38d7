// The program as a new user meets it, in a real window on an X server (an
// Xvfb this test starts itself), against the sample service that
// `tools/try.sh` starts: a fresh home folder, the language page, the sign-in
// of the sample owner or the sample workshop through the account page, then
// the screens of each side reached by clicking the real Qt controls. Every
// request the screens make must find its answer in the sample service, and
// each step is saved as a screenshot in English and Arabic
// (sample-walk/owner-* and sample-walk/workshop-* in the test's build folder).
#include "lib/ui/app/route_table.h"
#include "tests/support/sample_service.h"
#include "tests/support/xvfb.h"
#include "tests/ui/desk/desk_window.h"

#include "toolkit/controls/choice.h"

#include <QDir>
#include <QGuiApplication>
#include <QUrl>
#include <cstdio>
#include <functional>
#include <memory>
#include <gtest/gtest.h>

namespace sample_walk_e2e {
namespace {

// A full sync of the program, then `done` is set (a failure counts as done:
// the walk's own checks tell what is missing).
rt::Task<void> syncThenMark(mer::AppController* app, std::shared_ptr<bool> done) {
    try {
        auto sync = app->syncAll();
        co_await std::move(sync);
    } catch (const std::exception&) {
    }
    *done = true;
}

class Walk {
public:
    Walk(const char* side, const QString& lang) : lang_(lang), side_(QString::fromLatin1(side)) {
        // A fresh set of pictures: steps of an earlier run would sit beside this one's.
        QDir dir(QCoreApplication::applicationDirPath() + QStringLiteral("/sample-walk"));
        dir.mkpath(QStringLiteral("."));
        for (const QString& old : dir.entryList({QStringLiteral("%1-%2-*.png").arg(side_, lang)}, QDir::Files)) dir.remove(old);
        if (qEnvironmentVariableIsSet("MERVANE_WALK_LOG"))
            service.log = [](const QString& line, int status) { fprintf(stderr, "service %d %s\n", status, qPrintable(line)); };
        w = std::make_unique<desktest::DeskWindow>(service.http(), QStringLiteral("sample-walk/%1-%2").arg(side_, lang), std::nullopt, true);
    }
    // Saves the window as a picture outside the steps (what a failed step
    // showed); answers its name for the failure's message.
    std::string shotNow(const char* name) {
        w->shot(QString::fromLatin1(name));
        return std::string("see the picture ") + name;
    }
    // Saves the window as the next step's picture.
    void shot(const char* step) { w->shot(QStringLiteral("%1-%2").arg(++shots_, 2, 10, QChar(u'0')).arg(QString::fromLatin1(step))); }
    // The language page, then the sign-in of the sample user of this side.
    void signIn() {
        w->openProgram();
        ASSERT_TRUE(w->waitFor([&] { return w->visible(QStringLiteral("start-continue")); }));
        if (lang_ != u"en") ASSERT_TRUE(w->click(QStringLiteral("lang-") + lang_));
        shot("language");
        ASSERT_TRUE(w->click(QStringLiteral("start-continue")));
        ASSERT_TRUE(w->waitFor([&] { return w->visible(QStringLiteral("desktop-title")); }));
        shot("welcome");
        if (side_ == u"workshop") {
            ASSERT_TRUE(w->click(QStringLiteral("desktop-signin")));
        } else {
            ASSERT_TRUE(w->click(QStringLiteral("desktop-owner")));
            ASSERT_TRUE(w->waitFor([&] { return w->visible(QStringLiteral("tour-skip")); }));
            ASSERT_TRUE(w->click(QStringLiteral("tour-skip")));
            ASSERT_TRUE(w->waitFor([&] { return w->visible(QStringLiteral("tour-login")); }));
            ASSERT_TRUE(w->click(QStringLiteral("tour-login")));
        }
        ASSERT_TRUE(w->waitFor([&] { return w->visible(QStringLiteral("account-email")); }));
        for (const mtest::SampleSignIn& s : mtest::sampleSignIns())
            if (s.who == side_) {
                ASSERT_TRUE(w->type(QStringLiteral("account-email"), s.email));
                ASSERT_TRUE(w->type(QStringLiteral("account-password"), s.password));
            }
        shot("sign-in");
        ASSERT_TRUE(w->click(QStringLiteral("account-submit")));
    }
    // Opens the page keyed `page` by clicking `key` (waiting for it to be shown).
    bool open(const char* key, const char* page) {
        const QString k = QString::fromLatin1(key), p = QString::fromLatin1(page);
        return w->waitFor([&] { return w->visible(k); }) && w->clickUntil(k, [&] { return w->visible(p); });
    }
    // Opens an owner's tool: its tile on the home tab when it is in sight,
    // else through the tools page, as a user looks for it.
    bool tool(const char* id, const char* page) {
        const QString tile = QStringLiteral("tool-") + QString::fromLatin1(id), p = QString::fromLatin1(page);
        if (w->visible(tile)) return w->clickUntil(tile, [&] { return w->visible(p); });
        if (!w->clickUntil(QStringLiteral("tools-search-field"), [&] { return w->visible(QStringLiteral("tools-query")); })) return false;
        return w->clickUntil(tile, [&] { return w->visible(p); });
    }
    // Opens a page as a notice, an app link or another screen does.
    void go(mer::AnyPage page) {
        tk::Element* root = w->find(QStringLiteral("home-shell"));
        if (!root) root = w->find(QStringLiteral("place-shell"));
        ASSERT_TRUE(root);
        rt::spawn(mer::pushRoute(root->ref(), std::move(page)));
        w->settle(20);
    }
    // Runs the program's sync once `written` holds (the write reached the
    // service), then once more: the lists the screens show were fetched again.
    void refetched(const std::function<bool()>& written) {
        EXPECT_TRUE(w->waitFor(written)) << "the write never reached the service";
        for (int i = 0; i < 2; ++i) {
            auto done = std::make_shared<bool>(false);
            rt::spawn(syncThenMark(w->app.get(), done));
            EXPECT_TRUE(w->waitFor([&] { return *done; }));
        }
        w->settle(20);
    }
    // The sample car's collection holds an entry whose `field` is `value`.
    bool kept(const char* collection, const char* field, const QString& value) {
        for (const rt::Json& e : service.state()["owner"]["cars"]["v1"][collection])
            if (e.is_object() && e.value(field, rt::Json()) == rt::fromQString(value)) return true;
        return false;
    }
    // An invite of the sample workshop to its customer Sara Ahmed, as its
    // link carries it.
    QString workshopInvite() {
        rt::HttpRequest r;
        r.method = "POST";
        r.url = QUrl(service.baseUrl() + QStringLiteral("/api/v1/shop/people/3/invite"));
        r.headers.append({"Authorization", "Bearer " + mtest::SampleService::tokenOf(QStringLiteral("workshop")).toLatin1()});
        const rt::Json link = rt::tryParseJson(service.answer(r).response.body).value_or(rt::Json::object());
        return QString::fromStdString(link.value("url", std::string())).section(u'/', -1);
    }
    // What the screens asked that the sample service did not answer.
    QString unanswered() const {
        QStringList out;
        for (const QString& line : service.unanswered()) out << line;
        out.removeDuplicates();
        return out.join(u'\n');
    }

    mtest::SampleService service;
    std::unique_ptr<desktest::DeskWindow> w;

    // A job of the workshop as the service keeps it.
    const rt::Json& job(qint64 id) {
        for (const rt::Json& j : service.state()["shop"]["jobs"])
            if (j.value("id", qint64(0)) == id) return j;
        static const rt::Json none = rt::Json::object();
        return none;
    }

private:
    QString lang_, side_;
    int shots_ = 0;
};

void ownerWalk(const QString& lang) {
    SCOPED_TRACE(lang.toStdString());
    Walk walk("owner", lang);
    desktest::DeskWindow& w = *walk.w;
    walk.signIn();
    if (::testing::Test::HasFatalFailure()) return;
    // The home tab of the sample car, once its figures have counted up.
    ASSERT_TRUE(w.waitFor([&] { return w.visible(QStringLiteral("home-variant-line")); })) << walk.unanswered().toStdString();
    if (w.waitFor([&] { return w.visible(QStringLiteral("offer-later")); }, 3000)) EXPECT_TRUE(w.click(QStringLiteral("offer-later")));
    // The sample catalog came with the sign-in's sync.
    EXPECT_TRUE(w.waitFor([&] { return w.app->catalog().bundle().revision() == walk.service.catalogRevision(); }, 10000))
        << w.app->catalog().bundle().revision();
    w.waitFor([] { return false; }, 2500);  // the hero's figures count up
    walk.shot("home");

    // The parts store: the catalogue, a product into the cart, the checkout
    // and the order it makes, then the orders.
    ASSERT_TRUE(walk.open("tool-main-shop", "product-g-7"));
    walk.shot("store");
    ASSERT_TRUE(walk.open("product-g-7", "product-add"));
    ASSERT_TRUE(w.click(QStringLiteral("product-add")));
    w.settle(20);
    walk.shot("product");
    ASSERT_TRUE(w.back());
    ASSERT_TRUE(walk.open("shop-cart", "cart-checkout"));
    walk.shot("cart");
    ASSERT_TRUE(walk.open("cart-checkout", "co-place"));
    EXPECT_TRUE(w.type(QStringLiteral("co-phone"), QStringLiteral("07501234567")));
    EXPECT_TRUE(w.type(QStringLiteral("co-address"), QStringLiteral("Karrada, street 52")));
    if (tk::Element* city = w.find(QStringLiteral("co-city")))
        if (const auto* d = dynamic_cast<const tk::RawDropdown*>(&city->widget())) d->args.onChanged(0);
    w.settle(10);
    walk.shot("checkout");
    ASSERT_TRUE(w.clickUntil(QStringLiteral("co-place"), [&] { return w.visible(QStringLiteral("order-status")); }));
    walk.shot("order");
    ASSERT_TRUE(w.back());
    ASSERT_TRUE(walk.open("shop-orders", "order-MV100001"));
    walk.shot("orders");
    while (w.back()) {
    }

    // The chassis number and its recalls.
    EXPECT_TRUE(walk.tool("vin", "vin-check"));
    EXPECT_TRUE(w.clickUntil(QStringLiteral("vin-check"), [&] { return w.visible(QStringLiteral("vin-facts")); }));
    walk.shot("vin");
    EXPECT_TRUE(w.clickUntil(QStringLiteral("recall-load"), [&] {
        w.scrollToEnd();
        return w.shows(QStringLiteral("recall-none"));
    }));
    walk.shot("recalls");
    while (w.back()) {
    }

    // The reminders and the reminder form.
    EXPECT_TRUE(walk.tool("reminders", "reminder-add"));
    walk.shot("reminders");
    EXPECT_TRUE(walk.open("reminder-add", "reminder-title"));
    EXPECT_TRUE(w.type(QStringLiteral("reminder-title"), QStringLiteral("Brake fluid")));
    walk.shot("reminder-form");
    EXPECT_TRUE(w.click(QStringLiteral("reminder-cancel")));
    while (w.back()) {
    }

    // The assistant's answer to a question.
    EXPECT_TRUE(walk.tool("assistant", "assistant-suggest-0"));
    EXPECT_TRUE(w.clickUntil(QStringLiteral("assistant-suggest-0"), [&] { return w.shows(QStringLiteral("assistant-answer-0")); }));
    walk.shot("assistant");
    while (w.back()) {
    }

    // Pages a user reaches from elsewhere (a notice, a message, a bill's
    // link): the repair case, a workshop's bill and the directory.
    walk.go(mer::CasePage{.caseId = 9});
    EXPECT_TRUE(w.waitFor([&] { return w.showsText(QStringLiteral("Karim Motors")); }));
    w.settle(30);
    walk.shot("case");
    while (w.back()) {
    }
    walk.go(mer::BillPage{.token = QStringLiteral("SAMPLE-BILL-42")});
    EXPECT_TRUE(w.waitFor([&] { return w.showsText(QStringLiteral("Karim Motors")); }));
    w.settle(30);
    walk.shot("bill");
    while (w.back()) {
    }
    walk.go(mer::CentersPage{});
    EXPECT_TRUE(w.waitFor([&] { return w.visible(QStringLiteral("centers-list")); }));
    w.settle(30);
    walk.shot("directory");
    while (w.back()) {
    }

    // What the owner writes is still there after the next fetch: a fuel
    // fill, a paper and a reminder of the owner's own.
    const QString fill = lang == u"en" ? QStringLiteral("Filled before the trip") : QStringLiteral(u"تعبئة قبل السفر");
    EXPECT_TRUE(walk.tool("expenses", "exp-add-fuel"));
    EXPECT_TRUE(w.clickUntil(QStringLiteral("exp-add-fuel"), [&] { return w.visible(QStringLiteral("exp-liters")); }));
    EXPECT_TRUE(w.type(QStringLiteral("exp-amount"), QStringLiteral("44000")));
    EXPECT_TRUE(w.type(QStringLiteral("exp-liters"), QStringLiteral("38")));
    EXPECT_TRUE(w.type(QStringLiteral("exp-odometer"), QStringLiteral("61690")));
    EXPECT_TRUE(w.type(QStringLiteral("exp-note"), fill));
    walk.shot("fuel-form");
    EXPECT_TRUE(w.clickUntil(QStringLiteral("exp-save"), [&] { return !w.visible(QStringLiteral("exp-liters")); }));
    walk.refetched([&] { return walk.kept("expenses", "note", fill); });
    EXPECT_TRUE(w.waitFor([&] { return w.showsText(fill); })) << "the fill is gone after the fetch";
    walk.shot("fuel-kept");
    while (w.back()) {
    }

    EXPECT_TRUE(walk.tool("documents", "doc-add"));
    EXPECT_TRUE(w.clickUntil(QStringLiteral("doc-add"), [&] { return w.visible(QStringLiteral("doc-number")); }));
    if (w.visible(QStringLiteral("doc-kind-inspection"))) EXPECT_TRUE(w.click(QStringLiteral("doc-kind-inspection")));
    EXPECT_TRUE(w.type(QStringLiteral("doc-number"), QStringLiteral("TI-58812")));
    walk.shot("paper-form");
    EXPECT_TRUE(w.clickUntil(QStringLiteral("doc-save"), [&] { return !w.visible(QStringLiteral("doc-number")); }));
    walk.refetched([&] { return walk.kept("documents", "number", QStringLiteral("TI-58812")); });
    EXPECT_TRUE(w.waitFor([&] { return w.showsText(QStringLiteral("TI-58812")); })) << "the paper is gone after the fetch";
    EXPECT_TRUE(w.showsText(QStringLiteral("INS-204518"))) << "the sample's insurance paper";
    walk.shot("papers");
    while (w.back()) {
    }

    const QString own = lang == u"en" ? QStringLiteral("Brake fluid") : QStringLiteral(u"زيت البريك");
    EXPECT_TRUE(walk.tool("reminders", "reminder-add"));
    EXPECT_TRUE(w.waitFor([&] { return w.visible(QStringLiteral("reminder-odometer")) && !w.visible(QStringLiteral("reminder-odometer-stale")); }))
        << "the reminders know the odometer";
    EXPECT_TRUE(walk.open("reminder-add", "reminder-title"));
    EXPECT_TRUE(w.type(QStringLiteral("reminder-title"), own));
    EXPECT_TRUE(w.type(QStringLiteral("reminder-km"), QStringLiteral("70000")));
    walk.shot("reminder-own");
    EXPECT_TRUE(w.clickUntil(QStringLiteral("reminder-save"), [&] { return !w.visible(QStringLiteral("reminder-title")); }));
    walk.refetched([&] { return walk.kept("reminders", "title", own); });
    while (w.back()) {
    }
    EXPECT_TRUE(walk.tool("reminders", "reminder-add"));
    EXPECT_TRUE(w.waitFor([&] { return w.showsText(own); })) << "the reminder is gone after the fetch";
    for (const rt::Json& r : walk.service.state()["owner"]["cars"]["v1"]["reminders"])
        if (r.value("title", rt::Json()) == rt::fromQString(own)) w.scrollTo(QStringLiteral("reminder-") + QString::fromStdString(r.value("id", std::string())));
    walk.shot("reminders-kept");
    while (w.back()) {
    }

    // Sharing the car: a code for the family; a workshop's invite, opened by its link.
    walk.go(mer::ShareCarPage{});
    EXPECT_TRUE(w.clickUntil(QStringLiteral("invite-new"), [&] { return w.visible(QStringLiteral("invite-code-text")); }));
    walk.shot("share-car");
    while (w.back()) {
    }
    const QString token = walk.workshopInvite();
    walk.go(mer::ShopInvitePage{.code = token});
    EXPECT_TRUE(w.waitFor([&] { return w.visible(QStringLiteral("invite-yes")); }));
    walk.shot("shop-invite");
    EXPECT_TRUE(w.clickUntil(QStringLiteral("invite-yes"), [&] { return !w.visible(QStringLiteral("invite-yes")); }));
    EXPECT_EQ(walk.service.state()["owner"]["shops"].size(), 1u);
    while (w.back()) {
    }

    // The car's history: the owner's own VIN, then one nobody shares.
    walk.go(mer::CarHistoryPage{});
    EXPECT_TRUE(w.clickUntil(QStringLiteral("ah-mine"), [&] { return !w.visible(QStringLiteral("ah-mine")); }));
    EXPECT_TRUE(w.clickUntil(QStringLiteral("ah-look"), [&] { return w.visible(QStringLiteral("ah-records-0")); }));
    w.settle(20);
    walk.shot("history-own");
    EXPECT_TRUE(w.type(QStringLiteral("ah-vin"), QStringLiteral("1HGCM82633A004352")));
    EXPECT_TRUE(w.clickUntil(QStringLiteral("ah-look"), [&] { return w.visible(QStringLiteral("ah-owners-empty")); }));
    walk.shot("history-other");
    while (w.back()) {
    }
    EXPECT_TRUE(walk.unanswered().isEmpty()) << walk.unanswered().toStdString();
}

void workshopWalk(const QString& lang) {
    SCOPED_TRACE(lang.toStdString());
    Walk walk("workshop", lang);
    desktest::DeskWindow& w = *walk.w;
    walk.signIn();
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(w.waitFor([&] { return w.visible(QStringLiteral("place-title")); })) << walk.unanswered().toStdString();
    EXPECT_TRUE(w.waitFor([&] { return w.visible(QStringLiteral("place-new-job")); })) << walk.unanswered().toStdString();
    w.settle(20);
    walk.shot("home");

    // The jobs, a job's page with its fault guide and live data, and telling
    // the customer when the car is ready.
    ASSERT_TRUE(w.tab(QStringLiteral("place-jobs")));
    ASSERT_TRUE(w.waitFor([&] { return w.visible(QStringLiteral("job-5")); }));
    walk.shot("jobs");
    ASSERT_TRUE(w.clickUntil(QStringLiteral("job-5"), [&] { return w.shows(QStringLiteral("job-summary")); }));
    w.settle(40);
    walk.shot("job");
    if (w.waitFor([&] { return w.visible(QStringLiteral("jf-code-P0301")); }, 5000)) {
        EXPECT_TRUE(w.clickUntil(QStringLiteral("jf-code-P0301"), [&] { return w.shows(QStringLiteral("fg-check-P0301-coil")); }));
        walk.shot("fault-guide");
        EXPECT_TRUE(w.back());
    } else {
        ADD_FAILURE() << "the job shows no fault code";
    }
    w.scrollToEnd();
    EXPECT_TRUE(w.waitFor([&] { return w.visible(QStringLiteral("lv-sessions")) || w.visible(QStringLiteral("lv-none")); }));
    w.scrollTo(QStringLiteral("job-live"));
    walk.shot("job-live");
    EXPECT_TRUE(w.waitFor([&] { return w.visible(QStringLiteral("to-ready")); }));
    if (w.click(QStringLiteral("to-ready"))) {
        EXPECT_TRUE(w.waitFor([&] { return w.visible(QStringLiteral("tell-sheet")); }));
        walk.shot("tell-customer");
        EXPECT_TRUE(w.click(QStringLiteral("tell-later")));
    }
    EXPECT_TRUE(w.toShell());

    // A part from the stock onto a job, with its name and price, then the
    // customer asked to agree to the work.
    ASSERT_TRUE(w.tab(QStringLiteral("place-jobs")));
    ASSERT_TRUE(w.waitFor([&] { return w.visible(QStringLiteral("job-6")); }));
    w.scrollTo(QStringLiteral("job-6"));
    ASSERT_TRUE(w.clickUntil(QStringLiteral("job-6"), [&] { return w.shows(QStringLiteral("job-summary")); })) << walk.shotNow("job-6-missed");
    w.settle(20);
    w.scrollTo(QStringLiteral("dj-add-part"));
    EXPECT_TRUE(w.clickUntil(QStringLiteral("dj-add-part"), [&] { return w.visible(QStringLiteral("dj-item-q")); }));
    EXPECT_TRUE(w.type(QStringLiteral("dj-item-q"), QStringLiteral("coil"), true));
    EXPECT_TRUE(w.waitFor([&] { return w.visible(QStringLiteral("dj-item-8")); }));
    walk.shot("stock-picker");
    EXPECT_TRUE(w.clickUntil(QStringLiteral("dj-item-8"), [&] { return w.visible(QStringLiteral("dj-line-ok")); }));
    EXPECT_TRUE(w.clickUntil(QStringLiteral("dj-line-ok"), [&] { return !w.visible(QStringLiteral("dj-line-ok")); }));
    EXPECT_TRUE(w.waitFor([&] { return w.showsText(QStringLiteral("Ignition coil")) && w.showsText(QStringLiteral("25,000")); }))
        << "the line from the stock has its name and price";
    const rt::Json& lines = walk.job(6)["lines"];
    if (!lines.empty()) w.scrollTo(QStringLiteral("dj-line-%1").arg(lines.back().value("id", qint64(0))));
    walk.shot("job-part");
    w.scrollTo(QStringLiteral("dj-ask"));
    EXPECT_TRUE(w.clickUntil(QStringLiteral("dj-ask"), [&] { return walk.job(6)["money"].contains("askedAt"); }))
        << "the customer was not asked";
    // The card comes back from the service asked: its button now asks again.
    EXPECT_TRUE(w.waitFor([&] { return w.showsText(lang == u"en" ? QStringLiteral("Ask again") : QStringLiteral(u"اسأل مرة ثانية")); }));
    w.scrollTo(QStringLiteral("dj-ask"));
    walk.shot("job-asked");
    EXPECT_TRUE(w.toShell());

    // A customer and the statement of the account.
    ASSERT_TRUE(w.tab(QStringLiteral("place-people")));
    EXPECT_TRUE(w.waitFor([&] { return w.visible(QStringLiteral("person-4")); }));
    walk.shot("customers");
    EXPECT_TRUE(w.clickUntil(QStringLiteral("person-4"), [&] { return w.shows(QStringLiteral("person-card")); }));
    walk.shot("customer");
    EXPECT_TRUE(w.toShell());

    // The office's pages from the more tab: the scan-mail inbox, the stock,
    // the till, the bills and a bill.
    struct Page {
        const char* tile;
        const char* shown;
        const char* step;
    };
    for (const Page& p : {Page{"more-mail", "ml-address", "mail"}, Page{"more-stock", "ds-item-1", "stock"}, Page{"more-cash", "cash-write", "till"},
                          Page{"more-docs", "dj-doc-13", "bills"}, Page{"more-due", "due-row-2", "owed"}, Page{"more-reports", "rep-iqd-sales", "reports"}}) {
        const QString shown = QString::fromLatin1(p.shown);
        EXPECT_TRUE(w.tile(QString::fromLatin1(p.tile)) && w.waitFor([&] { return w.visible(shown); })) << p.tile;
        w.settle(30);
        walk.shot(p.step);
        if (QLatin1String(p.step) == QLatin1String("bills") && w.clickUntil(QStringLiteral("dj-doc-13"), [&] { return w.shows(QStringLiteral("dj-doc-lines")); })) {
            w.settle(20);
            walk.shot("bill");
        }
        EXPECT_TRUE(w.toShell()) << p.tile;
    }

    // The stock: a search, then each filter chip.
    EXPECT_TRUE(w.tile(QStringLiteral("more-stock")) && w.waitFor([&] { return w.visible(QStringLiteral("ds-item-1")); }));
    EXPECT_TRUE(w.type(QStringLiteral("ds-stock-q"), QStringLiteral("coil"), true));
    EXPECT_TRUE(w.waitFor([&] { return w.visible(QStringLiteral("ds-item-8")) && !w.visible(QStringLiteral("ds-item-1")); })) << "the search";
    walk.shot("stock-search");
    EXPECT_TRUE(w.type(QStringLiteral("ds-stock-q"), QStringLiteral(" "), true));
    EXPECT_TRUE(w.waitFor([&] { return w.visible(QStringLiteral("ds-item-1")); }));
    EXPECT_TRUE(w.click(QStringLiteral("ds-show-low")));
    EXPECT_TRUE(w.waitFor([&] { return w.visible(QStringLiteral("ds-item-4")) && !w.visible(QStringLiteral("ds-item-1")); })) << "the low filter";
    walk.shot("stock-low");
    EXPECT_TRUE(w.click(QStringLiteral("ds-show-labor")));
    EXPECT_TRUE(w.waitFor([&] { return w.visible(QStringLiteral("ds-item-2")) && !w.visible(QStringLiteral("ds-item-4")); })) << "the labour filter";
    walk.shot("stock-labor");
    EXPECT_TRUE(w.toShell());

    // A till entry, then the day's list with it.
    const QString note = lang == u"en" ? QStringLiteral("Generator fuel") : QStringLiteral(u"بانزين المولدة");
    EXPECT_TRUE(w.tile(QStringLiteral("more-cash")) && w.waitFor([&] { return w.visible(QStringLiteral("cash-write")); }));
    EXPECT_TRUE(w.clickUntil(QStringLiteral("cash-write"), [&] { return w.visible(QStringLiteral("entry-amount")); }));
    EXPECT_TRUE(w.type(QStringLiteral("entry-amount"), QStringLiteral("15000")));
    EXPECT_TRUE(w.type(QStringLiteral("entry-note"), note));
    walk.shot("till-entry");
    EXPECT_TRUE(w.clickUntil(QStringLiteral("entry-save"), [&] { return !w.visible(QStringLiteral("entry-amount")); }));
    EXPECT_TRUE(w.waitFor([&] { return w.showsText(note); })) << "the entry is not in the day's list";
    w.scrollToEnd();
    walk.shot("till-after");
    EXPECT_TRUE(w.toShell());
    EXPECT_TRUE(walk.unanswered().isEmpty()) << walk.unanswered().toStdString();
}

TEST(SampleWalkOnX, TheOwnersSideThroughTheSampleService) {
    if (QGuiApplication::platformName() == u"xcb") {
        ownerWalk(QStringLiteral("en"));
        ownerWalk(QStringLiteral("ar"));
        return;
    }
    const mtest::ChildRun run = mtest::runOnPrivateX(QStringLiteral("SampleWalkOnX.TheOwnersSideThroughTheSampleService"));
    if (!run.started) GTEST_SKIP() << "no X server could be started (Xvfb missing or failing)";
    EXPECT_TRUE(run.passed()) << run.output.toStdString();
}

TEST(SampleWalkOnX, TheWorkshopsSideThroughTheSampleService) {
    if (QGuiApplication::platformName() == u"xcb") {
        workshopWalk(QStringLiteral("en"));
        workshopWalk(QStringLiteral("ar"));
        return;
    }
    const mtest::ChildRun run = mtest::runOnPrivateX(QStringLiteral("SampleWalkOnX.TheWorkshopsSideThroughTheSampleService"));
    if (!run.started) GTEST_SKIP() << "no X server could be started (Xvfb missing or failing)";
    EXPECT_TRUE(run.passed()) << run.output.toStdString();
}

}  // namespace
}  // namespace sample_walk_e2e
