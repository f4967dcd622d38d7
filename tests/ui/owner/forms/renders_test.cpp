// The owner's log forms and side screens drawn offscreen in English and
// Arabic, at the window's minimum and at a large size, to PNG files in this
// test's build folder (owner-forms-*.png), to be looked at. Each render
// also checks that it is not blank and that the page shows its words from
// the text table in the render's language and values of the test's data.
#include "lib/core/carlog/owner/owner_features.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/theme.h"
#include "lib/ui/kit/style.h"
#include "lib/ui/owner/forms/expense_sheet.h"
#include "lib/ui/owner/forms/phone_reminders.h"
#include "lib/ui/owner/forms/profile_sheet.h"
#include "lib/ui/owner/forms/record_form_screen.h"
#include "lib/ui/owner/forms/reminder_form.h"
#include "lib/ui/owner/reports/finance_screen.h"
#include "lib/ui/owner/reports/monthly_summary_screen.h"
#include "lib/ui/owner/reports/parking_trips_screens.h"
#include "lib/ui/owner/travel/tools_search_screen.h"
#include "lib/ui/owner/travel/travel_screen.h"
#include "tests/support/app_harness.h"
#include "tests/support/offscreen_render.h"
#include "toolkit/animation/controller.h"
#include "toolkit/qt/renderer.h"
#include "toolkit/testing/motion.h"
#include "toolkit/tk.h"

#include <QCoreApplication>
#include <QImage>
#include <QSet>
#include <gtest/gtest.h>

namespace forms_test {
namespace {

// Qt knows this folder only while an application object exists, so it is asked for when needed and
// not kept in a global.
QString outDir() { return QCoreApplication::applicationDirPath(); }

// Puts a page into a complete app with the harness's active theme in its light form. The language
// is set here and has to be the one whose words check() is given, or the page would be searched
// for text in another language.
tk::WidgetPtr appOf(mtest::AppHarness& h, const QString& lang, tk::WidgetPtr page) {
    const mer::ThemeDef active = h.app->activeTheme();
    const mer::MerStyle style = mer::MerStyle::from(active);
    return tk::App({.home = h.wrap(std::move(page)),
                    .theme = mer::buildTheme(active.light, tk::Brightness::light, style, active.highContrast),
                    .themeMode = tk::ThemeMode::light,
                    .locale = tk::Locale{lang},
                    .supportedLocales = mer::supportedLocales(),
                    .localizationsDelegates = mer::appDelegates()});
}

// Draws `root` at `size` on `clock` to `path`: the picture must not be
// blank and the page must show each of `words`.
void check(tk::WidgetPtr root, QSize size, rt::FakeClock& clock, const QString& path, const QStringList& words) {
    mtest::offscreen::Page window(std::move(root), size, clock);
    // Taken before the words are looked up, and stored only after it is known to exist.
    const QImage img = window.picture();
    mtest::offscreen::expectShows(window.host, words, path);
    // A failed ASSERT leaves check() alone, not the test that called it, so the remaining pages
    // are still drawn.
    ASSERT_FALSE(img.isNull()) << path.toStdString();
    ASSERT_TRUE(img.save(path)) << path.toStdString();
    QSet<QRgb> colours;
    // Every fifth pixel in both directions is enough: a picture of 900 by 600 pixels gives 180 ×
    // 120 = 21,600 samples.
    for (int y = 0; y < img.height(); y += 5)
        for (int x = 0; x < img.width(); x += 5) colours.insert(img.pixel(x, y));
    // An empty page has one colour, or a few with a bar on it. Drawn text adds many shades at the
    // edges of its letters, so at least nine different colours are asked for.
    EXPECT_GT(colours.size(), 8) << path.toStdString();
}

// Words from the text table (and the test's data) the page `name` shows.
QStringList wordsOf(const std::string_view name, const mer::AppLocalizations& l) {
    // Needed only for the city, whose name comes from the stored directory and not from the text
    // table.
    const bool ar = l.localeTag() == u"ar";
    if (name == "record") return {l.recAdd(), l.impInvoiceFound(), l.recSourceOcrPending()};
    // The form is given only a car and a category, so the station can come only from the fuel
    // entries that fill() saved.
    if (name == "expense") return {l.expCatFuel(), l.expAmountLabel(), l.expLiters(), l.expFullTank(), QStringLiteral("Karrada")};
    if (name == "charge") return {l.expCatCharging(), l.chargeKwh(), l.chargeSource()};
    if (name == "reminder") return {l.remAdd(), l.remFieldTitle(), l.remFieldDueKm()};
    if (name == "profile") return {l.tankProfile(), l.profileTank(), l.profileBought()};
    // The sum of everything fill() stores: expenses of 40,000 + 45,000 + 50,000 + 55,000 + 60,000
    // = 250,000, plus the service record of 65,000. Changing an amount there changes this text.
    if (name == "finance") return {l.toolFinance(), l.finByCategory(), QStringLiteral("315,000 IQD")};
    // December alone: the last three expenses give 50,000 + 55,000 + 60,000 = 165,000, and the
    // record of 65,000 makes it 230,000. The October and November entries must stay out.
    if (name == "summary") return {l.sumTitle(), QStringLiteral("Blue Bird"), QStringLiteral("230,000 IQD")};
    if (name == "parking") return {l.pkTitle(), l.desktopPhoneOnly()};
    if (name == "tools") return {l.toolsTitle(), l.toolsRecent(), l.toolFinance()};
    if (name == "travel") return {l.travelTitle(), ar ? QStringLiteral("بغداد") : QStringLiteral("Baghdad"), l.travelCheck()};
    if (name == "reminders-tile") return {l.phoneRemindersTitle(), l.phoneRemindersBlocked()};
    // A name without an entry asks for no words, so a page added to the list below would be
    // checked only for being drawn until it gets a line here.
    return {};
}

// A page that shows a sheet's or a dialog's content as its body.
tk::WidgetPtr asPage(const QString& title, tk::WidgetPtr body) {
    return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(title)}), .body = std::move(body)});
}

