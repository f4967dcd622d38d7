// Training in a real window, on an X server this test starts itself: open
// training, search, read a chapter, play a film through the link opener,
// clicking the real Qt controls, with a screenshot of each step
// (training-e2e-*.png in the build folder) in English and Arabic.
#include "lib/core/training/training_desk.h"
#include "lib/core/wiring/book_text.h"
#include "lib/ui/app/route_table.h"
#include "tests/support/test_paths.h"
#include "tests/support/xvfb.h"
#include "tests/ui/pro/window_rig.h"

#include <QGuiApplication>
#include <QUrlQuery>
#include <functional>
#include <gtest/gtest.h>

namespace training_window_test {

using proscreens_test::WindowRig;

const char* const kFilms = R"({
 "full": {"key": "all", "title": "Mervane in five minutes", "watch": "https://films.example/all", "seconds": 300},
 "parts": [
  {"key": "read", "title": "Reading the car", "watch": "https://films.example/read", "seconds": 95},
  {"key": "log", "title": "The car log", "watch": "https://films.example/log", "seconds": 140}
 ]})";

// Empties a field through its controller; the window shows it emptied.
void clearField(WindowRig& w, const char* key) {
    tk::Element* e = w.find(tk::testing::find::byKey(QString::fromLatin1(key)));
    ASSERT_TRUE(e) << key;
    std::shared_ptr<tk::TextEditingController> c;
    std::function<void(tk::Element*)> look = [&](tk::Element* x) {
        if (c) return;
        if (auto* field = dynamic_cast<const tk::TextField*>(&x->widget())) {
            c = field->args.controller;
            return;
        }
        x->visitChildren(look);
    };
    look(e);
    ASSERT_TRUE(c) << key;
    c->setText(QString());
    w.settle(10);
}

void walk(const QString& lang) {
    mer::wiring::setBookAssets(std::make_shared<rt::FolderAssetSource>(mtest::sourcePath(QStringLiteral("assets"))));
    WindowRig w(false);
    w.h.withFeatures = true;
    w.h.deviceLocales = QStringList{lang};
    w.h.storeText("prefs.onboarded", "1");
    const rt::Json films = rt::parseJson(std::string_view(kFilms));
    w.h.service.routes[QStringLiteral("GET /training")] = [films](const rt::HttpRequest&) { return mtest::FakeAnswer::json(200, films); };
    int shots = 0;
    const auto shot = [&](const char* step) {
        w.shot(QStringLiteral("training-e2e-%1-%2-%3").arg(lang).arg(++shots, 2, 10, QChar(u'0')).arg(QString::fromLatin1(step)));
    };

    // Open training: the films and the chapters.
    w.open(mer::routePage(mer::TrainingPage{}), lang, {900, 700});
    ASSERT_TRUE(w.waitFor([&] { return w.shows("training-ch-start") && w.shows("film-all"); }));
    shot("open");

    // Search: the word finds its feature.
    ASSERT_TRUE(w.type("training-search", lang == u"ar" ? QStringLiteral("وقود") : QStringLiteral("fuel")));
    ASSERT_TRUE(w.waitFor([&] { return w.shows("training-tank"); }));
    EXPECT_FALSE(w.shows("training-ch-start"));
    w.scrollTo(1.0);
    shot("search");
    clearField(w, "training-search");

    // Read a chapter: open it and unfold a feature.
    ASSERT_TRUE(w.waitFor([&] { return w.shows("training-ch-read"); }));
    ASSERT_TRUE(w.click("training-ch-read"));
    ASSERT_TRUE(w.waitFor([&] { return w.shows("training-chapter-read"); }));
    ASSERT_TRUE(w.click("training-fold-obd"));
    ASSERT_TRUE(w.waitFor([&] { return w.shows("training-note-obd"); }));
    w.scrollTo(1.0);
    shot("chapter");
    w.scrollTo(0.0);

    // Play the chapter's film: it goes to the link opener and is marked.
    ASSERT_TRUE(w.click("film-read"));
    ASSERT_TRUE(w.waitFor([&] { return w.shows("film-watched-read"); }));
    ASSERT_EQ(w.platform->links->launched.size(), 1u);
    EXPECT_EQ(w.platform->links->launched.back().toString(), "https://films.example/read?app=1");
    EXPECT_EQ(w.h.features->training().watched(), (QStringList{"read"}));
    shot("film-played");
    mer::wiring::setBookAssets(nullptr);
}

TEST(TrainingScreensOnX, OpenSearchReadAndPlay) {
    if (QGuiApplication::platformName() == u"xcb") {
        walk(QStringLiteral("en"));
        walk(QStringLiteral("ar"));
        return;
    }
    const mtest::ChildRun run = mtest::runOnPrivateX(QStringLiteral("TrainingScreensOnX.OpenSearchReadAndPlay"));
    if (!run.started) GTEST_SKIP() << "no X server could be started (Xvfb missing or failing)";
    EXPECT_TRUE(run.passed()) << run.output.toStdString();
}

}  // namespace training_window_test
