/*
 * Gives Qt strings, byte arrays, sizes and rectangles a readable form in GoogleTest messages.
 * GoogleTest finds PrintTo through the argument's own namespace, so the overloads stand in the
 * global one, beside Qt's types.
 */
#pragma once
// Readable GoogleTest output for Qt text types.
#include <QByteArray>
#include <QRect>
#include <QSize>
#include <QString>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

inline void PrintTo(const QByteArray& b, std::ostream* os) {
    *os << '"';
    for (char c : b) {
        // A plain char may be negative; unsigned, 0xC3 gives the digits 12 and 3, printed as \xc3.
        const auto u = static_cast<unsigned char>(c);
        if (c == '\r')
            *os << "\\r";
        else if (c == '\n')
            *os << "\\n";
        else if (u < 32 || u >= 127)
            *os << "\\x" << "0123456789abcdef"[u >> 4] << "0123456789abcdef"[u & 15];
        else
            *os << c;
    }
    *os << '"';
}

inline void PrintTo(const QSize& s, std::ostream* os) { *os << s.width() << 'x' << s.height(); }

inline void PrintTo(const QRect& r, std::ostream* os) {
    *os << '(' << r.x() << ", " << r.y() << ' ' << r.width() << 'x' << r.height() << ')';
}
