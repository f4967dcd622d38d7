/*
 * Turns page values into screens and routes. An AnyPage carries a place in AllPages and a
 * type-erased value; variant() restores the typed page, std::visit picks the `make` overload for
 * it, and routeFor wraps the screen in a route typed by the page's Result. pushRoute and openRoute
 * start from such a handle, while pageOf builds one from a link's target. The order of AllPages
 * ties it together: the stored index, the variant's alternatives and the entries of routeTable all
 * follow it.
 */
#include "lib/ui/app/route_table.h"

#include "lib/ui/account/account_screen.h"
#include "lib/ui/account/delete_account_screen.h"
#include "lib/ui/assistant/ai_ask_screen.h"
#include "lib/ui/assistant/assistant_screen.h"
#include "lib/ui/assistant/smart_assistant_screen.h"
#include "lib/ui/assistant/workshops_screen.h"
#include "lib/ui/buyer/buyer_screen.h"
#include "lib/ui/buyer/case_screen.h"
#include "lib/ui/buyer/repair_ok_screen.h"
#include "lib/ui/buyer/vin_screen.h"
#include "lib/ui/carcheck/battery_screen.h"
#include "lib/ui/carcheck/car_screen_snapshot.h"
#include "lib/ui/carcheck/inspection_screen.h"
#include "lib/ui/carcheck/odometer_screen.h"
#include "lib/ui/carcheck/twin_screen.h"
#include "lib/ui/carhistory/car_history_screen.h"
#include "lib/ui/carhistory/contract_screen.h"
#include "lib/ui/carhistory/history_share_screen.h"
#include "lib/ui/carhistory/passport_screen.h"
#include "lib/ui/carhistory/sharing_screen.h"
#include "lib/ui/carhistory/web_handoff_screen.h"
#include "lib/ui/centers/center_detail_screen.h"
#include "lib/ui/centers/centers_screen.h"
#include "lib/ui/dashcam/dashcam_screen.h"
#include "lib/ui/desk/job/job_page.h"
#include "lib/ui/desk/job/new_job_screen.h"
#include "lib/ui/desk/money/cash_screen.h"
#include "lib/ui/desk/money/doc_page.h"
#include "lib/ui/desk/money/docs_screens.h"
#include "lib/ui/desk/money/due_screen.h"
#include "lib/ui/desk/office/history_screen.h"
#include "lib/ui/desk/office/mail_screen.h"
#include "lib/ui/desk/office/office_search_screen.h"
#include "lib/ui/desk/office/people_screens.h"
#include "lib/ui/desk/office/reports_screen.h"
#include "lib/ui/desk/office/sale_till.h"
#include "lib/ui/desk/office/shop_settings_screen.h"
#include "lib/ui/desk/office/statement_screen.h"
#include "lib/ui/desk/office/sync_screen.h"
#include "lib/ui/desk/stock/asks_screen.h"
#include "lib/ui/desk/stock/buy_screen.h"
#include "lib/ui/desk/stock/reorder_screen.h"
#include "lib/ui/desk/stock/stock_count_screen.h"
#include "lib/ui/desk/stock/stock_item.h"
#include "lib/ui/desk/stock/stock_screen.h"
#include "lib/ui/devices/devices_screen.h"
#include "lib/ui/devices/pair_car_screen.h"
#include "lib/ui/diagnosis/any_car_faults_screen.h"
#include "lib/ui/diagnosis/diagnosis_hub.h"
#include "lib/ui/diagnosis/outlook_screen.h"
#include "lib/ui/diagnosis/tech_report_screen.h"
#include "lib/ui/drive/car_ways_screen.h"
#include "lib/ui/drive/drive_mode_screen.h"
#include "lib/ui/drive/monitor_screen.h"
#include "lib/ui/guides/guide_tour.h"
#include "lib/ui/guides/lights_screen.h"
#include "lib/ui/guides/symptom_screen.h"
#include "lib/ui/jobscan/center_scan_screen.h"
#include "lib/ui/jobscan/scan_visit_screen.h"
#include "lib/ui/looks/theme_maker.h"
#include "lib/ui/obd/obd_screen.h"
#include "lib/ui/owner/event_detail_screen.h"
#include "lib/ui/owner/expenses_screen.h"
#include "lib/ui/owner/forms/expense_sheet.h"
#include "lib/ui/owner/records_screen.h"
#include "lib/ui/owner/reminders_screen.h"
#include "lib/ui/owner/reports/finance_screen.h"
#include "lib/ui/owner/reports/monthly_summary_screen.h"
#include "lib/ui/owner/reports/parking_trips_screens.h"
#include "lib/ui/owner/season_screen.h"
#include "lib/ui/owner/tank_screen.h"
#include "lib/ui/owner/travel/tools_search_screen.h"
#include "lib/ui/owner/travel/travel_screen.h"
#include "lib/ui/owner/year_plan_screen.h"
#include "lib/ui/papers/accident_screen.h"
#include "lib/ui/papers/bill_screen.h"
#include "lib/ui/papers/car_accident_screen.h"
#include "lib/ui/papers/checkpoint_screen.h"
#include "lib/ui/papers/documents_screen.h"
#include "lib/ui/papers/emergency_screen.h"
#include "lib/ui/papers/fines_screen.h"
#include "lib/ui/papers/ideas_screen.h"
#include "lib/ui/papers/loan_screens.h"
#include "lib/ui/papers/parts_screen.h"
#include "lib/ui/papers/tyre_fit_screen.h"
#include "lib/ui/papers/tyres_screen.h"
#include "lib/ui/pro/pro_job_pick_screen.h"
#include "lib/ui/settings/link_screen.h"
#include "lib/ui/settings/notifications_screen.h"
#include "lib/ui/settings/themes_screen.h"
#include "lib/ui/workshop/customers_screens.h"
#include "lib/ui/store/ask_part_screen.h"
#include "lib/ui/store/cart_screen.h"
#include "lib/ui/store/checkout_screen.h"
#include "lib/ui/store/market_screen.h"
#include "lib/ui/store/orders_screen.h"
#include "lib/ui/store/product_screen.h"
#include "lib/ui/store/sale_screen.h"
#include "lib/ui/store/shop_screen.h"
#include "lib/ui/store/work_screen.h"
#include "lib/ui/shifts/shift_screen.h"
#include "lib/ui/training/training_screen.h"
#include "lib/ui/transfer/import_screen.h"
#include "lib/ui/transfer/transfer_screen.h"
#include "lib/ui/wiring/car_diagrams_screen.h"
#include "lib/ui/wiring/circuits_screen.h"
#include "lib/ui/wiring/procedures_screen.h"
#include "lib/ui/wiring/wiring_screen.h"
#include "lib/ui/workshop/job_screen.h"
#include "lib/ui/workshop/links/ask_shop_screen.h"
#include "lib/ui/workshop/links/my_shops_screen.h"
#include "lib/ui/workshop/links/repairs_screen.h"
#include "lib/ui/workshop/links/shop_invite_screen.h"
#include "lib/ui/workshop/links/shop_link_screen.h"
#include "lib/ui/workshop/place_shell.h"
#include "lib/ui/workshop/register_screen.h"

