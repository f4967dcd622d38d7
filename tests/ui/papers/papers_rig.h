#pragma once
// A paperwork screen over a real controller with the owner features wired,
// one car ("v1") on the scripted service, and helpers to read the car book
// and the paper store.
#include "lib/controller/feature_wiring.h"
#include "lib/core/carlog/owner/owner_features.h"
#include "runtime/time.h"
#include "tests/ui/kit/app_frame.h"
#include "tests/ui/settings/settings_fixture.h"


namespace mtest {

struct PapersRig : ScreenRig {
    explicit PapersRig(const char* lang = "en", bool withCar = true) : ScreenRig(lang) {
        h.withFeatures = true;
        h.start();
        if (withCar) carOnService({{"id", "v1"}, {"nickname", "Camry"}, {"usageCountry", "IQ"}});
    }

    mer::OwnerFeatures& owner() { return h.features->owner(); }
    std::vector<mer::CarDocument> papers() { return owner().documents().entries(QStringLiteral("v1")); }
    rt::LocalDate today() { return rt::localDate(t.clock().now()); }
    QString dayIn(int days) { return rt::dayText(rt::addDays(today(), days)); }

    mer::CarDocument paper(const char* id, const char* kind, std::optional<int> daysLeft, const char* title = nullptr) {
        mer::CarDocument d;
        d.id = QString::fromLatin1(id);
        d.vehicleId = QStringLiteral("v1");
        d.kind = QString::fromLatin1(kind);
        if (title) d.title = QString::fromUtf8(title);
        if (daysLeft) d.expiresOn = dayIn(*daysLeft);
        h.run(owner().documents().save(d));
        return d;
    }
};

// A small PNG of one colour.
inline QByteArray paperPng(QRgb colour, int w = 40, int hgt = 30) { return mer::kit_test::pngOf(colour, w, hgt); }

}  // namespace mtest
