/*
 * Reaches two controller actions from a screen that holds only the facade, by casting the facade
 * back to the controller. The cast runs inside each coroutine, so a facade that is no controller
 * fails through the task with a 501, not at the call. The facade is held by reference and must
 * outlive the task.
 */
#include "lib/ui/app/guide_actions.h"

#include "lib/controller/app_controller.h"
#include "lib/controller/facades/garage_facade.h"
#include "lib/core/service/api_errors.h"

namespace mer {
namespace guide_actions_detail {

AppController& controllerOf(GarageFacade& app) {
    auto* controller = dynamic_cast<AppController*>(&app);
    if (!controller) throw ApiException(501, QStringLiteral("server_error"), QStringLiteral("no controller"));
    return *controller;
}

}  // namespace guide_actions_detail

rt::Task<LampReading> sendLampPhoto(GarageFacade& app, QByteArray photo) {
    AppController& c = guide_actions_detail::controllerOf(app);
    co_return co_await c.lampPhoto(std::move(photo));
}

rt::Task<GuideAnswer> fetchGuideWalk(GarageFacade& app, QString symptom) {
    AppController& c = guide_actions_detail::controllerOf(app);
    co_return co_await c.guideWalk(std::move(symptom));
}

}  // namespace mer
