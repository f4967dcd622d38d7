/*
 * Checks and picks apart loosely written text with regular expressions, each built once on first
 * use and then shared by later calls. Times are matched against a tolerant pattern, rebuilt in one
 * extended form and passed to the common reader. What does not fit comes back as an empty
 * optional, false or an empty list.
 */
#include "lib/core/workshop/lenient.h"

#include "runtime/time.h"

#include <QRegularExpression>
#include <cmath>
#include <cstdint>
#include <limits>

namespace mer {

namespace {
// The ISO forms the service and stored records use, including the basic
// form without hyphens and an hour-only time.
std::optional<rt::Instant> parseLooseIso(const QString& text) {
    // The pattern checks the shape only: month 13 matches and is left to rt::parseIso.
    // "20240501T0930+0200" is rebuilt as "2024-05-01T09:30+0200", and "2024-05-01 09" as
    // "2024-05-01T09:00".
    static const QRegularExpression re(QStringLiteral(
        "^([0-9]{4})-?([0-9]{2})-?([0-9]{2})(?:[T ]([0-9]{2})(?::?([0-9]{2})(?::?([0-9]{2})(?:[.,]([0-9]+))?)?)?)?"
        "(Z|z|[+-][0-9]{2}(?::?[0-9]{2})?)?$"));
    const auto m = re.match(text);
    if (!m.hasMatch()) return std::nullopt;
    // Rebuild the extended form that the common reader takes.
    QString iso = m.captured(1) + u'-' + m.captured(2) + u'-' + m.captured(3);
    if (m.capturedLength(4) > 0) {
        iso += u'T' + m.captured(4) + u':' + (m.capturedLength(5) > 0 ? m.captured(5) : QStringLiteral("00"));
        if (m.capturedLength(6) > 0) iso += u':' + m.captured(6);
        if (m.capturedLength(7) > 0) iso += u'.' + m.captured(7);
    }
    if (m.capturedLength(8) > 0) {
        QString zone = m.captured(8);
        if (zone == u"z") zone = QStringLiteral("Z");
        iso += zone;
    }
    return rt::parseIso(QStringView(iso));
}
}  // namespace

std::optional<rt::Instant> readTime(JsonView v) {
    const std::optional<QString> text = v.text();
    if (!text) return std::nullopt;
    return parseLooseIso(*text);
}

bool isEmail(const QString& text) {
    // Unicode blanks (no-break and narrow spaces) count as blanks too.
    static const QRegularExpression re(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"),
                                       QRegularExpression::UseUnicodePropertiesOption);
    return re.match(text.trimmed()).hasMatch();
}

bool isPhone(const QString& text) {
    static const QRegularExpression drop(QStringLiteral("[\\s().-]"), QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression re(QStringLiteral("^(?:\\+|00)?[0-9]{10,15}$"));
    // Digits are converted first because the pattern accepts only 0-9. "+1 (234) 567-8901" becomes
    // "+12345678901", whose 11 digits pass.
    QString s = latinDigits(text);
    s.remove(drop);
    return re.match(s).hasMatch();
}

QStringList codesIn(const QString& text) {
    // The look-around checks refuse a code inside a longer word, such as "P03001". Case is
    // ignored, hence the upper-casing before the duplicate check: "p0300 P0300" gives one entry.
    static const QRegularExpression re(QStringLiteral("(?<![A-Za-z0-9])[PCBU][0-3][0-9A-F]{3}(?![A-Za-z0-9])"),
                                       QRegularExpression::CaseInsensitiveOption);
    QStringList out;
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        const QString code = it.next().captured(0).toUpper();
        if (!out.contains(code)) out.append(code);
    }
    return out;
}

std::optional<QString> shopInviteOf(const QString& text) {
    // The closing check refuses a run of 41 or more letters and digits instead of cutting it to
    // 40.
    static const QRegularExpression re(
        QStringLiteral("(?:mervane://shop/|/c/)([A-Za-z0-9]{40})(?![A-Za-z0-9])"));
    const auto m = re.match(text);
    if (!m.hasMatch()) return std::nullopt;
    return m.captured(1);
}

}  // namespace mer
