#pragma once
// What the drive monitor's alerts and phases say, and the monitor's host on
// this desktop: no standing notice (the window must stay open), alerts shown
// in the window; while the window is hidden an alert goes to the notice
// scheduler (silent on the desktop, so nothing shows).
#include "lib/controller/facades/drive_facade.h"
#include "lib/core/drive/drive_monitor.h"

#include <QString>
#include <functional>
#include <utility>

namespace mer {

class DriveFacade;
class AppLocalizations;
class NoticeScheduler;

struct AlertWords {
    QString title;   // the notice title and the line in lists
    QString advice;  // what to do; may be empty
    QString spoken;  // said aloud by a host that speaks
};

AlertWords alertWords(const AppLocalizations& l, const MonitorAlert& alert);
QString monitorPhaseText(const AppLocalizations& l, MonitorPhase phase);

// The (text, title) of the monitor's standing notice for its state now.
std::pair<QString, QString> monitorNoticeWords(const AppLocalizations& l, DriveMonitor& monitor);

class DeviceMonitorHost final : public MonitorHost {
public:
    // The controller and scheduler must outlive the host; `hidden` tells
    // whether the window is hidden now and must be given (the host refuses
    // none: std::invalid_argument).
    DeviceMonitorHost(DriveFacade& app, NoticeScheduler& notices, std::function<bool()> hidden);

    // The desktop keeps nothing alive behind a notice.
    rt::Task<bool> keepAlive(QString text, QString title) override;
    rt::Task<void> update(QString text, QString title) override;
    rt::Task<void> alert(MonitorAlert alert, bool sound, bool speak) override;
    rt::Task<void> clear(AlertKind kind) override;
    rt::Task<void> release() override;

    // The standing notice's (text, title), in the program's language.
    std::pair<QString, QString> words() override;
    // The notice id of an alert kind: one notice per kind.
    static int noticeId(AlertKind kind);

private:
    DriveFacade& app_;
    NoticeScheduler& notices_;
    std::function<bool()> hidden_;
};

}  // namespace mer
