#pragma once
// The real program's root in a real window over the app harness (a fake
// clock, the fake service): what the owner's walks share. A walk stores what
// it needs through harness() (or h_), starts the harness, then open()s the
// window and drives it by the controls' keys.
#include "lib/ui/app/mervane_app.h"
#include "tests/support/app_harness.h"
#include "tests/support/window_driver.h"
#include "tests/support/text_fit.h"
#include "toolkit/qt/renderer.h"
#include "toolkit/testing/tester.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace mer::kit_test {

class HarnessWindow {
public:
    // The screenshots go to `dir` as <shots>-<lang>-<number>-<step>.png.
    HarnessWindow(QString dir, QString lang, const char* shots)
        : dir_(std::move(dir)), lang_(std::move(lang)), shots_(QString::fromLatin1(shots)) {}
    HarnessWindow(const HarnessWindow&) = delete;
    HarnessWindow& operator=(const HarnessWindow&) = delete;
    ~HarnessWindow() { close(); }

    void open() { show(std::make_shared<mer::MervaneApp>(*h_.app)); }
    // Empties the window and lets the last frames go; a walk whose own members
    // are used by the service's answers calls it first in its destructor.
    void close() {
        if (!host_) return;
        mtest::window::emptyWindow(*host_, clock_);
        host_.reset();
    }
    void settle(int frames = 100) { mtest::window::runFrames(*host_, frames, {.clock = &clock_, .layout = false}); }
    tk::Element* find(const QString& key) const { return mtest::window::byKey(*host_, key); }
    bool shows(const char* key) const { return find(QString::fromLatin1(key)) != nullptr; }
    // A real click where the control has a view of its own; a row of a lazy
    // list takes the tap as the list passes it on.
    bool click(const char* key) {
        tk::Element* e = find(QString::fromLatin1(key));
        if (!e) return false;
        if (QWidget* w = mtest::window::clickable(*host_, e)) {
            mtest::window::pressMiddle(w);
        } else if (!mtest::window::tapInTree(e)) {
            return false;
        }
        settle();
        return true;
    }
    // Types `text` key by key into the real line edit of the field keyed `key`.
    bool type(const char* key, const QString& text) {
        QLineEdit* edit = mtest::window::lineEditAt(*host_, find(QString::fromLatin1(key)));
        if (!edit) return false;
        mtest::window::focus(edit);
        mtest::window::typeKeys(edit, text);
        settle(20);
        return true;
    }
    // The back arrow of the top page.
    bool back() {
        QWidget* w = mtest::window::topBackButton(*host_);
        if (!w) return false;
        mtest::window::pressMiddle(w);
        settle();
        mtest::window::dropTypedIfAsked(*host_, [this] { settle(); });
        return true;
    }
    QString text(const char* key) const { return mtest::window::textBelow(find(QString::fromLatin1(key))); }
    void shot(const QString& step) {
        const QString path =
            QStringLiteral("%1/%2-%3-%4-%5.png").arg(dir_, shots_, lang_).arg(++shotCount_, 2, 10, QChar(u'0')).arg(step);
        EXPECT_TRUE(mtest::window::savePicture(*host_, path)) << path.toStdString();
        mtest::expectNoTextCut(*host_, path);
    }
    mtest::AppHarness& harness() { return h_; }

protected:
    void show(tk::WidgetPtr root) {
        host_ = std::make_unique<tk::qt::Host>(std::move(root), clock_);
        host_->resize(1000, 760);
        host_->show();
        settle();
    }

    QString dir_, lang_;
    rt::FakeClock clock_;
    mtest::AppHarness h_{clock_};
    std::unique_ptr<tk::qt::Host> host_;

private:
    QString shots_;
    int shotCount_ = 0;
};

}  // namespace mer::kit_test
