/*
 * Turns the text of a search field into a page of matching parts, systems, symptoms and modules
 * from one wiring map. The trimmed text goes through a one-entry result cache, and the hits are
 * laid out as rows under a title per group. The last non-empty words are kept, so clearing the
 * field hides the page instead of removing it.
 */
#include "lib/ui/wiring/wiring_search.h"

#include "lib/core/wiring/circuit_book.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/kit/page_rows.h"
#include "toolkit/controls/layout.h"

namespace mer {

QString WiringSearch::query() const { return field_->text().trimmed(); }

// True only on the call that first sees the field emptied after a search. Each call updates
// searched_, so asking twice loses the signal: "abc", "", "" gives false, true, false.
bool WiringSearch::moved() {
    const bool searching = !query().isEmpty();
    const bool ended = searched_ && !searching;
    searched_ = searching;
    return ended;
}

tk::WidgetPtr WiringSearch::results(tk::BuildContext& ctx, const WiringRows& rows, const wiring::WiringBook& book,
                                    const std::shared_ptr<const wiring::WiringMap>& map) {
    const QString words = query();
    const bool searching = !words.isEmpty();
    // With an empty field the previous words are looked up again, on the current map. Null comes
    // back only if there were no earlier words either.
    const auto f = foundFor(map, searching ? words : lastQuery_);
    if (!f) return tk::SizedBox({});
    if (searching) lastQuery_ = words;
    return tk::Offstage({.offstage = !searching, .child = page(ctx, rows, book, map, searching ? words : lastQuery_, f)});
}

std::shared_ptr<const wiring::WiringFound> WiringSearch::foundFor(const std::shared_ptr<const wiring::WiringMap>& map, const QString& words) {
    if (words.isEmpty()) return nullptr;
    // The map is compared by pointer, so another map object triggers a new search even for the
    // same words.
    if (!found_ || foundMap_ != map || foundQuery_ != words) {
        found_ = std::make_shared<const wiring::WiringFound>(map->find(words));
        foundMap_ = map;
        foundQuery_ = words;
    }
    return found_;
}

tk::WidgetPtr WiringSearch::page(tk::BuildContext& ctx, const WiringRows& rows, const wiring::WiringBook& book, std::shared_ptr<const wiring::WiringMap> map,
                                 const QString& words, std::shared_ptr<const wiring::WiringFound> f) const {
    const auto& l = L10nX::l(ctx);
    const auto& theme = tk::Theme::of(ctx);
    // The row builders capture this pointer, so `rows` must outlive them. They copy the shared
    // pointers `map` and `f`, which keeps the hits valid after found_ is replaced.
    const WiringRows* r = &rows;
    PageRows items;
    if (f->parts.empty() && f->systems.empty() && f->symptoms.empty() && f->modules.empty()) {
        // Words that plainCode() accepts get their own message when nothing matches.
        items.add(tk::Text(wiring::CircuitBook::plainCode(words) ? book.ui(QStringLiteral("no_code")) : l.cirNone(), {.key = "wir-none"}));
    } else {
        const auto title = [&](const char* key) { return tk::Text(book.ui(QString::fromLatin1(key)), {.style = theme.textTheme.titleSmall}); };
        if (!f->parts.empty()) {
            items.add(title("parts"));
            rows.listCard(items, int(f->parts.size()), [r, map, f](tk::BuildContext& c, int i) { return r->partRow(c, *map, f->parts[std::size_t(i)]); });
        }
        if (!f->systems.empty()) {
            items.add(title("systems"));
            items.each(int(f->systems.size()), [r, f](tk::BuildContext& c, int i) { return r->systemTile(c, f->systems[std::size_t(i)]); });
        }
        if (!f->symptoms.empty()) {
            items.add(title("symptoms"));
            rows.listCard(items, int(f->symptoms.size()), [r, f](tk::BuildContext& c, int i) { return r->symptomRow(c, f->symptoms[std::size_t(i)]); });
        }
        if (!f->modules.empty()) {
            items.add(title("modules"));
            rows.listCard(items, int(f->modules.size()), [r, map, f](tk::BuildContext& c, int i) { return r->moduleRow(c, *map, f->modules[std::size_t(i)]); });
        }
    }
    return lazyPage(ctx, std::move(items), {.padding = tk::EdgeInsets{.left = 16, .top = 8, .right = 16, .bottom = 24}, .spacing = 8, .key = "wir-found"});
}

}  // namespace mer
