// The office screens drawn offscreen in English and Arabic, at the window's
// smallest size (900 x 600) and a large one, to PNG files in this test's
// build folder (office-*.png), to be looked at. Each render also checks that
// the page shows a title from the text table in the render's language and
// values of the test's data.
#include "lib/core/desk/job_calls.h"
#include "lib/core/look/look.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/theme.h"
#include "lib/ui/desk/office/history_screen.h"
#include "lib/ui/desk/office/office_search_screen.h"
#include "lib/ui/desk/office/mail_screen.h"
#include "lib/ui/desk/office/people_screens.h"
#include "lib/ui/desk/office/reports_screen.h"
#include "lib/ui/desk/office/sale_till.h"
#include "lib/ui/desk/office/shop_settings_screen.h"
#include "lib/ui/desk/office/sync_screen.h"
#include "lib/ui/kit/style.h"
#include "tests/support/offscreen_render.h"
#include "tests/support/shown_texts.h"
#include "tests/ui/desk/office/office_rig.h"
#include "toolkit/animation/controller.h"
#include "toolkit/qt/renderer.h"
#include "toolkit/testing/motion.h"

#include <QCoreApplication>
#include <QDate>
#include <QDeadlineTimer>
#include <QImage>
#include <QLayout>
#include <QSet>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>

