// The owner's home tab and the log pages drawn offscreen in English and
// Arabic, at the window's minimum size and a large one, to PNG files in this
// test's build folder (owner-*.png), to be looked at.
#include "lib/core/carlog/carlog_stores.h"
#include "lib/core/carlog/expenses.h"
#include "lib/core/look/look.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/theme.h"
#include "lib/ui/kit/labels.h"
#include "lib/ui/kit/style.h"
#include "lib/ui/owner/event_detail_screen.h"
#include "lib/ui/owner/car_photo_sheet.h"
#include "lib/ui/owner/expenses_screen.h"
#include "lib/ui/owner/gas_cards.h"
#include "lib/ui/owner/home_tab.h"
#include "lib/ui/owner/records_screen.h"
#include "lib/ui/owner/reports/monthly_summary_screen.h"
#include "lib/ui/owner/reminders_screen.h"
#include "lib/ui/owner/season_screen.h"
#include "lib/ui/owner/setup_card.h"
#include "lib/ui/owner/tank_screen.h"
#include "lib/ui/owner/year_plan_screen.h"
#include "runtime/time.h"
#include "tests/ui/shell/settled_image.h"
#include "tests/ui/shell/shell_fixture.h"
#include "toolkit/animation/controller.h"
#include "toolkit/testing/fake_services.h"
#include "toolkit/testing/motion.h"

#include <QSet>

namespace shell_test {
namespace {

// Opens a sheet over an empty page once the page is first drawn.
using OpenSheet = std::function<rt::Task<void>(tk::ContextRef)>;
// The widget just carries the function and its state runs it. Keeping the call in the state ties
// it to the state's set-up, so a later build of the same page does not open a second sheet.
class SheetOpener : public tk::StatefulWidget {
public:
    explicit SheetOpener(OpenSheet open) : open(std::move(open)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    OpenSheet open;
};
class SheetOpenerState : public tk::State<SheetOpener> {
public:
    // While initState runs the page has not been drawn, so the opening waits for the end of the
    // frame. The sheet's task is spawned and not awaited: the callback returns at once and the
    // sheet comes up in the frames that follow.
    void initState() override {
        addPostFrameCallback([this] { rt::spawn(widget().open(context().ref())); });
    }
    tk::WidgetPtr build(tk::BuildContext&) override { return tk::Scaffold({.body = tk::SizedBox::shrink()}); }
};
// Defined down here because make_unique needs the complete SheetOpenerState, which in turn uses
// SheetOpener's open and so has to come after that class.
std::unique_ptr<tk::StateBase> SheetOpener::createState() const { return std::make_unique<SheetOpenerState>(); }

class OwnerRender : public RenderTest {
public:
    // Held as a member so that it is in force before SetUp runs and stays so until the test object
    // is destroyed, which covers all the pictures.
    tk::testing::ReducedMotion still_;  // every animation at its end
    // Fills the stores and the service's answers and does not start the app. The test body calls
    // start() afterwards, so whatever the app is to find at its start has to be stored here.
    void SetUp() override {
        services.phoneNotices = false;
        offerMade();
        h.withFeatures = true;
        signIn();
        rt::Json c = car("v1", "Toyota", "Camry", "Blue Bird");
        // Several figures hang on this one: the home page is expected to show "61,250", the fills
        // in storeLog stay below it, and the reminder answer counts its remaining distance from
        // it. Change them together.
        c["odometerKm"] = 61250;
        storeCars(rt::Json::array({c}));
        storeLog();
        storeEvents();
        answerReminders();
    }
    // Used by the photo sheet's page alone, which puts these services in scope above its opener.
    // The fixture owns them, so they last through all four pictures of that page.
    std::shared_ptr<tk::testing::FakePlatform> platform = tk::testing::FakePlatform::make();

