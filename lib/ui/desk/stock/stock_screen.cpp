/*
 * Shows the desk's stock as a searchable, filtered list that grows page by page, and from its menu
 * starts the stocktake, the reorder page, label printing, export and import. A load fills shown_
 * with the first page and keeps the answer's totals in last_; a further page is appended, and
 * build draws from these two plus the choosing state. Choosing labels is a mode of the same list:
 * taps then mark parts instead of opening them, and the marked ids go through the copies dialog to
 * the desk, whose PDF is shared. ItemTile, askCopies and shareLabels stand outside the screen's
 * state and work from their arguments alone.
 */
#include "lib/ui/desk/stock/stock_screen.h"

#include "lib/controller/facades/garage_facade.h"
#include "lib/core/base/uuid.h"
#include "lib/core/desk/stock_calls.h"
#include "lib/core/desk/stock_file.h"
#include "lib/core/desk/stock_numbers.h"
#include "lib/core/notices/usage_meter.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/desk/money/desk_money_calls.h"
#include "lib/ui/desk/stock/stock_item.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/form_bits.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/error_texts.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/loads.h"
#include "lib/ui/kit/look.h"
#include "runtime/numbers.h"
#include "runtime/worker.h"
#include "toolkit/controls.h"
#include "toolkit/navigator.h"
#include "toolkit/platform/services.h"
#include "toolkit/scaffold.h"
#include "toolkit/text_field.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <QStringDecoder>
#include <algorithm>

namespace mer {
namespace stock_screen_impl {

// One chip above the list. The value goes to the desk as the filter, with no value meaning all
// items, while key serves just to name the chip's widget.
struct Filter {
    std::optional<QString> value;
    const char* key;
};
// The chips appear in this order. A new entry also needs its own branch in filterLabel, or it
// would carry the label of "off".
const Filter kFilters[] = {{std::nullopt, "all"},
                           {QStringLiteral("low"), "low"},
                           {QStringLiteral("minus"), "minus"},
                           {QStringLiteral("labor"), "labor"},
                           {QStringLiteral("off"), "off"}};

// The last return is the fallback, so "off" and any value without a branch above get the same
// words.
QString filterLabel(const AppLocalizations& l, const std::optional<QString>& f) {
    if (!f) return l.dsAll();
    if (*f == u"low") return l.dsLow();
    if (*f == u"minus") return l.dsMinus();
    if (*f == u"labor") return l.dsLabor();
    return l.dsOff();
}

// The menu of the stock list as a sheet of entries; the chosen entry's value.
rt::Task<std::optional<QString>> stockMenu(tk::BuildContext& context) {
    const auto& l = L10nX::l(context);
    struct Entry {
        const char* value;
        QString label;
    };
    // The values are the contract with StockState::menu(), which compares them as text; an entry
    // whose value has no branch there would close the sheet and do nothing.
    const std::vector<Entry> entries{{"count", l.dsStocktake()},
                                     {"reorder", l.dsReorder()},
                                     {"labels", l.dsLabels()},
                                     {"export", l.dsExport()},
                                     {"import", l.dsImport()}};
    // The result type here must match the pop<QString> in the tiles. Closing the sheet without a
    // choice leaves the result empty, which menu() takes as nothing to do.
    return tk::showModalBottomSheet<QString>(
        context,
        [entries](tk::BuildContext&) -> tk::WidgetPtr {
            std::vector<tk::WidgetPtr> tiles;
            for (const Entry& e : entries) {
                const QString value = QString::fromLatin1(e.value);
                tiles.push_back(tk::Builder([value, label = e.label](tk::BuildContext& ctx) -> tk::WidgetPtr {
                    // The tap comes after this builder has returned, so the tile keeps a reference
                    // it can test rather than the builder's context itself.
                    const tk::ContextRef ref = ctx.ref();
                    return tk::ListTile({.title = tk::Text(label),
                                         .onTap = [ref, value] {
                                             if (ref) tk::Navigator::pop<QString>(*ref, value);
                                         },
                                         .key = QStringLiteral("ds-menu-") + value});
                }));
            }
            return tk::Column({.mainAxisSize = tk::MainAxisSize::min, .children = std::move(tiles)});
        },
        {.showDragHandle = true, .name = QStringLiteral("StockMenu")});
}

// Keeps the list, the filter and the label choice. The choice is held as ids apart from the rows,
// so a new search or filter leaves it as it was, even for items no longer in view.
class StockState : public Loads<StockScreen> {
public:
    // Asks without a page number and replaces the whole list, so pages added by more() are
    // dropped. The search text and filter are read from the fields here, so whoever changes them
    // must do so before starting a load.
    rt::Task<void> load(RunContext run) override {
        const Stock stock = stockOf(context());
        ItemsPage page = co_await stock.items(run, search_->text(), filter_);
        std::vector<ShopItem> before;
        // The rows move into shown_ first and the rest of the answer into last_ after that. From
        // then on the list is drawn from shown_, and last_ serves for the page number, the more
        // flag, the low count and the worth.
        setState([&] {
            before = std::exchange(shown_, std::move(page.data));
            last_ = std::move(page);
        });
        // The rows shown before (all the stock, when a filter was chosen) are
        // let go off the window's thread.
        rt::releaseOnWorker(std::move(before));
    }

