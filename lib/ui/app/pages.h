#pragma once
// The pages of the route table, one small type per page: what it is opened
// with and what it closes with (`Result`; std::monostate for a page that
// gives nothing back). A page value names its screen, so opening a page that
// does not exist, with arguments it does not take, or awaiting a result it
// does not give, does not compile:
//
//   auto pick = pushRoute(context, ObdPage<ObdMode::watch>{});  // std::optional<bool>
//   openRoute(context, CasePage{.caseId = id, .asPlace = true});
//
// `AnyPage` holds any one of them, for the tiles, hubs and links that carry
// the page they open as data.
#include "lib/core/carlog/car_history.h"      // OwnAccident
#include "lib/core/desk/stock.h"              // ShopItem
#include "lib/core/directory/directory_records.h"  // ServiceCenter
#include "lib/core/links/app_links.h"         // SharedFile
#include "lib/core/workshop/shop_links.h"     // PlaceJob, PlacePerson
#include "lib/ui/obd/obd_modes.h"
#include "toolkit/framework.h"

#include <QString>
#include <QStringList>
#include <cstddef>
#include <memory>
#include <functional>
#include <optional>
#include <type_traits>
#include <variant>

namespace tk {
class TextEditingController;
}  // namespace tk

namespace mer {

namespace obd {
struct ObdScan;
}
struct CatalystVerdict;
struct EngineRun;

// The result of a page that gives nothing back.
using NoPageResult = std::monostate;

// ---- what each mode of the OBD screen closes with

template <ObdMode M>
struct ObdModeResult {
    using type = NoPageResult;
};
template <>
struct ObdModeResult<ObdMode::inspect> {
    using type = obd::ObdScan;
};
template <>
struct ObdModeResult<ObdMode::odometer> {
    using type = obd::ObdScan;  // with the module odometers
};
template <>
struct ObdModeResult<ObdMode::catalyst> {
    using type = CatalystVerdict;
};
template <>
struct ObdModeResult<ObdMode::run> {
    using type = EngineRun;
};
template <>
struct ObdModeResult<ObdMode::watch> {
    using type = bool;  // true once the adapter was stored for the drive monitor
};

// The OBD screen in one of its modes.
template <ObdMode M>
struct ObdPage {
    using Result = typename ObdModeResult<M>::type;
    static constexpr ObdMode mode = M;
    std::optional<QString> make;  // the odometer read and the pro scans
    std::optional<PlaceJob> job;  // the full check of a workshop job
    // Mode record: the screen to open in place of the live-and-record one.
    std::function<tk::WidgetPtr(LinkFactory)> recordScreen;
};

// A page that takes nothing and gives nothing back is one line:
// struct NamePage { using Result = NoPageResult; };

// ---- settings, account and devices
struct NotificationsPage { using Result = NoPageResult; };
struct ThemesPage { using Result = NoPageResult; };
struct ThemeMakerPage { using Result = NoPageResult; };
struct DevicesPage { using Result = NoPageResult; };
struct LinkPage { using Result = NoPageResult; };
struct DeleteAccountPage { using Result = NoPageResult; };
struct CarWaysPage { using Result = NoPageResult; };
struct WebHandoffPage { using Result = NoPageResult; };
struct RegisterPlacePage { using Result = NoPageResult; };
struct TrainingPage { using Result = NoPageResult; };
struct GuideTourPage { using Result = NoPageResult; };
// Signing in or creating an account; true once there is an account.
struct AccountPage {
    using Result = bool;
    bool registerMode = false;  // opens on creating an account, else on signing in
    bool forShop = false;       // the account is the workshop's
};
struct PairCarPage {
    using Result = NoPageResult;
    std::optional<QString> code;  // the pairing code of a link
};

// ---- diagnosis
struct DiagnosisHubPage { using Result = NoPageResult; };
struct OutlookPage { using Result = NoPageResult; };
struct AnyCarFaultsPage { using Result = NoPageResult; };
struct TechReportPage { using Result = NoPageResult; };
struct ScanVisitPage { using Result = NoPageResult; };
struct SymptomPage { using Result = NoPageResult; };
struct LightsPage { using Result = NoPageResult; };
struct InspectionPage { using Result = NoPageResult; };
struct AiAskPage { using Result = NoPageResult; };
struct ProJobPickPage { using Result = NoPageResult; };
struct CenterScanPage {
    using Result = NoPageResult;
    std::optional<QString> code;  // the visit code of a link
};

// ---- the desk's money, stock and office
struct CashPage { using Result = NoPageResult; };
struct DuePage { using Result = NoPageResult; };
struct BuyPage { using Result = NoPageResult; };
struct StockPage { using Result = NoPageResult; };
struct StockCountPage { using Result = NoPageResult; };
struct ReorderPage { using Result = NoPageResult; };
struct PartsAsksPage { using Result = NoPageResult; };
struct DeskSyncPage { using Result = NoPageResult; };
struct QuickSalePage { using Result = NoPageResult; };
struct ReportsPage { using Result = NoPageResult; };
struct ShopSettingsPage { using Result = NoPageResult; };
struct DeskSearchPage { using Result = NoPageResult; };
struct DeskMailPage { using Result = NoPageResult; };
struct StockItemPage {
    using Result = NoPageResult;
    qint64 id = 0;
    std::optional<ShopItem> item;  // shown at once, then read afresh
};
// The form of a new stock item, or of `item`; closes with the item saved.
struct StockItemFormPage {
    using Result = ShopItem;
    std::optional<ShopItem> item;
};
struct DeskDocsPage {
    using Result = NoPageResult;
    std::optional<QString> kind;  // none: every kind
    bool owed = false;            // only those still owing
};
struct DeskDocPage {
    using Result = NoPageResult;
    qint64 id = 0;
};
struct StatementPage {
    using Result = NoPageResult;
    qint64 contact = 0;
    QString currency = QStringLiteral("IQD");
};
struct DeskPersonPage {
    using Result = NoPageResult;
    qint64 id = 0;
};
struct DeskHistoryPage {
    using Result = NoPageResult;
    qint64 contact = 0;
    QString name;
};

// ---- the owner's tools
struct ServiceRecordsPage { using Result = NoPageResult; };
struct ExpensesPage { using Result = NoPageResult; };
struct TankPage { using Result = NoPageResult; };
struct FinancePage { using Result = NoPageResult; };
struct YearPlanPage { using Result = NoPageResult; };
struct ShiftPage { using Result = NoPageResult; };
struct TransferPage { using Result = NoPageResult; };
struct MonitorPage { using Result = NoPageResult; };
struct BuyerPage { using Result = NoPageResult; };
struct RepairOkPage { using Result = NoPageResult; };
struct TyresPage { using Result = NoPageResult; };
struct TyreFitPage { using Result = NoPageResult; };
struct OdometerPage { using Result = NoPageResult; };
struct SeasonPage { using Result = NoPageResult; };
struct RemindersPage { using Result = NoPageResult; };
struct AssistantPage { using Result = NoPageResult; };
struct SmartAssistantPage { using Result = NoPageResult; };
struct BatteryPage { using Result = NoPageResult; };
struct TwinPage { using Result = NoPageResult; };
struct CarScreenSnapshotPage { using Result = NoPageResult; };
struct CheckpointPage { using Result = NoPageResult; };
struct FinesPage { using Result = NoPageResult; };
struct DocumentsPage { using Result = NoPageResult; };
struct DriveModePage { using Result = NoPageResult; };
struct TripsPage { using Result = NoPageResult; };
struct ParkingPage { using Result = NoPageResult; };
struct DashCamPage { using Result = NoPageResult; };
struct LoanPage { using Result = NoPageResult; };
struct TravelPage { using Result = NoPageResult; };
struct AccidentPage { using Result = NoPageResult; };
struct EmergencyPage { using Result = NoPageResult; };
struct PassportPage { using Result = NoPageResult; };
struct CarHistoryPage { using Result = NoPageResult; };
struct IdeasPage { using Result = NoPageResult; };
struct WorkshopsPage { using Result = NoPageResult; };
struct ToolsSearchPage {
    using Result = NoPageResult;
    QString query;  // what was typed before the page opened
    // The home entry's text that typing goes on in (see ToolsSearchArgs).
    std::shared_ptr<tk::TextEditingController> typing;
};
// The deposit receipt or sale paper, with what the opener knows filled in.
struct ContractPage {
    using Result = NoPageResult;
    std::optional<QString> car;
    std::optional<QString> currency;
    std::optional<qint64> year;
    std::optional<qint64> km;
    std::optional<double> price;
};
struct MonthlySummaryPage {
    using Result = NoPageResult;
    int year = 0, month = 0;  // none (0): the current local month
};
struct ImportPage {
    using Result = NoPageResult;
    bool invoice = false;            // an invoice, else a service report
    std::optional<SharedFile> file;  // a file handed over by another app
};
struct VinPage {
    using Result = NoPageResult;
    bool mine = true;  // the current car of the garage; false: another car
};
struct CarAccidentPage {
    using Result = bool;  // true once the accident was kept
    QString vehicleId;
    std::optional<OwnAccident> accident;  // none: a new accident
};
struct EventDetailPage {
    using Result = NoPageResult;
    QString eventId;
};
struct ShareCarPage {
    using Result = NoPageResult;
    QString vehicleId;  // the current car when empty
};
struct CarHistorySharePage {
    using Result = NoPageResult;
    QString vehicleId;  // the current car when empty
};
struct ExpenseSheetPage {
    using Result = NoPageResult;
    QString category;  // "fuel" or "charging"
};
struct BillPage {
    using Result = NoPageResult;
    std::optional<QString> token;
};

// ---- the parts store and the market
struct ShopPage { using Result = NoPageResult; };
struct CartPage { using Result = NoPageResult; };
struct CheckoutPage { using Result = NoPageResult; };
struct OrdersPage { using Result = NoPageResult; };
struct PartsPage { using Result = NoPageResult; };
struct MarketPage { using Result = NoPageResult; };
struct WorkPage { using Result = NoPageResult; };
struct SalePage { using Result = NoPageResult; };
struct ProductPage {
    using Result = NoPageResult;
    qint64 id = 0;
};
struct AskPartPage {
    using Result = NoPageResult;
    QString query;
};
struct OrderPage {
    using Result = NoPageResult;
    QString number;
};

// ---- wiring
struct WiringPage {
    using Result = NoPageResult;
    QString code;                   // the fault code as the caller holds it; empty for none
    std::optional<QString> system;  // the system to open first
    std::optional<QString> variant; // the catalogue variant id meant
    bool other = false;             // the code is not from the user's own car
    bool operator==(const WiringPage&) const = default;
};
struct CircuitsPage {
    using Result = NoPageResult;
    std::optional<QString> code;
};
struct ProceduresPage {
    using Result = NoPageResult;
    std::optional<QString> kind;  // a kind whose page opens once the book is there
};
struct CarDiagramsPage {
    using Result = NoPageResult;
    std::optional<QString> modelId;
    std::optional<int> year;
};

// ---- centres
struct CentersPage {
    using Result = NoPageResult;
    std::optional<QString> service;
};
struct CenterDetailPage {
    using Result = NoPageResult;
    ServiceCenter center;  // shown while the kept directory lacks it
};

// ---- workshops, cases and the workshop app
struct RepairsPage { using Result = NoPageResult; };
struct MyShopsPage { using Result = NoPageResult; };
struct PlaceShellPage { using Result = NoPageResult; };
struct PastRepairsPage { using Result = NoPageResult; };
// Adding a workshop customer; closes with the customer added.
struct AddPersonPage {
    using Result = PlacePerson;
};
struct CasePage {
    using Result = NoPageResult;
    qint64 caseId = 0;
    bool asPlace = false;  // the workshop side
};
struct ShopLinkPage {
    using Result = NoPageResult;
    qint64 id = 0;  // the link
};
struct ShopInvitePage {
    using Result = NoPageResult;
    QString code;
};
struct AskShopPage {
    using Result = NoPageResult;
    std::optional<qint64> link;  // the workshop link; the first one when none
    QStringList codes;
};
struct PlaceJobPage {
    using Result = NoPageResult;
    qint64 id = 0;
};
// Taking a car in; closes with the new job's id.
struct NewJobPage {
    using Result = qint64;
    std::optional<qint64> car;
};
struct PlacePersonPage {
    using Result = NoPageResult;
    qint64 id = 0;
};

// Every page of the route table, each once.
template <typename... Ps>
struct PageList {
    using Variant = std::variant<Ps...>;
    static constexpr std::size_t size = sizeof...(Ps);
    template <typename P>
    static constexpr bool has = (std::is_same_v<P, Ps> || ...);
    // Its place in the list (`size` when it is not there).
    template <typename P>
    static constexpr std::size_t indexOf() {
        std::size_t i = 0;
        (void)((std::is_same_v<P, Ps> || (++i, false)) || ...);
        return i;
    }
};
using AllPages = PageList<
    // settings, account and devices
    NotificationsPage, ThemesPage, ThemeMakerPage, DevicesPage, LinkPage, DeleteAccountPage, CarWaysPage, WebHandoffPage,
    RegisterPlacePage, TrainingPage, GuideTourPage, AccountPage, PairCarPage,
    // the OBD screen
    ObdPage<ObdMode::scan>, ObdPage<ObdMode::inspect>, ObdPage<ObdMode::live>, ObdPage<ObdMode::catalyst>,
    ObdPage<ObdMode::run>, ObdPage<ObdMode::watch>, ObdPage<ObdMode::odometer>, ObdPage<ObdMode::record>,
    ObdPage<ObdMode::full>, ObdPage<ObdMode::tests>, ObdPage<ObdMode::computers>, ObdPage<ObdMode::battery>,
    // diagnosis
    DiagnosisHubPage, OutlookPage, AnyCarFaultsPage, TechReportPage, ScanVisitPage, SymptomPage, LightsPage,
    InspectionPage, AiAskPage, ProJobPickPage, CenterScanPage,
    // the desk
    CashPage, DuePage, BuyPage, StockPage, StockCountPage, ReorderPage, PartsAsksPage, DeskSyncPage, QuickSalePage,
    ReportsPage, ShopSettingsPage, DeskSearchPage, DeskMailPage, StockItemPage, StockItemFormPage, DeskDocsPage,
    DeskDocPage, StatementPage, DeskPersonPage, DeskHistoryPage,
    // the owner's tools
    ServiceRecordsPage, ExpensesPage, TankPage, FinancePage, YearPlanPage, ShiftPage, TransferPage, MonitorPage,
    BuyerPage, RepairOkPage, TyresPage, TyreFitPage, OdometerPage, SeasonPage, RemindersPage, AssistantPage,
    SmartAssistantPage, BatteryPage, TwinPage, CarScreenSnapshotPage, CheckpointPage, FinesPage, DocumentsPage,
    DriveModePage, TripsPage, ParkingPage, DashCamPage, LoanPage, TravelPage, AccidentPage, EmergencyPage, PassportPage,
    ContractPage, CarHistoryPage, IdeasPage, WorkshopsPage, ToolsSearchPage, MonthlySummaryPage, ImportPage, VinPage,
    CarAccidentPage, EventDetailPage, ShareCarPage, CarHistorySharePage, ExpenseSheetPage, BillPage,
    // the store
    ShopPage, CartPage, CheckoutPage, OrdersPage, PartsPage, MarketPage, WorkPage, SalePage, ProductPage, AskPartPage,
    OrderPage,
    // wiring
    WiringPage, CircuitsPage, ProceduresPage, CarDiagramsPage,
    // centres
    CentersPage, CenterDetailPage,
    // workshops
    RepairsPage, MyShopsPage, PlaceShellPage, PastRepairsPage, AddPersonPage, CasePage, ShopLinkPage, ShopInvitePage,
    AskShopPage, PlaceJobPage, NewJobPage, PlacePersonPage>;

// Any one of them in a std::variant. Only the route table's own file builds
// one: made in every file that opens a page, a variant of this many types cost
// each file seconds of compiling and a megabyte of code.
using PageVariant = AllPages::Variant;

// A page type of the route table.
template <typename P>
concept RoutePageType = AllPages::has<P>;

// Any one page, as data: a tile's, a hub's or a link's page. A small handle:
// the page's place in `AllPages` and its value, shared (a page value is not
// changed once made).
class AnyPage {
public:
    // The first page of the list, as a default-made variant holds.
    AnyPage();
    template <RoutePageType P>
    AnyPage(P page)  // NOLINT(google-explicit-constructor): a page is any page
        : index_(AllPages::indexOf<P>()), value_(std::make_shared<const P>(std::move(page))) {}

    std::size_t index() const { return index_; }
    template <RoutePageType P>
    bool holds() const {
        return index_ == AllPages::indexOf<P>();
    }
    // The page when it is a P, else null.
    template <RoutePageType P>
    const P* get() const {
        return holds<P>() ? static_cast<const P*>(value_.get()) : nullptr;
    }
    // The page as a variant (built by the route table's own file).
    PageVariant variant() const;

private:
    std::size_t index_;
    std::shared_ptr<const void> value_;
};

// What awaiting a page gives: nothing for a page without a result, else its
// result when it closed with one.
template <RoutePageType P>
using PageOutcome = std::conditional_t<std::is_same_v<typename P::Result, NoPageResult>, void, std::optional<typename P::Result>>;

}  // namespace mer
