#pragma once
// The controller's actions that the guides need and the screens' facades do
// not carry: the lamp photo and the question walk of a symptom.
#include "lib/controller/facades/garage_facade.h"
#include "lib/core/assistant/assistant_repo.h"
#include "runtime/task.h"

#include <QByteArray>
#include <QString>

namespace mer {

class GarageFacade;

// Sends the cluster photo for the current car (ApiException "not_found"
// without one); the lamps the assistant names.
rt::Task<LampReading> sendLampPhoto(GarageFacade& app, QByteArray photo);
// The walk of a symptom, from the kept answer pack or the service.
rt::Task<GuideAnswer> fetchGuideWalk(GarageFacade& app, QString symptom);

}  // namespace mer