    void didChangeDependencies() override {
        usageOpen(usage_, &AppScope::read<GarageFacade>(context()).usage(), QStringLiteral("desk.stock"));
    }

    // The floating button has three cases: outside choosing it makes a new item, while choosing
    // with nothing marked there is none, and with marks it makes labels and shows their number.
    // With two parts marked, dsLabelsN gets 2.
    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        // While choosing, the menu gives way to a close button, so no other menu entry can be
        // started in the middle of a choice.
        tk::WidgetPtr action =
            choosing_ ? tk::IconButton({.icon = tk::Icon(merIcon(glyph::close)),
                                        .onPressed = [this] { setState([&] { leaveChoosing(); }); },
                                        .tooltip = l.cancel(),
                                        .key = "ds-choose-cancel"})
                      : tk::IconButton({.icon = tk::Icon(merIcon(glyph::more_vert)), .onPressed = [this] { run(menu()); }, .key = "ds-stock-menu"});
        tk::WidgetPtr fab;
        if (!choosing_)
            fab = tk::FilledButton({.onPressed = [this] { run(newItem()); },
                                    .icon = tk::Icon(merIcon(glyph::add)),
                                    .child = tk::Text(l.dsNewItem()),
                                    .key = "ds-item-new"});
        else if (!chosen_.empty())
            fab = tk::FilledButton({.onPressed = [this] { run(labels()); },
                                    .icon = tk::Icon(merIcon(glyph::label)),
                                    .child = tk::Text(l.dsLabelsN(qint64(chosen_.size()))),
                                    .key = "ds-labels-go"});
        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(choosing_ ? l.dsChooseLabels() : l.dsStock()), .actions = {action}}),
                             .body = list(fab != nullptr),
                             .floatingActionButton = fab});
    }

