#pragma once
// The rows the wiring screen lists its items in (on its tabs, in what a
// search found and on the item pages): a part, a system, a symptom and a
// computer, each opening its item when tapped, and the cards that hold them.
#include "lib/core/wiring/wiring_book.h"
#include "lib/ui/kit/page_rows.h"
#include "lib/ui/wiring/book_wait.h"
#include "lib/ui/wiring/wiring_picks.h"
#include "toolkit/tk.h"

#include <functional>

namespace mer {

// A chip that runs an action.
tk::WidgetPtr wiringActionChip(const QString& label, tk::WidgetPtr icon, std::function<void()> fn, const QString& key);

class WiringRows {
public:
    // `books`: the screen's wiring book, read as each row is made; `open`
    // opens a tapped item.
    WiringRows(const BookWait<wiring::WiringBook>& books, std::function<void(WiringPick)> open) : books_(books), open_(std::move(open)) {}

    // A row of a title and an optional line below it, with a mark at its end.
    tk::WidgetPtr row(tk::BuildContext& ctx, const QString& key, tk::VoidCallback onTap, const QString& title, const QString& sub = {},
                      tk::WidgetPtr trailing = {}) const;
    // A card of `count` rows made by `row` as they come into view, under a
    // divider each, below an optional head.
    void listCard(PageRows& out, int count, RowMaker row, tk::WidgetPtr head = {}, bool headTaps = false, const QString& key = {}) const;

    tk::WidgetPtr systemTile(tk::BuildContext& ctx, const wiring::WiringSystem& s, const QString& at = QStringLiteral("sys")) const;
    tk::WidgetPtr partRow(tk::BuildContext& ctx, const wiring::WiringMap& map, const wiring::WiringPart& part) const;
    tk::WidgetPtr moduleRow(tk::BuildContext& ctx, const wiring::WiringMap& map, const wiring::WiringModule& m) const;
    tk::WidgetPtr symptomRow(tk::BuildContext& ctx, const wiring::WiringSymptom& s) const;

    // The zones of places, and the zones with how each is known.
    QString zoneNames(const wiring::WiringMap& map, const std::vector<wiring::WiringPlace>& places) const;
    QString places(const wiring::WiringMap& map, const std::vector<wiring::WiringPlace>& list) const;
    // What separates the items of a list in the book's language.
    QString listSeparator() const;

    void open(WiringPick p) const { open_(std::move(p)); }

private:
    const BookWait<wiring::WiringBook>& books_;
    std::function<void(WiringPick)> open_;
};

}  // namespace mer
