/*
 * Fixes one language when it is built and then forwards each request to the kit's formatting and
 * label functions, handing them the stored table, language code or catalog where they take one.
 */
#include "lib/ui/kit/notice_words.h"

#include "lib/l10n/text_table.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/labels.h"
#include "lib/ui/kit/vehicle_titles.h"

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace mer {

// lang_ is read from table_, so table_ must stay declared before it; the code is the table's own
// tag, not the requested one.
KitNoticeWords::KitNoticeWords(QStringView localeTag, std::shared_ptr<const CatalogBundle> catalog)
    : table_(lookupAppLocalizations(localeTag)), lang_(table_->localeTag()), catalog_(std::move(catalog)) {}

QString KitNoticeWords::text(QStringView key, const std::vector<NoticeArg>& args) const {
    const int index = l10n::keyIndex(key);
    // A negative index means an unknown key, so formatKey is never reached with it.
    if (index < 0) throw NoticeUnwritable("no notice text " + key.toString().toStdString());
    std::vector<l10n::Arg> list;
    list.reserve(args.size());
    for (const NoticeArg& arg : args) {
        if (const QString* s = std::get_if<QString>(&arg))
            list.emplace_back(*s);
        else
            list.emplace_back(std::get<qint64>(arg));
    }
    return l10n::formatKey(table_->language(), index, list);
}

QString KitNoticeWords::day(const QString& dayText) const { return fmtDayIn(lang_, dayText); }

QString KitNoticeWords::month(rt::LocalDate date) const { return fmtMonthIn(lang_, date.year, date.month); }

QString KitNoticeWords::number(qint64 n) const { return fmtNumberIn(lang_, n); }

QString KitNoticeWords::money(const Num& amount, const QString& currency) const {
    // An empty currency is passed on as no currency, and the amount is formatted as a double.
    return fmtMoney(amount.toDouble(), currency.isEmpty() ? std::nullopt : std::optional<QString>(currency));
}

QString KitNoticeWords::vehicleTitle(const Vehicle& vehicle) const {
    return vehicleTitleIn(lang_, *table_, catalog_ ? *catalog_ : CatalogBundle::empty(), vehicle);
}

QString KitNoticeWords::documentName(const CarDocument& document) const {
    // The mer:: prefix is needed, since the plain name would find this method instead of the free
    // function.
    return mer::documentName(*table_, document);
}

QString KitNoticeWords::partLabel(const QString& category) const { return mer::partLabel(*table_, category); }

}  // namespace mer
