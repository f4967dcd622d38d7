// The kit's sheets and dialogs as the program shows them, drawn offscreen in
// English and Arabic, light and dark, at the window's minimum and at a large
// size (sheets-*.png next to the test program), to be looked at: the
// first-start offer on the home page, the theme page's car screen sheet, and
// the question an expense sheet with typed input asks before it is dropped.
// Each sheet keeps its last control inside the window.
#include "lib/ui/app/mervane_app.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/owner/forms/expense_sheet.h"
#include "tests/support/app_harness.h"
#include "tests/support/offscreen_render.h"
#include "tests/support/window_driver.h"
#include "tests/ui/kit/owner_seed.h"
#include "toolkit/animation/controller.h"
#include "toolkit/testing/motion.h"

#include <QLineEdit>
#include <gtest/gtest.h>

namespace sheets_render_test {
namespace {

class Rig {
public:
    Rig(const char* lang, const char* mode) : lang_(QString::fromLatin1(lang)), tag_(QStringLiteral("%1-%2").arg(lang_, QString::fromLatin1(mode))) {
        mer::kit_test::seedOwner(h_, lang);
        h_.storeText("prefs.themeMode", mode);
        h_.start();
        h_.service.offline = true;
    }
    void open(QSize size) {
        size_ = size;
        window_.emplace(std::make_shared<mer::MervaneApp>(*h_.app), size, clock_, 60);
    }
    tk::qt::Host& host() { return window_->host; }
    void settle(int frames = 30) { window_->settle(frames); }
    tk::Element* find(const char* key) { return mtest::window::byKey(host(), QString::fromLatin1(key)); }
    bool click(const char* key) {
        QWidget* w = mtest::window::clickable(host(), find(key));
        if (!w) return false;
        mtest::window::pressMiddle(w);
        settle();
        return true;
    }
    tk::Element& leaf() { return mtest::window::deepestFirst(host()); }
    void go(const mer::AnyPage& page) {
        mer::openRoute(leaf(), page);
        settle();
    }
    void escape() {
        host().binding().focusManager().handleKey(QKeyCombination(Qt::Key_Escape));
        settle();
    }
    // Saves the window and checks that the view of `last` lies inside it.
    void shot(const char* name, const char* last) {
        SCOPED_TRACE(name);
        mtest::offscreen::saveNotBlank(window_->picture(), mtest::offscreen::sizedPath(QStringLiteral("sheets-%1").arg(QString::fromLatin1(name)), size_,
                                                                                       tag_.toLatin1().constData()));
        QWidget* v = mtest::window::clickable(host(), find(last));
        ASSERT_TRUE(v) << last;
        EXPECT_TRUE(QRect(QPoint(0, 0), size_).contains(QRect(v->mapTo(&host(), QPoint(0, 0)), v->size()))) << last << " is in the window";
    }
    mtest::AppHarness& harness() { return h_; }

private:
    QString lang_, tag_;
    QSize size_;
    rt::FakeClock clock_;
    mtest::AppHarness h_{clock_};
    std::optional<mtest::offscreen::Page> window_;
};

class SheetsRender : public ::testing::Test {
protected:
    tk::testing::ReducedMotion still_;  // every animation at its end
};

TEST_F(SheetsRender, TheKitsSheetsAndTheirQuestion) {
    for (const char* lang : {"en", "ar"})
        for (const char* mode : {"light", "dark"})
            for (const QSize size : {QSize(900, 600), QSize(1920, 1080)}) {
                SCOPED_TRACE(std::string(lang) + " " + mode + " " + std::to_string(size.width()));
                Rig r(lang, mode);
                r.open(size);
                // The first-start offer rises over the home page.
                ASSERT_TRUE(r.find("training-offer"));
                r.shot("offer", "offer-later");
                ASSERT_TRUE(r.click("offer-later"));

                r.go(mer::ThemesPage{});
                ASSERT_TRUE(r.click("theme-car-screen"));
                r.shot("car-theme", "car-theme-default");
                r.escape();
                ASSERT_FALSE(r.find("car-theme-default"));

                rt::spawn(mer::showExpenseSheet(r.leaf().ref(), QStringLiteral("v1")));
                r.settle();
                QLineEdit* amount = mtest::window::lineEditAt(r.host(), r.find("exp-amount"));
                ASSERT_TRUE(amount);
                mtest::window::focus(amount);
                mtest::window::typeKeys(amount, QStringLiteral("25000"));
                r.settle();
                r.shot("expense", "exp-save");
                r.escape();
                r.shot("drop-typed", "confirm-yes");
                ASSERT_TRUE(r.click("confirm-yes"));
                EXPECT_FALSE(r.find("exp-amount"));
            }
}

}  // namespace
}  // namespace sheets_render_test
