/*
 * Keeps a page's rows as consecutive runs of indices and answers a lazy list's questions about one
 * index by finding the run that holds it. All adding goes through push(), which numbers the runs
 * in order; at(), keyAt(), signatureAt() and startsItem() then go through runAt() and work with
 * the index inside the run. lazyPage() moves the finished rows into a shared const object, because
 * the list's callbacks use them after the call has returned.
 */
#include "lib/ui/kit/page_rows.h"

#include "lib/ui/kit/controls.h"
#include "toolkit/scopes.h"
#include "toolkit/widgets.h"

#include <algorithm>

namespace mer {

void PageRows::push(Run run) {
    // Dropping empty runs keeps the firsts in runs_ strictly increasing, which the search in
    // runAt() builds on.
    if (run.count <= 0) return;
    // The first is set anew here, so a run taken from another PageRows, where it may have begun at
    // 0, continues from this page's count.
    run.first = count_;
    count_ += run.count;
    keeps_ = keeps_ || bool(run.signature);
    runs_.push_back(std::move(run));
}

void PageRows::add(tk::WidgetPtr row) {
    if (row) add(std::vector<tk::WidgetPtr>{std::move(row)});
}

void PageRows::add(std::vector<tk::WidgetPtr> rows) {
    // Nulls go before the rows are counted: keyAt() dereferences a given row without checking it.
    std::erase(rows, nullptr);
    auto given = std::make_shared<const std::vector<tk::WidgetPtr>>(std::move(rows));
    // The maker and `given` share one vector, so keyAt() can read a widget's own key without a
    // build context.
    push({.count = int(given->size()), .row = [given](tk::BuildContext&, int i) { return (*given)[std::size_t(i)]; }, .given = given});
}

void PageRows::add(PageRows rows) {
    for (Run& r : rows.runs_) push(std::move(r));
}

void PageRows::each(int count, RowMaker row, RowText key, RowText signature) {
    push({.count = count, .row = std::move(row), .key = std::move(key), .signature = std::move(signature)});
}

void PageRows::card(CardRowsArgs card) {
    std::erase(card.head, nullptr);
    std::erase(card.tail, nullptr);
    // The sizes are taken before the card is moved from below, and a negative count is treated as
    // none.
    const int head = int(card.head.size()), rows = std::max(0, card.count);
    const int n = head + rows + int(card.tail.size());
    if (n == 0) return;
    auto c = std::make_shared<const CardRowsArgs>(std::move(card));
    // With one head row, three made rows and one tail row, n is 5: index 0 is head[0], 1 to 3 call
    // row with 0 to 2, and 4 is tail[0].
    push({.count = n, .row = [c, head, rows, n](tk::BuildContext& context, int i) -> tk::WidgetPtr {
              tk::WidgetPtr content =
                  i < head ? c->head[std::size_t(i)] : i < head + rows ? c->row(context, i - head) : c->tail[std::size_t(i - head - rows)];
              const bool first = i == 0, last = i == n - 1;
              tk::Insets padding = c->padding;
              // The spacing goes above each later slice and nothing below any but the last. With
              // padding 16 and spacing 8, the tops are 16, 8, 8 and only the last bottom is 16.
              padding.top = first ? c->padding.top : c->spacing;
              padding.bottom = last ? c->padding.bottom : 0;
              return SectionCard({.child = std::move(content),
                                  .padding = padding,
                                  .open = {.top = !first, .bottom = !last},
                                  .key = first ? c->key : tk::Key()});
          },
          .card = true});
}

const PageRows::Run* PageRows::runAt(int index) const {
    if (index < 0 || index >= count_) return nullptr;
    // The search stops at the first run that starts after index, so the run before it holds the
    // row. With firsts 0, 1 and 6, index 5 falls in the second run as its row 4. The first run
    // starts at 0, so there is always one to step back to.
    const auto run = std::upper_bound(runs_.begin(), runs_.end(), index, [](int i, const Run& r) { return i < r.first; });
    return &*std::prev(run);
}

tk::WidgetPtr PageRows::at(tk::BuildContext& context, int index) const {
    const Run* r = runAt(index);
    return r ? r->row(context, index - r->first) : tk::SizedBox({});
}

QString PageRows::keyAt(int index) const {
    const Run* r = runAt(index);
    // The item's key comes first, then an identifying key of the given widget, then the place,
    // such as #7. A place key belongs to the position, so it passes to another row when rows are
    // inserted above.
    if (r && r->key) return r->key(index - r->first);
    if (r && r->given) {
        const tk::Key& own = (*r->given)[std::size_t(index - r->first)]->key();
        if (own.identifies()) return own.value();
    }
    return u'#' + QString::number(index);
}

QString PageRows::signatureAt(int index) const {
    const Run* r = runAt(index);
    return r && r->signature ? r->signature(index - r->first) : QString();
}

bool PageRows::startsItem(int index) const {
    const Run* r = runAt(index);
    return r && (!r->card || index == r->first);
}

tk::WidgetPtr lazyPage(tk::BuildContext& context, PageRows rows, LazyPageArgs args) {
    tk::Insets padding = args.padding;
    if (args.maxWidth > 0) {
        // The spare width is split between both sides: a window of 1000 with paddings of 16 and a
        // limit of 600 adds 184 to each. Narrower windows add nothing.
        const double side = std::max(0.0, (tk::MediaQuery::of(context).width - padding.horizontal() - args.maxWidth) / 2);
        padding.left += side;
        padding.right += side;
    }
    // The count must be read before rows is moved from.
    const int count = rows.count();
    auto shared = std::make_shared<const PageRows>(std::move(rows));
    std::function<tk::Key(int)> itemKey;
    std::function<QString(int)> itemSignature;
    // Without a signature on some run both callbacks stay empty.
    if (shared->keepsRows()) {
        itemKey = [shared](int i) { return tk::Key(shared->keyAt(i)); };
        itemSignature = [shared](int i) { return shared->signatureAt(i); };
    }
    return tk::ListView::builder({.itemCount = count,
                                  .itemBuilder = [shared, spacing = args.spacing](tk::BuildContext& c, int i) -> tk::WidgetPtr {
                                      tk::WidgetPtr row = shared->at(c, i);
                                      // Spacing is put above an item, so the first row and the
                                      // later slices of a card get none.
                                      if (i == 0 || spacing <= 0 || !shared->startsItem(i)) return row;
                                      return tk::Padding({.padding = tk::EdgeInsets{.top = spacing}, .child = row});
                                  },
                                  .measureRows = true,
                                  .controller = std::move(args.controller),
                                  .padding = padding,
                                  .itemKey = std::move(itemKey),
                                  .itemSignature = std::move(itemSignature),
                                  .key = std::move(args.key)});
}

}  // namespace mer