namespace office_renders_test_t {

using officetest::js;

// The element keyed `key` in the host's tree, or null.
tk::Element* keyed(tk::qt::Host& host, const QString& key) {
    tk::Element* found = nullptr;
    // Depth first, stopping at the first match: once `found` is set, the calls still made for
    // later siblings return at once.
    std::function<void(tk::Element*)> walk = [&](tk::Element* e) {
        if (found || !e) return;
        if (e->widget().key().value() == key) {
            found = e;
            return;
        }
        e->visitChildren(walk);
    };
    walk(host.binding().rootElement());
    return found;
}

bool press(tk::qt::Host& host, const QString& key) {
    tk::Element* e = keyed(host, key);
    if (!e) return false;
    // The key may sit on a wrapper, so the search starts at the keyed element and goes down to the
    // first one with a tap handler.
    std::function<bool(tk::Element*)> tapIn = [&](tk::Element* x) -> bool {
        // Calls the tap handler itself, with no pointer event, so a target below the window's edge
        // can be pressed too.
        if (const auto target = x->widget().tapTarget(); target.onTap) {
            target.onTap();
            return true;
        }
        bool done = false;
        // `done ||` comes first so that after one handler has run, later siblings are not tapped
        // as well.
        x->visitChildren([&](tk::Element* c) { done = done || tapIn(c); });
        return done;
    };
    return tapIn(e);
}

// Writes into the text field keyed `key` as if typed (its change handler runs).
bool typeInto(tk::qt::Host& host, const QString& key, const QString& text) {
    tk::Element* e = keyed(host, key);
    if (!e) return false;
    // The field itself, or the one a number field keyed so holds.
    const auto found = tk::testing::find::descendant(tk::testing::find::byKey(key), tk::testing::find::byType<tk::TextField>())
                           .evaluate(host.binding().rootElement());
    // Moves down to the first text field inside only when the keyed widget is not one itself. With
    // none inside, `e` stays and the cast below gives null.
    if (!dynamic_cast<const tk::TextField*>(&e->widget()) && !found.empty()) e = found.front();
    const auto* field = dynamic_cast<const tk::TextField*>(&e->widget());
    if (!field || !field->args.controller) return false;
    // The controller gets the text first, so that a change handler that reads it back finds the
    // new words.
    field->args.controller->setText(text);
    if (field->args.onChanged) field->args.onChanged(text);
    return true;
}

using mtest::offscreen::settle;

// The text table in `lang`.
std::unique_ptr<mer::AppLocalizations> texts(const char* lang) { return mer::lookupAppLocalizations(QString::fromLatin1(lang)); }

// Draws `page` in an app of its own, with the light theme and the given language, using the rig's
// harness and clock. `act`, if given, then works the page like a user, and `words` must be showing
// when the picture is saved.
void render(const QString& name, officetest::Rig& r, const char* lang, tk::WidgetPtr page, QSize size, const QStringList& words,
            const std::function<void(tk::qt::Host&, rt::FakeClock&)>& act = {}) {
    const mer::MerStyle style;
    const tk::ThemeData theme = mer::buildTheme(mer::builtInLightPalette(), tk::Brightness::light, style);
    tk::WidgetPtr root = r.h.wrap(tk::App({.home = std::move(page),
                                           .theme = theme,
                                           .themeMode = tk::ThemeMode::light,
                                           .locale = tk::Locale{QString::fromLatin1(lang)},
                                           .localizationsDelegates = mer::appDelegates()}));
    // Runs on the rig's fake clock, the same one handed to `act`, so settling in there moves the
    // time this window sees.
    mtest::offscreen::Page window(std::move(root), size, r.t.clock());
    if (act) {
        act(window.host, r.t.clock());
        window.settle(60);
    }
    QCoreApplication::processEvents();
    // For example office-sale-ar-900.png. The height is not in the name, so two pictures of one
    // name, language and width would overwrite each other; the long reports page therefore goes by
    // a name of its own.
    const QString path = QStringLiteral("%1/office-%2-%3-%4.png")
                             .arg(QCoreApplication::applicationDirPath(), name, QString::fromLatin1(lang))
                             .arg(size.width());
    mtest::offscreen::saveShowing(window.host, window.picture(), path, words);
}

const QSize kSmall{900, 600}, kLarge{1920, 1080};

class OfficeRenders : public ::testing::Test {
protected:
    // Held by the fixture, so it is in force from before each test's body until after it. Without
    // it a picture could catch a form halfway through opening.
    tk::testing::ReducedMotion still_;  // every animation at its end
};

// A queue with a refused write, a clash, a waiting write and a sent one.
void fillQueue(officetest::Rig& r) {
    // The app must be running before the calls below can be built from its parts.
    r.start();
    // Answers by the customer's name, so that the queued sales end in different ways: Ali Hassan
    // is refused for its data, Sara Karim clashes with 409, Omar is accepted with notes, and any
    // other name is plainly accepted.
    r.sellAnswer = [](const rt::Json& b) -> mtest::FakeAnswer {
        const std::string who = b.value("name", "");
        if (who == "Ali Hassan") return officetest::refusal(422, "validation_failed", "The price of the filter is missing");
        if (who == "Sara Karim") return officetest::refusal(409, "car_open");
        rt::Json answer = {{"id", 700}, {"no", "S-1042"}, {"kind", "sale"}};
        // The answer is still a 200; its notes report a stock of -2 and two fields of an edit, one
        // empty and one a number.
        if (who == "Omar") answer["sync"] = js(R"([{"kind":"stock_minus","name":"Oil filter 1.6","qty":-2},
            {"kind":"edit","fields":{"note":"","km":128000}}])");
        return mtest::FakeAnswer::json(200, answer);
    };
    const mer::DeskJobsCalls calls(r.h.app->api(), r.h.app->desk(), r.h.app->authedRun());
    auto sell = [&](const char* who, const char* amount) {
        rt::Json body = {{"currency", "IQD"}, {"client_key", mer::deskKey().toStdString()}, {"name", who}, {"amount", amount},
                         {"lines", rt::Json::array({{{"kind", "labor"}, {"name", "x"}, {"qty", "1"}}, {{"kind", "part"}}})}};
        // Runs the call to its end; while offline that means the sale has gone into the queue, not
        // to the server.
        r.h.run(calls.sell({}, std::move(body)));
    };
    // Four sales are queued offline, then flush() sends them and gets the answers above. Going
    // offline again before the fifth leaves Mustafa's waiting and gives the banner something to
    // say.
    r.h.service.offline = true;
    for (const char* who : {"Ali Hassan", "Sara Karim", "Omar", "Zainab"}) sell(who, "25,000");
    r.h.service.offline = false;
    r.flush();
    r.h.service.offline = true;
    sell("Mustafa", "7,500");
}