// Gives the finance, summary and expense pages something to show. The amounts and dates are tied
// to the totals in wordsOf, so the two have to be changed together. It needs a started harness,
// because it saves through the owner features.
void fill(mtest::AppHarness& h) {
    mer::OwnerFeatures& owner = h.features->owner();
    const char* days[] = {"2024-10-04", "2024-11-12", "2024-12-02", "2024-12-20", "2024-12-28"};
    // The bound has to match the number of days above.
    for (int i = 0; i < 5; ++i) {
        mer::Expense e;
        e.id = QStringLiteral("e%1").arg(i);
        e.vehicleId = QStringLiteral("v1");
        e.spentOn = QString::fromLatin1(days[i]);
        // Even entries are fuel and odd ones wash, so there are three fuel fills, at 80,000,
        // 81,200 and 82,400 km, and the report by category has more than one group.
        e.category = i % 2 ? QStringLiteral("wash") : QStringLiteral("fuel");
        e.amount = mer::Num(qint64(40000 + i * 5000));
        e.currency = QStringLiteral("IQD");
        e.odometerKm = 80000 + i * 600;
        e.liters = mer::Num(qint64(38));
        e.fullTank = true;
        e.station = QStringLiteral("Karrada");
        // The save is asynchronous; running it to its end keeps the entries in order and has them
        // stored before a page is drawn.
        h.run(owner.expenses().save(e));
    }
    mer::ServiceRecord r;
    r.id = QStringLiteral("r1");
    r.vehicleId = QStringLiteral("v1");
    r.performedOn = QStringLiteral("2024-12-10");
    r.title = QStringLiteral("Oil and filter");
    r.category = QStringLiteral("oil_service");
    r.totalAmount = mer::Num(qint64(65000));
    r.currency = QStringLiteral("IQD");
    r.odometerKm = 81000;
    h.run(owner.records().save(r));
}

