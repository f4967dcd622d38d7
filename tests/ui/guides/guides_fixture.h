#pragma once
// The guide screens over a real controller: a signed-in owner with the car
// "v1", the assistant switched on (or not), the guide of guide_content.h (or
// another one) kept on the device, and fake platform services.
#include "lib/controller/feature_wiring.h"
#include "lib/core/diagnosis/diag_guide.h"
#include "tests/ui/assistant/assistant_fixture.h"
#include "tests/ui/guides/guide_content.h"

namespace guides_test {

inline rt::Json aiAccess(bool available, bool granted = true, qint64 used = 1, qint64 limit = 5) {
    return {{"available", available}, {"granted", granted}, {"provider", "Acme AI"}, {"limit", limit}, {"used", used}};
}

class GuidesTest : public asst_test::AssistantTest {
public:
    // Signed in with a car (or as a guest without one), the access kept and
    // served, then the controller started with `guide` kept.
    void begin(const rt::Json& access, const rt::Json& guide = guideContent(), bool withCar = true) {
        if (withCar) setUpOwner();
        h.withFeatures = true;
        h.storeText("ai.access", access.dump().c_str());
        h.service.routes[QStringLiteral("GET /me/ai")] = [access](const rt::HttpRequest&) { return mtest::FakeAnswer::json(200, access); };
        start();
        keepGuide(guide);
    }
    void keepGuide(const rt::Json& guide) {
        h.run(h.kv.setJson(QString::fromLatin1(mer::GuideRepo::kJsonKey), guide));
        h.features->guideRepo().load();
    }
    void consent() { h.storeText("ai.consent", "1"); }
};

}  // namespace guides_test