TEST_F(OfficeRenders, QueueScreenAndBanner) {
    for (const char* lang : {"en", "ar"}) {
        for (const QSize size : {kSmall, kLarge}) {
            officetest::Rig r(lang);
            // Leaves the rig offline, which the banner drawn second depends on.
            fillQueue(r);
            // The first phrase is the server's own reason, so the refused write must show it; Sara
            // Karim stands for the clash.
            render("sync", r, lang, std::make_shared<mer::DeskSyncScreen>(), size, {QStringLiteral("The price of the filter is missing"), QStringLiteral("Sara Karim")});
            // The banner says the desk works offline on its copy.
            render("banner", r, lang,
                   tk::Scaffold({.body = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                     .children = {std::make_shared<mer::DeskSyncBanner>()}})}),
                   size, {texts(lang)->deskOffBanner()});
        }
    }
}

TEST_F(OfficeRenders, QuickSale) {
    for (const char* lang : {"en", "ar"}) {
        for (const QSize size : {kSmall, kLarge}) {
            officetest::Rig r(lang);
            r.start();
            render("sale", r, lang, std::make_shared<mer::QuickSaleScreen>(), size, {texts(lang)->gwSell(), texts(lang)->djPickCustomer()}, [](tk::qt::Host& host, rt::FakeClock& clock) {
                EXPECT_TRUE(press(host, QStringLiteral("dj-till-labor")));
                EXPECT_TRUE(press(host, QStringLiteral("dj-till-item")));
                // The new lines' fields exist only after a rebuild, so typeInto would find nothing
                // without this.
                settle(host, clock, 5);
                EXPECT_TRUE(typeInto(host, QStringLiteral("dj-till-line-name-0"), QStringLiteral("Brake pads fitting")));
                EXPECT_TRUE(typeInto(host, QStringLiteral("dj-till-line-price-0"), QStringLiteral("15,000")));
                EXPECT_TRUE(typeInto(host, QStringLiteral("dj-till-line-name-1"), QStringLiteral("Front brake pads")));
                EXPECT_TRUE(typeInto(host, QStringLiteral("dj-till-line-qty-1"), QStringLiteral("2")));
                EXPECT_TRUE(typeInto(host, QStringLiteral("dj-till-line-price-1"), QStringLiteral("22,500")));
                // An Arabic name in both languages, so the English picture also shows text running
                // the other way.
                EXPECT_TRUE(typeInto(host, QStringLiteral("dj-till-name"), QStringLiteral("علي حسن")));
                EXPECT_TRUE(typeInto(host, QStringLiteral("dj-till-paid"), QStringLiteral("50,000")));
            });
        }
    }
}

TEST_F(OfficeRenders, Search) {
    for (const char* lang : {"en", "ar"}) {
        for (const QSize size : {kSmall, kLarge}) {
            officetest::Rig r(lang);
            // Answers the same four rows whatever is asked, one of each kind, some mixing Latin
            // text, digits and Arabic. The car row also carries the id of its contact.
            r.route("GET /shop/find", [](const rt::HttpRequest&) {
                return mtest::FakeAnswer::json(200, js(R"({"data":[
                    {"kind":"job","id":31,"name":"Kia Rio · 45123 بغداد","sub":"J-31 · Sara Karim"},
                    {"kind":"customer","id":2,"name":"Ali Hassan","sub":"07801112222"},
                    {"kind":"car","id":5,"name":"Toyota Corolla","sub":"77 A 4411 · علي حسن","contactId":2},
                    {"kind":"item","id":8,"name":"Oil filter 1.6","sub":"Bosch"}]})"));
            });
            r.start();
            render("search", r, lang, std::make_shared<mer::DeskSearchScreen>(), size, {texts(lang)->doSearch(), QStringLiteral("Ali Hassan"), QStringLiteral("Oil filter 1.6")}, [](tk::qt::Host& host, rt::FakeClock& clock) {
                // Typing through the change handler sets the search going; settling then gives the
                // request and its answer time to reach the page.
                EXPECT_TRUE(typeInto(host, QStringLiteral("find-q"), QStringLiteral("ali")));
                settle(host, clock, 20);
            });
        }
    }
}