    // Writes the log straight into the stored text instead of saving entry by entry. The entries
    // go through the models' own toLocalJson, so the field names follow the models, and both lists
    // are wrapped in an object under "entries".
    void storeLog() {
        rt::Json expenses = rt::Json::array();
        qint64 km = 57000;  // the last fill below the car's own 61,250 km
        for (int i = 0; i < 8; ++i) {
            mer::Expense e;
            e.id = QStringLiteral("f%1").arg(i);
            e.vehicleId = QStringLiteral("v1");
            // Nine days apart from 3 January 2026: four fills in January, three in February and
            // the last on 7 March (i = 7, 63 days on). The monthly summary is drawn for March, so
            // it has that fill besides the wash and the charging below.
            e.spentOn = rt::dayText(rt::addDays({2026, 1, 3}, i * 9));
            e.category = QStringLiteral("fuel");
            e.currency = QStringLiteral("IQD");
            e.amount = mer::Num(qint64(38000 + 500 * i));
            // The remainder is taken first, so the litres run 36, 37, 38 and then 36 again, which
            // keeps the fills from being all alike.
            e.liters = mer::Num(36.0 + i % 3);
            // Adds to the running total and stores it in one step. The distances grow by 15 km a
            // time, from 420 to 525, so the fills stand at 57,420 km for i = 0 and 60,780 km for i
            // = 7.
            e.odometerKm = km += 420 + 15 * i;
            e.fullTank = true;
            e.station = i % 2 ? QStringLiteral("Al-Rasheed") : QStringLiteral("Karrada North");
            expenses.push_back(e.toLocalJson());
        }
        // An expense with neither litres nor an odometer reading, and the one entry here that
        // carries a note.
        mer::Expense wash;
        wash.id = QStringLiteral("w1");
        wash.vehicleId = QStringLiteral("v1");
        wash.spentOn = QStringLiteral("2026-03-02");
        wash.category = QStringLiteral("wash");
        wash.currency = QStringLiteral("IQD");
        wash.amount = mer::Num(qint64(5000));
        wash.note = QStringLiteral("Inside and out");
        expenses.push_back(wash.toLocalJson());
        // Charging is measured in kWh and names its source, where the fills above have litres and
        // a station.
        mer::Expense charged;
        charged.id = QStringLiteral("c1");
        charged.vehicleId = QStringLiteral("v1");
        charged.spentOn = QStringLiteral("2026-03-04");
        charged.category = QStringLiteral("charging");
        charged.currency = QStringLiteral("IQD");
        charged.amount = mer::Num(qint64(6000));
        charged.kwh = mer::Num(24.5);
        charged.chargeSource = QStringLiteral("generator");
        expenses.push_back(charged.toLocalJson());
        // The dumped string is a temporary that lives until the end of this statement, so the
        // pointer from c_str() is good for the whole call.
        h.storeText("expenses.v1", rt::Json{{"entries", expenses}}.dump().c_str());
        rt::Json records = rt::Json::array();
        for (int i = 0; i < 3; ++i) {
            mer::ServiceRecord r;
            r.id = QStringLiteral("r%1").arg(i);
            r.vehicleId = QStringLiteral("v1");
            // Ninety days apart: 1 June, 30 August and 28 November 2025, at 52,000, 55,500 and
            // 59,000 km.
            r.performedOn = rt::dayText(rt::addDays({2025, 6, 1}, i * 90));
            r.odometerKm = 52000 + i * 3500;
            // The last record alone is an oil service. The records page is expected to show this
            // long title, so a change here has to be made in the page table too.
            r.title = i == 2 ? QStringLiteral("Oil, oil filter and air filter") : QStringLiteral("Brake pads");
            r.category = i == 2 ? QStringLiteral("oil") : QStringLiteral("brakes");
            r.totalAmount = mer::Num(qint64(85000 + 1000 * i));
            r.currency = QStringLiteral("IQD");
            r.workshopName = QStringLiteral("Hadi Garage");
            r.rev = i + 1;
            // One record of the three is confirmed by the workshop, so the list is drawn with both
            // kinds.
            if (i == 1) r.confirmedBy = QStringLiteral("workshop");
            records.push_back(r.toLocalJson());
        }
        h.storeText("records.v1", rt::Json{{"entries", records}}.dump().c_str());
    }

