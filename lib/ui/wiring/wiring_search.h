#pragma once
// The wiring screen's search: the words in its field, what the map finds
// for them (worked out once per map and words) and the page that lists it.
// The page of the last search stays made once the field is emptied, out of
// sight, so the next search patches it.
#include "lib/core/wiring/wiring_book.h"
#include "lib/ui/wiring/wiring_rows.h"
#include "toolkit/tk.h"

#include <memory>

namespace mer {

class WiringSearch {
public:
    const std::shared_ptr<tk::TextEditingController>& controller() const { return field_; }
    // The words in the field, trimmed.
    QString query() const;
    // Notes the field's new words; true when a search ended with them (the
    // field was emptied).
    bool moved();
    // The page of what the map finds for the words, out of sight while the
    // field is empty; an empty box before the first search.
    tk::WidgetPtr results(tk::BuildContext& ctx, const WiringRows& rows, const wiring::WiringBook& book, const std::shared_ptr<const wiring::WiringMap>& map);

private:
    // What the map finds for the words, kept while the map and the words
    // stay; null for no words.
    std::shared_ptr<const wiring::WiringFound> foundFor(const std::shared_ptr<const wiring::WiringMap>& map, const QString& query);
    // `f`: what the map found for `query`, held by the rows, which are made
    // as they come into view.
    tk::WidgetPtr page(tk::BuildContext& ctx, const WiringRows& rows, const wiring::WiringBook& book, std::shared_ptr<const wiring::WiringMap> map,
                       const QString& query, std::shared_ptr<const wiring::WiringFound> f) const;

    std::shared_ptr<tk::TextEditingController> field_ = std::make_shared<tk::TextEditingController>();
    bool searched_ = false;  // the field held words
    QString lastQuery_;      // the words of the last search shown
    std::shared_ptr<const wiring::WiringFound> found_;  // of the words foundQuery_ in the map foundMap_
    std::shared_ptr<const wiring::WiringMap> foundMap_;
    QString foundQuery_;
};

}  // namespace mer
