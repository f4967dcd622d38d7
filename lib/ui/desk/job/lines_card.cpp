/*
 * Shows a job's lines and lets staff add, change or drop them. A tap starts addLine or editLine,
 * which open the sheets one after another: the item picker for a part, then the line form, then a
 * question before a drop. The sheets write nothing themselves; they close with a PickedItem or a
 * LineAnswer, and the action turns that into a desk call handed to the page's press. The card is
 * then drawn from the job that the page shows next. Since the page can go away while a sheet is
 * open, the actions test their context again after such waits.
 */
#include "lib/ui/desk/job/lines_card.h"

#include "lib/controller/facades/shop_facade.h"
#include "lib/core/desk/job_calls.h"
#include "lib/core/desk/job_forms.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/desk/job/jobs_bits.h"
#include "lib/ui/desk/job/picker_search.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/error_texts.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/screen_work.h"
#include "toolkit/controls.h"
#include "toolkit/controls/choice.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

namespace mer {
namespace lines_card_impl {

const QString kDrop = QStringLiteral("drop");

// The key is optional, as the card's own column goes without one.
tk::WidgetPtr column(std::vector<tk::WidgetPtr> children, tk::Key key = {}) {
    return tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                       .mainAxisSize = tk::MainAxisSize::min,
                       .spacing = 10,
                       .children = std::move(children),
                       .key = std::move(key)});
}

// Every kind other than "labor" reads as a part, the same rule the form's chips use.
QString kindLabel(const AppLocalizations& l, const QString& kind) { return kind == u"labor" ? l.djLabor() : l.wsPart(); }

// ---- the item picker

class ItemPicker : public tk::StatefulWidget {
public:
    ItemPicker() : tk::StatefulWidget(tk::Key(QStringLiteral("dj-item-picker-sheet"))) {}
    std::unique_ptr<tk::StateBase> createState() const override;
};

// Closes with one of two answers: a stock item together with its name, or no item and the typed
// text, which becomes a free line.
class ItemPickerState : public DjPickerState<ItemPicker, PickItem> {
public:
    tk::WidgetPtr build(tk::BuildContext& context) override {
        const auto& l = L10nX::l(context);
        const auto& theme = tk::Theme::of(context);
        // Prices are listed just for staff with the "money" right; the rest of the row stays the
        // same without it.
        const bool money = djMay(AppScope::of<ShopFacade>(context), QStringLiteral("money"));
        std::vector<tk::WidgetPtr> list{
            tk::Text(l.djPickItem(), {.style = theme.textTheme.titleMedium}),
            tk::TextField({.controller = q_,
                           .decoration = {.labelText = l.djItemFind(),
                                          .suffixIcon = tk::IconButton({.icon = tk::Icon(merIcon(glyph::search)),
                                                                        .onPressed = busy_ ? tk::VoidCallback() : [this] { search(); },
                                                                        .tooltip = l.gwFind(),
                                                                        .key = "dj-item-find"})},
                           .textInputAction = tk::TextInputAction::search,
                           .autofocus = true,
                           .onSubmitted = [this](const QString&) { search(); },
                           .key = "dj-item-q"})};
        if (busy_) list.push_back(tk::LinearProgressIndicator(tk::ProgressArgs{}));
        if (error_) list.push_back(tk::Text(*error_, {.style = {.color = theme.colorScheme.error}, .key = "dj-item-error"}));
        // Not shown during a search, so an earlier empty result does not claim that the new query
        // found nothing.
        if (found_ && found_->empty() && !busy_) list.push_back(tk::Text(l.djNoItem()));
        if (found_)
            for (const PickItem& item : *found_) {
                // Details that are missing are left out together with their separator: a part with
                // a brand and stock but no place or price gets two pieces and one dot. Stock is
                // given for parts alone. Each piece is isolated to keep its own text direction.
                QStringList parts;
                if (item.brand) parts << autoIsolate(*item.brand);
                if (item.kind == u"part") parts << autoIsolate(l.djInStock(fmtNumber(context, item.qty)));
                if (item.place) parts << autoIsolate(*item.place);
                if (money && item.price) parts << autoIsolate(fmtMoney(item.price, item.currency));
                // With no details the subtitle is a null widget and not an empty line of text. The
                // item is captured by value because the tap outlives this loop.
                list.push_back(tk::ListTile({.title = tk::Text(item.name),
                                             .subtitle = parts.isEmpty() ? tk::WidgetPtr() : tk::WidgetPtr(tk::Text(parts.join(QStringLiteral(" · ")))),
                                             .onTap = [this, item] { tk::Navigator::pop(this->context(), PickedItem{item, item.name}); },
                                             .key = tk::Key(QStringLiteral("dj-item-") + QString::number(item.id))}));
            }
        // Offers the typed text as a line of its own, whatever the search found. Label and answer
        // use the same captured string, so the line gets the name the button showed. Text of
        // spaces alone offers nothing.
        const QString typed = q_->text().trimmed();
        if (!typed.isEmpty())
            list.push_back(tk::Align({.alignment = tk::Alignment::centerStart(),
                                      .child = tk::TextButton({.onPressed = [this, typed] { tk::Navigator::pop(this->context(), PickedItem{std::nullopt, typed}); },
                                                               .child = tk::Text(l.djFreeLine(typed)),
                                                               .key = "dj-item-free"})}));
        return column(std::move(list), tk::Key(QStringLiteral("dj-item-picker")));
    }

private:
    // Takes the calls and the query by value, so both last in the coroutine's frame until the
    // answer arrives.
    rt::Task<std::vector<PickItem>> ask(DeskJobsCalls calls, QString q) override {
        auto t = calls.pickItems({}, q);
        co_return co_await std::move(t);
    }
};

