#pragma once
// The routers of notices and app links over the running program: the
// controller's state and actions, and pages opened on the app's navigator.
#include "lib/controller/app_controller.h"
#include "lib/core/links/app_links.h"
#include "toolkit/tk.h"

#include <functional>

namespace mer {

class AppRouteHost final : public RouteHost {
public:
    // The controller must outlive this host.
    explicit AppRouteHost(AppController& app, tk::NavigatorKey& navigator);

    bool onboarded() const override;
    bool navigatorUp() const override;
    void popToFirst() override;
    void open(RouteTarget target) override;
    void pushOpened(QString pushId) override;
    // Whether the controller's remote app control switched a target off.
    bool isOff(const QString& target) const override;
    std::optional<QString> currentVehicleId() const override;
    bool hasVehicle(const QString& id) const override;
    rt::Task<void> selectVehicle(QString id) override;
    QString currentPowertrain() const override;
    rt::Task<void> refreshUser() override;
    bool runsWorkshop() const override;
    bool shopMode() const override;
    rt::Task<void> setShopMode(bool on) override;
    bool signedInMember() const override;
    rt::Task<bool> needAccount() override;
    // Nothing is shared into this edition.
    rt::Task<std::optional<SharedFile>> sharedFile() override;
    std::tuple<int, int, int> today() const override;

private:
    AppController& app_;
    tk::NavigatorKey& navigator_;
};

}  // namespace mer
