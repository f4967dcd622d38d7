#pragma once
// A set of texts that tells its listeners whenever it changes (codes whose
// note is being asked, for instance). Listeners are told only of real changes.
#include "lib/controller/change_notifier.h"

#include <QSet>
#include <QString>
#include <utility>

namespace mer {

class NotifiedSet : public ChangeNotifier {
public:
    const QSet<QString>& value() const { return value_; }
    bool contains(const QString& item) const { return value_.contains(item); }
    void set(QSet<QString> next) {
        if (next == value_) return;
        value_ = std::move(next);
        notifyListeners();
    }
    void add(const QString& item) {
        QSet<QString> next = value_;
        next.insert(item);
        set(std::move(next));
    }
    void remove(const QString& item) {
        QSet<QString> next = value_;
        next.remove(item);
        set(std::move(next));
    }

private:
    QSet<QString> value_;
};

}  // namespace mer
