#pragma once
// Widgets kept from one build to the next while what they show is unchanged.
// An element handed the very widget it shows passes over it and everything
// below, so a page whose state changes in one place rebuilds only that place:
//
//   head.push_back(memo_.get(QStringLiteral("chip-") + s, selected ? "1" : "0", [&] { return Chip(...); }));
//
// The signature must name everything the made widget was made from (its
// texts, flags, what its callbacks capture); what it reads from scopes
// (theme, language) rebuilds it through its own dependencies.
#include "toolkit/framework.h"

#include <QHash>
#include <QString>

namespace tk {

class WidgetMemo {
public:
    template <typename Make>
    WidgetPtr get(const QString& slot, const QString& signature, Make&& make) {
        Entry& e = entries_[slot];
        if (!e.widget || e.signature != signature) {
            e.widget = WidgetPtr(make());
            e.signature = signature;
        }
        return e.widget;
    }
    // The signature part for a widget a kept one holds: the same widget
    // cannot come back at the same address while the kept one holds it.
    static QString of(const WidgetPtr& w) { return QString::number(quintptr(w.get()), 16); }

private:
    struct Entry {
        QString signature;
        WidgetPtr widget;
    };
    QHash<QString, Entry> entries_;
};

}  // namespace tk
