#pragma once
// The controller fixture with one vehicle on the service ("v 1", whose id
// needs percent-encoding in a path), scripted ports for the services beside
// the controller, and replies keyed by the request line as sent
// ("POST /vehicles/v%201/fixes").
#include "tests/controller/app_fixture.h"

#include "lib/controller/action_ports.h"

#include <QUrl>
#include <map>
#include <vector>

namespace ctest {

// Scripted services beside the controller; every step goes to `steps`.
struct FakePorts : mer::ActionPorts {
    std::vector<mer::ServiceRecord> recordList;
    std::vector<mer::Expense> expenseList;
    std::vector<mer::DriveRecord> driveList;
    std::optional<mer::TripFix> fix;
    std::optional<QString> tracked;
    std::optional<mer::StoppedTrip> stopped;
    std::optional<mer::UnfinishedTrip> unfinished;
    bool autoPark = false;
    bool shiftTakes = false;
    std::vector<double> offeredKm;
    QStringList steps;

    std::vector<mer::ServiceRecord> records(const QString&) override { return recordList; }
    std::vector<mer::Expense> expenses(const QString&) override { return expenseList; }
    std::vector<mer::CarDocument> documents(const QString&) override { return {}; }
    std::vector<mer::MerPoint> odometerPoints(const QString&) override { return {}; }
    std::vector<mer::Reminder> reminders(const QString&) override { return {}; }
    std::vector<mer::DriveRecord> drives(const QString&) override { return driveList; }
    std::optional<mer::TripFix> lastTripFix() override { return fix; }
    std::optional<QString> trackedVehicle() override { return tracked; }
    rt::Task<std::optional<mer::StoppedTrip>> stopTrip() override {
        steps << QStringLiteral("stop");
        auto out = stopped;
        fix.reset();
        tracked.reset();
        stopped.reset();
        co_return out;
    }
    std::optional<mer::UnfinishedTrip> unfinishedTrip() override { return unfinished; }
    rt::Task<void> forgetTrip() override {
        steps << QStringLiteral("forget");
        unfinished.reset();
        co_return;
    }
    bool autoParking() override { return autoPark; }
    rt::Task<void> park(QString vehicleId, mer::ParkFix, mer::ParkedBy) override {
        steps << QStringLiteral("park ") + vehicleId;
        co_return;
    }
    rt::Task<bool> takeKm(double km) override {
        offeredKm.push_back(km);
        co_return shiftTakes;
    }
    rt::Task<std::optional<mer::GeoPoint>> currentPosition() override { co_return std::nullopt; }
};

struct ActionsFixture : AppFixture {
    FakePorts ports;
    // Replies by "METHOD /encoded/path" (without "/api/v1"); any other request
    // goes to the scripted service.
    std::map<QString, FakeAnswer> replies;

    static QString lineOf(const rt::HttpRequest& r) {
        QString path = r.url.path(QUrl::FullyEncoded);
        if (path.startsWith(QStringLiteral("/api/v1"))) path = path.mid(7);
        return QString::fromLatin1(r.method) + u' ' + path;
    }

    void SetUp() override {
        AppFixture::SetUp();
        http.setHandler([this](const rt::HttpRequest& r) -> std::optional<FakeAnswer> {
            if (const auto it = replies.find(lineOf(r)); it != replies.end()) {
                trace.push_back(lineOf(r));
                return it->second;
            }
            return service.answer(r);
        });
        // One vehicle on the service, current, with 1000 km.
        rt::Json v = vehicleJson("v 1", "Car");
        v["odometerKm"] = 1000;
        store("garage.vehicles", rt::Json::array({v}));
        storeText("garage.current", "v 1");
        service.vehicles = rt::Json{{"data", rt::Json::array({v})}};
        service.routes[QStringLiteral("GET /me/shops")] = [](const rt::HttpRequest&) {
            return FakeAnswer::json(200, {{"personNo", "P-0"}});
        };
    }

    // A started controller with a session (the device registered).
    mer::AppController& begin() {
        fakePorts = &ports;
        start();
        run(app->session().ensureAuth());
        return *app;
    }

    // Lets background work started by an action run to its end.
    void settle() { run(clock.delay(std::chrono::seconds(1))); }

    // The requests sent as this line.
    std::vector<rt::HttpRequest> sent(const QString& line) const {
        std::vector<rt::HttpRequest> out;
        for (const rt::HttpRequest& r : http.requests())
            if (lineOf(r) == line) out.push_back(r);
        return out;
    }
    int sentCount(const char* line) const { return int(sent(QString::fromLatin1(line)).size()); }

    static rt::Json bodyOf(const rt::HttpRequest& r) {
        if (r.body.isEmpty()) return nullptr;
        return rt::parseJson(r.body.toStdString());
    }

    mer::Vehicle vehicle() const { return app->vehicles().front(); }
};

}  // namespace ctest
