#include "lib/core/carlog/home_cards.h"

namespace mer {

QStringList homeCardOrder(const QStringList& themeOrder) {
    static const QStringList known{QStringLiteral("reading"), QStringLiteral("alerts"), QStringLiteral("maintenance"),
                                   QStringLiteral("reminder")};
    QStringList out;
    for (const QString& id : themeOrder)
        if (known.contains(id) && !out.contains(id)) out.push_back(id);
    for (const QString& id : known)
        if (!out.contains(id)) out.push_back(id);
    return out;
}

}  // namespace mer
