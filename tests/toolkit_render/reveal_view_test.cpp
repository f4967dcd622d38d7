// A view shown again in a window on screen (a kept list row) is drawn in
// full, without an event posted per widget inside it, and leaves nothing
// behind that would stop it being wiped when hidden later.
#include "tests/toolkit_render/settle_window.h"
#include "toolkit/qt/views.h"

#include <QApplication>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <gtest/gtest.h>

#include <vector>

namespace reveal_view_test {

class Counted : public QWidget {
public:
    using QWidget::QWidget;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        ++paints;
        QPainter(this).fillRect(rect(), Qt::red);
    }
};

class UpdateLaterCount : public QObject {
public:
    int seen = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::UpdateLater) ++seen;
        return false;
    }
};

TEST(RevealView, AViewShownAgainIsDrawnWholeWithoutAnEventPerWidgetAndWipedWhenHidden) {
    Counted window;
    render_settle::showOffscreen(window, QSize(240, 120));
    QWidget* row = tk::qt::newHolderView();
    row->setParent(&window);
    row->setGeometry(0, 0, 240, 120);
    // Twelve cells on two levels: six in the row, six in a box inside it.
    QWidget* box = tk::qt::newHolderView();
    box->setParent(row);
    box->setGeometry(0, 60, 240, 60);
    std::vector<Counted*> cells;
    for (int i = 0; i < 12; ++i) {
        auto* c = new Counted(i < 6 ? row : box);
        c->setGeometry((i % 6) * 40, 0, 40, 40);
        cells.push_back(c);
    }
    QCoreApplication::processEvents();
    ASSERT_FALSE(row->isVisible());

    UpdateLaterCount count;
    qApp->installEventFilter(&count);
    tk::qt::revealView(row);
    QCoreApplication::processEvents();
    qApp->removeEventFilter(&count);

    EXPECT_EQ(count.seen, 0) << "no event per widget shown";
    for (Counted* c : cells) {
        EXPECT_TRUE(c->isVisible());
        EXPECT_GE(c->paints, 1) << "every view inside is drawn";
    }
    for (QWidget* w : row->findChildren<QWidget*>()) EXPECT_FALSE(w->testAttribute(Qt::WA_DontShowOnScreen));
    EXPECT_FALSE(row->testAttribute(Qt::WA_DontShowOnScreen));

    // Hidden again, the place it took is drawn anew (its cells are wiped).
    const int windowPaints = window.paints;
    row->hide();
    QCoreApplication::processEvents();
    EXPECT_GT(window.paints, windowPaints);

    // A view whose parent is not on screen is only shown with it.
    window.hide();
    tk::qt::revealView(row);
    EXPECT_FALSE(row->isVisible());
    EXPECT_FALSE(row->isHidden());
}

}  // namespace reveal_view_test
