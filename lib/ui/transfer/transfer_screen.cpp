/*
 * Brings expenses from a chosen file into the current car's log and shares the whole log as a CSV
 * file. picking() turns the file into preview_, and build() works out from it, the selected
 * currency and the stored expenses which rows are new. save() makes expenses of those rows and
 * storing() writes them, after which their ids in savedIds_ let undo() delete them again. Import
 * and export share no state beyond the car and its log.
 */
#include "lib/ui/transfer/transfer_screen.h"

#include "lib/controller/facades/log_facade.h"
#include "lib/core/base/uuid.h"
#include "lib/core/carlog/car_book_view.h"
#include "lib/controller/facades/owner_log_ops.h"
#include "lib/core/carlog/record_repo.h"
#include "lib/core/transfer/csv_export.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/kit/loads.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/labels.h"
#include "lib/ui/owner/forms/expense_labels.h"

#include <cmath>

namespace mer {
namespace transfer_screen_detail {

using Rows = std::vector<tk::WidgetPtr>;

// Longer texts are cut to these lengths on import, not refused, so one long note does not stop a
// file.
constexpr int kNoteMax = 300;
constexpr int kStationMax = 60;

// Reduces the stored expenses to what newRows() is given for comparison: day, category, amount and
// liters. Missing liters stay missing and do not become 0, which would be a different value.
std::vector<KnownExpense> known(const std::vector<Expense>& expenses) {
    std::vector<KnownExpense> out;
    out.reserve(expenses.size());
    for (const Expense& e : expenses)
        out.push_back({.spentOn = e.spentOn, .category = e.category, .amount = e.amount.toDouble(), .liters = e.liters ? std::optional<double>(e.liters->toDouble()) : std::nullopt});
    return out;
}

Num numOfValue(double v) { return v == std::floor(v) && std::abs(v) < 1e15 ? Num(qint64(v)) : Num(v); }

// The car's money and service history as the export reads it.
CarLogForCsv logOf(CarBookView& book, const QString& vehicleId, const std::vector<Expense>& expenses, const std::vector<ServiceRecord>& records) {
    // Expenses and records are given by the caller, while parts, fines and work days are fetched
    // from the book by car.
    CarLogForCsv log;
    for (const Expense& e : expenses)
        log.expenses.push_back({.spentOn = e.spentOn, .category = e.category, .amount = e.amount, .currency = e.currency, .odometerKm = e.odometerKm,
                                .liters = e.liters, .kwh = e.kwh, .station = e.station, .note = e.note, .simulated = e.simulated});
    // Deleted records are passed on with a mark instead of being left out, so the export must look
    // at that mark.
    for (const ServiceRecord& r : records)
        log.records.push_back({.performedOn = r.performedOn, .category = r.category, .title = r.title, .totalAmount = r.totalAmount, .currency = r.currency,
                               .odometerKm = r.odometerKm, .notes = r.notes, .simulated = r.simulated, .deleted = r.deletedAt.has_value()});
    for (const CarPart& p : book.parts(vehicleId))
        log.parts.push_back({.fittedOn = p.fittedOn, .category = p.category, .name = p.name, .brand = p.brand, .shop = p.shop, .note = p.note,
                             .price = p.price, .currency = p.currency, .fittedKm = p.fittedKm});
    for (const Fine& f : book.fines(vehicleId))
        log.fines.push_back({.from = f.from, .what = f.what, .amount = f.amount, .paidAmount = f.paidAmount, .currency = f.currency, .place = f.place, .note = f.note});
    for (const WorkDay& d : book.workDays(vehicleId))
        log.workDays.push_back({.day = d.day, .app = d.app, .income = d.income, .currency = d.currency, .endKm = d.endKm, .note = d.note});
    return log;
}

// Keeps the file's rows as they were read. Converted amounts and the list of new rows are worked
// out in each build, so they follow the currency and the stored expenses without being kept in
// step by hand.
class TransferState : public tk::State<TransferScreen> {
public:
    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        LogFacade& app = AppScope::of<LogFacade>(ctx);
        const std::optional<Vehicle> car = app.currentVehicle();
        OwnerLogOps* owner = &app.ownerLog();
        auto page = [&](tk::WidgetPtr body) { return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(l.trTitle())}), .body = std::move(body)}); };
        // Without a car there is nothing to import into or export from, so the title bar stands
        // alone.
        if (!car || !owner) return page(tk::SizedBox::shrink());
        // The page waits for all three parts. Without the expenses, rows that are already stored
        // would count as new, and the export reads the book and the records too.
        if (tk::WidgetPtr loading = carLogLoading(app, car->id, {CarLogPart::book, CarLogPart::expenses, CarLogPart::records}))
            return page(std::move(loading));
        const tk::TextStyle small = theme.textTheme.bodySmall;
        const QString lang = L10nX::lang(ctx);

        Rows card{CardTitle({.icon = merIcon(glyph::file_upload), .title = l.trPick()}),
                  tk::Text(l.trImportIntro()),
                  tk::Align({.alignment = tk::Alignment::centerStart(),
                             .child = tk::FilledButton({.onPressed = [this] { pick(); }, .icon = tk::Icon(merIcon(glyph::file_upload)), .child = tk::Text(l.trPick()), .key = "tr-pick"})})};
        if (bad_) card.push_back(tk::Text(badText(l), {.style = theme.textTheme.bodyMedium.merge({.color = theme.colorScheme.error}), .key = "tr-bad"}));
        // The undo row stays as long as there are ids of a finished import, even when another file
        // is being previewed.
        if (!savedIds_.isEmpty())
            card.push_back(tk::Row({.spacing = 8,
                                    .children = {tk::Expanded({.child = tk::Text(l.trDone(QString::number(savedIds_.size())), {.key = "tr-done"})}),
                                                 tk::TextButton({.onPressed = [this] { undo(); }, .child = tk::Text(l.trUndo()), .key = "tr-undo"})}}));
        card.push_back(tk::Text(l.trDrivvo(), {.style = small}));
        Rows col{SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .mainAxisSize = tk::MainAxisSize::min, .spacing = 10, .children = std::move(card)}),
                              .key = "tr-import"})};

        if (preview_ && !preview_->rows.empty()) {
            // The conversion works on a result of its own and preview_ keeps the amounts of the
            // file. Switching from IQD to USD and back therefore starts from the same numbers and
            // does not convert twice.
            const std::vector<ImportRow> shown = currency_ == u"IQD" ? dinarAmounts(preview_->rows) : preview_->rows;
            // The comparison uses the amounts as they would be saved, so it must come after the
            // conversion. After a change of currency the number of new rows can differ.
            const std::vector<ImportRow> fresh = newRows(shown, known(owner->expensesView().live(car->id)));
            Rows p;
            // Shows the new rows against all rows read: with 40 in the file and 28 left by
            // newRows(), the numbers are 28 and 40.
            p.push_back(tk::Text(l.trFound(QString::number(fresh.size()), QString::number(preview_->rows.size())), {.style = theme.textTheme.titleMedium, .key = "tr-found"}));
            if (preview_->skipped > 0) p.push_back(tk::Text(l.trSkipped(QString::number(preview_->skipped)), {.style = small, .key = "tr-skipped"}));
            if (preview_->miles || preview_->gallons) p.push_back(tk::Text(l.trConverted(), {.style = small, .key = "tr-converted"}));
            // Tests the amounts of the file, not the converted ones. A row of 25 brings up the
            // hint, while 250 or 0 does not.
            const bool small250 = std::any_of(preview_->rows.begin(), preview_->rows.end(), [](const ImportRow& r) { return r.amount > 0 && r.amount < 250; });
            if (currency_ == u"IQD" && small250) p.push_back(tk::Text(l.trDinar(), {.style = small, .key = "tr-dinar"}));
            p.push_back(tk::Text(l.trCurrency(), {.style = small}));
            Rows chips;
            for (const QString& c : TransferScreen::currencies())
                chips.push_back(tk::ChoiceChip({.label = c,
                                                .selected = c == currency_,
                                                .onSelected = [this, c](bool) { setState([&] { currency_ = c; }); },
                                                .showCheckmark = false,
                                                .key = "tr-cur-" + c}));
            // Currency codes run from left to right, so the chips keep their order in a
            // right-to-left language.
            p.push_back(tk::Directionality({.textDirection = tk::TextDirection::ltr, .child = tk::Wrap({.spacing = 8, .runSpacing = 8, .children = std::move(chips)})}));
            // The limit applies to the list on screen alone; saving takes all new rows, including
            // those behind the "…".
            for (std::size_t i = 0; i < fresh.size() && i < std::size_t(TransferScreen::kListed); ++i) {
                const ImportRow& r = fresh[i];
                QStringList bits{fmtDayIn(lang, r.day), expenseCategoryLabel(l, r.category)};
                if (r.liters) bits << l.sumLiters(fmtPlain(*r.liters));
                if (r.odometerKm) bits << l.unitKm(fmtNumberIn(lang, *r.odometerKm));
                p.push_back(tk::Row({.spacing = 10,
                                     .children = {tk::Icon(expenseCategoryIcon(r.category), {.size = 20}),
                                                  tk::Expanded({.child = tk::Text(bits.join(QStringLiteral(" · ")), {.style = small, .maxLines = 1, .overflow = tk::TextOverflow::ellipsis})}),
                                                  tk::Text(ltrIsolate(fmtPlain(r.amount) + u' ' + currency_), {.style = theme.textTheme.titleSmall})},
                                     .key = "tr-row-" + QString::number(i)}));
            }
            if (fresh.size() > std::size_t(TransferScreen::kListed)) p.push_back(tk::Text(QStringLiteral("…"), {.key = "tr-more"}));
            tk::VoidCallback save;
            // fresh is copied into the callback because it ends with this build. What is saved is
            // thus what was counted here. this-> is needed, as the local save hides the method of
            // the same name.
            if (!fresh.empty()) save = [this, fresh] { this->save(fresh); };
            p.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                   .child = tk::FilledButton({.onPressed = save, .child = tk::Text(l.trSave(QString::number(fresh.size()))), .key = "tr-save"})}));
            col.push_back(SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .mainAxisSize = tk::MainAxisSize::min, .spacing = 8, .children = std::move(p)}),
                                       .key = "tr-preview"}));
        }

        col.push_back(SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                        .mainAxisSize = tk::MainAxisSize::min,
                                                        .spacing = 10,
                                                        .children = {CardTitle({.icon = merIcon(glyph::table_chart), .title = l.trExport()}),
                                                                     tk::Text(l.trExportHint()),
                                                                     tk::Align({.alignment = tk::Alignment::centerStart(),
                                                                                .child = tk::OutlinedButton({.onPressed = [this] { exportAll(); },
                                                                                                             .icon = tk::Icon(merIcon(glyph::share)),
                                                                                                             .child = tk::Text(l.trExport()),
                                                                                                             .key = "tr-export"})})}}),
                                   .key = "tr-export-card"}));
        return page(tk::ListView({.padding = tk::EdgeInsets{.left = 16, .top = 8, .right = 16, .bottom = 24},
                                  .children = {tk::MaxWidthBox({.maxWidth = 760,
                                                                .child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .spacing = 6, .children = std::move(col)})})}}));
    }

