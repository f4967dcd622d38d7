#pragma once
// Word probes for renders: the texts a window really shows, so a picture is
// checked for what the page says and not only for being drawn at all.
#include "toolkit/qt/views.h"

#include <QAbstractScrollArea>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace mtest {

// The texts of the text views that are visible and lie inside the window
// (and inside the scrolling area that holds them), in the window's order.
inline QStringList shownTexts(QWidget& host) {
    QStringList out;
    for (QWidget* w : host.findChildren<QWidget*>()) {
        auto* v = dynamic_cast<tk::qt::TextView*>(w);
        if (!v || !v->isVisible() || v->text().isEmpty() || v->width() <= 0 || v->height() <= 0) continue;
        if (v->visibleRegion().isEmpty()) continue;
        bool inside = host.rect().intersects(QRect(v->mapTo(&host, QPoint(0, 0)), v->size()));
        for (QWidget* up = v->parentWidget(); up && up != &host && inside; up = up->parentWidget())
            if (auto* area = qobject_cast<QAbstractScrollArea*>(up->parentWidget()); area && area->viewport() == up)
                inside = up->rect().intersects(QRect(v->mapTo(up, QPoint(0, 0)), v->size()));
        if (inside) out << v->text();
    }
    return out;
}

// The words of `words` that no shown text holds; empty when all are shown.
inline QStringList missingWords(QWidget& host, const QStringList& words) {
    const QStringList shown = shownTexts(host);
    QStringList missing;
    for (const QString& word : words) {
        bool found = false;
        for (const QString& text : shown)
            if (text.contains(word)) {
                found = true;
                break;
            }
        if (!found) missing << word;
    }
    return missing;
}

}  // namespace mtest
