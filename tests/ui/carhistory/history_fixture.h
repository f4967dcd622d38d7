#pragma once
// A car-history screen over a real controller with the owner features wired
// (the scripted service on the tester's fake clock), the app's texts and the
// fake platform services.
#include "lib/controller/feature_wiring.h"
#include "lib/core/carlog/owner/owner_features.h"
#include "tests/ui/settings/settings_fixture.h"

namespace mtest {

struct HistoryRig : ScreenRig {
    explicit HistoryRig(const char* lang = "en") : ScreenRig(lang) {
        h.withFeatures = true;
        h.start();
        carOnService();
    }

    mer::OwnerFeatures& owner() { return h.features->owner(); }

    // A service record of car v1 kept on the device.
    void record(const char* id, const char* title, const char* day, std::optional<double> amount = std::nullopt,
                const char* currency = "") {
        mer::ServiceRecord r;
        r.id = QString::fromLatin1(id);
        r.vehicleId = QStringLiteral("v1");
        r.title = QString::fromUtf8(title);
        r.performedOn = QString::fromLatin1(day);
        if (amount) r.totalAmount = mer::Num(*amount);
        if (*currency) r.currency = QString::fromLatin1(currency);
        h.run(owner().records().save(r));
    }
};

}  // namespace mtest