private:
    void pick() { run(picking()); }

    // Lets the owner choose a file and tries to read it. The screen changes in one step at the
    // end, so an earlier preview stays until the new file has been judged.
    rt::Task<void> picking() {
        const auto files = tk::PlatformScope::of(context()).files;
        if (!files) co_return;
        std::optional<tk::ChosenFile> file;
        try {
            // No file types are named here; importText() and readImport() decide by the content.
            auto choosing = files->chooseFile({}, kImportMaxBytes);
            file = co_await std::move(choosing);
        } catch (...) {
            co_return;  // the picker failed: nothing changes
        }
        if (!file) co_return;
        std::optional<ImportPreview> read;
        try {
            // A refused file, one that yields no text and one whose reading throws all leave read
            // empty, and so end in the same branch below.
            if (file->problem) {
                read.reset();
            } else if (const std::optional<QString> text = importText(file->bytes)) {
                read = readImport(*text, context().clock().now());
            }
        } catch (...) {
            read.reset();
        }
        // bad_ has to be set first, because read is moved from two lines later. A file that was
        // read but has no rows is bad as well, with refused_ empty. A good file clears both the
        // old reason and the old error.
        setState([&] {
            bad_ = !read || read->rows.empty();
            refused_ = file->problem;
            preview_ = bad_ ? std::nullopt : std::move(read);
        });
    }

    // Why the last picked file gave no preview.
    QString badText(const AppLocalizations& l) const {
        // There was no problem with picking, so the content was not usable and the general text
        // fits.
        if (!refused_) return l.trBad();
        switch (*refused_) {
        case tk::PickProblem::tooLarge: return l.trTooLarge();
        case tk::PickProblem::notAFile: return l.trNotAFile();
        case tk::PickProblem::unreadable: return l.trUnreadable();
        case tk::PickProblem::notAPicture: break;
        }
        return l.trBad();
    }

    // Builds the expenses from the rows the preview counted and starts storing them. The amounts
    // are already converted where the currency asks for it, so they must not be converted again.
    void save(std::vector<ImportRow> rows) {
        LogFacade& app = AppScope::read<LogFacade>(context());
        const std::optional<Vehicle> car = app.currentVehicle();
        // New ids are made on each call, so a second tap during storing would save the same rows
        // twice under other ids. saving_ turns it away.
        if (!car || saving_) return;
        std::vector<Expense> list;
        QStringList ids;
        for (const ImportRow& r : rows) {
            Expense e;
            // The id is made here and not taken from an answer, so undo() knows later which
            // entries to delete.
            e.id = newUuid();
            e.vehicleId = car->id;
            e.spentOn = r.day;
            e.category = r.category;
            e.amount = numOfValue(r.amount);
            // The currency chosen on screen applies to all rows of the file.
            e.currency = currency_;
            e.odometerKm = r.odometerKm;
            if (r.liters) e.liters = numOfValue(*r.liters);
            e.fullTank = r.fullTank;
            if (r.note) e.note = r.note->left(kNoteMax);
            if (r.station) e.station = r.station->left(kStationMax);
            e.simulated = false;
            // The id is noted before the expense is moved into the list; afterwards e.id could be
            // empty.
            ids << e.id;
            list.push_back(std::move(e));
        }
        // Set before the task starts so that the guard holds at once. build() does not read it, so
        // no setState is needed.
        saving_ = true;
        run(storing(&app.ownerLog(), car->id, std::move(list), ids));
    }

    // The list and ids are taken by value because this task goes on after save() has returned.
    rt::Task<void> storing(OwnerLogOps* owner, QString vehicleId, std::vector<Expense> list, QStringList ids) {
        try {
            co_await owner->saveExpenses(std::move(vehicleId), std::move(list));
        } catch (...) {
            // Frees the guard so the owner can try again; preview_ is still there. The exception
            // is then passed on to whoever runs the task.
            setState([&] { saving_ = false; });
            throw;
        }
        // The preview goes once its rows are stored, and only then are the ids kept, so undo is
        // not offered for an import that failed. They replace those of the import before, which
        // makes undo reach back one import.
        setState([&] {
            saving_ = false;
            preview_.reset();
            savedIds_ = ids;
        });
    }

    void undo() {
        LogFacade& app = AppScope::read<LogFacade>(context());
        const std::optional<Vehicle> car = app.currentVehicle();
        if (!car || savedIds_.isEmpty()) return;
        // Copied first, as the next step empties savedIds_. Emptying it before the deletion starts
        // removes the undo row, and a second tap finds nothing to do.
        const QStringList ids = savedIds_;
        setState([&] { savedIds_.clear(); });
        run(app.ownerLog().deleteExpenses(car->id, ids));
    }

    // Collects the log, turns it into text with translated headings and names, and hands it to the
    // platform's share service.
    void exportAll() {
        const auto& l = L10nX::l(context());
        LogFacade& app = AppScope::read<LogFacade>(context());
        const std::optional<Vehicle> car = app.currentVehicle();
        if (!car) return;
        OwnerLogOps& owner = app.ownerLog();
        // Takes entries(), not the live() list that the preview compares with.
        const CarLogForCsv log = logOf(app.carBook(), car->id, owner.expensesView().entries(car->id), owner.recordsView().entries(car->id));
        const QString text = exportCsv(
            log, l.trHeads().split(u'|'),
            [&l](const QString& kind) {
                // Four kinds are named; whatever is left gets the text for work days, so a new
                // kind needs its own line here.
                if (kind == u"expense") return l.trKindExpense();
                if (kind == u"service") return l.trKindService();
                if (kind == u"part") return l.trKindPart();
                if (kind == u"fine") return l.trKindFine();
                return l.trKindWork();
            },
            [&l](const QString& c) { return expenseCategoryLabel(l, c); }, [&l](const QString& c) { return partLabel(l, c); });
        const auto share = tk::PlatformScope::of(context()).share;
        // The empty function means that the outcome of sharing is not looked at. Without a share
        // service nothing happens.
        if (share) run(share->shareFile(QStringLiteral("Mervane.csv"), text.toUtf8(), QStringLiteral("text/csv")), std::function<void(bool)>{});
    }

    std::optional<ImportPreview> preview_;
    // Stays as chosen when another file is picked. It must be one of currencies(), or no chip
    // would be selected.
    QString currency_ = QStringLiteral("IQD");
    bool bad_ = false;
    std::optional<tk::PickProblem> refused_;  // the picked file was not read
    bool saving_ = false;
    QStringList savedIds_;
};

}  // namespace transfer_screen_detail

// The order here is the order of the chips on screen.
const QStringList& TransferScreen::currencies() {
    static const QStringList codes{QStringLiteral("IQD"), QStringLiteral("USD"), QStringLiteral("EUR"), QStringLiteral("AED"),
                                   QStringLiteral("SAR"), QStringLiteral("KWD"), QStringLiteral("JOD"), QStringLiteral("TRY")};
    return codes;
}

std::unique_ptr<tk::StateBase> TransferScreen::createState() const { return std::make_unique<transfer_screen_detail::TransferState>(); }

}  // namespace mer