TEST_F(OfficeRenders, MailInboxAndSettings) {
    for (const char* lang : {"en", "ar"}) {
        for (const QSize size : {kSmall, kLarge}) {
            officetest::Rig r(lang);
            // One mail waits with a car's details and one has found its job, so both lists in the
            // answer have a row.
            r.route("GET /shop/mail", [](const rt::HttpRequest&) {
                return mtest::FakeAnswer::json(200, js(R"({"ready":true,"inbox":true,"address":"w7-k2@in.example","canRenew":true,
                    "waiting":[{"id":3,"reason":"several","sender":"tool@x.example","subject":"Rio 45123","codes":2,"hasFile":true,
                                "tool":"Scanmate S7","make":"Kia","model":"Rio","year":2019,"vin":"KNADN512345678901"}],
                    "recent":[{"id":5,"tool":"Scanmate","job":{"id":31,"no":"J-31","car":"Kia Rio"}}]})"));
            });
            r.route("GET /shop/settings", [](const rt::HttpRequest&) {
                return mtest::FakeAnswer::json(200, js(R"({"name":"Hadi Garage","city":"Erbil","usdRate":1480,"warrantyDays":30,
                    "listed":true,"logo":true,"owner":true,"staff":[{"id":1,"name":"Hadi","role":"manager","owner":true,"me":true,
                    "active":true},{"id":2,"name":"Omar","role":"technician","login":"07701234567","active":false,"mayChange":true}]})"));
            });
            r.start();
            render("mail", r, lang, std::make_shared<mer::DeskMailScreen>(), size, {texts(lang)->mlTitle(), QStringLiteral("w7-k2@in.example")});
            render("settings", r, lang, std::make_shared<mer::ShopSettingsScreen>(), size, {texts(lang)->doSettings()});
        }
    }
}

TEST_F(OfficeRenders, ContactPageAndForm) {
    for (const char* lang : {"en", "ar"}) {
        for (const QSize size : {kSmall, kLarge}) {
            officetest::Rig r(lang);
            // 250000 IQD is owed and USD is settled, and the payments are one voided in IQD and
            // one standing in USD, so both states are in the picture.
            r.route("GET /shop/contacts/4", [](const rt::HttpRequest&) {
                return mtest::FakeAnswer::json(200, js(R"({"id":4,"kind":"customer","name":"Ali Hassan","phone":"07701234567",
                    "note":"Pays at the end of the month","price":"wholesale","remind":"https://wa.me/9647701234567",
                    "balance":{"IQD":250000,"USD":0},"accounts":["cash","card"],
                    "cars":[{"id":31,"name":"Corolla","label":"Toyota Corolla 2015","color":"white","km":120000,"linked":true}],
                    "docs":[{"id":44,"no":"J-44","kind":"job","total":250000,"currency":"IQD"}],
                    "payments":[{"id":8,"day":"2026-03-04","account":"cash","docNo":"S-4","note":"first part","amount":25000,
                                 "currency":"IQD","voided":true},{"id":9,"day":"2026-03-09","account":"card","amount":40,"currency":"USD"}],
                    "app":{"linked":true,"faults":true}})"));
            });
            r.start();
            render("person", r, lang, std::make_shared<mer::DeskPersonScreen>(mer::DeskPersonArgs{.id = 4}), size,
                   {QStringLiteral("Ali Hassan"), QStringLiteral("Pays at the end of the month"), QStringLiteral("250,000 IQD"), texts(lang)->djHeOwes()});
            // A new screen is built for each picture, so the form is opened from a freshly loaded
            // page and not on top of the last one.
            render("person-form", r, lang, std::make_shared<mer::DeskPersonScreen>(mer::DeskPersonArgs{.id = 4}), size, {texts(lang)->accName(), texts(lang)->djHisPrice()},
                   [](tk::qt::Host& host, rt::FakeClock& clock) {
                       press(host, QStringLiteral("dj-person-edit"));
                       settle(host, clock);
                   });
            render("person-car", r, lang, std::make_shared<mer::DeskPersonScreen>(mer::DeskPersonArgs{.id = 4}), size, {QStringLiteral("Toyota Corolla 2015"), texts(lang)->gwCarName(), texts(lang)->gwYear()},
                   [](tk::qt::Host& host, rt::FakeClock& clock) {
                       // The number in the key is the car's id from the answer above, so the form
                       // opens on that car and not an empty one.
                       press(host, QStringLiteral("dj-car-31"));
                       settle(host, clock);
                   });
        }
    }
}

