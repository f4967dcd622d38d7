#pragma once
// The main screen of every user who is not working in workshop mode: five
// tabs, an app bar with the emergency button, the vehicle switcher and the
// sync button, an offline strip and the bottom navigation bar. When it is
// first shown it runs its start sequence (the vehicle picker for a new
// account, the one-time tour offer, else the notifications nudge) and it
// asks for the nudge again after a long absence.
#include "runtime/task.h"
#include "toolkit/tk.h"

#include <memory>

namespace mer {

class HomeShell : public tk::StatefulWidget {
public:
    // The tabs, in their fixed order.
    enum Tab { home = 0, log = 1, centers = 2, code = 3, settings = 4 };
    static constexpr int kTabCount = 5;
    // An absence of at least this long asks for the nudge again.
    static constexpr rt::Micros kNudgeAgainAfter = rt::Micros(1'200'000'000);

    explicit HomeShell(tk::Key key = "home-shell") : tk::StatefulWidget(std::move(key)) {}
    std::unique_ptr<tk::StateBase> createState() const override;

    // Closes every page above the navigator's first one, then switches the
    // live shell (if any) to `tab`.
    static void goTo(tk::BuildContext& context, int tab);
    // Closes every page above the first one, then replays the app tour over
    // the live shell (if any); completes when the tour ends.
    static rt::Task<void> startGuide(tk::ContextRef context);
    // Whether a shell is live now.
    static bool live();
    // The live shell's tab; -1 without one.
    static int liveTab();
};

}  // namespace mer
