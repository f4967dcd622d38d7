#include "lib/ui/papers/loan_screens.h"

#include "lib/controller/facades/garage_facade.h"
#include "lib/controller/facades/log_facade.h"
#include "lib/core/base/checked_math.h"
#include "lib/core/base/uuid.h"
#include "lib/core/carlog/blob_names.h"
#include "lib/core/carlog/car_book_view.h"
#include "lib/core/carlog/figures/cost_per_km.h"
#include "lib/core/carlog/figures/driver_totals.h"
#include "lib/controller/facades/owner_log_ops.h"
#include "lib/core/notices/usage_meter.h"
#include "lib/core/storage/blob_store.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/kit/loads.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/form_bits.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/screen_work.h"
#include "lib/ui/kit/vehicle_titles.h"
#include "lib/ui/papers/paper_pieces.h"
#include "runtime/clock.h"
#include "toolkit/controls.h"
#include "toolkit/controls/choice.h"
#include "toolkit/platform/services.h"
#include "toolkit/scaffold.h"
#include "toolkit/scroll.h"
#include "toolkit/text_field.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <cmath>

namespace mer {
namespace loan_pages {

constexpr int kPhotos = 6;

QString kmText(tk::BuildContext& ctx, qint64 km) { return L10nX::l(ctx).unitKm(fmtNumber(ctx, km)); }

std::optional<QString> trimmedOrNone(const tk::TextEditingController& c) {
    const QString t = c.text().trimmed();
    return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

tk::WidgetPtr formColumn(std::vector<tk::WidgetPtr> children) {
    return tk::ListView({.padding = tk::EdgeInsets{.left = 16, .top = 12, .right = 16, .bottom = 32},
                         .children = {tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                  .mainAxisSize = tk::MainAxisSize::min,
                                                  .spacing = 12,
                                                  .children = std::move(children)})}});
}

// The strip of one side's pictures, or nothing for an id that names no blob.
tk::WidgetPtr photoStrip(const QString& loanId, const char* side) {
    const std::optional<QString> prefix = loanPhotoPrefix(loanId, QString::fromLatin1(side));
    if (!prefix) return tk::SizedBox({});
    return PhotoStrip({.storeKey = *prefix, .max = kPhotos, .key = QStringLiteral("loan-photos-") + QString::fromLatin1(side)});
}

tk::WidgetPtr noteField(const std::shared_ptr<tk::TextEditingController>& note, const AppLocalizations& l) {
    return tk::TextField({.controller = note, .decoration = {.labelText = l.gwNote()}, .maxLines = 3, .minLines = 1, .maxLength = 500,
                          .key = QStringLiteral("loan-note")});
}

// ----------------------------------------------------------------- the page

class LoanState : public tk::State<LoanScreen> {
public:
    void didChangeDependencies() override {
        usageOpen(usage_, &AppScope::read<GarageFacade>(context()).usage(), QStringLiteral("owner.loan"));
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        LogFacade& app = AppScope::of<LogFacade>(ctx);
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        const auto bar = tk::AppBar({.title = tk::Text(l.loanTitle())});
        const std::optional<Vehicle> vehicle = app.currentVehicle();
        if (!vehicle) return tk::Scaffold({.appBar = bar, .body = tk::SizedBox({})});
        if (tk::WidgetPtr loading = carLogLoading(app, vehicle->id, {CarLogPart::book, CarLogPart::expenses}))
            return tk::Scaffold({.appBar = bar, .body = std::move(loading)});
        CarBookView& book = app.carBook();
        const std::vector<Loan> loans = book.loans(vehicle->id);
        const std::vector<DriverTotal> drivers = driverTotals(loans, book.trips(vehicle->id), l.loanMe());
        const std::optional<PerUnit> perKm = energyPerKm(app.ownerLog().expensesView().live(vehicle->id), book.profile(vehicle->id));
        const tk::ContextRef ref = ctx.ref();

        std::vector<tk::WidgetPtr> items{tk::Text(l.loanIntro(), {.key = QStringLiteral("loan-intro")})};
        // Every loan still out is shown: two phones sharing the car may each
        // have handed it over.
        bool anyOpen = false;
        for (const Loan& loan : loans) {
            if (loan.backAt) continue;
            anyOpen = true;
            items.push_back(SectionCard(
                {.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                      .mainAxisSize = tk::MainAxisSize::min,
                                      .spacing = 6,
                                      .children = {tk::Text(l.loanWith(loan.who), {.style = text.titleMedium}),
                                                   tk::Text(l.loanSince(fmtDateTime(ctx, loan.outAt), kmText(ctx, loan.outKm)), {.style = text.bodySmall}),
                                                   tk::FilledButton({.onPressed = [ref, loan] {
                                                                         runWhileMounted(ref, [&]() -> rt::Task<void> { return push(ref, std::make_shared<LoanBackScreen>(loan)); });
                                                                     },
                                                                     .child = tk::Text(l.loanBack()),
                                                                     .key = QStringLiteral("loan-back-") + loan.id})}}),
                 .key = QStringLiteral("loan-open-") + loan.id}));
        }
        if (!anyOpen)
            items.push_back(tk::FilledButton({.onPressed = [ref] { runWhileMounted(ref, [&]() { return push(ref, std::make_shared<LoanOutScreen>()); }); },
                                              .icon = tk::Icon(merIcon(glyph::key), {.size = 18}),
                                              .child = tk::Text(l.loanOut()),
                                              .key = QStringLiteral("loan-out")}));
        if (!drivers.empty()) items.push_back(driversCard(ctx, drivers, perKm));
        for (const Loan& loan : loans) {
            if (!loan.backAt) continue;
            std::vector<tk::WidgetPtr> row{
                tk::Expanded(tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                         .mainAxisSize = tk::MainAxisSize::min,
                                         .spacing = 2,
                                         .children = {tk::Text(loan.who, {.style = text.titleMedium}),
                                                      tk::Text(fmtDateTime(ctx, loan.outAt) + QStringLiteral(" · ") + fmtSpan(ctx, *loan.backAt - loan.outAt),
                                                               {.style = text.bodySmall})}}))};
            if (loan.km())
                row.push_back(tk::Text(l.unitKm(fmtNumberIn(L10nX::lang(ctx), *loan.km())),
                                       {.style = text.titleMedium, .key = QStringLiteral("loan-km-") + loan.id}));
            items.push_back(SectionCard({.child = tk::Row({.spacing = 12, .children = std::move(row)}),
                                         .onTap = [ref, loan] { runWhileMounted(ref, [&]() { return push(ref, std::make_shared<LoanReportScreen>(loan)); }); },
                                         .key = QStringLiteral("loan-") + loan.id}));
        }
        items.push_back(tk::Text(l.loanPrivacy(), {.style = text.bodySmall}));
        return tk::Scaffold({.appBar = bar, .body = formColumn(std::move(items))});
    }

    static rt::Task<void> push(tk::ContextRef ref, tk::WidgetPtr page) {
        if (!ref) co_return;
        co_await tk::Navigator::push(*ref, tk::pageRoute(std::move(page)));
    }

