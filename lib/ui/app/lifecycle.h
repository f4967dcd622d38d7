#pragma once
// The application's lifecycle as the host sees it: the window coming to the
// front or going away, and the system's language list changing. The host
// tells appLifecycle(); the root of the screen tree observes it.
#include <QString>
#include <functional>
#include <utility>
#include <vector>

namespace mer {

enum class AppLifeState { resumed, inactive, hidden, paused, detached };

class LifecycleEvents {
public:
    struct Observer {
        // A state other than the one before.
        std::function<void(AppLifeState)> stateChanged;
        std::function<void()> localesChanged;
    };

    // The id to remove the observer with.
    int add(Observer o);
    void remove(int id);

    AppLifeState state() const { return state_; }
    // Tells the observers when the state differs from the one before.
    void setState(AppLifeState state);
    void localesChanged();

private:
    template <typename F>
    void each(F&& f);
    AppLifeState state_ = AppLifeState::resumed;
    std::vector<std::pair<int, Observer>> observers_;
    int next_ = 1;
};

// The program's one lifecycle, told by the host.
LifecycleEvents& appLifecycle();

}  // namespace mer
