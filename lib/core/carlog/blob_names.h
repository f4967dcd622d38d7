#pragma once
// Blob names built from car-book ids: the pictures of a loan ("loan-<id>-out",
// "loan-<id>-back") and of a fitted part ("part-<id>"). The blob store maps
// every character outside [A-Za-z0-9_.-] to "_", so two ids such as "a/b" and
// "a_b" would share one picture file: only ids made of letters, digits, "-"
// and "_" (at most 100 of them) name a blob; any other id names none.
#include <QString>
#include <optional>

namespace mer {

bool idNamesBlob(const QString& id);

// "loan-<id>-out" or "loan-<id>-back" for side "out" or "back"; none for an
// id that cannot be one blob name.
std::optional<QString> loanPhotoPrefix(const QString& loanId, const QString& side);
// "part-<id>"; none for an id that cannot be one blob name.
std::optional<QString> partPhotoPrefix(const QString& partId);

}  // namespace mer
