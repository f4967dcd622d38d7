#pragma once
// The pieces the dashcam page shares between its files: the clip lists, the
// hand-over of a clip file, and the listener that lets a part of the page
// follow the service on its own.
#include "runtime/task.h"
#include "toolkit/tk.h"

#include <functional>
#include <memory>
#include <vector>

namespace mer {

class DashCam;

namespace dashcam_parts {

// Starts work that belongs to the page (its state's run).
using RunWork = std::function<void(rt::Task<void>)>;

// The service and the life of the controller that owns it.
struct ServiceRef {
    DashCam* dc = nullptr;
    std::weak_ptr<const void> alive;
    bool operator==(const ServiceRef& o) const { return dc == o.dc && !alive.owner_before(o.alive) && !o.alive.owner_before(alive); }
};

// One listener on the service for a part of the page. The service goes with
// the controller: once that is gone there is nothing to take the listener off.
class ServiceWatch {
public:
    ServiceWatch() = default;
    ServiceWatch(const ServiceWatch&) = delete;
    ServiceWatch& operator=(const ServiceWatch&) = delete;
    ~ServiceWatch() { stop(); }
    void watch(const ServiceRef& to, std::function<void()> fn);
    void stop();

private:
    ServiceRef ref_;
    int id_ = 0;
};

// The state of a part of the page that shows some facts of the service
// (`factsOf(DashCam&)`, compared with ==): it follows its widget's service
// and rebuilds only when the facts changed.
template <typename W, typename Facts, auto factsOf>
class FollowingState : public tk::State<W> {
public:
    void initState() override { follow(); }
    void didUpdateWidget(const W& old) override {
        if (!(old.service == this->widget().service)) follow();
    }
    void dispose() override { watch_.stop(); }

protected:
    Facts facts_{};

private:
    void follow() {
        const ServiceRef ref = this->widget().service;
        facts_ = ref.dc ? factsOf(*ref.dc) : Facts{};
        watch_.watch(ref, [this, dc = ref.dc] {
            Facts now = factsOf(*dc);
            if (now == facts_) return;
            this->setState([&] { facts_ = std::move(now); });
        });
    }

    ServiceWatch watch_;
};

// "On the phone" and "In your Drive", each heading followed by its rows.
std::vector<tk::WidgetPtr> clipLists(tk::BuildContext& context, DashCam& dc, const RunWork& run);

// The two clip lists as one part that follows the service itself: rebuilt
// when a list or what its buttons depend on changed, never for a notice of
// bytes alone.
class ClipLists : public tk::StatefulWidget {
public:
    explicit ClipLists(ServiceRef service) : service(std::move(service)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    ServiceRef service;
};

// "Pick files": the chosen files go to the service as streams.
rt::Task<void> pickFiles(tk::ContextRef ref, DashCam* dc);

}  // namespace dashcam_parts
}  // namespace mer
