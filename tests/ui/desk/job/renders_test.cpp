// The take-in screen and the job page drawn offscreen in English and Arabic,
// at the window's minimum and at a large size, to PNG files in this test's
// build folder (desk-take-in-*.png, desk-job-page-*.png), to be looked at.
// Each render also checks that it is not blank.
#include "lib/core/look/look.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/app/theme.h"
#include "lib/ui/desk/job/new_job_screen.h"
#include "lib/ui/kit/style.h"
#include "tests/ui/desk/job/job_rig.h"
#include "toolkit/animation/controller.h"
#include "toolkit/qt/renderer.h"

#include <QCoreApplication>
#include <QImage>
#include <QLayout>
#include <QSet>
#include <functional>
#include <gtest/gtest.h>

namespace desk_job_renders {

using djtest::js;

void settleHost(tk::qt::Host& host, rt::FakeClock& clock, int frames) {
    for (int i = 0; i < frames; ++i) {
        QCoreApplication::processEvents();
        clock.advance(rt::milliseconds(50));
        host.drawFrame();
        if (host.layout()) host.layout()->activate();
    }
}

// Draws `page` under the rig's controller; `act` may change the tree first.
void draw(const QString& name, djtest::Rig& r, const char* lang, tk::WidgetPtr page, QSize size,
          const std::function<void(tk::Element*)>& act = {}) {
    tk::qt::installFonts();
    const mer::MerStyle style;
    const tk::ThemeData theme = mer::buildTheme(mer::builtInLightPalette(), tk::Brightness::light, style);
    tk::WidgetPtr root = tk::PlatformScope({.services = r.fakes->services(),
                                            .child = r.h.wrap(tk::App({.home = std::move(page),
                                                                       .theme = theme,
                                                                       .themeMode = tk::ThemeMode::light,
                                                                       .locale = tk::Locale{QString::fromLatin1(lang)},
                                                                       .localizationsDelegates = mer::appDelegates()}))});
    rt::FakeClock& clock = r.t.clock();
    tk::qt::Host host(tk::SizedBox::shrink(), clock);
    host.setAttribute(Qt::WA_DontShowOnScreen);
    host.resize(size);
    host.show();
    QCoreApplication::processEvents();
    host.drawFrame();
    host.setRoot(std::move(root));
    settleHost(host, clock, 30);
    if (act) {
        act(host.binding().rootElement());
        settleHost(host, clock, 60);
    }
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    host.render(&img);
    host.setRoot(tk::SizedBox::shrink());
    host.drawFrame();
    settleHost(host, clock, 3);

    const QString path = QStringLiteral("%1/%2-%3x%4-%5.png")
                             .arg(QCoreApplication::applicationDirPath(), name)
                             .arg(size.width())
                             .arg(size.height())
                             .arg(QString::fromLatin1(lang));
    ASSERT_TRUE(img.save(path)) << path.toStdString();
    QSet<QRgb> colours;
    for (int y = 0; y < img.height(); y += 6)
        for (int x = 0; x < img.width(); x += 6) colours.insert(img.pixel(x, y));
    EXPECT_GT(colours.size(), 20) << path.toStdString();
}

// Types into the field with `key`.
void typeInto(tk::Element* root, const QString& key, const QString& text) {
    std::function<void(tk::Element*)> walk = [&](tk::Element* e) {
        if (!e) return;
        if (e->widget().key().value() == key)
            if (const auto* f = dynamic_cast<const tk::TextField*>(&e->widget()); f && f->args.controller) f->args.controller->setText(text);
        e->visitChildren(walk);
    };
    walk(root);
}

class DeskJobRenders : public ::testing::Test {
protected:
    void SetUp() override { tk::Motion::setReduced(true); }
    void TearDown() override { tk::Motion::setReduced(false); }
};

TEST_F(DeskJobRenders, TakeInAndJobPage) {
    const rt::Json form = js(R"({"techs": [{"id": 4, "name": "Sami Abdulrahman"}, {"id": 5, "name": "Karim"}],
        "currencies": ["IQD", "USD"], "fuels": ["0", "1/4", "1/2", "3/4", "1"]})");
    const rt::Json job = js(R"({"id": 5, "no": "J-1042", "status": "inspecting", "open": true,
        "car": {"id": 31, "label": "Toyota Camry 2018", "plate": "12345 B Baghdad"}, "complaint": "Squeal from the front brakes when stopping",
        "promisedAt": "2026-03-05T14:00:00Z", "photos": [{"id": 1}, {"id": 2, "stage": "after"}],
        "lines": [{"id": 1, "name": "Brake pads, front", "qty": 1, "price": 45000, "total": 45000, "technician": "Sami"},
                  {"id": 2, "kind": "labor", "name": "Fitting", "qty": 1.5, "noPrice": true}],
        "money": {"discount": 5000, "total": 40000, "paid": 10000, "left": 30000, "balance": {"IQD": 30000},
                  "payments": [{"day": "2026-03-05", "amount": 10000, "account": "card"}], "askedAt": "2026-03-05T11:00:00Z"}})");
    for (const char* lang : {"en", "ar"}) {
        for (QSize size : {QSize(900, 600), QSize(1920, 1080)}) {
            djtest::Rig r(lang);
            r.start();
            r.route("GET /shop/jobs/new", mtest::FakeAnswer::json(200, form));
            r.route("GET /shop/jobs/5/card", mtest::FakeAnswer::json(200, job));
            draw("desk-take-in", r, lang, mer::NewJobScreen({}), size, [](tk::Element* root) {
                typeInto(root, QStringLiteral("dj-new-car"), QStringLiteral("Hyundai Sonata"));
                typeInto(root, QStringLiteral("dj-new-complaint"), QStringLiteral("Engine light on, rough idle"));
            });
            draw("desk-job-page", r, lang, mer::routePage(QStringLiteral("PlaceJobScreen"), {.number = 5}), size);
        }
    }
}

}  // namespace desk_job_renders
