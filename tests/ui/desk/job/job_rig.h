#pragma once
// The desk's job screens over a real controller signed in as a member of an
// open workshop (with the rights given), the scripted service on the
// tester's fake clock, the app's texts and fake platform services.
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/theme.h"
#include "runtime/json.h"
#include "tests/support/app_harness.h"
#include "toolkit/platform/services.h"
#include "toolkit/scaffold.h"
#include "toolkit/testing/fake_services.h"
#include "toolkit/testing/tester.h"
#include "toolkit/tk.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QUrlQuery>
#include <map>
#include <memory>
#include <vector>

namespace djtest {

inline tk::testing::TesterOptions options(const char* lang) {
    tk::testing::TesterOptions o;
    o.locale = tk::Locale{QString::fromLatin1(lang)};
    o.delegates = mer::appDelegates();
    o.media.height = 4000;  // long pages are built whole
    return o;
}

inline const mer::AppLocalizations& en() {
    static const auto table = mer::lookupAppLocalizations(QStringView(u"en"));
    return *table;
}

inline rt::Json js(const char* text) { return rt::parseJson(text); }
inline rt::Json bodyOf(const rt::HttpRequest& r) { return r.body.isEmpty() ? rt::Json() : rt::Json::parse(r.body.toStdString()); }

// A member of the open workshop 7 with these rights.
inline rt::Json member(std::vector<const char*> may) {
    rt::Json list = rt::Json::array();
    for (const char* m : may) list.push_back(m);
    return {{"id", "u1"}, {"isGuest", false}, {"shop", {{"id", 7}, {"name", "Karim Motors"}, {"status", "verified"}, {"may", list}}}};
}

// A small picture as PNG bytes.
inline QByteArray picture(QColor colour) {
    QImage img(24, 24, QImage::Format_RGB32);
    img.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes;
}

struct Rig {
    explicit Rig(const char* lang = "en") : t(options(lang)), h(t.clock()) {}

    // Signed in with `may`; nothing of the sign-in is kept in `taken`.
    void start(std::vector<const char*> may = {"jobs", "money", "cost", "undo", "setup"}) {
        const rt::Json user = member(std::move(may));
        h.service.user = user;
        h.run(h.kv.setString(QStringLiteral("auth.user"), QString::fromStdString(user.dump())));
        h.start();
    }

    void show(tk::WidgetPtr page) {
        const auto& o = t.options();
        t.binding().setWindow(o.media);
        t.pumpBare(tk::PlatformScope({.services = fakes->services(),
                                      .child = h.wrap(tk::App({.home = std::move(page),
                                                               .theme = o.theme,
                                                               .themeMode = tk::ThemeMode::light,
                                                               .locale = o.locale,
                                                               .localizationsDelegates = o.delegates}))}));
        t.pump();
    }

    // Answers `line` ("POST /shop/jobs") with `answer` and keeps what it took.
    void route(const char* line, mtest::FakeAnswer answer) {
        auto* seen = &taken[QString::fromLatin1(line)];
        h.service.routes[QString::fromLatin1(line)] = [seen, answer](const rt::HttpRequest& r) {
            seen->push_back(r);
            return answer;
        };
    }
    void route(const char* line, std::function<mtest::FakeAnswer(const rt::HttpRequest&)> answer) {
        auto* seen = &taken[QString::fromLatin1(line)];
        h.service.routes[QString::fromLatin1(line)] = [seen, answer](const rt::HttpRequest& r) {
            seen->push_back(r);
            return answer(r);
        };
    }
    const std::vector<rt::HttpRequest>& requests(const char* line) { return taken[QString::fromLatin1(line)]; }

    tk::testing::WidgetTester t;
    mtest::AppHarness h;
    std::shared_ptr<tk::testing::FakePlatform> fakes = tk::testing::FakePlatform::make();
    std::map<QString, std::vector<rt::HttpRequest>> taken;
};

}  // namespace djtest
