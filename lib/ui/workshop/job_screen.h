#pragma once
// The page of one workshop job, where the car goes from car-in to delivery.
// With the desk's card of the job it shows every desk card (full form);
// when the desk has no card it shows the job as the job lists hold it (light
// form), and when neither holds it, that the job is gone (gone form). Status
// moves, job actions and loads fall back to the lists on "not_found".
#include "lib/controller/facades/shop_facade.h"
#include "lib/core/desk/jobs.h"
#include "lib/core/service/run_context.h"
#include "lib/core/workshop/shop_links.h"
#include "runtime/task.h"
#include "toolkit/tk.h"

#include <memory>
#include <optional>

namespace mer {

class DeskJobsCalls;
class ShopFacade;

// What the page shows of a job after a load.
struct JobLook {
    std::optional<DeskJob> desk;  // the full form
    std::optional<PlaceJob> shown;  // the job as shown (from the desk card or a list)
    bool gone = false;  // neither the desk nor the lists hold it
};
// Reads the desk card; on "not_found" looks the job up in the open jobs,
// then in all jobs. Other failures pass on.
rt::Task<JobLook> lookUpJob(ShopFacade* app, DeskJobsCalls calls, RunContext run, qint64 id);

struct PlaceJobScreenArgs {
    qint64 id = 0;
    std::optional<PlaceJob> row;  // the job as a list holds it, when the opener has it
    tk::Key key;
};
class PlaceJobScreen : public tk::StatefulWidget {
public:
    explicit PlaceJobScreen(PlaceJobScreenArgs a) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    PlaceJobScreenArgs args;
};

// Opens the page for a job of a list (named "PlaceJobScreen" on the page
// stack); completes when it closes.
rt::Task<void> openPlaceJob(tk::ContextRef context, PlaceJob job);

}  // namespace mer
