#pragma once
// Marks a control as a target of the app tour under a spot id. The control is
// shown unchanged; the registry maps each id to the live spot (the newest one
// that came into being under that id).
#include "toolkit/tk.h"

#include <QString>

namespace mer {

class GuideSpot : public tk::StatefulWidget {
public:
    GuideSpot(QString id, tk::WidgetPtr child) : tk::StatefulWidget(tk::Key()), id(std::move(id)), child(std::move(child)) {}
    std::unique_ptr<tk::StateBase> createState() const override;

    // The element of the live spot registered under `id`, or none.
    static tk::Element* of(const QString& id);

    QString id;
    tk::WidgetPtr child;
};

// A spot around `child`.
inline tk::WidgetPtr guideSpot(const char* id, tk::WidgetPtr child) {
    return std::make_shared<GuideSpot>(QString::fromLatin1(id), std::move(child));
}

}  // namespace mer