std::unique_ptr<tk::StateBase> ItemPicker::createState() const { return std::make_unique<ItemPickerState>(); }

// ---- the line form

// What the form closes with: a body, or "drop".
struct LineAnswer {
    // Set when the form was saved; none goes with a drop, and addLine ends without a change if it
    // finds none here.
    std::optional<rt::Json> body;
    bool drop = false;
};

// Serves three cases, told apart by the two optionals: `line` set changes an existing line, `item`
// set adds one from stock, and neither adds a free line. The callers here never set both.
class LineForm : public tk::StatefulWidget {
public:
    LineForm(DeskJob job, QString kind, QString name, std::optional<PickItem> item, std::optional<DeskLine> line)
        : tk::StatefulWidget(tk::Key(QStringLiteral("dj-line-sheet"))),
          job(std::move(job)),
          kind(std::move(kind)),
          name(std::move(name)),
          item(std::move(item)),
          line(std::move(line)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    // The job as it was when the form opened; its currency, technicians and money decide which
    // fields appear.
    DeskJob job;
    QString kind, name;
    std::optional<PickItem> item;
    std::optional<DeskLine> line;
};

// Holds the edited texts until save() gathers them into a LineDraft. The numbers stay text
// throughout this class; the checks and the body are made from the draft.
class LineFormState : public tk::State<LineForm> {
public:
    void initState() override {
        const LineForm& w = widget();
        // An existing line's own kind wins over the one passed in.
        kind_ = w.line ? w.line->kind : w.kind;
        name_ = std::make_shared<tk::TextEditingController>(w.name);
        // A new line starts at a quantity of 1, so a single part can be saved without typing.
        qty_ = std::make_shared<tk::TextEditingController>(w.line ? djQty(w.line->qty) : QStringLiteral("1"));
        // A missing price leaves the field empty, so it does not look like a price of 0.
        price_ = std::make_shared<tk::TextEditingController>(w.line && w.line->price ? djPlain(*w.line->price) : QString());
        // A cost of 0 is left empty just like a missing one, whereas a price of 0 would be shown.
        cost_ = std::make_shared<tk::TextEditingController>(w.line && w.line->cost && *w.line->cost != 0 ? djPlain(*w.line->cost) : QString());
        // A new line starts with the job's technician. For an existing line tech_ stays none, and
        // save() leaves the technician out of the draft.
        if (!w.line && w.job.technician) tech_ = w.job.technician->id;
    }