private:
    tk::WidgetPtr driversCard(tk::BuildContext& ctx, const std::vector<DriverTotal>& drivers, const std::optional<PerUnit>& perKm) {
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        std::vector<tk::WidgetPtr> rows{tk::Text(l.driversTitle(), {.style = text.titleMedium})};
        const size_t shown = std::min<size_t>(drivers.size(), 8);
        for (size_t i = 0; i < shown; ++i) {
            const DriverTotal& d = drivers[i];
            const std::optional<qint64> km = realToWhole(d.km);
            QStringList right{km ? l.unitKm(fmtNumberIn(L10nX::lang(ctx), *km)) : noValueText()};
            if (perKm) {
                const std::optional<qint64> cost = realToWhole(d.km * perKm->value);
                right << (cost ? fmtMoney(double(*cost), perKm->currency) : noValueText());
            }
            rows.push_back(tk::Row({.spacing = 8,
                                    .children = {tk::Expanded(tk::Text(d.name)),
                                                 tk::Text(right.join(QStringLiteral(" · ")), {.key = QStringLiteral("driver-") + QString::number(i)})}}));
        }
        if (perKm) rows.push_back(tk::Text(l.driversNote(), {.style = text.bodySmall}));
        return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                 .mainAxisSize = tk::MainAxisSize::min,
                                                 .spacing = 6,
                                                 .children = std::move(rows)}),
                            .key = QStringLiteral("loan-drivers")});
    }

    UsageSlot usage_;
};

