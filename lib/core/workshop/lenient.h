#pragma once
// Lenient readers of single JSON values for the workshop-link records, each
// over the read-only view (texts and whole numbers are read through its own
// readers), and small text checks shared by forms. None trusts the kind of a value: what does not
// fit reads as absent.
#include "lib/core/base/json_view.h"
#include "lib/core/base/latin_digits.h"
#include "runtime/instant.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace mer {

// An ISO-8601 date or date-time text (no zone: local time); anything else,
// and numbers of seconds, are none.
std::optional<rt::Instant> readTime(JsonView v);

bool isEmail(const QString& text);
// 10 to 15 digits after an optional "+" or "00", once blanks, brackets,
// points and hyphens are dropped.
bool isPhone(const QString& text);
// The fault codes (P0300, B1A2F ...) written in a text, upper-cased, each
// once, in order of first appearance.
QStringList codesIn(const QString& text);
// The 40-character invite code of a "mervane://shop/" or ".../c/" link.
std::optional<QString> shopInviteOf(const QString& text);

}  // namespace mer