private:
    // The rows above the items, the items (built as they come into view) and
    // the rows below them.
    tk::WidgetPtr list(bool floatingButton) {
        // Before the first answer there is no last_. headRows and tailRows read it without a test
        // of their own, so this return has to stay ahead of them.
        if (!last_) return body({}, false);
        PageRows rows;
        rows.add(headRows());
        // A row looks up shown_ by index when it is built, later than the count is taken here.
        // Both places that change shown_ do it inside setState, so that the count and the rows are
        // renewed together.
        rows.each(int(shown_.size()), [this](tk::BuildContext&, int i) { return itemRow(shown_[size_t(i)]); });
        rows.add(tailRows());
        return lazyBody(std::move(rows), true, 0, floatingButton);
    }

    std::vector<tk::WidgetPtr> headRows() {
        tk::BuildContext& ctx = context();
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        const QString lang = L10nX::lang(ctx);
        std::vector<tk::WidgetPtr> list;
        // Typing alone asks the desk for nothing; submitting does. As load() reads the controller
        // itself, tapping a chip also applies text that was typed but not submitted.
        list.push_back(tk::TextField({.controller = search_,
                                      .decoration = {.hintText = l.dsFindItem(), .prefixIcon = tk::Icon(merIcon(glyph::search))},
                                      .textInputAction = tk::TextInputAction::search,
                                      .onSubmitted = [this](const QString&) { start(loadWork()); },
                                      .key = "ds-stock-q"}));
        std::vector<tk::WidgetPtr> chips;
        for (const Filter& f : kFilters) {
            QString label = filterLabel(l, f.value);
            // The count comes from the latest answer and is left off at zero: with 3 low items the
            // chip reads its label, a space and 3, with none just the label.
            if (f.value == u"low" && last_->low > 0) label += u' ' + fmtNumberIn(lang, last_->low);
            const std::optional<QString> value = f.value;
            chips.push_back(tk::ChoiceChip({.label = label,
                                            .selected = filter_ == value,
                                            .onSelected =
                                                [this, value](bool) {
                                                    // The filter is set before the load starts, because
                                                    // load() reads filter_ instead of being given it.
                                                    // The chip's bool is ignored, so tapping the
                                                    // selected chip loads again and does not clear it.
                                                    setState([&] { filter_ = value; });
                                                    start(loadWork());
                                                },
                                            .key = QStringLiteral("ds-show-") + QString::fromLatin1(f.key)}));
        }
        list.push_back(tk::Padding({.padding = tk::EdgeInsets{.top = 8, .bottom = 8},
                                    .child = tk::Wrap({.spacing = 8, .runSpacing = 8, .children = std::move(chips)})}));
        // The worth comes as one sum per entry with its own currency. Sums are set side by side
        // with a plus sign and not added up, since amounts in different currencies have no common
        // total.
        if (!last_->worth.empty()) {
            QStringList sums;
            for (const Worth& w : last_->worth) sums << fmtMoney(w.cost, w.currency);
            list.push_back(tk::Text(l.dsWorth() + l.labelColon() + sums.join(QStringLiteral(" + ")),
                                    {.style = theme.textTheme.bodySmall, .key = "ds-worth"}));
        }
        if (choosing_) list.push_back(tk::Text(l.dsChooseHint(), {.style = theme.textTheme.bodyMedium, .key = "ds-choose-hint"}));
        // The empty notice stands below the search field and the chips, which stay in place so
        // that a search or filter without hits can be changed.
        if (shown_.empty())
            list.push_back(EmptyState({.icon = merIcon(glyph::inventory_2),
                                       .message = l.dsNoItems(),
                                       .actionLabel = l.dsNewItem(),
                                       .onAction = [this] { run(newItem()); },
                                       .key = "ds-no-items"}));
        return list;
    }

    tk::WidgetPtr itemRow(const ShopItem& item) {
        // Three cases for the tile: no value draws no box, false an empty one and true a ticked
        // one. Labor rows keep no value even while choosing, matching tapped(), which ignores them
        // then.
        std::optional<bool> chosen;
        if (choosing_ && item.part()) chosen = std::find(chosen_.begin(), chosen_.end(), item.id) != chosen_.end();
        // The callback holds its own copy of the item, as the one in shown_ may be replaced by a
        // load before the tap.
        return std::make_shared<ItemTile>(ItemTileArgs{.item = item, .onTap = [this, item] { tapped(item); }, .chosen = chosen});
    }

    std::vector<tk::WidgetPtr> tailRows() {
        const auto& l = L10nX::l(context());
        std::vector<tk::WidgetPtr> list;
        // While something is running the button gets an empty callback, so it cannot start a
        // request for another page on top of it.
        if (last_->more)
            list.push_back(tk::Center(tk::TextButton({.onPressed = busy ? tk::VoidCallback{} : [this] { start([this](RunContext r) { return more(r); }, true); },
                                                      .child = tk::Text(l.dsMore()),
                                                      .key = "ds-more"})));
        list.push_back(tk::SizedBox({.height = 72}));
        return list;
    }

    // Adds the page after the last one received: after page 1 it asks for 2, and as last_ then
    // becomes that answer, the next press asks for 3. If the call throws, neither the rows nor
    // last_ have changed, so another press asks for the same page again.
    rt::Task<void> more(RunContext run) {
        if (!last_) co_return;
        const Stock stock = stockOf(context());
        ItemsPage page = co_await stock.items(run, search_->text(), filter_, last_->page + 1);
        // The rows are copied to the end of shown_ before the page is moved into last_; the other
        // way round there would be nothing left to append.
        setState([&] {
            shown_.insert(shown_.end(), page.data.begin(), page.data.end());
            last_ = std::move(page);
        });
    }

    // Outside choosing a tap opens the item. While choosing it toggles the mark: tapping 5, 7 and
    // 5 again leaves just 7. Marks keep the order of the taps, and that order is what shareLabels
    // receives.
    void tapped(const ShopItem& item) {
        if (choosing_) {
            if (!item.part()) return;
            setState([&] {
                const auto at = std::find(chosen_.begin(), chosen_.end(), item.id);
                if (at != chosen_.end())
                    chosen_.erase(at);
                else
                    chosen_.push_back(item.id);
            });
            return;
        }
        run(openItem(item));
    }

    // Takes the item by value because the coroutine runs on while the page is open, when the tile
    // and its row may be gone.
    rt::Task<void> openItem(ShopItem item) {
        // The id is copied out before the item is moved into the page's arguments.
        const qint64 id = item.id;
        auto shown = pushRoute(context().ref(), StockItemPage{.id = id, .item = std::move(item)});
        co_await std::move(shown);
        // The item may have been changed on its page, so the list is loaded again on return.
        co_await quietly();
    }

    rt::Task<void> newItem() {
        auto shown = pushRoute(context().ref(), StockItemFormPage{});
        co_await std::move(shown);
    }

    // Does not call setState itself; both callers wrap it, so that the bar, the boxes and the
    // floating button change in one rebuild.
    void leaveChoosing() {
        choosing_ = false;
        chosen_.clear();
    }

    // Runs the chosen entry to its end. The strings must match the values in stockMenu, and an
    // unknown one falls through without effect.
    rt::Task<void> menu() {
        const std::optional<QString> picked = co_await stockMenu(context());
        if (!picked) co_return;
        if (*picked == u"count") {
            auto shown = pushRoute(context().ref(), StockCountPage{});
            co_await std::move(shown);
            // A stocktake can change quantities, so the rows are read again once its page closes.
            auto again = quietly();
            co_await std::move(again);
        } else if (*picked == u"reorder") {
            auto shown = pushRoute(context().ref(), ReorderPage{});
            co_await std::move(shown);
        } else if (*picked == u"labels") {
            // Entering the mode clears the marks too, so a choice starts empty.
            setState([&] {
                choosing_ = true;
                chosen_.clear();
            });
        } else if (*picked == u"export") {
            auto done = tried([this](RunContext r) { return exportWork(r); }, true);
            const bool ok = co_await std::move(done);
            if (ok) showSnack(context(), L10nX::l(context()).dsExported());
        } else if (*picked == u"import") {
            co_await importFile();
        }
    }

    rt::Task<void> exportWork(RunContext run) {
        // The desk and the platform services are taken from the context before the first wait, so
        // the rest of the export does not depend on the context any more.
        const Stock stock = stockOf(context());
        const tk::PlatformServices services = tk::PlatformScope::of(context());
        const ItemsExport file = co_await stock.exportCsv(run);
        // The file name comes with the desk's answer, so it goes through safeFileName, with
        // items.csv as the name to fall back on.
        const QString name = tk::safeFileName(file.filename, QStringLiteral("items.csv"));
        co_await services.share->shareFile(name, spreadsheetSafeCsv(file.csv).toUtf8(), QStringLiteral("text/csv"));
    }

    // Asks first, then lets the user choose a file, checks and decodes it, sends it under a write
    // key and reports the outcome. Every early return before the sending leaves the stock
    // untouched.
    rt::Task<void> importFile() {
        const auto& l = L10nX::l(context());
        const bool go = co_await confirmDialog(context(), l.dsChooseFile(), l.dsImportHint());
        if (!go) co_return;
        const tk::PlatformServices services = tk::PlatformScope::of(context());
        std::optional<tk::ChosenFile> file;
        try {
            auto pick = services.files->chooseFile({}, kStockImportMaxBytes);
            file = co_await std::move(pick);
        } catch (...) {
            // Errors that recorded() does not accept go on to the caller. For the others file
            // stays empty, and the test below ends the import.
            if (!LoadsCore::recorded(std::current_exception())) throw;
        }
        if (!file) co_return;
        // A file that was chosen but cannot be used comes back with a problem instead of an
        // exception, and has its own words for too large, not a file and, for anything else,
        // unreadable.
        if (file->problem) {
            const auto& words = L10nX::l(context());
            showSnack(context(), *file->problem == tk::PickProblem::tooLarge   ? words.dsImportTooLarge()
                                 : *file->problem == tk::PickProblem::notAFile ? words.dsImportNotAFile()
                                                                               : words.dsImportUnreadable());
            co_return;
        }
        // Stateless makes a character cut off at the end of the file count as an error; a decoder
        // with state would keep those bytes waiting for more input.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // Qt decodes when the result is turned into a QString, so the type must be written out
        // here. With auto the work would be put off and hasError() below would be asked too early.
        QString text = utf8.decode(file->bytes);
        if (utf8.hasError()) {
            showSnack(context(), L10nX::l(context()).dsImportBad());
            co_return;
        }
        // A leading byte order mark would otherwise be sent as part of the first cell. Dropping it
        // before the comparison also makes the same text with and without the mark count as one
        // file.
        if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
        // One key per file text: sending the same file again after a lost
        // answer is answered by the desk's first import, never imported twice.
        if (text != importText_) {
            importText_ = text;
            importKey_ = newUuid();
        }
        const QString key = importKey_;
        // The result lives in this coroutine and importWork writes it through a pointer. That
        // holds because the work is awaited below before this coroutine can end.
        std::optional<StockImport> done;
        auto work = tried([this, text, key, &done](RunContext r) { return importWork(r.withWriteKey(key), text, &done); }, true);
        const bool ok = co_await std::move(work);
        // Both are needed: ok tells that the work went through, and done that there is an answer
        // to read.
        if (!ok || !done) co_return;
        // The words are fetched again, as the reference taken at the top dates from before several
        // waits.
        const auto& words = L10nX::l(context());
        QStringList lines{words.dsImported(done->imported)};
        // One line per refused row follows the line with the imported number, so two refusals make
        // a message of three lines. The row number is always written with the digits of "en",
        // whatever the language of the screen.
        for (const ImportRefusal& r : done->refused) lines << words.dsImportRow(ltrIsolate(fmtNumberIn(QStringLiteral("en"), qint64(r.line))), autoIsolate(r.why));
        showSnack(context(), lines.join(u'\n'));
        // The answer carries counts and refusals for the message, not rows for the list, so the
        // imported items show up through a new load.
        co_await tried(loadWork(), false);
    }

    // The caller must keep out alive until this ends; it is written once the desk has answered,
    // and stays empty when the call throws.
    rt::Task<void> importWork(RunContext run, QString text, std::optional<StockImport>* out) {
        const Stock stock = stockOf(context());
        *out = co_await stock.importRows(run, text);
    }

    // Closing the dialog without a number returns early and keeps the marks, so the choice can
    // still be changed. Otherwise the mode ends after shareLabels returns.
    rt::Task<void> labels() {
        const std::optional<int> copies = co_await askCopies(context(), 1);
        if (!copies) co_return;
        co_await shareLabels(context().ref(), chosen_, *copies);
        setState([&] { leaveChoosing(); });
    }

    std::shared_ptr<tk::TextEditingController> search_ = std::make_shared<tk::TextEditingController>();
    std::optional<QString> filter_;
    // Empty until the first load has answered; afterwards the latest answer, be it from load() or
    // more().
    std::optional<ItemsPage> last_;
    // The rows of all pages loaded so far under the current list, in the order they came.
    std::vector<ShopItem> shown_;
    bool choosing_ = false;
    std::vector<qint64> chosen_;
    // The two belong together: importKey_ is the write key for exactly importText_, and must be
    // renewed whenever the text changes.
    QString importText_, importKey_;
    UsageSlot usage_;
};