// ---------------------------------------------------------- handing it over

class LoanOutState : public tk::State<LoanOutScreen> {
public:
    void initState() override {
        id_ = newUuid();
        LogFacade& app = AppScope::read<LogFacade>(context());
        vehicle_ = app.currentVehicle();
        if (vehicle_ && vehicle_->odometerKm) km_->setText(QString::number(*vehicle_->odometerKm));
        if (vehicle_) earlier_ = app.carBook().loans(vehicle_->id);
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        std::vector<tk::WidgetPtr> items{
            tk::TextField({.controller = who_, .decoration = {.labelText = l.loanWho(), .errorText = whoError_}, .maxLength = 60,
                           .key = QStringLiteral("loan-who")}),
        };
        QStringList names;
        for (const Loan& loan : earlier_)
            if (!names.contains(loan.who) && names.size() < 6) names << loan.who;
        if (!names.isEmpty()) {
            std::vector<tk::WidgetPtr> chips;
            for (int i = 0; i < names.size(); ++i) {
                const QString name = names[i];
                chips.push_back(tk::ChoiceChip({.label = name,
                                                .onSelected = [this, name](bool) { setState([&] { who_->setText(name); }); },
                                                .key = QStringLiteral("loan-name-") + QString::number(i)}));
            }
            items.push_back(tk::Wrap({.spacing = 8, .runSpacing = 8, .children = std::move(chips)}));
        }
        items.push_back(NumberField({.controller = km_, .label = l.loanKm(), .errorText = kmError_, .key = QStringLiteral("loan-km")}));
        items.push_back(MeterPhotoButton({.onRead = [this](MeterReading r) {
            if (r.odometerKm && mounted()) setState([&] { km_->setText(QString::number(*r.odometerKm)); });
        }}));
        items.push_back(FuelGauge({.value = fuel_, .onChanged = [this](qint64 v) { setState([&] { fuel_ = v; }); }, .sliderKey = QStringLiteral("loan-fuel")}));
        items.push_back(tk::Text(l.loanPhotosOut(), {.style = text.titleSmall}));
        items.push_back(photoStrip(id_, "out"));
        items.push_back(noteField(note_, l));
        items.push_back(tk::FilledButton({.onPressed = busy_ ? tk::VoidCallback() : [this] { run(save()); },
                                          .child = tk::Text(l.loanSaveOut()),
                                          .key = QStringLiteral("loan-save")}));
        return tk::PopScope({.onPopInvoked = [this](bool didPop) {
                                 if (didPop && !saved_) dropPhotos();
                             },
                             .child = tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.loanOut())}), .body = formColumn(std::move(items))})});
    }