// Draws eleven pages in two languages and two sizes, 44 pictures in all. The stored data and the
// clock are fixed, so a change in a picture comes from the code and not from the day it was run.
TEST(OwnerFormsRenders, FormsAndReportsInEnglishAndArabicSmallAndLarge) {
    const tk::testing::ReducedMotion still;  // every animation at its end
    for (const char* lang : {"en", "ar"}) {
        // The date lies after the last stored expense and inside December 2024, the month the
        // summary page is asked for.
        rt::FakeClock clock(rt::utcTime(2024, 12, 30, 9));
        // A new harness for each language keeps the stored state of one round out of the next.
        mtest::AppHarness h(clock);
        h.withFeatures = true;
        // Set before the start, so that the pages draw from the local store alone and no request
        // can change them.
        h.service.offline = true;
        h.storeText("garage.vehicles", R"([{"id":"v1","usageCountry":"IQ","nickname":"Blue Bird"}])");
        h.storeText("garage.current", "v1");
        h.storeText("prefs.phoneReminders", "1");
        // The tools page is expected to show its recent heading, so it is given some recent tools
        // to list.
        h.storeText("tools.recent", R"(["finance","tank","travel"])");
        h.storeText("travel.checked", R"(["oil","spare"])");
        h.storeText("directory.city", "baghdad");
        // Both names of each city are stored, so the travel page can show the chosen one in either
        // language. The key "baghdad" has to equal the stored directory.city above. The text holds
        // Arabic letters and is therefore converted from UTF-8 explicitly.
        h.run(h.kv.setString(QStringLiteral("directory.json"), QString::fromUtf8(R"({"cities":[{"key":"baghdad","names":{"en":"Baghdad","ar":"بغداد"},"lat":33.3152,"lng":44.3661},)"
                                      R"({"key":"erbil","names":{"en":"Erbil","ar":"أربيل"},"lat":36.1911,"lng":44.0092}]})")));
        // Comes after the stored values, which are meant to be found at the start, and before
        // fill(), which uses the running features.
        h.start();
        fill(h);
        const QString l = QString::fromLatin1(lang);
        mer::RecordPrefill prefill{.attachmentId = QStringLiteral("att-1"), .amount = mer::Num(1500.5), .currency = QStringLiteral("USD"),
                                   .date = QStringLiteral("2024-11-03"), .odometerKm = 84200};
        // The pages are made once per language, and the same widget is mounted again for the
        // second size, each time inside a new app.
        const std::vector<std::pair<const char*, tk::WidgetPtr>> pages{
            {"record", std::make_shared<mer::RecordFormScreen>(mer::RecordFormArgs{.prefill = prefill, .initialTitle = QStringLiteral("Oil and filter")})},
            {"expense", asPage(QStringLiteral("Mervane"), std::make_shared<mer::ExpenseForm>(mer::ExpenseFormArgs{.vehicleId = QStringLiteral("v1"), .category = QStringLiteral("fuel")}))},
            {"charge", asPage(QStringLiteral("Mervane"), std::make_shared<mer::ExpenseForm>(mer::ExpenseFormArgs{.vehicleId = QStringLiteral("v1"), .category = QStringLiteral("charging")}))},
            {"reminder", asPage(QStringLiteral("Mervane"), std::make_shared<mer::ReminderForm>())},
            {"profile", asPage(QStringLiteral("Mervane"), std::make_shared<mer::ProfileSheet>())},
            {"finance", std::make_shared<mer::FinanceScreen>()},
            {"summary", std::make_shared<mer::MonthlySummaryScreen>(mer::MonthlySummaryArgs{.year = 2024, .month = 12})},
            {"parking", std::make_shared<mer::ParkingScreen>()},
            {"tools", std::make_shared<mer::ToolsSearchScreen>()},
            {"travel", std::make_shared<mer::TravelScreen>()},
            {"reminders-tile", asPage(QStringLiteral("Mervane"), tk::ListView({.children = {std::make_shared<mer::PhoneRemindersTile>()}}))},
        };
        for (const auto& [name, page] : pages)
            for (const QSize size : {QSize(900, 600), QSize(1920, 1080)}) {
                // Gives names such as owner-forms-record-en-900.png. Only the width is part of the
                // name, so two sizes of equal width would overwrite each other.
                const QString path = QStringLiteral("%1/owner-forms-%2-%3-%4.png").arg(outDir(), QString::fromLatin1(name), l).arg(size.width());
                check(appOf(h, l, page), size, clock, path, wordsOf(name, *mer::lookupAppLocalizations(l)));
            }
    }
}

}  // namespace
}  // namespace forms_test
