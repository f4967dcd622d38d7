#include "lib/ui/app/route_table.h"

#include "lib/l10n/app_localizations.h"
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
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/placeholder_page.h"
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
#include "lib/ui/workshop/links/link_bits.h"
#include "lib/ui/workshop/place_shell.h"
#include "lib/ui/workshop/register_screen.h"

#include <QHash>

namespace mer {
namespace route_table_rows {

using Title = std::function<QString(const AppLocalizations&, const PageArgs&)>;

// The page of a screen not built yet: its title in the app's language.
class StandInPage : public tk::StatelessWidget {
public:
    // Keyed by the page's name, so a stand-in first page can be found.
    StandInPage(const QString& page, Title title, PageArgs args)
        : tk::StatelessWidget(tk::Key(page)), title_(std::move(title)), args_(std::move(args)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override {
        return PlaceholderPage({.title = title_(L10nX::l(context), args_)});
    }

private:
    Title title_;
    PageArgs args_;
};

RouteRow standIn(const char* page, Title title) {
    RouteRow row{.page = QString::fromLatin1(page), .standIn = true, .title = title, .make = {}};
    row.make = [name = row.page, title](const PageArgs& args) -> tk::WidgetPtr { return std::make_shared<StandInPage>(name, title, args); };
    return row;
}

// A stand-in titled by one text of the table.
RouteRow standIn(const char* page, QString (AppLocalizations::*text)() const) {
    return standIn(page, [text](const AppLocalizations& l, const PageArgs&) { return (l.*text)(); });
}

RouteRow built(const char* page, std::function<tk::WidgetPtr(const PageArgs&)> make) {
    return {.page = QString::fromLatin1(page), .standIn = false, .title = {}, .make = std::move(make)};
}

template <typename W>
RouteRow built(const char* page) {
    return built(page, [](const PageArgs&) -> tk::WidgetPtr { return std::make_shared<W>(); });
}

// The mode word an OBD page is opened with ("scan" when none is given).
ObdMode obdModeOf(const QString& word) {
    static const QHash<QString, ObdMode> modes{
        {QStringLiteral("scan"), ObdMode::scan},         {QStringLiteral("inspect"), ObdMode::inspect},
        {QStringLiteral("live"), ObdMode::live},         {QStringLiteral("catalyst"), ObdMode::catalyst},
        {QStringLiteral("run"), ObdMode::run},           {QStringLiteral("watch"), ObdMode::watch},
        {QStringLiteral("odometer"), ObdMode::odometer}, {QStringLiteral("record"), ObdMode::record},
        {QStringLiteral("full"), ObdMode::full},         {QStringLiteral("tests"), ObdMode::tests},
        {QStringLiteral("computers"), ObdMode::computers}, {QStringLiteral("battery"), ObdMode::battery},
    };
    return modes.value(word, ObdMode::scan);
}

// The full check of the job the workshop picked (none: without a job).
rt::Task<void> fullCheckOf(tk::ContextRef context, std::optional<PlaceJob> job) {
    if (!context) co_return;
    auto shown = tk::Navigator::push(*context, tk::pageRoute(ObdScreen({.mode = ObdMode::full, .job = std::move(job)}), QStringLiteral("ObdScreen")));
    co_await std::move(shown);
}

std::optional<QString> textOrNone(const QString& text) { return text.isEmpty() ? std::nullopt : std::optional<QString>(text); }

QString withNumber(const QString& title, qint64 number) { return title + u' ' + ltrIsolate(QString::number(number)); }

std::vector<RouteRow> makeRows() {
    std::vector<RouteRow> rows{
        // ---- built screens
        built<NotificationsScreen>("NotificationsScreen"),
        built<ThemesScreen>("ThemesScreen"),
        built<ThemeMakerScreen>("ThemeMakerScreen"),
        built<DiagnosisHub>("DiagnosisHub"),
        built<OutlookScreen>("OutlookScreen"),
        built<AnyCarFaultsScreen>("AnyCarFaultsScreen"),
        built<TechReportScreen>("TechReportScreen"),
        built<ScanVisitScreen>("ScanVisitScreen"),
        built<DevicesScreen>("DevicesScreen"),
        built<LinkScreen>("LinkScreen"),
        built<DeleteAccountScreen>("DeleteAccountScreen"),
        built("AccountScreen", [](const PageArgs& a) -> tk::WidgetPtr { return AccountScreen({.registerMode = a.flag}); }),
        built("ObdScreen", [](const PageArgs& a) -> tk::WidgetPtr { return ObdScreen({.mode = obdModeOf(a.text)}); }),
        built("CenterScanScreen", [](const PageArgs& a) -> tk::WidgetPtr { return CenterScanScreen({.code = textOrNone(a.text)}); }),
        built("PairCarScreen", [](const PageArgs& a) -> tk::WidgetPtr { return PairCarScreen({.code = textOrNone(a.text)}); }),

        // ---- the desk's money and stock
        built<CashScreen>("CashScreen"),
        built<DueScreen>("DueScreen"),
        built<BuyScreen>("BuyScreen"),
        built<StockScreen>("StockScreen"),
        built("StockItemScreen", [](const PageArgs& a) -> tk::WidgetPtr { return StockItemScreen({.id = a.number}); }),
        built<StockItemForm>("StockItemForm"),
        built<StockCountScreen>("StockCountScreen"),
        built<ReorderScreen>("ReorderScreen"),
        built("DeskDocsScreen", [](const PageArgs& a) -> tk::WidgetPtr {
            return std::make_shared<DeskDocsScreen>(DeskDocsScreen::Args{.kind = textOrNone(a.text), .owed = a.flag});
        }),
        built("DeskDocScreen", [](const PageArgs& a) -> tk::WidgetPtr { return std::make_shared<DeskDocScreen>(DeskDocScreen::Args{.id = a.number}); }),
        built<PartsAsksScreen>("PartsAsksScreen"),
        // ---- the desk's office
        built<DeskSyncScreen>("DeskSyncScreen"),
        built<QuickSaleScreen>("QuickSaleScreen"),
        built<ReportsScreen>("ReportsScreen"),
        built<ShopSettingsScreen>("ShopSettingsScreen"),
        built("DeskSearchScreen", [](const PageArgs&) -> tk::WidgetPtr {
            return std::make_shared<DeskSearchScreen>(DeskSearchArgs{.openItem = [](tk::BuildContext& context, qint64 id) {
                openRoute(context, QStringLiteral("StockItemScreen"), {.number = id});
            }});
        }),
        built("StatementScreen", [](const PageArgs& a) -> tk::WidgetPtr {
            return std::make_shared<StatementScreen>(StatementArgs{.contact = a.number, .currency = a.text.isEmpty() ? QStringLiteral("IQD") : a.text});
        }),
        built("DeskPersonScreen", [](const PageArgs& a) -> tk::WidgetPtr { return std::make_shared<DeskPersonScreen>(DeskPersonArgs{.id = a.number}); }),
        built("DeskHistoryScreen", [](const PageArgs& a) -> tk::WidgetPtr {
            return std::make_shared<DeskHistoryScreen>(DeskHistoryArgs{.contact = a.number, .name = a.text});
        }),

        // ---- the tool catalogue
        built<RecordsScreen>("RecordsScreen"),
        built<ExpensesScreen>("ExpensesScreen"),
        built<TankScreen>("TankScreen"),
        built<FinanceScreen>("FinanceScreen"),
        built<YearPlanScreen>("YearPlanScreen"),
        built<ShiftScreen>("ShiftScreen"),
        built("MonthlySummaryScreen", [](const PageArgs& a) -> tk::WidgetPtr { return std::make_shared<MonthlySummaryScreen>(MonthlySummaryArgs{.year = a.year, .month = a.month}); }),
        built<ShopScreen>("ShopScreen"),
        built("ProductScreen", [](const PageArgs& a) -> tk::WidgetPtr { return std::make_shared<ProductScreen>(a.number); }),
        built<CartScreen>("CartScreen"),
        built<CheckoutScreen>("CheckoutScreen"),
        built<OrdersScreen>("OrdersScreen"),
        built("AskPartScreen", [](const PageArgs& a) -> tk::WidgetPtr { return std::make_shared<AskPartScreen>(a.text); }),
        built<PartsScreen>("PartsScreen"),
        built<MarketScreen>("MarketScreen"),
        built<WorkScreen>("WorkScreen"),
        built("ImportScreen", [](const PageArgs& a) -> tk::WidgetPtr {
            return std::make_shared<ImportScreen>(ImportScreenArgs{.kind = a.text == u"invoice" ? QStringLiteral("invoice") : QStringLiteral("report"), .file = a.file});
        }),
        built<TransferScreen>("TransferScreen"),
        built<MonitorScreen>("MonitorScreen"),
        built<BuyerScreen>("BuyerScreen"),
        built<RepairOkScreen>("RepairOkScreen"),
        built("WiringScreen", [](const PageArgs& a) -> tk::WidgetPtr { return WiringScreen({.code = textOrNone(a.text), .system = a.system, .variantId = a.variant, .other = a.flag}); }),
        built("CircuitsScreen", [](const PageArgs& a) -> tk::WidgetPtr { return CircuitsScreen({.code = textOrNone(a.text)}); }),
        built<TyresScreen>("TyresScreen"),
        built<TyreFitScreen>("TyreFitScreen"),
        built("VinScreen", [](const PageArgs& a) -> tk::WidgetPtr { return VinScreen({.mine = a.text != u"other"}); }),
        built<OdometerScreen>("OdometerScreen"),
        built("ProceduresScreen", [](const PageArgs& a) -> tk::WidgetPtr { return ProceduresScreen({.kind = textOrNone(a.text)}); }),
        built<SeasonScreen>("SeasonScreen"),
        built<RemindersScreen>("RemindersScreen"),
        built<AssistantScreen>("AssistantScreen"),
        built<BatteryScreen>("BatteryScreen"),
        built<TwinScreen>("TwinScreen"),
        built<CarScreenSnapshotScreen>("CarScreenSnapshotScreen"),
        built<CheckpointScreen>("CheckpointScreen"),
        built<FinesScreen>("FinesScreen"),
        built<DocumentsScreen>("DocumentsScreen"),
        built<DriveModeScreen>("DriveModeScreen"),
        built<TripsScreen>("TripsScreen"),
        built<ParkingScreen>("ParkingScreen"),
        built<DashCamScreen>("DashCamScreen"),
        built<LoanScreen>("LoanScreen"),
        built<TravelScreen>("TravelScreen"),
        built<AccidentScreen>("AccidentScreen"),
        built("CarAccidentScreen", [](const PageArgs& a) -> tk::WidgetPtr { return CarAccidentScreen({.vehicleId = a.text}); }),
        built<PassportScreen>("PassportScreen"),
        built<SaleScreen>("SaleScreen"),
        built<ContractScreen>("ContractScreen"),
        built<TrainingScreen>("TrainingScreen"),
        built<IdeasScreen>("IdeasScreen"),
        built<MyShopsScreen>("MyShopsScreen"),
        built("ShopLinkScreen", [](const PageArgs& a) -> tk::WidgetPtr { return std::make_shared<ShopLinkScreen>(ShopLinkScreenArgs{.id = a.number}); }),
        built<WorkshopsScreen>("WorkshopsScreen"),
        built("ToolsSearchScreen", [](const PageArgs& a) -> tk::WidgetPtr { return std::make_shared<ToolsSearchScreen>(ToolsSearchArgs{.query = a.text}); }),
        built("EventDetailScreen", [](const PageArgs& a) -> tk::WidgetPtr { return EventDetailScreen({.eventId = a.text}); }),

        // ---- notices and app links
        built("CentersScreen", [](const PageArgs& a) -> tk::WidgetPtr { return std::make_shared<CentersScreen>(CentersViewArgs{.service = textOrNone(a.text)}); }),
        built("OrderScreen", [](const PageArgs& a) -> tk::WidgetPtr { return std::make_shared<OrderScreen>(a.text); }),
        built("CaseScreen", [](const PageArgs& a) -> tk::WidgetPtr { return CaseScreen({.caseId = a.number, .asPlace = a.flag}); }),
        built<RepairsScreen>("RepairsScreen"),
        built<SmartAssistantScreen>("SmartAssistantScreen"),
        built("ShareCarScreen", [](const PageArgs& a) -> tk::WidgetPtr { return ShareCarScreen({.vehicleId = a.text}); }),
        built("ExpenseSheet", [](const PageArgs& a) -> tk::WidgetPtr { return std::make_shared<ExpenseSheet>(a.text); }),
        built("ShopInviteScreen", [](const PageArgs& a) -> tk::WidgetPtr { return std::make_shared<ShopInviteScreen>(ShopInviteScreenArgs{.code = a.text}); }),
        built("BillScreen", [](const PageArgs& a) -> tk::WidgetPtr { return BillScreen({.token = textOrNone(a.text)}); }),

        // ---- the diagnosis hub and the fault pages
        built<SymptomScreen>("SymptomScreen"),
        built<LightsScreen>("LightsScreen"),
        built<InspectionScreen>("InspectionScreen"),
        built("AiAskScreen", [](const PageArgs&) -> tk::WidgetPtr { return std::make_shared<AiAskScreen>(); }),
        // By the centre's id; the centre given (else its name) stands in while
        // the kept directory lacks it.
        built("CenterDetailScreen", [](const PageArgs& a) -> tk::WidgetPtr {
            ServiceCenter center;
            if (a.center && a.center->id == a.number) {
                center = *a.center;
            } else {
                center.id = a.number;
                if (!a.text.isEmpty()) center.names = LocalizedText({{QStringLiteral("en"), a.text}});
            }
            return std::make_shared<CenterDetailScreen>(CenterDetailArgs{.center = std::move(center)});
        }),
        built("CarDiagramsScreen", [](const PageArgs& a) -> tk::WidgetPtr {
            return CarDiagramsScreen({.modelId = textOrNone(a.text), .year = a.year > 0 ? std::optional<int>(a.year) : std::nullopt});
        }),
        // The link id in `number` (none: 0) and the fault codes in `text`.
        built("AskShopScreen", [](const PageArgs& a) -> tk::WidgetPtr {
            return std::make_shared<AskShopScreen>(AskShopScreenArgs{.link = a.number > 0 ? std::optional<qint64>(a.number) : std::nullopt, .codes = codesOfArg(a.text)});
        }),

        // ---- settings, the shell and the start
        built<CarWaysScreen>("CarWaysScreen"),
        built<WebHandoffScreen>("WebHandoffScreen"),
        built<RegisterPlaceScreen>("RegisterPlaceScreen"),
        built("PlaceJobScreen", [](const PageArgs& a) -> tk::WidgetPtr { return std::make_shared<PlaceJobScreen>(PlaceJobScreenArgs{.id = a.number}); }),
        built("NewJobScreen", [](const PageArgs& a) -> tk::WidgetPtr {
            return NewJobScreen({.car = a.number > 0 ? std::optional<qint64>(a.number) : std::nullopt});
        }),
        built("DeskMailScreen", [](const PageArgs&) -> tk::WidgetPtr {
            return std::make_shared<DeskMailScreen>(DeskMailArgs{.openJob = [](tk::BuildContext& context, qint64 job) {
                openRoute(context, QStringLiteral("PlaceJobScreen"), {.number = job});
            }});
        }),
        built<CarHistoryScreen>("CarHistoryScreen"),
        built("CarHistoryShareScreen",
              [](const PageArgs& a) -> tk::WidgetPtr { return std::make_shared<CarHistoryShareScreen>(CarHistoryShareScreenArgs{.vehicleId = a.text}); }),
        built<EmergencyScreen>("EmergencyScreen"),
        built("GuideTour", [](const PageArgs&) -> tk::WidgetPtr { return std::make_shared<GuideTour>(GuideTourArgs{}); }),
        built<PlaceShell>("PlaceShell"),
        built("ProJobPickScreen", [](const PageArgs&) -> tk::WidgetPtr { return ProJobPickScreen({.onPick = fullCheckOf}); }),
        built<PastRepairsScreen>("PastRepairsScreen"),
        built("PlacePersonScreen", [](const PageArgs& a) -> tk::WidgetPtr { return std::make_shared<PlacePersonScreen>(PlacePersonArgs{.id = a.number}); }),
        built<AddPersonScreen>("AddPersonScreen"),

        // ---- the pages the OBD screen hands its link to
        // Opened by name, they first ask for the adapter link.
        built("CatalystCheckScreen", [](const PageArgs&) -> tk::WidgetPtr { return ObdScreen({.mode = ObdMode::catalyst}); }),
        built("EngineRunScreen", [](const PageArgs&) -> tk::WidgetPtr { return ObdScreen({.mode = ObdMode::run}); }),
    };
    return rows;
}

}  // namespace route_table_rows

const std::vector<RouteRow>& routeTable() {
    static const std::vector<RouteRow> rows = route_table_rows::makeRows();
    return rows;
}

const RouteRow* routeRow(QStringView page) {
    for (const RouteRow& row : routeTable())
        if (row.page == page) return &row;
    return nullptr;
}

tk::WidgetPtr routePage(QStringView page, const PageArgs& args) {
    const RouteRow* row = routeRow(page);
    return row ? row->make(args) : nullptr;
}

tk::RoutePtr routeFor(QStringView page, const PageArgs& args) {
    const RouteRow* row = routeRow(page);
    return row ? tk::pageRoute(row->make(args), row->page) : nullptr;
}

rt::Task<void> pushRoute(tk::ContextRef context, QString page, PageArgs args) {
    if (!context) co_return;
    tk::RoutePtr route = routeFor(page, args);
    if (!route) co_return;
    auto shown = tk::Navigator::push(*context, std::move(route));
    co_await std::move(shown);
}

void openRoute(tk::BuildContext& context, QString page, PageArgs args) {
    rt::spawn(pushRoute(context.ref(), std::move(page), std::move(args)));
}

NamedPage pageOf(const RouteTarget& t) {
    const auto named = [](const char* page, PageArgs args = {}) { return NamedPage{QString::fromLatin1(page), std::move(args)}; };
    switch (t.page) {
        case RoutePage::notifications: return named("NotificationsScreen");
        case RoutePage::centers: return named("CentersScreen");
        case RoutePage::storeFront: return named("ShopScreen");
        case RoutePage::themes: return named("ThemesScreen");
        case RoutePage::diagnosisHub: return named("DiagnosisHub");
        case RoutePage::expenses: return named("ExpensesScreen");
        case RoutePage::documents: return named("DocumentsScreen");
        case RoutePage::reminders: return named("RemindersScreen");
        case RoutePage::outlook: return named("OutlookScreen");
        case RoutePage::season: return named("SeasonScreen");
        case RoutePage::shift: return named("ShiftScreen");
        case RoutePage::dashcam: return named("DashCamScreen");
        case RoutePage::order: return named("OrderScreen", {.text = t.text});
        case RoutePage::workshopCase: return named("CaseScreen", {.number = t.number, .flag = true});
        case RoutePage::ownerCase: return named("CaseScreen", {.number = t.number});
        case RoutePage::repairs: return named("RepairsScreen");
        case RoutePage::myShops: return named("MyShopsScreen");
        case RoutePage::devices: return named("DevicesScreen");
        case RoutePage::obdScan: return named("ObdScreen", {.text = QStringLiteral("scan")});
        case RoutePage::assistant: return named("SmartAssistantScreen");
        case RoutePage::fines: return named("FinesScreen");
        case RoutePage::parts: return named("PartsScreen");
        case RoutePage::shareCar: return named("ShareCarScreen", {.text = t.text});
        case RoutePage::monthlySummary: return named("MonthlySummaryScreen", {.year = t.year, .month = t.month});
        case RoutePage::expenseSheet: return named("ExpenseSheet", {.text = t.text});
        case RoutePage::loan: return named("LoanScreen");
        case RoutePage::checkpoint: return named("CheckpointScreen");
        case RoutePage::accident: return named("AccidentScreen");
        case RoutePage::monitor: return named("MonitorScreen");
        case RoutePage::parking: return named("ParkingScreen");
        case RoutePage::trips: return named("TripsScreen");
        case RoutePage::centerScan: return named("CenterScanScreen", {.text = t.text});
        case RoutePage::shopInvite: return named("ShopInviteScreen", {.text = t.text});
        case RoutePage::bill: return named("BillScreen", {.text = t.text});
        case RoutePage::pairCar: return named("PairCarScreen", {.text = t.text});
        case RoutePage::importInvoice: return named("ImportScreen", {.text = t.text, .file = t.file});
    }
    return named("NotificationsScreen");
}

std::unique_ptr<tk::StateBase> standInStateFor(QStringView page) {
    const RouteRow* row = routeRow(page);
    route_table_rows::Title title = row && row->title ? row->title : [](const AppLocalizations&, const PageArgs&) { return QString(); };
    return std::make_unique<PlaceholderState<tk::StatefulWidget>>([title](const AppLocalizations& l) { return title(l, {}); });
}

}  // namespace mer
