#include "lib/ui/pro/full_scan_report.h"

#include "lib/controller/app_controller.h"

namespace mer {

QString fullScanText(const AppLocalizations&, const QString&, const obd::FullScan&, bool, const QString&, const CodeTitleFn&) {
    return {};
}
QString dtcStatusText(const AppLocalizations&, const obd::ModuleDtc&) { return {}; }
QString adapterKind(const obd::AdapterInfo&) { return QStringLiteral("elm"); }
QString adapterKindText(const AppLocalizations& l, const obd::AdapterInfo&) { return l.oxAdapterElm(); }
std::optional<QString> proCodeTitle(AppController&, const QString&, bool) { return std::nullopt; }
QString clearedLineText(const AppLocalizations&, const QString&, const obd::ClearedLine&) { return {}; }
QString scaledNumberText(double value) { return QString::number(value); }
QString testBytesText(const obd::MonitorTest&) { return {}; }
std::optional<QString> testScaledText(const obd::MonitorTest&, const QString&) { return std::nullopt; }
std::optional<rt::Json> fullScanJobBody(const AppLocalizations&, const QString&, const obd::FullScan&, qint64) {
    return std::nullopt;
}

}  // namespace mer
