#pragma once
// The workshop app over a real controller signed in as a staff member of an
// open workshop (its kind, the member's role and rights as given), with the
// service's answers made per request.
#include "tests/ui/desk/job/job_rig.h"

#include <QUrlQuery>
#include <vector>

namespace placetest {

using djtest::bodyOf;
using djtest::en;
using djtest::js;

// A member of the open place 7 "Karim Motors".
inline rt::Json member(std::vector<const char*> may, const char* type = "workshop", const char* role = "owner") {
    rt::Json list = rt::Json::array();
    for (const char* m : may) list.push_back(m);
    return {{"id", "u1"},
            {"isGuest", false},
            {"shop", {{"id", 7}, {"name", "Karim Motors"}, {"status", "verified"}, {"type", type}, {"role", role}, {"may", list}}}};
}

// The text without its direction marks (U+2066 to U+2069).
inline QString plain(QString text) {
    for (const char16_t c : {u'\u2066', u'\u2067', u'\u2068', u'\u2069'}) text.remove(QChar(c));
    return text;
}

inline bool hasShow(const rt::HttpRequest& r) { return QUrlQuery(r.url).hasQueryItem(QStringLiteral("show")); }

struct Rig : djtest::Rig {
    explicit Rig(const char* lang = "en") : djtest::Rig(lang) {}

    void signIn(const rt::Json& user) {
        h.service.user = user;
        h.run(h.kv.setString(QStringLiteral("auth.user"), QString::fromStdString(user.dump())));
        h.start();
    }
    void signIn(std::vector<const char*> may, const char* type = "workshop", const char* role = "owner") { signIn(member(std::move(may), type, role)); }

    // The service's empty home, jobs and cases, to be replaced per test.
    void quietService() {
        route("GET /shop", mtest::FakeAnswer::json(200, js(R"({"counts":{"asks":0,"inShop":0,"ready":0,"late":0},"today":[],"booked":[],"cases":[]})")));
        route("GET /shop/jobs", mtest::FakeAnswer::json(200, js(R"({"data":[]})")));
        route("GET /shop/cases", mtest::FakeAnswer::json(200, js(R"({"data":[]})")));
    }
};

}  // namespace placetest
