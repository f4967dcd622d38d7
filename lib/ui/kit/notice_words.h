#pragma once
// The words of the phone notices in one language: the text table of that
// language, the kit's number, day, month and money forms, the car titles of
// the catalog, and the paper and part labels. The owner car log writes its
// notices through this binding, since it cannot see the text layer itself.
#include "lib/core/carlog/owner/notice_text.h"
#include "lib/core/catalog/catalog.h"
#include "lib/l10n/app_localizations.h"

#include <QString>
#include <QStringView>
#include <memory>
#include <vector>

namespace mer {

class KitNoticeWords final : public NoticeWords {
public:
    // The words of the language of `localeTag` ("ar", "en_GB", …); throws
    // UnsupportedLocaleError for a language the text table does not have. Car
    // titles come from `catalog` (the empty catalog when null), which is kept
    // alive while these words live.
    KitNoticeWords(QStringView localeTag, std::shared_ptr<const CatalogBundle> catalog);

    // The language code the words are written in ("ar", "ckb", "en", "es", "fr").
    const QString& lang() const { return lang_; }

    // Throws NoticeUnwritable for a key the text table does not have.
    QString text(QStringView key, const std::vector<NoticeArg>& args = {}) const override;
    QString day(const QString& dayText) const override;
    QString month(rt::LocalDate date) const override;
    QString number(qint64 n) const override;
    QString money(const Num& amount, const QString& currency) const override;
    QString vehicleTitle(const Vehicle& vehicle) const override;
    QString documentName(const CarDocument& document) const override;
    QString partLabel(const QString& category) const override;

private:
    std::unique_ptr<AppLocalizations> table_;
    QString lang_;
    std::shared_ptr<const CatalogBundle> catalog_;
};

}  // namespace mer
