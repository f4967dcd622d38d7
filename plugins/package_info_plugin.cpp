/*
 * Answers getAll with a JSON object built afresh on each call, ignoring the arguments.
 */
#include "plugins/package_info_plugin.h"

namespace plugins {

PackageInfoPlugin::PackageInfoPlugin() : ChannelPlugin(QString::fromLatin1(kChannel)) {}

// getAll -> {"appName", "version", "buildNumber"}.
rt::Task<rt::Json> PackageInfoPlugin::handle(const QString& method, const rt::Json&) {
    // The match is exact and case-sensitive; other names raise "unimplemented" with the method
    // name.
    if (method != QLatin1String("getAll")) throw rt::ChannelException(QStringLiteral("unimplemented"), method);
    rt::Json info = rt::Json::object();
    info["appName"] = "Mervane";
    info["version"] = MER_VERSION;
    info["buildNumber"] = MER_BUILD_NUMBER;
    co_return info;
}

}  // namespace plugins
