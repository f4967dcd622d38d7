/*
 * Lists bills with a search field and filter chips, draws the card of a single bill and opens the
 * page that fits its kind. The chosen kind, the owed switch and the search text together form the
 * question; the rows and the mark for the next portion are its answer. A fresh read replaces both
 * parts of the answer, while asking for more adds rows behind those already held. A tap on a card
 * goes through the same opener that other pages use for a bill.
 */
#include "lib/ui/desk/money/docs_screens.h"

#include "lib/core/desk/job_calls.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/desk/job/jobs_bits.h"
#include "lib/ui/desk/money/doc_page.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/loads.h"
#include "lib/ui/kit/screen_work.h"
#include "toolkit/controls.h"
#include "toolkit/controls/choice.h"
#include "toolkit/navigator.h"
#include "toolkit/scaffold.h"
#include "toolkit/text_field.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <vector>

namespace mer {
namespace docs_screens_impl {

const QString kDot = QStringLiteral(" · ");

// The kinds of the chips, in order; none stands for every kind.
const std::vector<std::optional<QString>>& chipKinds() {
    // Built once, on the first call, and shared afterwards. The empty entry comes first and
    // becomes the chip for all kinds.
    static const std::vector<std::optional<QString>> kinds{std::nullopt,
                                                          QStringLiteral("sale"),
                                                          QStringLiteral("job"),
                                                          QStringLiteral("purchase"),
                                                          QStringLiteral("return"),
                                                          QStringLiteral("back")};
    return kinds;
}

// Keeps the question and its answer side by side. Any change to the question has to be followed by
// a new read, or the rows shown would belong to the old filters.
class DocsState : public Loads<DeskDocsScreen> {
public:
    void initState() override {
        // The arguments only give the starting filters. They are copied before the base class
        // starts, so a read begun there already uses them; later the chips change these copies and
        // leave the arguments alone.
        kind_ = widget().args.kind;
        owed_ = widget().args.owed;
        Loads<DeskDocsScreen>::initState();
    }

    rt::Task<void> load(RunContext run) override {
        const DeskJobsCalls calls = deskCalls(context());
        // The text is taken from the field at the moment of reading, without outer blanks. No
        // starting mark is passed, so the answer is the first portion.
        DocsPage page = co_await calls.deskDocs(run, kind_, owed_, search_->text().trimmed());
        setState([&] {
            rows_ = std::move(page.data);
            next_ = page.next;
        });
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        // The list is built only once rows_ is set, because items() dereferences it. An answer
        // with no bills counts as set and still shows the search field and chips, so the filters
        // can be changed back.
        return tk::Scaffold(
            {.appBar = tk::AppBar({.title = tk::Text(l.djDocs())}), .body = rows_ ? lazyBody(items(), true, kDeskPageWidth) : body({}, false)});
    }

private:
    PageRows items() {
        tk::BuildContext& ctx = context();
        const auto& l = L10nX::l(ctx);
        const auto& theme = tk::Theme::of(ctx);
        PageRows list;
        // Typing alone asks nothing: a read starts from the icon or from the keyboard's search
        // key.
        list.add(tk::TextField({.controller = search_,
                                      .decoration = {.labelText = l.djFindDoc(),
                                                     .suffixIcon = tk::IconButton({.icon = tk::Icon(merIcon(glyph::search)),
                                                                                   .onPressed = [this] { start(loadWork()); },
                                                                                   .tooltip = l.gwFind(),
                                                                                   .key = "dj-docs-find"})},
                                      .textInputAction = tk::TextInputAction::search,
                                      .onSubmitted = [this](const QString&) { start(loadWork()); },
                                      .key = "dj-docs-q"}));
        std::vector<tk::WidgetPtr> chips;
        for (const std::optional<QString>& k : chipKinds())
            chips.push_back(tk::ChoiceChip({.label = k ? djKind(l, *k) : l.gwAll(),
                                            .selected = kind_ == k,
                                            .onSelected =
                                                [this, k](bool) {
                                                    // kind_ must change before the read starts, since
                                                    // load() takes the kind from there. The flag the
                                                    // chip passes is ignored, so tapping the chosen chip
                                                    // keeps the kind and reads again instead of clearing
                                                    // it.
                                                    setState([&] { kind_ = k; });
                                                    start(loadWork());
                                                },
                                            .key = QStringLiteral("dj-docs-kind-") + k.value_or(QStringLiteral("all"))}));
        chips.push_back(tk::FilterChip({.label = l.djOnlyOwed(),
                                        .selected = owed_,
                                        .onSelected =
                                            [this](bool on) {
                                                // Unlike the kind chips, this one is a switch and
                                                // takes over the flag it is given.
                                                setState([&] { owed_ = on; });
                                                start(loadWork());
                                            },
                                        .key = "dj-docs-owed"}));
        list.add(tk::Padding({.padding = tk::EdgeInsets{.top = 8, .bottom = 8},
                              .child = tk::Wrap({.spacing = 8, .runSpacing = 8, .children = std::move(chips)})}));
        if (rows_->empty()) list.add(SectionCard({.child = tk::Text(l.djNoDocs(), {.style = theme.textTheme.bodyMedium}), .key = "dj-no-docs"}));
        // The row is looked up by index when the tile is built, and the tile receives its own
        // copy.
        list.each(int(rows_->size()), [this](tk::BuildContext&, int i) -> tk::WidgetPtr {
            return std::make_shared<DocTile>(DocTileArgs{.row = (*rows_)[std::size_t(i)]});
        });
        // Without a next mark there is nothing further to ask for and the button is gone.
        if (next_)
            list.add(tk::Center(tk::TextButton({.onPressed = busy ? tk::VoidCallback{} : [this] { start([this](RunContext r) { return more(r); }); },
                                                .child = tk::Text(l.djMore()),
                                                .key = "dj-docs-more"})));
        return list;
    }

