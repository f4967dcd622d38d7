#pragma once
// The shift page over a real controller with the features wired and one car
// ("v1") on the scripted service; shifts are made through the real work desk.
#include "lib/controller/feature_wiring.h"
#include "lib/core/carlog/car_book.h"
#include "lib/core/shifts/work_desk.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/shifts/shift_screen.h"
#include "tests/ui/settings/settings_fixture.h"
#include "toolkit/testing/tester_ext.h"

namespace mtest {

struct ShiftRig : ScreenRig {
    // `garage`: the stored garage (JSON list) instead of one car on the service.
    explicit ShiftRig(const char* lang = "en", const char* garage = nullptr) : ScreenRig(lang) {
        h.withFeatures = true;
        if (garage) {
            h.storeText("garage.vehicles", garage);
            h.storeText("garage.current", "v1");
        }
        h.start();
        if (!garage) carOnService({{"id", "v1"}, {"nickname", "Camry"}, {"usageCountry", "IQ"}});
    }
    QStringList itemIds() {
        QStringList ids;
        if (auto s = running())
            for (const auto& i : s->items) ids << i.id;
        return ids;
    }
    std::optional<mer::WorkItem> item(const QString& id) {
        for (const auto& s : shifts())
            for (const auto& i : s.items)
                if (i.id == id) return i;
        return std::nullopt;
    }

    const QString v1 = QStringLiteral("v1");
    mer::WorkDesk& desk() { return h.features->work(); }
    std::vector<mer::Shift> shifts() { return desk().shifts(v1); }
    std::optional<mer::Shift> running() { return desk().running(v1); }

    mer::Shift start(mer::ShiftStart s = {}) {
        h.run(desk().start(v1, std::move(s)));
        return *running();
    }
    mer::WorkItem add(const mer::Shift& s, const char* kind, qint64 amount, const char* pay = "cash", std::optional<qint64> commission = {}) {
        mer::NewWorkItem i{.amount = mer::Num(amount), .kind = QString::fromLatin1(kind), .pay = QString::fromLatin1(pay)};
        if (commission) i.commission = mer::Num(*commission);
        return h.run(desk().add(v1, s, std::move(i)));
    }
    mer::Shift end(const mer::Shift& s) { return h.run(desk().end(v1, s, {})); }

    void showScreen() {
        show(std::make_shared<mer::ShiftScreen>());
        t.pump();
    }
    QString shown(const QString& key) { return t.text(tk::testing::find::byKey(key)); }
    QString shown(const char* key) { return shown(QString::fromLatin1(key)); }
    void tapKey(const char* key) { tapKey(QString::fromLatin1(key)); }
    void tapKey(const QString& key) {
        t.tap(tk::testing::find::byKey(key));
        t.pumpAndSettle();
    }
    // Lets the desk's spawned work run to its end.
    void settle() {
        for (int i = 0; i < 3; ++i) t.pumpAndSettle(rt::milliseconds(10));
    }
};

}  // namespace mtest
