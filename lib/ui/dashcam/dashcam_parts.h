#pragma once
// The pieces the dashcam page shares between its files: the clip lists, the
// hand-over of a clip file, and the listener that lets a part of the page
// follow the service on its own.
#include "lib/core/dashcam/dashcam_store.h"
#include "lib/core/dashcam/drive_api.h"
#include "runtime/task.h"
#include "toolkit/tk.h"

#include <functional>
#include <map>
#include <memory>
#include <type_traits>
#include <utility>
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

// The clip rows of the last build, by clip, with what each was built from:
// a clip that did not change keeps its row as it is, so a list that grows
// while a round runs builds only its new rows.
class ClipRowCache {
public:
    // Starts a build: the rows kept so far are the ones to take from.
    void begin() {
        waitingBefore_ = std::exchange(waiting_, {});
        driveBefore_ = std::exchange(drive_, {});
    }
    // The row of `clip` (by its `id`) with the buttons `busy` gives: the one
    // built before from the same, else the one `make` builds.
    template <typename Clip, typename Make>
    tk::WidgetPtr row(const QString& id, const Clip& clip, bool busy, Make&& make) {
        if constexpr (std::is_same_v<Clip, DcItem>) return take(waiting_, waitingBefore_, id, clip, busy, make);
        else return take(drive_, driveBefore_, id, clip, busy, make);
    }
    // What a row shows also hangs on the language, the theme and the
    // direction: once any of them changes, every row is built again.
    void clear() { *this = ClipRowCache(); }

private:
    template <typename Clip>
    struct Row {
        Clip clip;
        bool busy = false;
        tk::WidgetPtr widget;
    };
    template <typename Clip>
    using Rows = std::map<QString, Row<Clip>>;
    template <typename Clip, typename Make>
    static tk::WidgetPtr take(Rows<Clip>& now, Rows<Clip>& before, const QString& id, const Clip& clip, bool busy, Make& make) {
        if (now.count(id)) return make();  // an id met twice: each its own row
        auto it = before.find(id);
        const bool same = it != before.end() && it->second.busy == busy && it->second.clip == clip;
        tk::WidgetPtr w = same ? it->second.widget : make();
        now.emplace(id, Row<Clip>{clip, busy, w});
        return w;
    }
    Rows<DcItem> waiting_, waitingBefore_;
    Rows<DriveFile> drive_, driveBefore_;
};

// "On the phone" and "In your Drive", each heading followed by its rows; with
// `rows`, the rows of clips that did not change are the ones built before.
std::vector<tk::WidgetPtr> clipLists(tk::BuildContext& context, DashCam& dc, const RunWork& run, ClipRowCache* rows = nullptr);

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