    // Stores one event of each sort the detail page is drawn for: e1 has a code with a matched
    // explanation, e2 has nothing but its raw text. The page table opens them by these ids and
    // looks for their texts.
    void storeEvents() {
        const rt::Json explanation = {{"code", "P0301"}, {"kind", "dtc_standard"}, {"urgency", "check_soon"}, {"locale", "en"},
                                      {"translationStatus", "reviewed"}, {"matchLevel", "standard"}, {"title", "Cylinder 1 misfire detected"},
                                      {"meaning", "The engine computer saw cylinder 1 fire unevenly."},
                                      {"causes", {"Worn spark plug", "Faulty ignition coil"}},
                                      {"steps", {"Check the spark plug", "Swap the coil with cylinder 2"}},
                                      {"source", {{"title", "Standard code list"}, {"version", "2.1"}}}};
        const rt::Json events = rt::Json::array(
            {{{"id", "e1"}, {"seq", 1}, {"type", "dtc"}, {"origin", "device"}, {"code", "P0301"}, {"codeKind", "dtc_standard"},
              {"ecu", "7E8"}, {"codeStatus", "confirmed"}, {"measuredAt", "2026-03-01T10:00:00Z"}, {"explanation", explanation},
              {"explainResult", "matched"}},
             {{"id", "e2"}, {"seq", 2}, {"type", "alert"}, {"origin", "device"}, {"rawText", "Low tyre pressure, front left"},
              {"receivedAt", "2026-03-02T08:30:00Z"}}});
        const rt::Json feed = {{"events", events}, {"cursor", 0}, {"provider", {{"key", "obd_dongle"}, {"status", "ok"}}}};
        h.storeText("events.v1", feed.dump().c_str());
    }

    // The car's service reminders, their titles in the language the app
    // asks in.
    void answerReminders() {
        // The language is read from the request when it arrives, so the same route serves both
        // languages. The titles are not among the words the reminders page is checked for; those
        // come from the app's own texts.
        h.service.routes[QStringLiteral("GET /vehicles/v1/reminders")] = [](const rt::HttpRequest& r) {
            bool ar = false;
            // HTTP header names are the same in any letter case, hence the comparison without
            // case. A value such as "ar-IQ" counts as Arabic, while one that starts with "en" does
            // not, even if Arabic comes later in it.
            for (const auto& [name, value] : r.headers) ar = ar || (name.compare("Accept-Language", Qt::CaseInsensitive) == 0 && value.startsWith("ar"));
            // The basis explains the due figures below: 58,000 + 5,000 = 63,000 km, which is 1,750
            // km beyond the car's 61,250, and six months after 1 December 2025 is 1 June 2026. The
            // 91 days left are counted from 2 March 2026.
            const rt::Json plan = {{"type", "plan"}, {"intervalKm", 5000}, {"intervalMonths", 6}, {"lastPerformedOn", "2025-12-01"}, {"lastOdometerKm", 58000}};
            const rt::Json reminders = rt::Json::array(
                {{{"id", "oil_service"}, {"key", "oil_service"}, {"title", ar ? "تبديل الدهن" : "Oil change"}, {"state", "due_soon"},
                  {"dueKm", 63000}, {"remainingKm", 1750}, {"dueOn", "2026-06-01"}, {"remainingDays", 91}, {"basis", plan}},
                 {{"id", "brake_fluid"}, {"key", "brake_fluid"}, {"title", ar ? "زيت البريك" : "Brake fluid"}, {"state", "no_baseline"}}});
            return mtest::FakeAnswer::json(200, {{"data", reminders}, {"odometer", {{"km", 61250}, {"updatedAt", "2026-03-01T10:00:00Z"}}}, {"plan", rt::Json::object()}});
        };
    }

