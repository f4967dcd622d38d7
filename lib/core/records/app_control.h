#pragma once
// Remote control of the application by the service: features switched off,
// the order of the tool tiles, and the lowest supported phone versions with
// their store pages.
#include "lib/core/base/json_view.h"
#include "runtime/json.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <numeric>
#include <optional>
#include <vector>

namespace mer {

// The feature a key belongs to: a leading "main-" (the home tiles' prefix)
// is dropped and aliases are mapped ("live" -> "obd", "store" -> "shop", ...).
QString featureKey(const QString& key);
// Three groups of one to three digits joined by points ("1.12.0").
bool isVersion(const QString& text);

class AppControl {
public:
    QSet<QString> off;    // feature keys switched off (aliases mapped when read)
    QStringList order;    // feature keys in the wanted tile order (repeats allowed)
    std::optional<QString> minAndroid;
    std::optional<QString> minIos;
    std::optional<QString> storeAndroid;  // an https address
    std::optional<QString> storeIos;

    // A value that is not an object gives the empty control. Raises
    // FormatError when "off" or "order" is present but not a list (the
    // document carrying it is then not taken).
    static AppControl fromJson(JsonView value);

    bool isOff(const QString& key) const { return !off.isEmpty() && off.contains(featureKey(key)); }

    // The items with those listed in `order` first, in that order (a key that
    // repeats there counts at its last place), then the others in their own
    // order; items of one feature keep their order. With no order the items
    // come back untouched (a QList stays shared).
    template <typename List, typename KeyOf>
    List sorted(List items, KeyOf&& keyOf) const {
        if (order.isEmpty()) return items;
        QHash<QString, qsizetype> place;
        for (qsizetype i = 0; i < order.size(); ++i) place.insert(order[i], i);
        const qsizetype n = qsizetype(std::size(items));
        std::vector<qsizetype> rank(static_cast<std::size_t>(n));
        std::vector<qsizetype> index(static_cast<std::size_t>(n));
        qsizetype i = 0;
        for (const auto& item : items) {
            const auto it = place.constFind(featureKey(keyOf(item)));
            rank[std::size_t(i)] = it != place.constEnd() ? *it : order.size() + i;
            ++i;
        }
        std::iota(index.begin(), index.end(), qsizetype(0));
        std::stable_sort(index.begin(), index.end(),
                         [&](qsizetype a, qsizetype b) { return rank[std::size_t(a)] < rank[std::size_t(b)]; });
        List out;
        out.reserve(decltype(std::size(items))(n));
        for (qsizetype k : index) out.push_back(items[decltype(std::size(items))(k)]);
        return out;
    }

    bool operator==(const AppControl&) const = default;
};

}  // namespace mer
