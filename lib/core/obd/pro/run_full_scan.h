#pragma once
// Runs one full scan over an open adapter link and joins the basic scan and
// the pro engine's reads into one FullScan, reporting progress step by step.
#include "lib/core/obd/records/full_scan.h"
#include "lib/core/obd/link/obd_link.h"
#include "runtime/clock.h"
#include "runtime/task.h"

#include <QString>
#include <functional>
#include <optional>
#include <set>

namespace mer::obd {

// The progress steps, in the order a complete run reports them.
enum class ProStep { adapter, vehicle, codes, freeze, readiness, tests, info, modules };
QString name(ProStep step);      // "adapter"
QString toString(ProStep step);  // "ProStep.adapter"

// A progress report. Only the module step passes `module` (a module key, or
// "search" while addresses are probed), `done` (position from 0) and `of`
// (length of the list being asked); otherwise they are none, 0 and 0.
using ProStepFn = std::function<void(ProStep step, const std::optional<QString>& module, int done, int of)>;

// The link is neither opened nor closed here. `at` becomes the record's time;
// `make` (a make key, or none) and `deep` go to the module search. Failures
// of the steps (ObdException "timeout", "link_lost", "not_adapter",
// "no_vehicle", "adapter_error", "moving") end the run unchanged.
rt::Task<FullScan> runFullScan(ObdLink& link, rt::Instant at, std::optional<QString> make, ProStepFn onStep,
                               std::set<ProPart> parts, bool deep, rt::Clock& clock = rt::Clock::system());

}  // namespace mer::obd
