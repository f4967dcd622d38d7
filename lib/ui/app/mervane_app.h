#pragma once
// The root of every screen: the controller's scope, the app frame with the
// active theme's light and dark themes, the language of the app, the first
// page chosen from the controller's state, the sync status the kit's lines
// read, and the tap sound. It rebuilds whenever the controller notifies.
#include "lib/controller/app_controller.h"
#include "lib/ui/app/lifecycle.h"
#include "lib/ui/app/root_rules.h"
#include "toolkit/tk.h"

#include <exception>
#include <functional>
#include <optional>

namespace mer {

// The key of the application's navigator: made on first use, never replaced.
// Its state is the navigator while the root screen is up.
tk::NavigatorKey& appNavigatorKey();

// The first page of the app for a choice of firstScreenOf; keyed
// "first-start", "first-home" or "first-workshop".
class FirstPage : public tk::StatelessWidget {
public:
    explicit FirstPage(FirstScreen which);
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    FirstScreen which;
};

// Which first page the controller's state asks for.
FirstScreen firstScreenFor(const AppController& app);

class MervaneApp : public tk::StatefulWidget {
public:
    // The controller must outlive the tree.
    explicit MervaneApp(AppController& app, tk::Key key = {}) : tk::StatefulWidget(std::move(key)), app(&app) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    AppController* app;
};

// Plays the active theme's tap sound for short taps anywhere below: a pointer
// that comes up within 350 ms and less than 12 pixels from where it went down,
// while UI sounds are on. Never stops a pointer from reaching the child.
class TapSound : public tk::StatefulWidget {
public:
    TapSound(AppController& app, tk::WidgetPtr child) : app(&app), child(std::move(child)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    AppController* app;
    tk::WidgetPtr child;
};

// What coming back to the front does beside the controller's own sync: the
// parking collection and the dash camera's wake-up.
class ResumeSteps {
public:
    virtual void collectParking() = 0;
    virtual void wakeDashCam() = 0;
    // A root with neither parking nor a dash camera (a screen test's): both
    // do nothing.
    static ResumeSteps& none();

protected:
    ~ResumeSteps() = default;
};

// The root handed to the host: MervaneApp, and the reactions to the
// application's lifecycle for the whole run. Coming back to the front runs
// the controller's syncIfStale, then the parking collection and the dashcam's
// wake-up, none awaited; a change of the system's languages makes the
// controller notify, so the tree rebuilds in the language now resolved.
class LifecycleRoot : public tk::StatefulWidget {
public:
    // Each must outlive the root.
    struct Args {
        AppController& app;
        ResumeSteps& resume;
        // The program's is appLifecycle().
        LifecycleEvents& events;
        tk::Key key;
    };
    explicit LifecycleRoot(Args a);
    std::unique_ptr<tk::StateBase> createState() const override;
    Args args;
};

// What the window shows when the start-up failed: why, in `lang` (the app
// language when the start got as far as the controller), else in the
// system's language.
tk::WidgetPtr startFailedRoot(std::exception_ptr error, std::optional<QString> lang = std::nullopt);

}  // namespace mer
