#include "lib/core/carlog/places/walk_link.h"

#include <QLocale>
#include <QUrl>
#include <QUrlQuery>

namespace mer {

QString shortestDecimal(double value) {
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(u'.')) text += QStringLiteral(".0");
    return text;
}

QString walkUri(const GeoPoint& point, const QString& host) {
    // Each value is encoded as a query component, so the comma between the
    // two numbers travels as %2C.
    const auto component = [](const QString& s) { return QString::fromLatin1(QUrl::toPercentEncoding(s)); };
    return QStringLiteral("https://") + host + QStringLiteral("/maps/dir/?api=1&destination=") +
           component(shortestDecimal(point.lat) + u',' + shortestDecimal(point.lng)) + QStringLiteral("&travelmode=walking");
}

}  // namespace mer