    // Which fields are drawn depends on the case and on the staff member's rights; save() repeats
    // the money and cost tests so the draft says which of them were on screen.
    tk::WidgetPtr build(tk::BuildContext& context) override {
        const auto& l = L10nX::l(context);
        const auto& theme = tk::Theme::of(context);
        const LineForm& w = widget();
        // The presence of the job's money decides this, not a right asked for here.
        const bool money = w.job.money.has_value();
        const bool cost = costShown(AppScope::of<ShopFacade>(context));
        // Goes behind the price and cost labels: a job in USD gives " (USD)".
        const QString cur = QStringLiteral(" (") + w.job.currency + u')';
        std::vector<tk::WidgetPtr> list{tk::Text(w.line ? w.line->name : (kind_ == u"labor" ? l.djAddLabor() : l.djAddPart()),
                                                 {.style = theme.textTheme.titleMedium})};
        // The part picked from stock is named under the title.
        if (!w.line && w.item) list.push_back(tk::Text(autoIsolate(w.item->name), {.style = theme.textTheme.titleSmall, .key = "dj-line-item"}));
        if (w.item) {
            QString stock = l.djInStock(fmtNumber(context, w.item->qty));
            // The price needs both: a job that shows money and an item that has a price.
            if (money && w.item->price) stock += QStringLiteral(" · ") + fmtMoney(w.item->price, w.item->currency);
            list.push_back(tk::Text(stock, {.style = theme.textTheme.bodySmall}));
        }
        // Name and kind are asked for a free line alone. A stock item brings its own, and an
        // existing line keeps the ones it has, which initState already put into name_ and kind_.
        if (!w.line && !w.item) {
            list.push_back(tk::TextField({.controller = name_,
                                          .decoration = {.labelText = l.djWhat()},
                                          .maxLength = 160,
                                          .key = "dj-line-name"}));
            list.push_back(tk::Wrap({.spacing = 8,
                                     .children = {tk::ChoiceChip({.label = l.wsPart(),
                                                                  .selected = kind_ != u"labor",
                                                                  .onSelected = [this](bool) { setState([&] { kind_ = QStringLiteral("part"); }); },
                                                                  .key = "dj-kind-part"}),
                                                  tk::ChoiceChip({.label = l.djLabor(),
                                                                  .selected = kind_ == u"labor",
                                                                  .onSelected = [this](bool) { setState([&] { kind_ = QStringLiteral("labor"); }); },
                                                                  .key = "dj-kind-labor"})}}));
        }
        list.push_back(DjNumberField({.controller = qty_, .label = l.stQty(), .decimal = true, .key = "dj-line-qty"}));
        // The note on leaving the price empty belongs to a new line from stock, so neither a free
        // line nor an existing one carries it.
        if (money)
            list.push_back(DjNumberField({.controller = price_,
                                          .label = l.salePrice() + cur,
                                          .decimal = true,
                                          .note = !w.line && w.item ? std::optional<QString>(l.djPriceEmpty()) : std::nullopt,
                                          .key = "dj-line-price"}));
        if (cost) list.push_back(DjNumberField({.controller = cost_, .label = l.djCost() + cur, .decimal = true, .key = "dj-line-cost"}));
        // The choice appears for a new line when there are at least two technicians. With fewer,
        // tech_ keeps the job's technician from initState and is still saved with the line.
        if (!w.line && w.job.techs.size() >= 2) {
            // The dropdown works on plain ids, so 0 stands for nobody; onChanged turns 0 back into
            // none, and any id above 0 is kept.
            std::vector<tk::DropdownItem<qint64>> techs{{0, l.djNobody()}};
            for (const DeskTech& t : w.job.techs) techs.push_back({t.id, t.name});
            list.push_back(tk::DropdownField<qint64>({.items = std::move(techs),
                                                      .value = tech_.value_or(0),
                                                      .onChanged = [this](const qint64& id) { setState([&] { tech_ = id > 0 ? std::optional<qint64>(id) : std::nullopt; }); },
                                                      .label = l.djTechnician(),
                                                      .key = "dj-line-tech"}));
        }
        list.push_back(tk::FilledButton({.onPressed = [this] { save(); }, .child = tk::Text(l.save()), .key = "dj-line-ok"}));
        // Dropping applies to a line that already exists. The form just closes with the wish;
        // editLine asks for confirmation afterwards.
        if (w.line)
            list.push_back(tk::TextButton({.onPressed = [this] { tk::Navigator::pop(this->context(), LineAnswer{std::nullopt, true}); },
                                           .child = tk::Text(l.djDropLine()),
                                           .key = "dj-line-drop"}));
        return column(std::move(list), tk::Key(QStringLiteral("dj-line-form")));
    }

private:
    // Needs the "cost" right first. After that an existing line decides by its ownCost flag, and a
    // new one shows the cost if it is not from stock: a free line does, a picked item does not.
    bool costShown(const ShopFacade& app) const {
        const LineForm& w = widget();
        if (!djMay(app, QStringLiteral("cost"))) return false;
        return w.line ? w.line->ownCost : !w.item.has_value();
    }