// The copies dialog: a number field, cancel and make.
class CopiesDialog : public tk::StatefulWidget {
public:
    explicit CopiesDialog(int start) : tk::StatefulWidget(tk::Key{}), start(start) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    int start;
};

// Holds the typed number in the state, so it survives rebuilds of the dialog. Submitting the field
// and pressing the make button both end in make(), while cancel pops without a value.
class CopiesState : public tk::State<CopiesDialog> {
public:
    // The controller is created here and not with the field below, because its first text comes
    // from the widget.
    void initState() override { copies_ = std::make_shared<tk::TextEditingController>(QString::number(widget().start)); }
    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        return tk::AlertDialog({.title = tk::Text(l.dsLabels()),
                                .content = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                       .mainAxisSize = tk::MainAxisSize::min,
                                                       .spacing = 12,
                                                       .children = {tk::Text(l.dsLabelsHint()),
                                                                    NumberField({.controller = copies_,
                                                                                 .label = l.dsCopies(),
                                                                                 .maxLength = 2,
                                                                                 .field = {.onSubmitted = [this](const QString&) { make(); }},
                                                                                 .key = "ds-copies"})}}),
                                .actions = {tk::TextButton({.onPressed = [this] { tk::Navigator::pop(context()); },
                                                            .child = tk::Text(l.cancel()),
                                                            .key = "ds-copies-no"}),
                                            tk::FilledButton({.onPressed = [this] { make(); },
                                                              .child = tk::Text(l.dsMakeLabels()),
                                                              .key = "ds-copies-ok"})}});
    }