#include <QtGlobal>
#include <utility>

namespace mer {
namespace route_table_rows {

// The screen of each page: one overload per page type, so a page without a
// row does not compile.

template <typename W>
tk::WidgetPtr plain() {
    // For screens that need nothing from their page. W must be constructible without arguments, so
    // a screen that gains a required argument stops compiling here and needs a row of its own.
    return std::make_shared<W>();
}

// Pages and link targets write "nothing given" as an empty string, while some screens and pages
// take an optional. Without this step an empty text would arrive as a present value: "P0301" stays
// "P0301", but "" becomes nullopt.
std::optional<QString> textOrNone(const QString& text) { return text.isEmpty() ? std::nullopt : std::optional<QString>(text); }

// The full check of the job the workshop picked (none: without a job).
rt::Task<void> fullCheckOf(tk::ContextRef context, std::optional<PlaceJob> job) {
    // The parameters are taken by value so that they live in the coroutine's frame across the
    // wait, where a reference could dangle. Full mode has no result of its own, so there is
    // nothing to hand on after the await.
    auto shown = pushRoute(std::move(context), ObdPage<ObdMode::full>{.job = std::move(job)});
    co_await std::move(shown);
}

// ---- settings, account and devices
tk::WidgetPtr make(const NotificationsPage&) { return plain<NotificationsScreen>(); }
tk::WidgetPtr make(const ThemesPage&) { return plain<ThemesScreen>(); }
tk::WidgetPtr make(const ThemeMakerPage&) { return plain<ThemeMakerScreen>(); }
tk::WidgetPtr make(const DevicesPage&) { return plain<DevicesScreen>(); }
tk::WidgetPtr make(const LinkPage&) { return plain<LinkScreen>(); }
tk::WidgetPtr make(const DeleteAccountPage&) { return plain<DeleteAccountScreen>(); }
tk::WidgetPtr make(const CarWaysPage&) { return plain<CarWaysScreen>(); }
tk::WidgetPtr make(const WebHandoffPage&) { return plain<WebHandoffScreen>(); }
tk::WidgetPtr make(const RegisterPlacePage&) { return plain<RegisterPlaceScreen>(); }
tk::WidgetPtr make(const TrainingPage&) { return plain<TrainingScreen>(); }
tk::WidgetPtr make(const GuideTourPage&) { return std::make_shared<GuideTour>(GuideTourArgs{}); }
// The fields are copied out of the page, here and in the rows below, because the page is const and
// its value may be shared by several AnyPage handles. The same handle can therefore be opened
// again with the same arguments.
tk::WidgetPtr make(const AccountPage& p) { return AccountScreen({.registerMode = p.registerMode, .forShop = p.forShop}); }
tk::WidgetPtr make(const PairCarPage& p) { return PairCarScreen({.code = p.code}); }

// ---- the OBD screen
template <ObdMode M>
tk::WidgetPtr make(const ObdPage<M>& p) {
    // The mode comes from the page's type, not from a field, so this one template serves every OBD
    // mode listed in AllPages. The other fields are passed on in every mode, whether or not that
    // mode has a use for them.
    return ObdScreen({.mode = M, .make = p.make, .job = p.job, .recordScreen = p.recordScreen});
}

// ---- diagnosis
tk::WidgetPtr make(const DiagnosisHubPage&) { return plain<DiagnosisHub>(); }
tk::WidgetPtr make(const OutlookPage&) { return plain<OutlookScreen>(); }
tk::WidgetPtr make(const AnyCarFaultsPage&) { return plain<AnyCarFaultsScreen>(); }
tk::WidgetPtr make(const TechReportPage&) { return plain<TechReportScreen>(); }
tk::WidgetPtr make(const ScanVisitPage&) { return plain<ScanVisitScreen>(); }
tk::WidgetPtr make(const SymptomPage&) { return plain<SymptomScreen>(); }
tk::WidgetPtr make(const LightsPage&) { return plain<LightsScreen>(); }
tk::WidgetPtr make(const InspectionPage&) { return plain<InspectionScreen>(); }
tk::WidgetPtr make(const AiAskPage&) { return std::make_shared<AiAskScreen>(); }
// The pick screen gets its next step as a callback, so the choice of page stays in this file. A
// pick without a job goes the same way and opens the full check with an empty `job`.
tk::WidgetPtr make(const ProJobPickPage&) { return ProJobPickScreen({.onPick = fullCheckOf}); }
tk::WidgetPtr make(const CenterScanPage& p) { return CenterScanScreen({.code = p.code}); }

// ---- the desk's money, stock and office
tk::WidgetPtr make(const CashPage&) { return plain<CashScreen>(); }
tk::WidgetPtr make(const DuePage&) { return plain<DueScreen>(); }
tk::WidgetPtr make(const BuyPage&) { return plain<BuyScreen>(); }
tk::WidgetPtr make(const StockPage&) { return plain<StockScreen>(); }
tk::WidgetPtr make(const StockCountPage&) { return plain<StockCountScreen>(); }
tk::WidgetPtr make(const ReorderPage&) { return plain<ReorderScreen>(); }
tk::WidgetPtr make(const PartsAsksPage&) { return plain<PartsAsksScreen>(); }
tk::WidgetPtr make(const DeskSyncPage&) { return plain<DeskSyncScreen>(); }
tk::WidgetPtr make(const QuickSalePage&) { return plain<QuickSaleScreen>(); }
tk::WidgetPtr make(const ReportsPage&) { return plain<ReportsScreen>(); }
tk::WidgetPtr make(const ShopSettingsPage&) { return plain<ShopSettingsScreen>(); }
tk::WidgetPtr make(const DeskSearchPage&) {
    // The lambda captures nothing, so the screen can keep it after this row has returned. Opening
    // the item is not awaited, so the search gets no word of when the item's page closes.
    return std::make_shared<DeskSearchScreen>(DeskSearchArgs{.openItem = [](tk::BuildContext& context, qint64 id) {
        // Only the id is known here. `item` stays empty, so the stock page has no record to show
        // before it has read one.
        openRoute(context, StockItemPage{.id = id});
    }});
}
tk::WidgetPtr make(const DeskMailPage&) {
    return std::make_shared<DeskMailScreen>(DeskMailArgs{.openJob = [](tk::BuildContext& context, qint64 job) {
        // The id is that of a workshop job, so it goes to PlaceJobPage; CasePage takes a case id,
        // and both are plain qint64, so the compiler would not catch a mix-up.
        openRoute(context, PlaceJobPage{.id = job});
    }});
}
// The id and the record are passed on as given; nothing here compares them, so whoever makes the
// page must take both from the same stock item.
tk::WidgetPtr make(const StockItemPage& p) { return std::make_shared<StockItemScreen>(StockItemScreen::Args{.id = p.id, .item = p.item}); }
// An empty `item` means a new one. The page's Result is ShopItem, so the route made for this form
// is typed to close with the saved item, unlike that of the stock item page above.
tk::WidgetPtr make(const StockItemFormPage& p) { return std::make_shared<StockItemForm>(StockItemForm::Args{.item = p.item}); }
tk::WidgetPtr make(const DeskDocsPage& p) { return std::make_shared<DeskDocsScreen>(DeskDocsScreen::Args{.kind = p.kind, .owed = p.owed}); }
tk::WidgetPtr make(const DeskDocPage& p) { return std::make_shared<DeskDocScreen>(DeskDocScreen::Args{.id = p.id}); }
tk::WidgetPtr make(const StatementPage& p) {
    // The currency is always a definite text: a page made with only a contact carries the default
    // "IQD" from its declaration.
    return std::make_shared<StatementScreen>(StatementArgs{.contact = p.contact, .currency = p.currency});
}
tk::WidgetPtr make(const DeskPersonPage& p) { return std::make_shared<DeskPersonScreen>(DeskPersonArgs{.id = p.id}); }
tk::WidgetPtr make(const DeskHistoryPage& p) {
    return std::make_shared<DeskHistoryScreen>(DeskHistoryArgs{.contact = p.contact, .name = p.name});
}

// ---- the owner's tools
tk::WidgetPtr make(const ServiceRecordsPage&) { return plain<RecordsScreen>(); }
tk::WidgetPtr make(const ExpensesPage&) { return plain<ExpensesScreen>(); }
tk::WidgetPtr make(const TankPage&) { return plain<TankScreen>(); }
tk::WidgetPtr make(const FinancePage&) { return plain<FinanceScreen>(); }
tk::WidgetPtr make(const YearPlanPage&) { return plain<YearPlanScreen>(); }
tk::WidgetPtr make(const ShiftPage&) { return plain<ShiftScreen>(); }
tk::WidgetPtr make(const TransferPage&) { return plain<TransferScreen>(); }
tk::WidgetPtr make(const MonitorPage&) { return plain<MonitorScreen>(); }
tk::WidgetPtr make(const BuyerPage&) { return plain<BuyerScreen>(); }
tk::WidgetPtr make(const RepairOkPage&) { return plain<RepairOkScreen>(); }
tk::WidgetPtr make(const TyresPage&) { return plain<TyresScreen>(); }
tk::WidgetPtr make(const TyreFitPage&) { return plain<TyreFitScreen>(); }
tk::WidgetPtr make(const OdometerPage&) { return plain<OdometerScreen>(); }
tk::WidgetPtr make(const SeasonPage&) { return plain<SeasonScreen>(); }
tk::WidgetPtr make(const RemindersPage&) { return plain<RemindersScreen>(); }
tk::WidgetPtr make(const AssistantPage&) { return plain<AssistantScreen>(); }
tk::WidgetPtr make(const SmartAssistantPage&) { return plain<SmartAssistantScreen>(); }
tk::WidgetPtr make(const BatteryPage&) { return plain<BatteryScreen>(); }
tk::WidgetPtr make(const TwinPage&) { return plain<TwinScreen>(); }
tk::WidgetPtr make(const CarScreenSnapshotPage&) { return plain<CarScreenSnapshotScreen>(); }
tk::WidgetPtr make(const CheckpointPage&) { return plain<CheckpointScreen>(); }
tk::WidgetPtr make(const FinesPage&) { return plain<FinesScreen>(); }
tk::WidgetPtr make(const DocumentsPage&) { return plain<DocumentsScreen>(); }
tk::WidgetPtr make(const DriveModePage&) { return plain<DriveModeScreen>(); }
tk::WidgetPtr make(const TripsPage&) { return plain<TripsScreen>(); }
tk::WidgetPtr make(const ParkingPage&) { return plain<ParkingScreen>(); }
tk::WidgetPtr make(const DashCamPage&) { return plain<DashCamScreen>(); }
tk::WidgetPtr make(const LoanPage&) { return plain<LoanScreen>(); }
tk::WidgetPtr make(const TravelPage&) { return plain<TravelScreen>(); }
tk::WidgetPtr make(const AccidentPage&) { return plain<AccidentScreen>(); }
tk::WidgetPtr make(const EmergencyPage&) { return plain<EmergencyScreen>(); }
tk::WidgetPtr make(const PassportPage&) { return plain<PassportScreen>(); }
tk::WidgetPtr make(const ContractPage& p) {
    // Each value stays optional down to the screen, so something the opener doesn't know remains
    // distinct from a real zero: `km` of 0 is a reading, an empty `km` is none.
    return std::make_shared<ContractScreen>(ContractScreenArgs{.car = p.car, .currency = p.currency, .year = p.year, .km = p.km, .price = p.price});
}
tk::WidgetPtr make(const CarHistoryPage&) { return plain<CarHistoryScreen>(); }
tk::WidgetPtr make(const IdeasPage&) { return plain<IdeasScreen>(); }
tk::WidgetPtr make(const WorkshopsPage&) { return plain<WorkshopsScreen>(); }
// `typing` is a shared pointer, so the copy makes the search screen work on the same text
// controller as the opener and keeps it alive for as long as the screen holds it. It is null when
// the opener gave none.
tk::WidgetPtr make(const ToolsSearchPage& p) { return std::make_shared<ToolsSearchScreen>(ToolsSearchArgs{.query = p.query, .typing = p.typing}); }
tk::WidgetPtr make(const MonthlySummaryPage& p) {
    // Zeros are passed on unchanged; the step from 0 to the current month is not taken in this
    // row.
    return std::make_shared<MonthlySummaryScreen>(MonthlySummaryArgs{.year = p.year, .month = p.month});
}
tk::WidgetPtr make(const ImportPage& p) {
    // The page's flag becomes the word the import screen works with. A default ImportPage has
    // `invoice` false and no file, so it gives "report" and nothing to import yet.
    return std::make_shared<ImportScreen>(ImportScreenArgs{.kind = p.invoice ? QStringLiteral("invoice") : QStringLiteral("report"), .file = p.file});
}
tk::WidgetPtr make(const VinPage& p) { return VinScreen({.mine = p.mine}); }
// No `accident` means a new one, so `vehicleId` is given separately to say which car it belongs
// to.
tk::WidgetPtr make(const CarAccidentPage& p) { return CarAccidentScreen({.vehicleId = p.vehicleId, .accident = p.accident}); }
tk::WidgetPtr make(const EventDetailPage& p) { return EventDetailScreen({.eventId = p.eventId}); }
// An empty id is passed through as it is, not turned into nullopt, because for this page and the
// history share below empty already means the current car.
tk::WidgetPtr make(const ShareCarPage& p) { return ShareCarScreen({.vehicleId = p.vehicleId}); }
tk::WidgetPtr make(const CarHistorySharePage& p) {
    return std::make_shared<CarHistoryShareScreen>(CarHistoryShareScreenArgs{.vehicleId = p.vehicleId});
}
tk::WidgetPtr make(const ExpenseSheetPage& p) { return std::make_shared<ExpenseSheet>(p.category); }
tk::WidgetPtr make(const BillPage& p) { return BillScreen({.token = p.token}); }

// ---- the parts store and the market
tk::WidgetPtr make(const ShopPage&) { return plain<ShopScreen>(); }
tk::WidgetPtr make(const CartPage&) { return plain<CartScreen>(); }
tk::WidgetPtr make(const CheckoutPage&) { return plain<CheckoutScreen>(); }
tk::WidgetPtr make(const OrdersPage&) { return plain<OrdersScreen>(); }
tk::WidgetPtr make(const PartsPage&) { return plain<PartsScreen>(); }
tk::WidgetPtr make(const MarketPage&) { return plain<MarketScreen>(); }
tk::WidgetPtr make(const WorkPage&) { return plain<WorkScreen>(); }
tk::WidgetPtr make(const SalePage&) { return plain<SaleScreen>(); }
tk::WidgetPtr make(const ProductPage& p) { return std::make_shared<ProductScreen>(p.id); }
tk::WidgetPtr make(const AskPartPage& p) { return std::make_shared<AskPartScreen>(p.query); }
tk::WidgetPtr make(const OrderPage& p) { return std::make_shared<OrderScreen>(p.number); }

// ---- wiring
tk::WidgetPtr make(const WiringPage& p) {
    // The page keeps its code as plain text while the screen takes an optional, so an empty code
    // must become none here. `system` and `variant` are optionals already and go on unchanged, the
    // latter under the name `variantId`.
    return WiringScreen({.code = textOrNone(p.code), .system = p.system, .variantId = p.variant, .other = p.other});
}
tk::WidgetPtr make(const CircuitsPage& p) { return CircuitsScreen({.code = p.code}); }
tk::WidgetPtr make(const ProceduresPage& p) { return ProceduresScreen({.kind = p.kind}); }
// An empty model or a year below 1 is none.
tk::WidgetPtr make(const CarDiagramsPage& p) {
    // The two are judged separately: a model with year 0 keeps the model and drops the year, and
    // an empty model with year 2015 keeps only the year. Each test looks for a value before
    // reading it, since reading an empty optional is undefined.
    return CarDiagramsScreen({.modelId = p.modelId && !p.modelId->isEmpty() ? p.modelId : std::nullopt,
                              .year = p.year && *p.year > 0 ? p.year : std::nullopt});
}

// ---- centres
// An empty service word lists every centre, as none does.
tk::WidgetPtr make(const CentersPage& p) {
    // The test for a value must come first, as `->` on an empty optional is undefined.
    return std::make_shared<CentersScreen>(CentersViewArgs{.service = p.service && !p.service->isEmpty() ? p.service : std::nullopt});
}
tk::WidgetPtr make(const CenterDetailPage& p) { return std::make_shared<CenterDetailScreen>(CenterDetailArgs{.center = p.center}); }

// ---- workshops, cases and the workshop app
tk::WidgetPtr make(const RepairsPage&) { return plain<RepairsScreen>(); }
tk::WidgetPtr make(const MyShopsPage&) { return plain<MyShopsScreen>(); }
tk::WidgetPtr make(const PlaceShellPage&) { return plain<PlaceShell>(); }
tk::WidgetPtr make(const PastRepairsPage&) { return plain<PastRepairsScreen>(); }
// The screen takes nothing, so it can be made plainly, even though its page closes with a
// PlacePerson. The result's type comes from the page in routeFor, not from this row.
tk::WidgetPtr make(const AddPersonPage&) { return plain<AddPersonScreen>(); }
// One screen serves both sides of a case; `asPlace` must come through, or the workshop would get
// the owner's view.
tk::WidgetPtr make(const CasePage& p) { return CaseScreen({.caseId = p.caseId, .asPlace = p.asPlace}); }
tk::WidgetPtr make(const ShopLinkPage& p) { return std::make_shared<ShopLinkScreen>(ShopLinkScreenArgs{.id = p.id}); }
tk::WidgetPtr make(const ShopInvitePage& p) { return std::make_shared<ShopInviteScreen>(ShopInviteScreenArgs{.code = p.code}); }
tk::WidgetPtr make(const AskShopPage& p) { return std::make_shared<AskShopScreen>(AskShopScreenArgs{.link = p.link, .codes = p.codes}); }
tk::WidgetPtr make(const PlaceJobPage& p) { return std::make_shared<PlaceJobScreen>(PlaceJobScreenArgs{.id = p.id}); }
tk::WidgetPtr make(const NewJobPage& p) { return NewJobScreen({.car = p.car}); }
tk::WidgetPtr make(const PlacePersonPage& p) { return std::make_shared<PlacePersonScreen>(PlacePersonArgs{.id = p.id}); }

// Makes one default page for each place in AllPages, in that order, so entry i has index() i.
// Every page type must therefore be constructible from empty braces; a new page with a field that
// has no default would stop this from compiling.
template <std::size_t... I>
std::vector<AnyPage> everyPage(std::index_sequence<I...>) {
    return {AnyPage(std::variant_alternative_t<I, PageVariant>{})...};
}

template <std::size_t I>
PageVariant asVariant(const void* page) {
    return PageVariant(std::in_place_index<I>, *static_cast<const std::variant_alternative_t<I, PageVariant>*>(page));
}
// Turns an index known only at run time into the matching template instance. `index` must be below
// the number of types; AnyPage meets this because its constructor accepts only types found in the
// list.
template <std::size_t... I>
PageVariant asVariant(std::size_t index, const void* page, std::index_sequence<I...>) {
    // One function pointer per page type, in list order: ThemesPage is second, so index 1 reaches
    // asVariant<1>. The name asVariant is overloaded, and the array's element type is what selects
    // the version taking only a pointer.
    static constexpr PageVariant (*const each[])(const void*) = {&asVariant<I>...};
    return each[index](page);
}

}  // namespace route_table_rows

// Delegates to the typed constructor so that the index and the value are set together. The first
// type in AllPages is NotificationsPage, so reordering that list changes what a default AnyPage
// opens.
AnyPage::AnyPage() : AnyPage(std::variant_alternative_t<0, PageVariant>{}) {}

// The result holds its own copy of the page, so it stays valid after this handle is gone.
PageVariant AnyPage::variant() const {
    return route_table_rows::asVariant(index_, value_.get(), std::make_index_sequence<AllPages::size>());
}

const std::vector<AnyPage>& routeTable() {
    // Built once, at the first call, and kept until the program ends, so the returned reference
    // stays good. The entries hold default values, such as id 0 or an empty code: they stand for
    // the page types, not for particular items or cases.
    static const std::vector<AnyPage> pages = route_table_rows::everyPage(std::make_index_sequence<AllPages::size>());
    return pages;
}

tk::WidgetPtr routePage(const AnyPage& page) {
    // The visitor is compiled for every type in the list, which is what turns a missing row into a
    // compile error. Because `make` is called by its qualified name, a new overload must be
    // declared above this point to be found. The temporary variant lives until the visit ends,
    // long enough for the row to copy what it needs.
    return std::visit([](const auto& p) { return route_table_rows::make(p); }, page.variant());
}

tk::RoutePtr routeFor(const AnyPage& page) {
    return std::visit(
        [](const auto& p) {
            using P = std::decay_t<decltype(p)>;
            // decltype(p) is a const reference, so it is decayed first to reach the page's Result.
            // An AccountPage gives a route of bool, a CasePage one of std::monostate.
            return tk::pageRoute<typename P::Result>(route_table_rows::make(p));
        },
        page.variant());
}

// Waits for the given task and lets its empty value go, turning a task with a meaningless result
// into one of void. The task is moved because awaiting uses it up.
rt::Task<void> route_table_detail::dropped(rt::Task<std::optional<NoPageResult>> shown) { co_await std::move(shown); }

// Inside an AnyPage the page's type is no longer known to the compiler, so this overload can't
// offer a typed result and gives back nothing. A caller that needs the result pushes the page by
// its own type instead.
rt::Task<void> pushRoute(tk::ContextRef context, AnyPage page) {
    co_await route_table_detail::pushed<NoPageResult>(std::move(context), std::move(page));
}

// Returns at once, without waiting for the page to close. The spawned task can outlive this call,
// so it is given a ContextRef made here rather than the caller's reference.
void openRoute(tk::BuildContext& context, AnyPage page) { rt::spawn(pushRoute(context.ref(), std::move(page))); }

std::optional<AnyPage> pageOf(const RouteTarget& t) {
    // t.page decides which of the target's other fields are read; the rest are ignored. The switch
    // has no default, so a compiler with that warning on can point out a new target that has no
    // case.
    switch (t.page) {
        case RoutePage::notifications: return NotificationsPage{};
        // No service is set, so the page lists every centre.
        case RoutePage::centers: return CentersPage{};
        case RoutePage::storeFront: return ShopPage{};
        case RoutePage::themes: return ThemesPage{};
        case RoutePage::diagnosisHub: return DiagnosisHubPage{};
        case RoutePage::expenses: return ExpensesPage{};
        case RoutePage::documents: return DocumentsPage{};
        case RoutePage::reminders: return RemindersPage{};
        case RoutePage::outlook: return OutlookPage{};
        case RoutePage::season: return SeasonPage{};
        case RoutePage::shift: return ShiftPage{};
        case RoutePage::dashcam: return DashCamPage{};
        case RoutePage::order: return OrderPage{.number = t.text};
        // The same number opens the case from either side: 42 gives case 42 as the workshop here,
        // and case 42 as the owner in the next line, where `asPlace` keeps its default of false.
        case RoutePage::workshopCase: return CasePage{.caseId = t.number, .asPlace = true};
        case RoutePage::ownerCase: return CasePage{.caseId = t.number};
        case RoutePage::repairs: return RepairsPage{};
        case RoutePage::myShops: return MyShopsPage{};
        case RoutePage::devices: return DevicesPage{};
        case RoutePage::obdScan: return ObdPage<ObdMode::scan>{};
        // The target named `assistant` opens SmartAssistantPage; AssistantPage is a separate page
        // that no target here leads to.
        case RoutePage::assistant: return SmartAssistantPage{};
        case RoutePage::fines: return FinesPage{};
        case RoutePage::parts: return PartsPage{};
        // The text goes on even when empty, which then shares the current car.
        case RoutePage::shareCar: return ShareCarPage{.vehicleId = t.text};
        // A target with year and month 0 opens the current month, as those are the page's own
        // defaults.
        case RoutePage::monthlySummary: return MonthlySummaryPage{.year = t.year, .month = t.month};
        case RoutePage::expenseSheet: return ExpenseSheetPage{.category = t.text};
        case RoutePage::loan: return LoanPage{};
        case RoutePage::checkpoint: return CheckpointPage{};
        case RoutePage::accident: return AccidentPage{};
        case RoutePage::monitor: return MonitorPage{};
        case RoutePage::parking: return ParkingPage{};
        case RoutePage::trips: return TripsPage{};
        // The page takes an optional code, so an empty text must become none; otherwise the screen
        // would be handed a blank code as if the link had carried one. The bill and pairing
        // targets below need the same step.
        case RoutePage::centerScan: return CenterScanPage{.code = route_table_rows::textOrNone(t.text)};
        // This page's code is plain text with no separate "none", so it is passed on as it came,
        // even when empty.
        case RoutePage::shopInvite: return ShopInvitePage{.code = t.text};
        case RoutePage::bill: return BillPage{.token = route_table_rows::textOrNone(t.text)};
        case RoutePage::pairCar: return PairCarPage{.code = route_table_rows::textOrNone(t.text)};
        // `invoice` must be set, since the page's default would open the import as a service
        // report.
        case RoutePage::importInvoice: return ImportPage{.invoice = true, .file = t.file};
    }
    // Reached only when t.page matches no case, such as a number cast to the enum. The cast to int
    // fits the %d of the message, and the empty result tells the caller that there is nothing to
    // open.
    qWarning("routes: no page for the route target %d; nothing opens", int(t.page));
    return std::nullopt;
}

}  // namespace mer