    // Checks the draft while the form is still open, so a refused one keeps all that was typed,
    // and closes the form with the body once nothing is wrong.
    void save() {
        const LineForm& w = widget();
        // The texts are passed on even for fields that were not drawn, holding what initState gave
        // them; moneyShown and costShown go along to tell the two cases apart. An existing line
        // passes no technician, since the form did not offer one.
        LineDraft d{.isNew = !w.line,
                    .kind = kind_,
                    .itemId = w.item ? std::optional<qint64>(w.item->id) : std::nullopt,
                    .name = name_->text(),
                    .technician = w.line ? std::nullopt : tech_,
                    .qty = qty_->text(),
                    .price = price_->text(),
                    .cost = cost_->text(),
                    .moneyShown = w.job.money.has_value(),
                    .costShown = costShown(AppScope::read<ShopFacade>(context()))};
        const auto& l = L10nX::l(context());
        // One fault is reported at a time, as a snack, and returning here leaves the sheet open to
        // correct it.
        switch (lineFault(d)) {
            case LineFault::qty: showSnack(context(), l.djQtyNeeded()); return;
            case LineFault::what: showSnack(context(), l.djWhatNeeded()); return;
            case LineFault::none: break;
        }
        tk::Navigator::pop(context(), LineAnswer{lineBody(d), false});
    }

