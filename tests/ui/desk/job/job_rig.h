#pragma once
// The desk's job screens over a real controller signed in as a member of an
// open workshop (with the rights given): the screen rig of the job scans with
// the workshop's rights, answers made per request, and small pictures.
#include "tests/support/png_bytes.h"
#include "tests/ui/jobscan/jobscan_rig.h"

#include <QByteArray>
#include <QImage>
#include <QUrlQuery>
#include <functional>
#include <vector>

namespace djtest {

using jstest::bodyOf;
using jstest::en;
using jstest::js;
using jstest::options;

// A write's body without the key the desk's queue adds to it.
inline rt::Json sentBody(const rt::HttpRequest& r) {
    rt::Json b = bodyOf(r);
    b.erase("client_key");
    return b;
}

// A member of the open workshop 7 with these rights.
inline rt::Json member(std::vector<const char*> may) {
    rt::Json list = rt::Json::array();
    for (const char* m : may) list.push_back(m);
    return {{"id", "u1"}, {"isGuest", false}, {"shop", {{"id", 7}, {"name", "Karim Motors"}, {"status", "verified"}, {"may", list}}}};
}

// A small picture as PNG bytes.
inline QByteArray picture(QColor colour) { return mtest::pngBytes({24, 24}, colour); }

struct Rig : jstest::Rig {
    explicit Rig(const char* lang = "en") : jstest::Rig(lang) {}

    // Signed in with `may`.
    void start(std::vector<const char*> may = {"jobs", "money", "cost", "undo", "setup"}) {
        const rt::Json user = member(std::move(may));
        h.service.user = user;
        h.run(h.kv.setString(QStringLiteral("auth.user"), QString::fromStdString(user.dump())));
        h.start();
    }

    using jstest::Rig::route;
    // Answers `line` by `answer` for each request and keeps what it took.
    void route(const char* line, std::function<mtest::FakeAnswer(const rt::HttpRequest&)> answer) {
        auto* seen = &taken[QString::fromLatin1(line)];
        h.service.routes[QString::fromLatin1(line)] = [seen, answer](const rt::HttpRequest& r) {
            seen->push_back(r);
            return answer(r);
        };
    }
};

}  // namespace djtest
