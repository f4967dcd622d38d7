#pragma once
// A real controller with the owner features wired, over the scripted
// service, a signed-in owner with one car (v1), and helpers to read what the
// owner features kept on the device.
#include "lib/core/carlog/owner/owner_features.h"
#include "tests/ui/shell/shell_fixture.h"
#include "toolkit/testing/fake_services.h"

#include <map>

namespace forms_test {

// The service's side: the records, expenses and reminders it keeps, by id.
struct KeptByService {
    std::map<QString, rt::Json> records, expenses, reminders;
    int puts = 0;
};

// Makes the scripted service keep every record, expense and reminder it is
// sent and list them back; the rest goes to the script (offline included).
inline void keepWhatIsSent(mtest::AppHarness& h, KeptByService& kept) {
    h.http.setHandler([&h, &kept](const rt::HttpRequest& r) -> std::optional<mtest::FakeAnswer> {
        if (h.service.offline) return h.service.answer(r);
        const QString path = r.url.path().mid(7);  // without "/api/v1"
        const auto list = [](const std::map<QString, rt::Json>& m) {
            rt::Json a = rt::Json::array();
            for (const auto& [id, v] : m) a.push_back(v);
            return mtest::FakeAnswer::json(200, {{"data", a}});
        };
        const auto keep = [&](std::map<QString, rt::Json>& m) {
            ++kept.puts;
            rt::Json body = rt::Json::parse(r.body.toStdString());
            const QString id = path.section(u'/', -1);
            body["id"] = id.toStdString();
            body["vehicleId"] = "v1";
            body["rev"] = kept.puts;
            body.erase("allowDuplicate");
            m[id] = body;
            return mtest::FakeAnswer::json(200, body);
        };
        if (r.method == "GET" && path == u"/vehicles/v1/records") return list(kept.records);
        if (r.method == "GET" && path == u"/vehicles/v1/expenses") return list(kept.expenses);
        if (r.method == "GET" && path == u"/vehicles/v1/reminders") {
            rt::Json items = rt::Json::array();
            for (const auto& [id, v] : kept.reminders) {
                rt::Json item = v;
                item["id"] = id.toStdString();
                item["key"] = id.toStdString();
                item["state"] = "upcoming";
                items.push_back(item);
            }
            return mtest::FakeAnswer::json(200, {{"data", items}});
        }
        if (r.method == "PUT" && path.startsWith(u"/vehicles/v1/records/")) return keep(kept.records);
        if (r.method == "PUT" && path.startsWith(u"/vehicles/v1/expenses/")) return keep(kept.expenses);
        if (r.method == "PUT" && path.startsWith(u"/vehicles/v1/reminders/")) return keep(kept.reminders);
        return h.service.answer(r);
    });
}

class FormsTest : public shell_test::ShellTest {
public:
    FormsTest() { h.withFeatures = true; }

    void SetUp() override { offerMade(); }

    // Signs in with one car and starts the controller.
    void startWithCar() {
        signIn();
        storeCars(rt::Json::array({shell_test::car("v1", "Toyota", "Camry")}));
        start();
    }
    // Shows `home` as the first page under the controller, the shell's
    // services and the fake platform (share, pictures, links).
    void mount(tk::WidgetPtr home, const char* lang = "en") {
        t.binding().setWindow(t.options().media);
        auto shared = std::make_shared<const mer::ShellServices>(services);
        t.pumpBare(tk::PlatformScope({.services = platform->services(),
                                      .child = h.wrap(mer::ShellScope({.data = shared,
                                                                       .child = tk::App({.home = std::move(home),
                                                                                         .theme = t.options().theme,
                                                                                         .themeMode = tk::ThemeMode::light,
                                                                                         .locale = tk::Locale{QString::fromLatin1(lang)},
                                                                                         .localizationsDelegates = {mer::appLocalizationsDelegate()}})}))}));
    }
    std::shared_ptr<tk::testing::FakePlatform> platform = tk::testing::FakePlatform::make();

    mer::OwnerFeatures& owner() { return h.features->owner(); }
    std::vector<mer::ServiceRecord> records() { return owner().records().entries(QStringLiteral("v1")); }
    std::vector<mer::Expense> expenses() { return owner().expenses().entries(QStringLiteral("v1")); }

    // The text field inside the control keyed `key` (an odometer field, a
    // number field).
    static tk::testing::Finder fieldIn(const char* key) {
        return tk::testing::find::descendant(tk::testing::find::byKey(key), tk::testing::find::byType<tk::EditableText>()).first();
    }
};

}  // namespace forms_test
