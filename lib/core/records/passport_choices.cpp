/*
 * Looks up report languages in one fixed table and steps a day count up or down within its limits.
 */
#include "lib/core/records/passport_choices.h"

#include <algorithm>

namespace mer {

const std::vector<ReportLanguage>& reportLanguages() {
    static const std::vector<ReportLanguage> kLanguages{
        {QStringLiteral("ar"), QStringLiteral("العربية")},
        {QStringLiteral("ckb"), QStringLiteral("کوردی")},
        {QStringLiteral("en"), QStringLiteral("English")},
        {QStringLiteral("fr"), QStringLiteral("Français")},
        {QStringLiteral("es"), QStringLiteral("Español")},
    };
    return kLanguages;
}

QString reportLanguageName(const QString& code) {
    for (const ReportLanguage& language : reportLanguages())
        if (language.code == code) return language.name;
    return code;
}

// 6 gives 7, 7 gives 14, and 84 gives 91, which is clamped to 90.
int shareDaysUp(int days) { return std::clamp(days >= 7 ? days + 7 : days + 1, kShareDaysMin, kShareDaysMax); }

// Not the exact reverse of shareDaysUp: 90 goes to 83, 8 to 1 and 7 to 6.
int shareDaysDown(int days) { return std::clamp(days > 7 ? days - 7 : days - 1, kShareDaysMin, kShareDaysMax); }

}  // namespace mer
