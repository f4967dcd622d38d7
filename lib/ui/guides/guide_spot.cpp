/*
 * Keeps a program-wide table from spot id to the state now showing that spot, so other code can
 * find a control's element by name. Each state enters itself when it starts, moves its entry when
 * its id changes and leaves when disposed.
 */
#include "lib/ui/guides/guide_spot.h"

#include <QHash>

namespace mer {
namespace guides_spot_detail {

class SpotState;
// One registry for the whole program: spot id -> live spot.
QHash<QString, SpotState*>& allSpots() {
    static QHash<QString, SpotState*> all;
    return all;
}

class SpotState : public tk::State<GuideSpot> {
public:
    void initState() override { enter(widget().id); }
    void didUpdateWidget(const GuideSpot& old) override {
        // A rebuild with the same id must keep the entry as it is, since a newer spot may hold
        // that id by now.
        if (old.id == widget().id) return;
        leave(old.id);
        enter(widget().id);
    }
    void dispose() override { leave(widget().id); }
    tk::WidgetPtr build(tk::BuildContext&) override { return widget().child ? widget().child : tk::SizedBox::shrink(); }

    tk::Element* element() { return &tk::detail::elementOf(context()); }

private:
    void enter(const QString& id) { allSpots().insert(id, this); }
    void leave(const QString& id) {
        // Removes the entry only if it is still this state's own. When a new spot takes an id
        // before the old one is disposed, the old one's late leave would otherwise wipe out the
        // new registration.
        auto it = allSpots().find(id);
        if (it != allSpots().end() && it.value() == this) allSpots().erase(it);
    }
};

}  // namespace guides_spot_detail

std::unique_ptr<tk::StateBase> GuideSpot::createState() const { return std::make_unique<guides_spot_detail::SpotState>(); }

tk::Element* GuideSpot::of(const QString& id) {
    guides_spot_detail::SpotState* s = guides_spot_detail::allSpots().value(id, nullptr);
    // The entry can exist while the state is not mounted, and then it has no element to give.
    return s && s->mounted() ? s->element() : nullptr;
}

}  // namespace mer
