#include "lib/core/catalog/model_search.h"

#include "lib/core/base/latin_digits.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <array>
#include <memory>

namespace mer {
namespace model_search_impl {

struct Entry {
    QString all;  // folded make names and aliases | folded model names, aliases and family
    const CarModel* model = nullptr;
    int near = 1;      // 0 for a featured make
    QStringList own;   // folded model names and aliases
};

using Index = std::vector<Entry>;

const char kIndexTag = 0;

QString foldedJoin(const QStringList& texts) {
    QStringList folded;
    folded.reserve(texts.size());
    for (const QString& t : texts) folded.append(foldSearch(t));
    return folded.join(u'|');
}

std::shared_ptr<const Index> indexOf(const CatalogBundle& bundle) {
    auto made = bundle.derived(&kIndexTag, [&bundle]() -> std::shared_ptr<const void> {
        auto index = std::make_shared<Index>();
        index->reserve(bundle.models().size());
        for (const CarModel& m : bundle.models()) {
            Entry e;
            e.model = &m;
            const Make* make = bundle.make(m.makeId);
            QString makePart;
            if (make) makePart = foldedJoin(make->names.all() + make->aliases);
            e.own.reserve(m.names.entries().size() + m.aliases.size());
            for (const QString& t : m.names.all() + m.aliases) e.own.append(foldSearch(t));
            QStringList modelPart = e.own;
            for (const QString& t : m.family.all()) modelPart.append(foldSearch(t));
            e.all = makePart + u'|' + modelPart.join(u'|');
            e.near = make && make->popular ? 0 : 1;
            index->push_back(std::move(e));
        }
        return index;
    });
    return std::static_pointer_cast<const Index>(made);
}

}  // namespace model_search_impl

QString foldSearch(const QString& text) {
    using namespace model_search_impl;
    const QString lower = text.toLower();
    QString out;
    out.reserve(lower.size());
    for (qsizetype i = 0; i < lower.size(); ++i) {
        const char16_t c = lower.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < lower.size() && lower.at(i + 1).isLowSurrogate()) {
            out.append(lower.at(i));
            out.append(lower.at(++i));
            continue;
        }
        if (c == u' ' || c == u'-' || c == u'_' || c == 0x0640 || c == 0x200C || (c >= 0x064B && c <= 0x0652))
            continue;
        if (c == 0x0622 || c == 0x0623 || c == 0x0625)
            out.append(QChar(0x0627));
        else if (c == 0x0629)
            out.append(QChar(0x0647));
        else if (c == 0x0649)
            out.append(QChar(0x064A));
        else
            out.append(latinDigit(QChar(c), DigitSet::arabicIndicAndPersian));
    }
    return out;
}

void prepareModelSearch(const CatalogBundle& bundle) { (void)model_search_impl::indexOf(bundle); }

std::vector<const CarModel*> searchModels(const CatalogBundle& bundle, const QString& query, int limit) {
    using namespace model_search_impl;
    // White space as Unicode knows it (no-break and wide spaces too).
    static const QRegularExpression blanks(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    QStringList words;
    for (const QString& piece : query.split(blanks)) {
        QString w = foldSearch(piece);
        if (!w.isEmpty()) words.append(std::move(w));
    }
    if (words.isEmpty() || limit <= 0) return {};
    const QString whole = foldSearch(query);
    const QString& last = words.last();

    const auto index = indexOf(bundle);
    // One list per score (0 to 5), each in catalog order and no longer than
    // the limit: the first `limit` of them in score order are the answer,
    // without sorting every model that matched.
    constexpr int kScores = 6;
    std::array<std::vector<std::size_t>, kScores> byScore;
    // The worst score a model can still be shown with: a model comes after
    // every one kept so far of its score or better, so once those are
    // `limit`, a model that cannot score better is passed over before its
    // texts are searched (bench_model_search, the first key "m" over 5,000
    // models: 0.56 ms searching every model, 0.30 ms so).
    int keepable = kScores - 1;
    const auto ahead = [&](int score) {
        std::size_t n = 0;
        for (int s = 0; s < score; ++s) n += byScore[std::size_t(s)].size();
        return n;
    };
    // How well a model's own names start the query: 0 for a name that is
    // the query (or its last word), 2 for one that starts with it, else 4.
    const auto baseOf = [&](const model_search_impl::Entry& e) {
        for (const QString& o : e.own)
            if (o == whole || o == last) return 0;
        for (const QString& o : e.own)
            if (o.startsWith(whole) || o.startsWith(last)) return 2;
        return 4;
    };
    const auto matches = [&](const model_search_impl::Entry& e) {
        bool every = true;
        for (const QString& w : words)
            if (!e.all.contains(w)) {
                every = false;
                break;
            }
        if (every) return true;
        for (const QString& o : e.own)
            if (o.contains(whole)) return true;
        return false;
    };
    for (std::size_t at = 0; at < index->size() && keepable >= 0; ++at) {
        const model_search_impl::Entry& e = (*index)[at];
        if (e.near > keepable) continue;
        int base = 4;
        if (keepable - e.near < 4) {
            // Only a name that starts with the query can still be kept.
            base = baseOf(e);
            if (base + e.near > keepable || !matches(e)) continue;
        } else {
            if (!matches(e)) continue;
            base = baseOf(e);
        }
        const int score = base + e.near;
        auto& list = byScore[std::size_t(score)];
        if (list.size() < std::size_t(limit) && ahead(score) < std::size_t(limit)) list.push_back(at);
        while (keepable >= 0 && ahead(keepable + 1) >= std::size_t(limit)) --keepable;
    }
    std::vector<const CarModel*> out;
    for (const auto& list : byScore)
        for (std::size_t at : list) {
            if (out.size() == std::size_t(limit)) return out;
            out.push_back((*index)[at].model);
        }
    return out;
}

std::vector<const Variant*> newestFirst(const std::vector<const Variant*>& variants) {
    using namespace model_search_impl;
    const std::vector<const Variant*>& list = variants;
    // A repeated id keeps the position of its last copy.
    QHash<QString, std::size_t> position;
    for (std::size_t i = 0; i < list.size(); ++i) position.insert(list[i]->id, i);

    std::vector<QString> keys;
    keys.reserve(list.size());
    QHash<QString, qint64> start;  // generation key -> smallest start year
    for (const Variant* v : list) {
        const QString trim = v->trim.of(u"en");
        const qsizetype cut = trim.indexOf(QStringLiteral(" \u00B7 "));
        keys.push_back(cut < 0 ? trim : trim.left(cut));
        auto it = start.find(keys.back());
        if (it == start.end()) it = start.insert(keys.back(), 99999);
        *it = std::min(*it, v->yearFrom.value_or(0));
    }
    struct Item {
        const Variant* variant;
        qint64 year;
        std::size_t position;
    };
    std::vector<Item> items;
    items.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i)
        items.push_back({list[i], start.value(keys[i]), position.value(list[i]->id)});
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        if (a.year != b.year) return a.year > b.year;
        return a.position < b.position;
    });
    std::vector<const Variant*> out;
    out.reserve(items.size());
    for (const Item& it : items) out.push_back(it.variant);
    return out;
}

}  // namespace mer
