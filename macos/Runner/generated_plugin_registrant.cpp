/*
 * Fills a plug-in registry in one pass, pairing each string key with a newly made shared plug-in
 * object. Nothing is kept in this code between calls and there is no guard against repetition, so
 * a second call would build a fresh set of objects and add them under the same keys.
 */
#include "macos/Runner/generated_plugin_registrant.h"

#include "plugins/audio_player_plugin.h"
#include "plugins/background_work_plugin.h"
#include "plugins/channel_plugin.h"
#include "plugins/file_picker_plugin.h"
#include "plugins/file_selector_plugin.h"
#include "plugins/google_sign_in_plugin.h"
#include "plugins/local_notifications_plugin.h"
#include "plugins/location_plugin.h"
#include "plugins/package_info_plugin.h"
#include "plugins/preferences_plugin.h"
#include "plugins/printing_plugin.h"
#include "plugins/push_core_plugin.h"
#include "plugins/push_messaging_plugin.h"
#include "plugins/share_plugin.h"
#include "plugins/speech_to_text_plugin.h"
#include "plugins/url_launcher_plugin.h"

// The keys are written out as literals, not derived from the types, so renaming a class leaves its
// key unchanged until the literal is edited too. The using directive stays inside the body, which
// keeps the plugins names out of file scope.
void RegisterGeneratedPlugins(rt::PluginRegistry& registry) {
    using namespace plugins;
    registry.add(QStringLiteral("AudioPlayerPlugin"), std::make_shared<AudioPlayerPlugin>());
    registry.add(QStringLiteral("FilePickerPlugin"), std::make_shared<FilePickerPlugin>());
    registry.add(QStringLiteral("FileSelectorPlugin"), std::make_shared<FileSelectorPlugin>());
    registry.add(QStringLiteral("PushCorePlugin"), std::make_shared<PushCorePlugin>());
    registry.add(QStringLiteral("PushMessagingPlugin"), std::make_shared<PushMessagingPlugin>());
    registry.add(QStringLiteral("LocalNotificationsPlugin"), std::make_shared<LocalNotificationsPlugin>());
    registry.add(QStringLiteral("LocationPlugin"), std::make_shared<LocationPlugin>());
    registry.add(QStringLiteral("GoogleSignInPlugin"), std::make_shared<GoogleSignInPlugin>());
    registry.add(QStringLiteral("PackageInfoPlugin"), std::make_shared<PackageInfoPlugin>());
    registry.add(QStringLiteral("PrintingPlugin"), std::make_shared<PrintingPlugin>());
    registry.add(QStringLiteral("SharePlugin"), std::make_shared<SharePlugin>());
    registry.add(QStringLiteral("PreferencesPlugin"), std::make_shared<PreferencesPlugin>());
    registry.add(QStringLiteral("SpeechToTextPlugin"), std::make_shared<SpeechToTextPlugin>());
    registry.add(QStringLiteral("UrlLauncherPlugin"), std::make_shared<UrlLauncherPlugin>());
    registry.add(QStringLiteral("BackgroundWorkPlugin"), std::make_shared<BackgroundWorkPlugin>());
}