    // Fetches the portion after the rows held, with the same filters and the mark from the last
    // answer. With 40 rows held and 40 more arriving, the list has 80, in the order they came, and
    // next_ moves on or becomes empty.
    rt::Task<void> more(RunContext run) {
        // Both are needed below: the mark to ask with and the rows to append to.
        if (!next_ || !rows_) co_return;
        const DeskJobsCalls calls = deskCalls(context());
        DocsPage page = co_await calls.deskDocs(run, kind_, owed_, search_->text().trimmed(), *next_);
        setState([&] {
            rows_->insert(rows_->end(), page.data.begin(), page.data.end());
            next_ = page.next;
        });
    }

    std::optional<QString> kind_;
    bool owed_ = false;
    // Shared with the text field, which writes what is typed into the same controller that the
    // reads take it from.
    std::shared_ptr<tk::TextEditingController> search_ = std::make_shared<tk::TextEditingController>();
    // Empty means not read yet; a list of no rows means read and nothing found.
    std::optional<std::vector<DocRow>> rows_;
    std::optional<qint64> next_;
};

}  // namespace docs_screens_impl

std::unique_ptr<tk::StateBase> DeskDocsScreen::createState() const { return std::make_unique<docs_screens_impl::DocsState>(); }

rt::Task<void> openDeskDoc(tk::ContextRef ref, qint64 id, QString kind) {
    // An empty reference leaves nothing to open the page from, so the call ends quietly.
    if (!ref) co_return;
    // Both branches are wrapped in AnyPage because a conditional needs one common type. Every kind
    // other than "job", unknown ones included, goes to the bill page.
    const AnyPage page = kind == u"job" ? AnyPage(PlaceJobPage{.id = id}) : AnyPage(DeskDocPage{.id = id});
    co_await pushRoute(ref, page);
}

DocTile::DocTile(DocTileArgs a)
    : tk::StatelessWidget(a.key.isNull() ? tk::Key(QStringLiteral("dj-doc-") + QString::number(a.row.id)) : a.key), args(std::move(a)) {}

tk::WidgetPtr DocTile::build(tk::BuildContext& context) const {
    using docs_screens_impl::kDot;
    const auto& l = L10nX::l(context);
    const auto& theme = tk::Theme::of(context);
    const DocRow& r = args.row;
    const QString id = QString::number(r.id);
    // On a cancelled bill the word for cancelled takes the place of the kind.
    const QString what = ltrIsolate(r.no) + kDot + (r.cancelled() ? l.djCancelled() : djKind(l, r.kind));
    // A missing name and an empty one both read as a walk-in customer, so the second line always
    // has at least this part.
    QStringList second{autoIsolate(r.name && !r.name->isEmpty() ? *r.name : l.djWalkIn())};
    if (r.car && !r.car->isEmpty()) second << autoIsolate(*r.car);
    if (r.at) second << autoIsolate(fmtDateTime(context, r.at));
    std::vector<tk::WidgetPtr> col{
        tk::Wrap({.spacing = 12,
                  .runSpacing = 2,
                  .alignment = tk::MainAxisAlignment::spaceBetween,
                  .children = {tk::Text(what, {.style = theme.textTheme.titleSmall, .key = "dj-doc-what-" + id}),
                               tk::Text(fmtMoney(r.total, r.currency), {.style = theme.textTheme.titleSmall, .key = "dj-doc-total-" + id})}}),
        tk::Text(second.join(kDot), {.style = theme.textTheme.bodySmall, .key = "dj-doc-who-" + id}),
    };
    // Shown only when all three hold. A closed bill with 300 left gets the line; the same rest on
    // a bill not yet closed does not, nor does a rest of 0.
    if (r.left && *r.left > 0 && r.closed)
        col.push_back(tk::Text(l.djLeftN(fmtMoney(*r.left, r.currency)),
                               {.style = theme.textTheme.bodySmall.merge({.color = theme.colorScheme.error}), .key = "dj-doc-left-" + id}));
    // The tap comes after this build has returned, so it keeps a context reference and copies of
    // id and kind instead of pointing into the tile.
    const tk::ContextRef ref = context.ref();
    const qint64 docId = r.id;
    const QString kind = r.kind;
    return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                             .mainAxisSize = tk::MainAxisSize::min,
                                             .spacing = 4,
                                             .children = std::move(col)}),
                        .onTap = [ref, docId, kind] { runWhileMounted(ref, [&] { return openDeskDoc(ref, docId, kind); }); }});
}

}  // namespace mer