private:
    // Text that gives no number counts as 1, and the rest is held between 1 and 50: an empty field
    // gives 1, 0 gives 1 and 99, the most two digits allow, gives 50. The limit is applied before
    // the value is narrowed to int.
    void make() {
        const qint64 n = intOf(*copies_).value_or(1);
        tk::Navigator::pop<int>(context(), int(std::clamp<qint64>(n, 1, 50)));
    }
    std::shared_ptr<tk::TextEditingController> copies_;
};

std::unique_ptr<tk::StateBase> CopiesDialog::createState() const { return std::make_unique<CopiesState>(); }

}  // namespace stock_screen_impl

std::unique_ptr<tk::StateBase> StockScreen::createState() const { return std::make_unique<stock_screen_impl::StockState>(); }

// Lays the row out as an optional box, the texts in the middle and the quantity above the price at
// the end. Lines without content are left out instead of being drawn empty.
tk::WidgetPtr ItemTile::build(tk::BuildContext& context) const {
    using namespace stock_screen_impl;
    const auto& l = L10nX::l(context);
    const auto& theme = tk::Theme::of(context);
    const MerLook look = MerLook::of(context);
    const ShopItem& item = args.item;
    std::vector<tk::WidgetPtr> row;
    if (args.chosen) row.push_back(tk::Icon(merIcon(*args.chosen ? glyph::check_box : glyph::check_box_outline_blank), {.size = 22}));
    std::vector<tk::WidgetPtr> col{tk::Text(autoIsolate(item.name), {.style = theme.textTheme.titleSmall})};
    const QString sub = item.sub();
    if (!sub.isEmpty())
        col.push_back(tk::Text(autoIsolate(sub), {.style = theme.textTheme.bodySmall, .maxLines = 2, .overflow = tk::TextOverflow::ellipsis}));
    std::vector<tk::WidgetPtr> notes;
    const tk::TextStyle small = theme.textTheme.bodySmall.merge({.color = look.muted()});
    if (!item.part()) notes.push_back(tk::Text(l.dsKindLabor(), {.style = small}));
    if (item.place) notes.push_back(tk::Text(l.dsPlace() + l.labelColon() + autoIsolate(*item.place), {.style = small}));
    // The cost needs both a part and a known cost; a cost on a labor item is not shown.
    if (item.part() && item.cost) notes.push_back(tk::Text(l.dsCost() + l.labelColon() + fmtMoney(*item.cost, item.currency), {.style = small}));
    if (!item.active) notes.push_back(tk::Text(l.dsPutAway(), {.style = small}));
    if (!notes.empty()) col.push_back(tk::Wrap({.spacing = 10, .runSpacing = 2, .children = std::move(notes)}));
    // The middle takes the width left over, so long names cannot push the quantity and price out
    // of the row.
    row.push_back(tk::Expanded({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                                     .mainAxisSize = tk::MainAxisSize::min,
                                                     .spacing = 2,
                                                     .children = std::move(col)})}));
    std::vector<tk::WidgetPtr> end;
    // Labor shows just its price, as a quantity is drawn for parts alone. A wanting item gets the
    // error color; for others no color is set, which leaves the style's own.
    if (item.part())
        end.push_back(tk::Text(ltrIsolate(fmtNumber(context, item.qty)),
                               {.style = theme.textTheme.titleMedium.merge(
                                    {.fontWeight = 700, .color = item.wanting() ? std::optional<tk::Color>(theme.colorScheme.error) : std::nullopt}),
                                .key = QStringLiteral("ds-qty-") + QString::number(item.id)}));
    end.push_back(tk::Text(fmtMoney(item.price, item.currency), {.style = theme.textTheme.bodySmall}));
    row.push_back(tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::end, .mainAxisSize = tk::MainAxisSize::min, .spacing = 2, .children = std::move(end)}));
    // A key given by the caller wins; without one the row is named after the item's id, so it
    // keeps its identity when the list is reordered.
    return SectionCard({.child = tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::center, .spacing = 12, .children = std::move(row)}),
                        .onTap = args.onTap,
                        .key = args.key.isNull() ? tk::Key(QStringLiteral("ds-item-") + QString::number(item.id)) : args.key});
}

