#pragma once
// The field formatting of the codes read out between devices (a scan-visit
// code, a car-screen pairing code): eight characters A-Z and 0-9, shown as
// two groups of four joined by a hyphen.
#include "toolkit/text_field.h"

#include <QString>

namespace mer {

// Every edit becomes formatPairingCode of it, with the cursor at the end.
class PairingCodeFormatter : public tk::TextInputFormatter {
public:
    tk::TextEditingValue formatEditUpdate(const tk::TextEditingValue& oldValue,
                                          const tk::TextEditingValue& newValue) const override;
};
tk::FormatterPtr pairingCodeFormatter();

// The characters of a typed code that are sent: upper case, A-Z and 0-9 only.
QString cleanPairingCode(const QString& text);

// The most characters a code field takes: eight and the hyphen.
inline constexpr int kCodeFieldLength = 9;

}  // namespace mer
