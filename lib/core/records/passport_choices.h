#pragma once
// The choices of the passport and contract pages: the report languages and
// the days a share link stays valid.
#include <QString>
#include <vector>

namespace mer {

struct ReportLanguage {
    QString code;
    QString name;  // in its own language
};

// "ar", "ckb", "en", "fr", "es", in this order.
const std::vector<ReportLanguage>& reportLanguages();
// The own name of a report language; the code itself for any other code.
QString reportLanguageName(const QString& code);

inline constexpr int kShareDaysMin = 1;
inline constexpr int kShareDaysMax = 90;
// One step up: by 7 from 7 on, else by 1; kept within 1..90.
int shareDaysUp(int days);
// One step down: by 7 above 7, else by 1; kept within 1..90.
int shareDaysDown(int days);

}  // namespace mer
