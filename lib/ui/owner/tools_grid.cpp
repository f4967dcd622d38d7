#include "lib/ui/owner/tools_grid.h"

#include "lib/controller/facades/app_facade.h"
#include "lib/controller/feature_wiring.h"
#include "lib/core/carlog/owner/owner_features.h"
#include "lib/core/carlog/tool_catalogue.h"
#include "lib/core/catalog/catalog.h"
#include "lib/core/diagnosis/diag_guide.h"
#include "lib/core/storage/kv_store.h"
#include "lib/core/store/shop_repo.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/look.h"
#include "lib/ui/kit/look_parts.h"
#include "lib/ui/kit/screen_work.h"
#include "lib/ui/shell/shell_services.h"
#include "toolkit/controls/layout.h"

namespace mer {
namespace owner_tools_grid {

QString labelOf(const AppLocalizations& l, const QString& id) {
    using L = AppLocalizations;
    static const QHash<QString, QString (L::*)() const> labels{
        {"records", &L::toolRecords},     {"expenses", &L::toolExpenses},   {"tank", &L::tankTitle},
        {"finance", &L::toolFinance},     {"year", &L::yearTitle},          {"work", &L::workTitle},
        {"summary", &L::toolSummary},     {"shop", &L::stTitle},            {"parts", &L::partsTitle},
        {"market", &L::marketTitle},      {"import", &L::toolImport},       {"transfer", &L::trTitle},
        {"obd", &L::toolDiagnosis},       {"monitor", &L::monTitle},        {"buyer", &L::buyTitle},
        {"repair-ok", &L::okTitle},       {"wiring", &L::wirTitle},         {"circuits", &L::cirTitle},
        {"tyres", &L::tyresTitle},        {"tyrefit", &L::tfTitle},         {"vin", &L::vinTitle},
        {"odometer", &L::merTitle},       {"resets", &L::prTitle},          {"season", &L::seasonTool},
        {"reminders", &L::remTitle},      {"assistant", &L::toolAssistant}, {"battery", &L::liveVoltage},
        {"twin", &L::toolTwin},           {"checkpoint", &L::checkpointTitle}, {"fines", &L::finesTitle},
        {"documents", &L::toolDocuments}, {"drive", &L::driveTitle},        {"trips", &L::tripTitle},
        {"parking", &L::pkTitle},         {"dashcam", &L::dcTitle},         {"loan", &L::loanTitle},
        {"travel", &L::travelTitle},      {"accident", &L::accTitle},       {"passport", &L::toolPassport},
        {"sale", &L::saleTitle},          {"contract", &L::ctTitle},        {"training", &L::trnTitle},
        {"ideas", &L::ideaTitle},         {"myshop", &L::gwTitle},          {"workshops", &L::toolWorkshops},
        {"inbox", &L::toolInbox},         {"link", &L::toolLink},
    };
    const auto it = labels.constFind(id);
    return it == labels.constEnd() ? id : (l.**it)();
}

ToolFacts factsOf(AppFacade& app) {
    ToolFacts f;
    const std::optional<Vehicle> car = app.currentVehicle();
    f.hasVehicle = car.has_value();
    f.powertrain = app.currentPowertrain();
    f.shopOpen = app.shop().shop().open;
    if (AppFeatures* features = app.features()) {
        f.vehicleData = features->guideRepo().guide().vehicleData;
        if (car)
            if (const std::optional<BatteryInfo> battery = features->owner().battery(car->id)) f.batteryApplicable = battery->applicable;
    }
    if (car) {
        f.providerKey = car->provider.key;
        f.vehicleShared = car->shared;
        if (const Variant* variant = app.currentVariant())
            for (const Capability& c : variant->capabilities)
                if (c.status == u"requires_link") f.variantNeedsLink = true;
    }
    return f;
}

}  // namespace owner_tools_grid

std::optional<AnyPage> toolPage(const QString& id) {
    static const QHash<QString, AnyPage> pages{
        {QStringLiteral("records"), ServiceRecordsPage{}},
        {QStringLiteral("expenses"), ExpensesPage{}},
        {QStringLiteral("tank"), TankPage{}},
        {QStringLiteral("finance"), FinancePage{}},
        {QStringLiteral("year"), YearPlanPage{}},
        {QStringLiteral("work"), ShiftPage{}},
        {QStringLiteral("summary"), MonthlySummaryPage{}},
        {QStringLiteral("shop"), ShopPage{}},
        {QStringLiteral("parts"), PartsPage{}},
        {QStringLiteral("market"), MarketPage{}},
        {QStringLiteral("import"), ImportPage{}},
        {QStringLiteral("transfer"), TransferPage{}},
        {QStringLiteral("obd"), DiagnosisHubPage{}},
        {QStringLiteral("monitor"), MonitorPage{}},
        {QStringLiteral("buyer"), BuyerPage{}},
        {QStringLiteral("repair-ok"), RepairOkPage{}},
        {QStringLiteral("wiring"), WiringPage{}},
        {QStringLiteral("circuits"), CircuitsPage{}},
        {QStringLiteral("tyres"), TyresPage{}},
        {QStringLiteral("tyrefit"), TyreFitPage{}},
        {QStringLiteral("vin"), VinPage{}},
        {QStringLiteral("odometer"), OdometerPage{}},
        {QStringLiteral("resets"), ProceduresPage{}},
        {QStringLiteral("season"), SeasonPage{}},
        {QStringLiteral("reminders"), RemindersPage{}},
        {QStringLiteral("assistant"), AssistantPage{}},
        {QStringLiteral("battery"), BatteryPage{}},
        {QStringLiteral("twin"), TwinPage{}},
        {QStringLiteral("checkpoint"), CheckpointPage{}},
        {QStringLiteral("fines"), FinesPage{}},
        {QStringLiteral("documents"), DocumentsPage{}},
        {QStringLiteral("drive"), DriveModePage{}},
        {QStringLiteral("trips"), TripsPage{}},
        {QStringLiteral("parking"), ParkingPage{}},
        {QStringLiteral("dashcam"), DashCamPage{}},
        {QStringLiteral("loan"), LoanPage{}},
        {QStringLiteral("travel"), TravelPage{}},
        {QStringLiteral("accident"), AccidentPage{}},
        {QStringLiteral("passport"), PassportPage{}},
        {QStringLiteral("sale"), SalePage{}},
        {QStringLiteral("contract"), ContractPage{}},
        {QStringLiteral("training"), TrainingPage{}},
        {QStringLiteral("ideas"), IdeasPage{}},
        {QStringLiteral("myshop"), MyShopsPage{}},
        {QStringLiteral("workshops"), WorkshopsPage{}},
        {QStringLiteral("inbox"), NotificationsPage{}},
        {QStringLiteral("link"), LinkPage{}},
    };
    const auto it = pages.constFind(id);
    if (it == pages.constEnd()) return std::nullopt;
    return *it;
}

std::vector<ToolGroup> toolGroups(tk::BuildContext& context) {
    AppFacade& app = AppScope::of<AppFacade>(context);
    const auto& l = L10nX::l(context);
    const auto groups = toolGroupsFor(owner_tools_grid::factsOf(app), shellControl(context));
    const QString titles[kToolGroupCount] = {l.toolsMoney(), l.toolsCheck(), l.toolsRoad(), l.toolsMore()};
    std::vector<ToolGroup> out;
    for (int i = 0; i < kToolGroupCount; ++i) {
        ToolGroup g{.title = titles[i], .tools = {}};
        for (const ToolSpec* t : groups[std::size_t(i)]) {
            const QString id = QString::fromLatin1(t->id);
            std::optional<AnyPage> page = toolPage(id);
            if (!page) {
                qWarning("tools: the tile \"%s\" opens no page and is left out", t->id);
                continue;
            }
            g.tools.push_back({.id = id, .icon = t->glyph, .label = owner_tools_grid::labelOf(l, id), .page = std::move(*page)});
        }
        out.push_back(std::move(g));
    }
    return out;
}

tk::WidgetPtr ToolsGrid::build(tk::BuildContext& context) const {
    const AppControl control = shellControl(context);
    std::vector<ToolEntry> tools;
    for (const ToolEntry& t : args.tools)
        if (!control.isOff(t.id)) tools.push_back(t);
    const auto onOpen = args.onOpen;
    const QString prefix = args.keyPrefix;
    return tk::LayoutBuilder([tools, onOpen, prefix](tk::BuildContext& ctx, const tk::BoxConstraints& box) -> tk::WidgetPtr {
        const MerLook look = MerLook::of(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const auto ref = ctx.ref();
        std::vector<tk::WidgetPtr> tiles;
        for (const ToolEntry& t : tools) {
            tiles.push_back(TintCard(
                {.child = tk::Column({.mainAxisSize = tk::MainAxisSize::min,
                                      .spacing = 6,
                                      .children = {tk::Icon(merIcon(t.icon), {.size = 26, .color = look.accent()}),
                                                   tk::Text(t.label, {.style = theme.textTheme.bodySmall,
                                                                      .textAlign = tk::TextAlign::center,
                                                                      .maxLines = 2,
                                                                      .overflow = tk::TextOverflow::ellipsis})}}),
                 .onTap = [ref, onOpen, t] {
                     if (onOpen) runWhileMounted(ref, [&] { return onOpen(t.id); });
                     runWhileMounted(ref, [&] { return pushRoute(ref, t.page); });
                 },
                 .padding = tk::EdgeInsets::symmetric(6, 12),
                 .radius = 18,
                 .key = prefix + t.id}));
        }
        return tk::Grid({.columns = toolColumnsFor(box.maxWidth), .spacing = 10, .runSpacing = 10, .children = std::move(tiles)});
    });
}

rt::Task<void> rememberTool(KvStore& kv, QString id) {
    const QStringList list = recentToolsAfter(kv.getJson(QString::fromLatin1(kRecentToolsKey)), id);
    rt::Json out = rt::Json::array();
    for (const QString& s : list) out.push_back(s.toStdString());
    auto write = kv.setJson(QString::fromLatin1(kRecentToolsKey), out);
    co_await std::move(write);
}

}  // namespace mer