    // Builds a file name from page, language and size, for example owner-home-en-900x600.png, so
    // no two pictures of a run overwrite each other as long as the page names differ.
    void render(const char* name, tk::WidgetPtr home, const char* lang, QSize size, const QStringList& words) {
        renderTo(QStringLiteral("%1/owner-%2-%3-%4x%5.png")
                     .arg(QCoreApplication::applicationDirPath(), QString::fromLatin1(name), QString::fromLatin1(lang))
                     .arg(size.width())
                     .arg(size.height()),
                 std::move(home), lang, size, words);
    }
};

TEST_F(OwnerRender, HomeTabAndLogPages) {
    // Comes first, since the two waits below need the running app and its features, and both must
    // be over before a page is made.
    start();
    // The car's stores read, as they are once a page has shown its loading
    // state (the pictures are of the pages with their entries).
    h.run(h.app->carlog().whenAllLoaded(QStringLiteral("v1")));
    // The car's reminders as the app's sync at start fetches them.
    h.run(h.features->owner().refreshReminders(QStringLiteral("v1")));
    // A page is kept as a function that makes it, not as a finished widget: it is drawn four
    // times, and each drawing gets a widget of its own. The words are a function too, because the
    // titles depend on the language drawn.
    struct Page {
        const char* name;
        std::function<tk::WidgetPtr()> make;
        // A title and a value of the test's data the page shows.
        std::function<QStringList(const mer::AppLocalizations&)> words;
    };
    // Texts taken from l follow the language. Those written out, such as the workshop's name or
    // the event's title, are stored data and are expected unchanged in the Arabic pictures as
    // well.
    const Page pages[] = {
        {"home", [] { return tk::Scaffold({.body = mer::HomeTab()}); }, [](const mer::AppLocalizations& l) { return QStringList{l.homeGaugeRange(), l.unitKm(QStringLiteral("61,250"))}; }},
        {"tank", [] { return std::make_shared<mer::TankScreen>(); }, [](const mer::AppLocalizations& l) { return QStringList{l.tankTitle()}; }},
        {"records", [] { return std::make_shared<mer::RecordsScreen>(); }, [](const mer::AppLocalizations& l) { return QStringList{l.recTotalsTitle(), QStringLiteral("Oil, oil filter and air filter"), QStringLiteral("Hadi Garage")}; }},
        {"expenses", [] { return std::make_shared<mer::ExpensesScreen>(); }, [](const mer::AppLocalizations& l) { return QStringList{l.toolExpenses(), l.fuelTitle()}; }},
        {"year", [] { return std::make_shared<mer::YearPlanScreen>(); }, [](const mer::AppLocalizations& l) { return QStringList{l.yearTitle()}; }},
        {"reminders", [] { return std::make_shared<mer::RemindersScreen>(); }, [](const mer::AppLocalizations& l) {
             // The service's two reminders: one due soon, one never logged.
             return QStringList{l.remTitle(), l.remAdd(), mer::reminderStateLabel(l, QStringLiteral("due_soon")), l.remLogIt()};
         }},
        {"season", [] { return std::make_shared<mer::SeasonScreen>(); }, [](const mer::AppLocalizations& l) { return QStringList{l.seasonWinter()}; }},
        {"setup", [] { return tk::Scaffold({.body = tk::SingleChildScrollView({.child = mer::SetupCard()})}); }, [](const mer::AppLocalizations& l) { return QStringList{l.setupTitle(), l.setupHide()}; }},
        {"event", [] { return mer::EventDetailScreen({.eventId = QStringLiteral("e1")}); }, [](const mer::AppLocalizations& l) { return QStringList{l.eventTitle(), QStringLiteral("Cylinder 1 misfire detected"), QStringLiteral("Faulty ignition coil")}; }},
        {"event-nocode", [] { return mer::EventDetailScreen({.eventId = QStringLiteral("e2")}); }, [](const mer::AppLocalizations& l) { return QStringList{l.explOriginal(), QStringLiteral("Low tyre pressure, front left")}; }},
        {"summary", [] { return std::make_shared<mer::MonthlySummaryScreen>(mer::MonthlySummaryArgs{.year = 2026, .month = 3}); }, [](const mer::AppLocalizations& l) { return QStringList{l.sumTitle(), QStringLiteral("Blue Bird")}; }},
        {"gas-sheet", [] { return SheetOpener([](tk::ContextRef ref) { return mer::showGasSheet(ref); }); }, [](const mer::AppLocalizations& l) { return QStringList{l.gasEdit(), l.gasCost()}; }},
        {"photo-sheet", [this] {
             // Copied, because the sheet opens after the first frame, when this function has long
             // returned. A current car has to exist by now, which the stored v1 and start()
             // provide.
             const mer::Vehicle car = *h.app->currentVehicle();
             // The scope stands above the opener, so the context handed to the sheet lies inside
             // it and finds the fake camera and gallery services.
             return tk::PlatformScope({.services = platform->services(),
                                       .child = SheetOpener([car](tk::ContextRef ref) { return mer::showCarPhotoSheet(ref, car); })});
         }, [](const mer::AppLocalizations& l) { return QStringList{l.photoCamera(), l.photoGallery()}; }}
    };
    // Thirteen pages in two languages and two sizes give 52 pictures. A new page needs one more
    // row in the table and nothing here.
    for (const Page& p : pages)
        for (const char* lang : {"en", "ar"})
            for (const QSize size : {QSize(900, 600), QSize(1920, 1080)})
                render(p.name, p.make(), lang, size, p.words(*mer::lookupAppLocalizations(QString::fromLatin1(lang))));
}

}  // namespace
}  // namespace shell_test