private:
    // Pictures taken in a form left without saving belong to no loan.
    void dropPhotos() {
        const std::optional<QString> prefix = loanPhotoPrefix(id_, QStringLiteral("out"));
        GarageFacade* app = AppScope::maybeRead<GarageFacade>(context());
        if (prefix && app) run(app->photoSlots().drop(*prefix, kPhotos));
    }

    rt::Task<void> save() {
        const auto& l = L10nX::l(context());
        const std::optional<qint64> km = intOf(*km_);
        const QString who = who_->text().trimmed();
        setState([&] {
            whoError_ = who.isEmpty() ? std::optional<QString>(l.validationRequired()) : std::nullopt;
            kmError_ = km ? std::nullopt : std::optional<QString>(l.validationRequired());
        });
        LogFacade* log = paperLog(context());
        if (whoError_ || kmError_ || !vehicle_ || !log) co_return;
        Loan loan;
        loan.id = id_;
        loan.who = who;
        loan.outAt = AppScope::read<GarageFacade>(context()).clock().now();
        loan.outKm = *km;
        loan.outFuel = fuel_;
        loan.note = trimmedOrNone(*note_);
        saved_ = true;
        setState([this] { busy_ = true; });
        co_await log->saveEntry(vehicle_->id, QStringLiteral("loan"), loan.toData(), givenEntryId(loan.id));
        tk::Navigator::pop(context());
    }

    QString id_;
    std::optional<Vehicle> vehicle_;
    std::vector<Loan> earlier_;
    std::shared_ptr<tk::TextEditingController> who_ = std::make_shared<tk::TextEditingController>();
    std::shared_ptr<tk::TextEditingController> km_ = std::make_shared<tk::TextEditingController>();
    std::shared_ptr<tk::TextEditingController> note_ = std::make_shared<tk::TextEditingController>();
    std::optional<qint64> fuel_;
    std::optional<QString> whoError_, kmError_;
    bool saved_ = false;
    bool busy_ = false;
};

// -------------------------------------------------------------- getting back

class LoanBackState : public tk::State<LoanBackScreen> {
public:
    void initState() override {
        note_->setText(widget().loan.note.value_or(QString()));
        vehicle_ = AppScope::read<GarageFacade>(context()).currentVehicle();
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        const Loan& loan = widget().loan;
        std::vector<tk::WidgetPtr> items{
            tk::Text(l.loanSince(fmtDateTime(ctx, loan.outAt), kmText(ctx, loan.outKm))),
            NumberField({.controller = km_, .label = l.loanKm(), .errorText = kmError_, .key = QStringLiteral("loan-back-km")}),
            MeterPhotoButton({.onRead = [this](MeterReading r) {
                if (r.odometerKm && mounted()) setState([&] { km_->setText(QString::number(*r.odometerKm)); });
            }}),
            FuelGauge({.value = fuel_, .onChanged = [this](qint64 v) { setState([&] { fuel_ = v; }); }, .sliderKey = QStringLiteral("loan-back-fuel")}),
            tk::Text(l.loanPhotosBack(), {.style = text.titleSmall}),
            photoStrip(loan.id, "back"),
            noteField(note_, l),
            tk::FilledButton({.onPressed = busy_ ? tk::VoidCallback() : [this] { run(save()); },
                              .child = tk::Text(l.loanSaveBack()),
                              .key = QStringLiteral("loan-back-save")}),
        };
        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.loanBack())}), .body = formColumn(std::move(items))});
    }

private:
    rt::Task<void> save() {
        const auto& l = L10nX::l(context());
        const Loan& out = widget().loan;
        const std::optional<qint64> km = intOf(*km_);
        if (!km) {
            setState([&] { kmError_ = l.validationRequired(); });
            co_return;
        }
        if (*km < out.outKm) {
            setState([&] { kmError_ = l.loanKmLess(fmtNumber(context(), out.outKm)); });
            co_return;
        }
        LogFacade* log = paperLog(context());
        if (!vehicle_ || !log) co_return;
        Loan back = out;
        back.backAt = AppScope::read<GarageFacade>(context()).clock().now();
        back.backKm = *km;
        back.backFuel = fuel_;
        back.note = trimmedOrNone(*note_);
        setState([this] {
            kmError_.reset();
            busy_ = true;
        });
        co_await log->saveEntry(vehicle_->id, QStringLiteral("loan"), back.toData(), givenEntryId(back.id));
        co_await tk::Navigator::of(context()).pushReplacement<tk::NoResult>(tk::pageRoute(std::make_shared<LoanReportScreen>(back)));
    }

    std::optional<Vehicle> vehicle_;
    std::shared_ptr<tk::TextEditingController> km_ = std::make_shared<tk::TextEditingController>();
    std::shared_ptr<tk::TextEditingController> note_ = std::make_shared<tk::TextEditingController>();
    std::optional<qint64> fuel_;
    std::optional<QString> kmError_;
    bool busy_ = false;
};