    // Starts from the line or the caller; the chips, drawn for a free line alone, can change it.
    QString kind_;
    // None means nobody; the dropdown shows that as 0.
    std::optional<qint64> tech_;
    std::shared_ptr<tk::TextEditingController> name_, qty_, price_, cost_;
};

std::unique_ptr<tk::StateBase> LineForm::createState() const { return std::make_unique<LineFormState>(); }

rt::Task<std::optional<LineAnswer>> openLineForm(tk::BuildContext& context, DeskJob job, QString kind, QString name,
                                                 std::optional<PickItem> item, std::optional<DeskLine> line) {
    // Holds copies and passes copies on, so the form can be built again from the same values.
    tk::WidgetBuilder make = [job, kind, name, item, line](tk::BuildContext&) -> tk::WidgetPtr {
        return std::make_shared<LineForm>(job, kind, name, item, line);
    };
    co_return co_await djSheet<LineAnswer>(context, std::move(make));
}

// ---- the card's actions

rt::Task<void> addLine(tk::ContextRef ref, DeskJob job, JobPress press, QString kind) {
    // The tap may reach a page that has just gone; without a live context there is nothing to open
    // a sheet on.
    if (!ref) co_return;
    // Starts as an empty pick and not as none, because labor skips the picker and must still pass
    // the test below. None then means one thing: the picker was dismissed.
    std::optional<PickedItem> picked = PickedItem{};
    if (kind == u"part") {
        picked = co_await djPickItem(*ref);
    }
    // Tested again, as the page may have closed while the picker was open.
    if (!picked || !ref) co_return;
    // The picked item's kind wins over the button's: choosing a labor item after "add part" opens
    // a labor form. Text typed in the picker has no item, so it keeps "part" and arrives as the
    // form's name.
    const QString formKind = picked->item ? picked->item->kind : kind;
    const std::optional<LineAnswer> answer = co_await openLineForm(*ref, job, formKind, picked->name, picked->item, std::nullopt);
    if (!answer || !answer->body || !ref) co_return;
    const DeskJobsCalls calls = deskCalls(*ref);
    // The action owns the calls, the job id and the body, since it may still be running after this
    // coroutine has ended. No done text is passed: the answered job with its new line is the
    // feedback.
    press([calls, id = job.id, body = *answer->body](RunContext run) { return answeredJob(calls.addLine(std::move(run), id, body)); }, std::nullopt);
}

// Opens the form on an existing line, then sends either the change or, after a second question,
// the drop.
rt::Task<void> editLine(tk::ContextRef ref, DeskJob job, JobPress press, DeskLine line) {
    if (!ref) co_return;
    // No stock item is passed, so the form treats this as an edit and hides name, kind and
    // technician.
    const std::optional<LineAnswer> answer = co_await openLineForm(*ref, job, line.kind, line.name, std::nullopt, line);
    if (!answer || !ref) co_return;
    const DeskJobsCalls calls = deskCalls(*ref);
    if (answer->drop) {
        const auto& l = L10nX::l(*ref);
        // Asked after the form has closed, so answering no ends the edit with the line unchanged
        // and any typed changes discarded.
        const bool yes = co_await confirmDialog(*ref, l.delete_(), l.djDropLineSure(line.name));
        if (!yes || !ref) co_return;
        press([calls, id = job.id, lineId = line.id](RunContext run) { return answeredJob(calls.dropLine(std::move(run), id, lineId)); }, std::nullopt);
        // Ends here so that a drop is not followed by the change below.
        co_return;
    }
    // Sends the whole body for the line id, and the page shows the job that comes back.
    if (answer->body)
        press([calls, id = job.id, lineId = line.id, body = *answer->body](RunContext run) {
            return answeredJob(calls.reline(std::move(run), id, lineId, body));
        }, std::nullopt);
}

}  // namespace lines_card_impl

// None means dismissed. An answer without an item is a free line, named by the text that was
// typed.
rt::Task<std::optional<PickedItem>> djPickItem(tk::BuildContext& context) {
    tk::WidgetBuilder make = [](tk::BuildContext&) -> tk::WidgetPtr { return std::make_shared<lines_card_impl::ItemPicker>(); };
    co_return co_await djSheet<PickedItem>(context, std::move(make));
}

