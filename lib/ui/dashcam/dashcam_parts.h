#pragma once
// The pieces the dashcam page shares between its files: the clip lists and
// the hand-over of a clip file.
#include "runtime/task.h"
#include "toolkit/tk.h"

#include <functional>
#include <vector>

namespace mer {

class DashCam;

namespace dashcam_parts {

// Starts work that belongs to the page (its state's run).
using RunWork = std::function<void(rt::Task<void>)>;

// "On the phone" and "In your Drive", each heading followed by its rows.
std::vector<tk::WidgetPtr> clipLists(tk::BuildContext& context, DashCam& dc, const RunWork& run);

// "Pick files": the chosen files go to the service as streams.
rt::Task<void> pickFiles(tk::ContextRef ref, DashCam* dc);

}  // namespace dashcam_parts
}  // namespace mer
