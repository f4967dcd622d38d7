#pragma once
// Text-fit probes for renders: every shown text against the ink it draws
// when laid out on its own.
#include "toolkit/qt/views.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <QTextLayout>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>

namespace mtest {

// How tall the ink of a text is when it is laid out on its own at `width`
// (every line at its fonts' own height, the lines it may show), measured on
// pixels: what the box of the text must hold.
inline int inkHeight(const tk::qt::TextView& v, int width) {
    QTextLayout layout(v.text(), v.textFont());
    QTextOption o;
    o.setTextDirection(v.textDirection());
    o.setWrapMode(v.hasHeightForWidth() ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    layout.setTextOption(o);
    layout.beginLayout();
    double y = 0;
    for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
        l.setLineWidth(width);
        l.setPosition(QPointF(0, y));
        y += l.height();
        if (v.lineLimit() > 0 && layout.lineCount() >= v.lineLimit()) break;
    }
    layout.endLayout();
    const int margin = 40;
    QImage img(width + 2 * margin, int(y) + 2 * margin, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.setPen(Qt::black);
        layout.draw(&p, QPointF(margin, margin));
    }
    int top = -1, bottom = -1;
    for (int row = 0; row < img.height(); ++row)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, row)) > 60) {
                if (top < 0) top = row;
                bottom = row;
                break;
            }
    if (top < 0) return 0;
    // From the first line's top (or the ink above it) to the ink's foot.
    return std::max(bottom - margin + 1, int(std::ceil(y))) - std::min(0, top - margin);
}

// The texts that got less room than their lines and glyphs need, or that
// their surroundings cut.
inline QStringList clippedTexts(QWidget& host) {
    QStringList out;
    for (QWidget* w : host.findChildren<QWidget*>()) {
        auto* v = dynamic_cast<tk::qt::TextView*>(w);
        if (!v || !v->isVisible() || v->text().isEmpty() || v->width() <= 0) continue;
        // Texts partly scrolled out of a scrolling area (or the window) are
        // left out; any other cut counts.
        bool scrolledAway = !host.rect().contains(QRect(v->mapTo(&host, QPoint(0, 0)), v->size()));
        for (QWidget* up = v->parentWidget(); up && up != &host && !scrolledAway; up = up->parentWidget())
            if (auto* area = qobject_cast<QAbstractScrollArea*>(up->parentWidget()); area && area->viewport() == up)
                scrolledAway = !up->rect().contains(QRect(v->mapTo(up, QPoint(0, 0)), v->size()));
        if (scrolledAway) continue;
        const int needed = inkHeight(*v, v->width());
        const int shown = v->visibleRegion().boundingRect().height();
        if (v->height() < needed || shown < needed)
            out << QStringLiteral("\"%1\" %2x%3 shows %4 of %5").arg(v->text()).arg(v->width()).arg(v->height()).arg(shown).arg(needed);
    }
    return out;
}

// A picture of the window is taken only with every text whole: `what`
// names the picture in the failure.
inline void expectNoTextCut(QWidget& host, const QString& what) {
    const QStringList cut = clippedTexts(host);
    EXPECT_TRUE(cut.isEmpty()) << what.toStdString() << "\n" << cut.join(u'\n').toStdString();
}

}  // namespace mtest