TEST_F(OfficeRenders, RepairHistory) {
    for (const char* lang : {"en", "ar"}) {
        for (const QSize size : {kSmall, kLarge}) {
            officetest::Rig r(lang);
            // Three sources: the shop's own repair with its document, one from another shop, and
            // one entered by the owner in Arabic. The later two leave out fields the first has, so
            // short rows are drawn too.
            r.route("GET /shop/contacts/4/history", [](const rt::HttpRequest&) {
                return mtest::FakeAnswer::json(200, js(R"({"rows":[
                    {"on":"2026-03-04","own":true,"car":"Kia Rio","plate":"45123 بغداد","km":120000,"complaint":"Squeak when braking",
                     "found":"Front pads worn to the metal","work":[{"name":"Front brake pads","qty":1},{"name":"Brake fluid","qty":1.5}],
                     "warrantyUntil":"2026-06-04","docId":31},
                    {"on":"2025-11-20","shop":"Star Garage","car":"Kia Rio","work":[{"name":"Oil change","qty":1}]},
                    {"on":"2025-08-02","by":"owner","car":"Kia Rio","found":"تبديل الإطارات","work":[{"name":"Tyres","qty":4}]}]})"));
            });
            r.start();
            // The contact number in the arguments has to be the 4 of the route, as the screen
            // builds its request from it.
            render("history", r, lang,
                   std::make_shared<mer::DeskHistoryScreen>(mer::DeskHistoryArgs{.contact = 4, .name = QStringLiteral("Ali Hassan")}), size,
                   {texts(lang)->gwHistoryHint(), QStringLiteral("Squeak when braking"), QStringLiteral("Star Garage")});
        }
    }
}

