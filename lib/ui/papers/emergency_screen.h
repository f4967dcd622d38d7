#pragma once
// Roadside help for a car that has stopped: get safe, send your position as
// a map link through the share sheet, and the nearest recovery trucks from
// the kept directory (works without a connection). EmergencyEntry is the
// tile that leads to it.
#include "toolkit/tk.h"

#include <QString>
#include <QUrl>
#include <memory>

namespace mer {

class EmergencyScreen : public tk::StatefulWidget {
public:
    explicit EmergencyScreen(tk::Key key = {}) : tk::StatefulWidget(std::move(key)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
};

class EmergencyEntry : public tk::StatelessWidget {
public:
    explicit EmergencyEntry(tk::Key key = {}) : tk::StatelessWidget(std::move(key)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
};

// The web map's search for a position: https://<host>/?q=<lat>,<lon>, each
// number in its shortest round-trip form with at least one decimal.
QUrl positionLink(double latitude, double longitude);
void setMapHost(QString host);

}  // namespace mer