// Empty when the dialog is closed without a number. The start value is put in the field as given;
// the limits apply when make() reads it back.
rt::Task<std::optional<int>> askCopies(tk::BuildContext& context, int start) {
    return tk::showDialog<int>(context, [start](tk::BuildContext&) -> tk::WidgetPtr { return std::make_shared<stock_screen_impl::CopiesDialog>(start); });
}

// Takes the ids by value, since the caller's list may change while the labels are being made.
rt::Task<void> shareLabels(tk::ContextRef context, std::vector<qint64> ids, int copies) {
    if (!context) co_return;
    // Both are taken while the context is known to be there, so the sharing can finish even if the
    // screen closes during a wait.
    const Stock stock = stockOf(*context);
    const tk::PlatformServices services = tk::PlatformScope::of(*context);
    std::exception_ptr failure;
    try {
        const QByteArray pdf = co_await stock.labels(ids, copies);
        co_await services.share->shareFile(QStringLiteral("labels.pdf"), pdf, QStringLiteral("application/pdf"));
    } catch (...) {
        // Errors that recorded() does not accept are thrown on; the others are kept and shown
        // after the try block, and the caller then carries on normally.
        if (!LoadsCore::recorded(std::current_exception())) throw;
        failure = std::current_exception();
    }
    // The context is tested a second time because the screen may have closed during the waits;
    // then there is nowhere to show the message.
    if (failure && context) showSnack(*context, shopErrorText(L10nX::l(*context), failure));
}

}  // namespace mer