// ----------------------------------------------------------------- the report

class LoanReportState : public tk::State<LoanReportScreen> {
public:
    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        GarageFacade& app = AppScope::of<GarageFacade>(ctx);
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        const Loan& loan = widget().loan;
        const QStringList lines = loanLines(ctx, loan);
        std::vector<tk::WidgetPtr> rows;
        for (int i = 0; i < lines.size(); ++i)
            rows.push_back(tk::Text(lines[i], {.style = i == 3 ? text.titleLarge : text.bodyLarge, .key = QStringLiteral("loan-line-") + QString::number(i)}));
        rows.push_back(tk::Text(l.loanEstimateNote(), {.style = text.bodySmall}));
        QString message;
        if (const auto vehicle = app.currentVehicle()) message = l.loanReport(vehicleTitle(ctx, app.catalog().bundle(), *vehicle));
        for (const QString& line : lines) message += u'\n' + line;
        message += QStringLiteral("\n\n") + l.loanEstimateNote();

        std::vector<tk::WidgetPtr> items{
            SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                              .mainAxisSize = tk::MainAxisSize::min,
                                              .spacing = 6,
                                              .children = std::move(rows)}),
                         .key = QStringLiteral("loan-report")}),
            tk::Text(l.loanPhotosOut(), {.style = text.titleSmall}),
            photoStrip(loan.id, "out"),
            tk::Text(l.loanPhotosBack(), {.style = text.titleSmall}),
            photoStrip(loan.id, "back"),
            tk::FilledButton({.onPressed = [this, message] { run(share(message)); }, .child = tk::Text(l.techSend()), .key = QStringLiteral("loan-share")}),
        };
        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.loanTitle()),
                                                   .actions = {tk::IconButton({.icon = tk::Icon(merIcon(glyph::delete_)),
                                                                               .onPressed = [this] { run(remove()); },
                                                                               .tooltip = l.delete_(),
                                                                               .key = QStringLiteral("loan-delete")})}}),
                             .body = formColumn(std::move(items))});
    }

private:
    rt::Task<void> remove() {
        const auto& l = L10nX::l(context());
        const bool yes = co_await confirmDialog(context(), l.delete_(), l.loanDeleteConfirm());
        if (!yes) co_return;
        LogFacade& app = AppScope::read<LogFacade>(context());
        const auto vehicle = app.currentVehicle();
        if (!vehicle) co_return;
        co_await app.deleteEntry(vehicle->id, widget().loan.id);
        tk::Navigator::pop(context());
    }

    // The message alone: the desktop's share sheet takes one text or one file.
    rt::Task<void> share(QString message) {
        std::shared_ptr<tk::ShareService> service = tk::PlatformScope::of(context()).share;
        if (!service) co_return;
        co_await service->shareText(std::move(message));
    }
};

}  // namespace loan_pages

std::unique_ptr<tk::StateBase> LoanScreen::createState() const { return std::make_unique<loan_pages::LoanState>(); }
std::unique_ptr<tk::StateBase> LoanOutScreen::createState() const { return std::make_unique<loan_pages::LoanOutState>(); }
std::unique_ptr<tk::StateBase> LoanBackScreen::createState() const { return std::make_unique<loan_pages::LoanBackState>(); }
std::unique_ptr<tk::StateBase> LoanReportScreen::createState() const { return std::make_unique<loan_pages::LoanReportState>(); }

