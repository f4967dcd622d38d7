/*
 * Decides whether an id can stand unchanged in a blob name and, only if it can, builds the picture
 * prefix of a loan or a part from it.
 */
#include "lib/core/carlog/blob_names.h"

namespace mer {

bool idNamesBlob(const QString& id) {
    if (id.isEmpty() || id.size() > 100) return false;
    for (const QChar c : id) {
        const char16_t u = c.unicode();
        // The ASCII ranges are spelled out because QChar's own letter test would also accept
        // letters such as "é".
        const bool ok = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'-' || u == u'_';
        if (!ok) return false;
    }
    return true;
}

std::optional<QString> loanPhotoPrefix(const QString& loanId, const QString& side) {
    if (!idNamesBlob(loanId) || (side != u"out" && side != u"back")) return std::nullopt;
    return QStringLiteral("loan-") + loanId + u'-' + side;
}

std::optional<QString> partPhotoPrefix(const QString& partId) {
    if (!idNamesBlob(partId)) return std::nullopt;
    return QStringLiteral("part-") + partId;
}

}  // namespace mer
