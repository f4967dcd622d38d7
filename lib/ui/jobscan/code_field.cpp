/*
 * Groups pairing codes for display while they are typed and strips them back to bare characters
 * for sending.
 */
#include "lib/ui/jobscan/code_field.h"

#include "lib/core/links/app_links.h"

#include <memory>

namespace mer {

tk::TextEditingValue PairingCodeFormatter::formatEditUpdate(const tk::TextEditingValue&,
                                                            const tk::TextEditingValue& newValue) const {
    const QString text = formatPairingCode(newValue.text);
    return {.text = text, .selection = tk::TextSelection::collapsed(int(text.size()))};
}

tk::FormatterPtr pairingCodeFormatter() { return std::make_shared<PairingCodeFormatter>(); }

QString cleanPairingCode(const QString& text) {
    QString out;
    // Upper-casing comes before the range test, so "ab-12" gives "AB12"; otherwise the lower-case
    // letters would be dropped.
    for (const QChar c : text.toUpper())
        if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')) out += c;
    return out;
}

}  // namespace mer