TEST_F(OfficeRenders, Reports) {
    for (const char* lang : {"en", "ar"}) {
        for (const QSize size : {kSmall, kLarge}) {
            officetest::Rig r(lang);
            // The IQD figures agree with each other: 1,500,000 sales less 900,000 cost is 600,000
            // gross, less 100,000 spent is 500,000 net, and labour of 500,000 is a third of sales.
            // J-32 cost more than it brought, and one technician row has no name. USD gives few
            // fields and a net of -5, so short and negative figures are covered.
            r.route("GET /shop/reports", [](const rt::HttpRequest&) {
                return mtest::FakeAnswer::json(200, js(R"({"from":"2026-03-01","to":"2026-03-31",
                  "before":{"from":"2026-02-01","to":"2026-02-28"},
                  "currencies":[
                    {"currency":"IQD","sales":1500000,"cost":900000,"gross":600000,"spent":100000,"net":500000,"labor":500000,
                     "parts":1000000,"off":20000,"back":25000,"in":1400000,"out":300000,"bought":200000,"draw":50000,"count":12,
                     "jobs":5,"blind":2,"laborShare":33,"partsShare":67,"daysAvg":2.5,"daysMax":7,"before":{"sales":1200000,"net":80000},
                     "expenses":[{"category":"rent","amount":100000},{"category":"power","amount":25000}],
                     "byTech":[{"name":"Omar","cars":3,"days":2,"labor":300000},{"name":"حسين","cars":2,"labor":200000},{"cars":1,"labor":0}],
                     "top":[{"name":"Oil filter 1.6","qty":4,"sales":60000,"profit":20000},{"name":"فحمات أمامية","qty":2,"sales":90000,"profit":30000}],
                     "days":[{"day":"2026-03-02","total":250000},{"day":"2026-03-03","total":90000},{"day":"2026-03-04","total":0},
                             {"day":"2026-03-05","total":410000},{"day":"2026-03-06","total":150000}],
                     "jobsList":{"data":[{"id":31,"no":"J-31","car":"Kia Rio","name":"Ali Hassan","technician":"Omar","closedOn":"2026-03-04",
                                          "days":2,"total":250000,"cost":150000,"profit":100000},
                                         {"id":32,"no":"J-32","car":"تويوتا كورولا","name":"سارة كريم","closedOn":"2026-03-06","days":5,
                                          "total":120000,"cost":130000,"profit":-10000,"blind":true}],"page":1,"total":5,"more":true}},
                    {"currency":"USD","sales":40,"gross":15,"net":-5,"labor":40,"laborShare":100,"count":1,"jobs":1}],
                  "owed":[{"currency":"IQD","amount":250000},{"currency":"USD","amount":40}],"owe":[]})"));
            });
            r.start();
            const auto l = texts(lang);
            render("reports", r, lang, std::make_shared<mer::ReportsScreen>(), size, {l->doReports(), l->doSales(), QStringLiteral("1,500,000 IQD")});
            // The whole page once, to see its lower cards too.
            if (size == kSmall)
                render("reports-long", r, lang, std::make_shared<mer::ReportsScreen>(), QSize(900, 3200),
                       {l->doReports(), QStringLiteral("Oil filter 1.6"), QStringLiteral("Omar"), QStringLiteral("J-32")});
        }
    }
}

// A year's span: a bar for each of 365 days, rising through each week and
// higher in the summer, so the chart's reading direction shows.
TEST_F(OfficeRenders, ReportsOfAYear) {
    rt::Json days = rt::Json::array();
    // The days run from 1 January, i = 0, to 31 December, i = 364. The first is 20,000 + 400,000 =
    // 420,000, the tallest bar, so it marks the end the chart starts from. A week climbs from
    // 20,000 to 140,000, and from 1 June to 7 September (i = 151 to 249) each day has 150,000
    // more: i = 151 gives 20,000 x 5 + 150,000 = 250,000.
    for (int i = 0; i < 365; ++i)
        days.push_back({{"day", QDate(2026, 1, 1).addDays(i).toString(Qt::ISODate).toStdString()},
                        {"total", 20000 * (i % 7 + 1) + (i > 150 && i < 250 ? 150000 : 0) + (i == 0 ? 400000 : 0)}});
    const rt::Json report = {{"from", "2026-01-01"}, {"to", "2026-12-31"}, {"before", {{"from", "2025-01-01"}, {"to", "2025-12-31"}}},
                             {"currencies", rt::Json::array({{{"currency", "IQD"}, {"sales", 1500000}, {"days", days}}})}};
    for (const char* lang : {"en", "ar"}) {
        officetest::Rig r(lang);
        r.route("GET /shop/reports", [report](const rt::HttpRequest&) { return mtest::FakeAnswer::json(200, report); });
        r.start();
        const auto l = texts(lang);
        // A year's figures are worked out on a worker: the render waits for them in real time.
        render("reports-year", r, lang, std::make_shared<mer::ReportsScreen>(), QSize(900, 1400), {l->doReports(), l->doByDay()},
               [&l](tk::qt::Host& host, rt::FakeClock& clock) {
                   // At most 20 seconds of real time. If the chart has not come by then, the loop
                   // ends and the word check in render() fails.
                   const QDeadlineTimer until(20000);
                   while (!mtest::missingWords(host, {l->doByDay()}).isEmpty() && !until.hasExpired()) {
                       // The sleep gives the worker real time, which the fake clock cannot; the
                       // settle after it lets a finished result be drawn.
                       QThread::msleep(5);
                       mtest::offscreen::settle(host, clock, 1);
                   }
               });
    }
}

}  // namespace office_renders_test_t
