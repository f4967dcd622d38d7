#pragma once
// The controller as the start-up wiring and the screens' scope hold it: every
// area's facade in one. A screen asks its scope for the areas it uses
// (AppScope::of<GarageFacade>(context), ...); the whole AppFacade is the
// root's (lib/ui/app). Every area builds on the garage (the current car,
// the user) and the basic services, shared virtually. None of it pulls in the controller's own header.
#include "lib/controller/facades/account_facade.h"
#include "lib/controller/facades/app_basics.h"
#include "lib/controller/facades/assistant_facade.h"
#include "lib/controller/facades/diagnosis_facade.h"
#include "lib/controller/facades/drive_facade.h"
#include "lib/controller/facades/garage_facade.h"
#include "lib/controller/facades/home_facade.h"
#include "lib/controller/facades/log_facade.h"
#include "lib/controller/facades/obd_facade.h"
#include "lib/controller/facades/settings_facade.h"
#include "lib/controller/facades/sharing_facade.h"
#include "lib/controller/facades/shop_facade.h"
#include "lib/controller/facades/wiring_facade.h"

namespace mer {

class AppFacade : public AccountFacade,
                  public LogFacade,
                  public DiagnosisFacade,
                  public HomeFacade,
                  public ShopFacade,
                  public SettingsFacade,
                  public SharingFacade,
                  public AssistantFacade,
                  public DriveFacade,
                  public ObdFacade,
                  public WiringFacade {
protected:
    ~AppFacade() = default;
};

}  // namespace mer
