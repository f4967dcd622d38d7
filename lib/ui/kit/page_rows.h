#pragma once
// The rows of a page that grows with the user's data, for a lazy list:
// rows given as they are, runs of rows made only when they come into view,
// and cards whose rows are rows of the list, so that a card of thousands of
// rows makes and lays out only those in view.
//
//   PageRows rows;
//   rows.add(searchField);
//   rows.card({.head = {CardTitle(...)}, .count = int(jobs.size()),
//              .row = [this](tk::BuildContext& ctx, int i) { return jobRow(ctx, jobs_[i]); },
//              .key = "jobs"});
//   return lazyPage(ctx, std::move(rows));
//
// A row is made with the list's context, long after the page's build: it
// captures nothing of that build by reference.
#include "toolkit/controls/layout.h"
#include "toolkit/foundation.h"
#include "toolkit/framework.h"
#include "toolkit/scroll.h"

#include <functional>
#include <memory>
#include <vector>

namespace mer {

using RowMaker = std::function<tk::WidgetPtr(tk::BuildContext& context, int index)>;
using RowText = std::function<QString(int index)>;

struct CardRowsArgs {
    std::vector<tk::WidgetPtr> head;  // above the rows: the title, chips
    int count = 0;
    RowMaker row;
    std::vector<tk::WidgetPtr> tail;  // below them ("Show more")
    double spacing = 0;  // between the card's rows, as in a column
    tk::Insets padding = tk::EdgeInsets::all(16);  // the card's, round all its rows
    tk::Key key;  // the card's: on its first row
};

class PageRows {
public:
    // One row as it is; a null one is left out.
    void add(tk::WidgetPtr row);
    void add(std::vector<tk::WidgetPtr> rows);
    // The rows of another page, after these.
    void add(PageRows rows);
    // `count` rows, each made by `row` when it comes into view. With `key`
    // (the identity of the item at an index) and `signature` (what its row
    // shows, as a text), a row whose item still shows the same is kept as it
    // is when the page is built again: a change builds only the rows it
    // changed. What a row reads from the page's own state belongs in its
    // signature.
    void each(int count, RowMaker row, RowText key = {}, RowText signature = {});
    // Rows that draw together as one section card (SectionCard), each a
    // slice of it: the head, `count` rows made as they come into view, the
    // tail. Nothing when all three are empty.
    void card(CardRowsArgs card);
    int count() const { return count_; }
    // The row at `index` (0 <= index < count()).
    tk::WidgetPtr at(tk::BuildContext& context, int index) const;
    // Whether some rows keep their item's row (each() with a signature);
    // then every row has a key: its item's, its own widget's, or its place.
    bool keepsRows() const { return keeps_; }
    QString keyAt(int index) const;
    QString signatureAt(int index) const;
    // Whether the row at `index` starts an item of the page (a card's first
    // row does, its other rows do not): items are spaced, a card's rows are not.
    bool startsItem(int index) const;

private:
    struct Run {
        int first = 0;
        int count = 0;
        RowMaker row;
        RowText key, signature;
        bool card = false;  // the rows are one item
        std::shared_ptr<const std::vector<tk::WidgetPtr>> given;  // rows given as they are
    };
    void push(Run run);
    const Run* runAt(int index) const;
    std::vector<Run> runs_;
    int count_ = 0;
    bool keeps_ = false;
};

// The room under a page's last row that keeps it clear of the page's
// floating button (16 px from the window's edge, one button tall) once the
// page is scrolled to its end.
inline constexpr double kFloatingButtonRoom = 88;

struct LazyPageArgs {
    tk::Insets padding = tk::EdgeInsets{.left = 16, .top = 4, .right = 16, .bottom = 28};
    // Wider windows keep the rows to this width in the middle (0: no limit).
    double maxWidth = 0;
    double spacing = 0;  // between items, as in a column
    std::shared_ptr<tk::ScrollController> controller;
    tk::Key key;
};

// A lazy list of `rows`, each taking its own height.
tk::WidgetPtr lazyPage(tk::BuildContext& context, PageRows rows, LazyPageArgs args = {});

}  // namespace mer