QStringList loanLines(tk::BuildContext& ctx, const Loan& loan) {
    const auto& l = L10nX::l(ctx);
    QStringList lines{l.loanLineWho(loan.who), l.loanLineOut(fmtDateTime(ctx, loan.outAt), loan_pages::kmText(ctx, loan.outKm))};
    if (loan.backAt && loan.backKm) lines << l.loanLineBack(fmtDateTime(ctx, *loan.backAt), loan_pages::kmText(ctx, *loan.backKm));
    std::optional<LoanSummary> s;
    LogFacade& app = AppScope::of<LogFacade>(ctx);
    if (const auto vehicle = app.currentVehicle(); vehicle)
        s = loanSummary(loan, app.ownerLog().expensesView().entries(vehicle->id), app.carBook().profile(vehicle->id).tankLiters);
    if (s) {
        lines << l.loanLineKm(s->km ? fmtNumber(ctx, *s->km) : noValueText(), fmtSpan(ctx, s->duration));
        if (s->liters) lines << l.loanLineFuel(fmtPlain(std::round(*s->liters * 10) / 10));
        if (s->fuelCost) lines << l.loanLineCost(fmtMoney(double(*s->fuelCost), s->currency));
    }
    if (loan.outFuel && loan.backFuel) lines << l.loanLineGauge(*loan.outFuel, *loan.backFuel);
    if (s && s->gaugeLiters && *s->gaugeLiters > 0) lines << l.loanLineGaugeLiters(fmtPlain(std::round(*s->gaugeLiters)));
    if (loan.note) lines << *loan.note;
    return lines;
}

tk::WidgetPtr FuelGauge::build(tk::BuildContext& context) const {
    const auto& l = L10nX::l(context);
    const std::function<void(qint64)> changed = args.onChanged;
    const double at = args.value ? double(*args.value) : 50.0;
    return tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                       .mainAxisSize = tk::MainAxisSize::min,
                       .spacing = 4,
                       .children = {tk::Text(args.value ? l.gaugeValue(*args.value) : l.gaugeUnset(), {.key = args.sliderKey + QStringLiteral("-caption")}),
                                    tk::Slider({.value = at,
                                                .min = 0,
                                                .max = 100,
                                                .divisions = 8,
                                                .onChanged = [changed](double v) {
                                                    if (changed) changed(qint64(std::llround(v)));
                                                },
                                                .valueText = [](double v) { return QString::number(std::llround(v)) + u'%'; },
                                                .key = args.sliderKey})}});
}

tk::WidgetPtr OpenLoanCard::build(tk::BuildContext& context) const {
    GarageFacade& app = AppScope::of<GarageFacade>(context);
    const auto vehicle = app.currentVehicle();
    if (!vehicle) return tk::SizedBox({});
    const auto& l = L10nX::l(context);
    const auto& text = tk::Theme::of(context).textTheme;
    const rt::Instant now = app.clock().now();
    std::vector<tk::WidgetPtr> cards;
    const tk::ContextRef ref = context.ref();
    for (const Loan& loan : app.carBook().loans(vehicle->id)) {
        if (loan.backAt) continue;
        cards.push_back(SectionCard(
            {.child = tk::Row({.spacing = 12,
                               .children = {LeadingTile({.icon = merIcon(glyph::directions_car)}),
                                            tk::Expanded(tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                                     .mainAxisSize = tk::MainAxisSize::min,
                                                                     .spacing = 2,
                                                                     .children = {tk::Text(l.loanWith(loan.who), {.style = text.titleMedium}),
                                                                                  tk::Text(fmtSpan(context, now - loan.outAt), {.style = text.bodySmall})}})),
                                            tk::Icon(tk::IconData{.codePoint = glyph::chevron_right, .fontFamily = kMerIconsRegular, .matchTextDirection = true})}}),
             .onTap = [ref] { runWhileMounted(ref, [&] { return loan_pages::LoanState::push(ref, std::make_shared<LoanScreen>()); }); },
             .key = QStringLiteral("home-loan")}));
    }
    if (cards.empty()) return tk::SizedBox({});
    if (cards.size() == 1) return cards.front();
    return tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .mainAxisSize = tk::MainAxisSize::min, .children = std::move(cards)});
}

}  // namespace mer
