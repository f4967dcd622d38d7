#pragma once
// What the pages tell the widgets kept above them (the snack messenger):
// the navigator's stack changed, or a page's bottom bar or a bottom sheet
// takes some height at the window's foot. Whoever keeps such widgets provides
// one RouteChanges above the navigator and follows it; the pages know only
// this listenable, not who follows it.
#include "toolkit/framework.h"
#include "toolkit/notifier.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace tk {

class RouteChanges : public ChangeNotifier {
public:
    struct Bar {
        ContextRef page;
        double height = 0;
    };

    // The navigator's pages changed (pushed, popped, replaced). Bars of
    // pages no longer in the tree are dropped.
    void pagesChanged() {
        std::erase_if(bars_, [](const Bar& b) { return !b.page; });
        ++pagesSerial_;
        notifyListeners();
    }
    // A page's bottom bar (or a bottom sheet) tells its height; a height it
    // told already changes nothing.
    void setBottomBar(ContextRef page, double height) {
        for (const Bar& b : bars_)
            if (b.page && b.page.get() == page.get() && b.height == height) return;
        std::erase_if(bars_, [&](const Bar& b) { return !b.page || b.page.get() == page.get(); });
        bars_.push_back({std::move(page), height});
        notifyListeners();
    }

    const std::vector<Bar>& bars() const { return bars_; }
    // Counts pagesChanged(), so a follower tells a change of pages from a bar's.
    std::uint64_t pagesSerial() const { return pagesSerial_; }

    // The RouteChanges above the context, if any (without subscribing).
    static RouteChanges* maybeOf(const BuildContext& context);

private:
    std::vector<Bar> bars_;
    std::uint64_t pagesSerial_ = 0;
};

// Puts a RouteChanges above its child. The owner keeps it alive as long as
// the scope is in the tree.
class RouteChangesScope : public InheritedWidget {
public:
    RouteChangesScope(RouteChanges* changes, WidgetPtr child)
        : InheritedWidget({}, std::move(child)), changes(changes) {}
    bool updateShouldNotify(const InheritedWidget& old) const override {
        return static_cast<const RouteChangesScope&>(old).changes != changes;
    }
    RouteChanges* changes;
};

inline RouteChanges* RouteChanges::maybeOf(const BuildContext& context) {
    const auto* scope = context.read<RouteChangesScope>();
    return scope ? scope->changes : nullptr;
}

}  // namespace tk