// Draws a row per line, with its warnings, and the two add buttons while the job is open. It keeps
// no state: the tap handlers carry copies of the job and the line from this build.
tk::WidgetPtr JobLinesCard::build(tk::BuildContext& context) const {
    using namespace lines_card_impl;
    const auto& l = L10nX::l(context);
    const auto& theme = tk::Theme::of(context);
    const DeskJob& job = args.job;
    const bool money = job.money.has_value();
    // The handlers run long after this build, so they hold a reference that can be tested for a
    // page that is gone.
    const tk::ContextRef ref = context.ref();
    std::vector<tk::WidgetPtr> list{tk::Text(l.djLines(), {.style = theme.textTheme.titleMedium})};
    if (job.lines.empty()) list.push_back(tk::Text(l.djNoLines(), {.style = theme.textTheme.bodyMedium}));
    // An empty currency becomes none, so the amounts are not formatted with an empty code.
    const std::optional<QString> cur = job.currency.isEmpty() ? std::nullopt : std::optional<QString>(job.currency);
    for (const DeskLine& line : job.lines) {
        const QString first = line.name + QStringLiteral(" · ") + kindLabel(l, line.kind);
        const QString qty = ltrIsolate(fmtNumber(context, line.qty));
        // With money, two pieces at 15 read "2 × 15 = 30" with the currency added; without it the
        // row says just "× 2". The total is the line's own and is not multiplied here.
        const QString second = money ? qty + QStringLiteral(" × ") + fmtMoney(line.price, cur) + QStringLiteral(" = ") + fmtMoney(line.total, cur)
                                     : QStringLiteral("× ") + qty;
        std::vector<tk::WidgetPtr> rows{tk::Wrap({.spacing = 12,
                                                  .alignment = tk::MainAxisAlignment::spaceBetween,
                                                  .children = {tk::Text(first, {.style = theme.textTheme.titleSmall}), tk::Text(second)}})};
        if (line.technician) rows.push_back(tk::Text(*line.technician, {.style = theme.textTheme.bodySmall}));
        const tk::TextStyle alarm = theme.textTheme.bodySmall.merge({.color = theme.colorScheme.error});
        if (money && line.noPrice) rows.push_back(tk::Text(l.djNoPrice(), {.style = alarm}));
        if (line.belowCost) rows.push_back(tk::Text(l.djBelowCost(fmtMoney(line.cost, cur)), {.style = alarm}));
        // Stays empty for a job that is no longer open: the row is still drawn but does not react
        // to a tap.
        tk::VoidCallback tap;
        // editLine takes its arguments by value, so its coroutine keeps its own copies even if a
        // rebuild replaces this handler while the form is open.
        if (job.open) tap = [ref, job, press = args.press, line] { runWhileMounted(ref, [&] { return editLine(ref, job, press, line); }); };
        // Keyed by the line's id and not its position, so a row keeps its identity when a line
        // above it is dropped.
        list.push_back(tk::GestureDetector({.onTap = std::move(tap),
                                            .child = tk::Padding({.padding = tk::EdgeInsets::symmetric(0, 6),
                                                                  .child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                                                       .mainAxisSize = tk::MainAxisSize::min,
                                                                                       .spacing = 2,
                                                                                       .children = std::move(rows)})}),
                                            .key = tk::Key(QStringLiteral("dj-line-") + QString::number(line.id))}));
    }
    // Both buttons go through addLine and differ in the kind: "part" opens the item picker first,
    // "labor" goes straight to a form with an empty name. A job that is not open gets neither.
    if (job.open)
        list.push_back(tk::Wrap({.spacing = 8,
                                 .runSpacing = 8,
                                 .children = {tk::OutlinedButton({.onPressed = [ref, job, press = args.press] {
                                                                      runWhileMounted(ref, [&] { return addLine(ref, job, press, QStringLiteral("part")); });
                                                                  },
                                                                  .icon = tk::Icon(merIcon(glyph::settings)),
                                                                  .child = tk::Text(l.djAddPart()),
                                                                  .key = "dj-add-part"}),
                                              tk::OutlinedButton({.onPressed = [ref, job, press = args.press] {
                                                                      runWhileMounted(ref, [&] { return addLine(ref, job, press, QStringLiteral("labor")); });
                                                                  },
                                                                  .icon = tk::Icon(merIcon(glyph::build)),
                                                                  .child = tk::Text(l.djAddLabor()),
                                                                  .key = "dj-add-labor"})}}));
    return SectionCard({.child = column(std::move(list)), .key = args.key});
}

}  // namespace mer
