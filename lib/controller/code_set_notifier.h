#pragma once
// A set of code texts that tells its listeners whenever it is replaced.
#include "lib/controller/change_notifier.h"

#include <QSet>
#include <QString>
#include <utility>

namespace mer {

class CodeSetNotifier : public ChangeNotifier {
public:
    const QSet<QString>& value() const { return value_; }
    bool contains(const QString& code) const { return value_.contains(code); }
    // Replaces the set and tells the listeners.
    void set(QSet<QString> value) {
        value_ = std::move(value);
        notifyListeners();
    }

private:
    QSet<QString> value_;
};

}  // namespace mer
