#pragma once
// The drive monitor where the user is: the live panel of the monitor page,
// the strip of the home tab, one alert row and the card of a saved drive.
// They read the monitor and rebuild when it notifies; none changes it.
#include "lib/core/drive/device_walkie.h"
#include "lib/core/drive/drive_monitor.h"
#include "lib/ui/kit/glyphs.h"
#include "toolkit/tk.h"

#include <functional>
#include <memory>

namespace mer {

namespace monitor_colours {
inline constexpr quint32 kUrgent = 0xFFB42318;
inline constexpr quint32 kWarning = 0xFFC2410C;
inline constexpr quint32 kLive = 0xFF2FA46F;
inline constexpr quint32 kNotLive = 0xFFB7791F;
}  // namespace monitor_colours

// Rebuilds `builder` whenever the program's drive monitor notifies; the
// builder gets none while the features are not wired.
class MonitorListener : public tk::StatefulWidget {
public:
    using Builder = std::function<tk::WidgetPtr(tk::BuildContext&, DriveMonitor*)>;
    explicit MonitorListener(Builder builder, tk::Key key = {}) : tk::StatefulWidget(std::move(key)), builder(std::move(builder)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    Builder builder;
};

// The live panel: phase, coolant gauge, standing alerts, the three small
// gauges, the other values and the drive line.
tk::WidgetPtr monitorPanel(tk::BuildContext& context, DriveMonitor& monitor);

// The home tab's strip: nothing while the monitor is off; a tap opens the
// monitor page.
class MonitorStrip : public tk::StatelessWidget {
public:
    explicit MonitorStrip(tk::Key key = {}) : tk::StatelessWidget(std::move(key)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
};

// The walkie-talkie strip of the home tabs. It keeps the radio's state: the
// radio is made when the strip is first shown and listened to until the strip
// goes. This build has no radio, so it shows nothing (an empty box).
class WalkieStrip : public tk::StatefulWidget {
public:
    using MakeRadio = std::function<std::shared_ptr<DeviceWalkie>()>;
    // `makeRadio` gives the radio (a fresh one when not given).
    explicit WalkieStrip(MakeRadio makeRadio = {}, tk::Key key = {}) : tk::StatefulWidget(std::move(key)), makeRadio(std::move(makeRadio)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    MakeRadio makeRadio;
};

tk::WidgetPtr alertRow(tk::BuildContext& context, const MonitorAlert& alert, tk::Key key = {});
tk::WidgetPtr driveCard(tk::BuildContext& context, const DriveRecord& record, tk::Key key = {});

}  // namespace mer
