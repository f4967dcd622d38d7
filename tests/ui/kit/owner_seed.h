#pragma once
// A signed-in owner with one car ("Family car"), past the first start's
// questions, before the harness starts: what the kit's window tests open
// the app on. The caller stores what its walk needs besides, then starts.
#include "tests/support/app_harness.h"

namespace mer::kit_test {

inline void seedOwner(mtest::AppHarness& h, const char* lang) {
    h.run(h.secrets->write(QStringLiteral("auth.token"), QStringLiteral("tok-u")));
    h.storeText("auth.user", R"({"id":"u1","isGuest":false,"email":"owner@example.com"})");
    h.storeText("prefs.onboarded", "1");
    h.storeText("prefs.locale", lang);
    h.storeText("push.prompt.answered", "1");
    h.storeText("prefs.phoneReminders", "1");
    h.storeText("notices.allowed", "1");
    h.withFeatures = true;
    h.storeText("garage.vehicles", R"([{"id":"v1","usageCountry":"IQ","nickname":"Family car"}])");
    h.storeText("garage.current", "v1");
}

}  // namespace mer::kit_test
