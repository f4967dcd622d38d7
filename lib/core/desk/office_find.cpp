/*
 * Answers desk searches from memory, using a folded text per row and an index from letter pairs to
 * row numbers. The add methods turn desk entries into hits and pass them to add, which stores the
 * row, indexes it and drops the remembered search. A search folds its term the same way, picks a
 * small pool of candidate rows and confirms each by a plain substring test. Row numbers are
 * positions in rows_, so rows may only be appended while the index and the remembered hits refer
 * to them.
 */
#include "lib/core/desk/office_find.h"

#include "lib/core/base/json_view.h"
#include "lib/core/workshop/lenient.h"

#include <algorithm>
#include <limits>

namespace mer {
namespace office_find_rules {

// At least one digit is required, and other characters may only be separators: "0770-123 45"
// passes, while "12-A" and "--" do not.
bool phoneish(QStringView t) {
    bool digit = false;
    for (QChar c : t) {
        if (c.isDigit()) {
            digit = true;
            continue;
        }
        if (c != u' ' && c != u'-' && c != u'+' && c != u'(' && c != u')' && c != u'.') return false;
    }
    return digit;
}

QString digitsOnly(QStringView t) {
    QString out;
    for (QChar c : t)
        if (c.isDigit()) out += c;
    return out;
}

// A text as it is, an integer (of any size) by its digits; anything else
// is empty.
QString textAt(JsonView obj, const char* key) {
    const JsonView v = obj[key];
    if (v.isInteger()) return v.textForm();
    return v.text().value_or(QString());
}

std::optional<qint64> idAt(JsonView obj, const char* key) { return obj[key].truncated(); }

// Builds the second line of a hit from the parts that are not empty: "A12" and "Sam" give "A12 ·
// Sam", an empty plate and "Sam" give "Sam", and no parts at all give none.
std::optional<QString> some(const QStringList& parts) {
    QStringList kept;
    for (const QString& p : parts)
        if (!p.isEmpty()) kept << p;
    if (kept.isEmpty()) return std::nullopt;
    return kept.join(QStringLiteral(" · "));
}

}  // namespace office_find_rules

// Rows and terms must both pass through this, because the later comparison is case-sensitive and
// exact.
QString DeskFinder::fold(QStringView text) { return latinDigits(text).toLower(); }

// "0770-12" becomes "077012" and so meets the separator-free copy that add stores, while "AB-12"
// only becomes "ab-12" because of its letters.
QString DeskFinder::foldTerm(QStringView text) {
    const QString t = fold(text).trimmed();
    return office_find_rules::phoneish(t) ? office_find_rules::digitsOnly(t) : t;
}

void DeskFinder::add(FindHit hit, const QStringList& texts) {
    Row row{std::move(hit), QString()};
    for (const QString& t : texts) {
        if (t.isEmpty()) continue;
        const QString f = fold(t);
        row.hay += f;
        // The line break keeps a term from matching across the end of one text and the start of
        // the next.
        row.hay += u'\n';
        if (office_find_rules::phoneish(f)) {
            const QString d = office_find_rules::digitsOnly(f);
            // The text "12-34" is stored as both "12-34" and "1234"; one without separators would
            // be the same twice and is stored once.
            if (d != f) row.hay += d + u'\n';
        }
    }
    rows_.push_back(std::move(row));
    // The row must already be in rows_, since indexRow reads its text from there.
    indexRow(quint32(rows_.size() - 1));
    // The remembered hits were complete only for the rows present at that search; kept, they would
    // hide the new row from a longer term.
    lastTerm_.clear();
    lastRows_.clear();
}

void DeskFinder::indexRow(quint32 row) {
    const QString& hay = rows_[row].hay;
    for (qsizetype i = 0; i + 1 < hay.size(); ++i) {
        if (hay[i] == u'\n' || hay[i + 1] == u'\n') continue;
        std::vector<quint32>& list = pairs_[pairAt(hay, i)];
        // Rows are indexed in rising order, so looking at the last entry is enough to avoid
        // duplicates. In "anan" the second "an" finds the row already there. The lists stay
        // sorted, which gives hits in the order added.
        if (list.empty() || list.back() != row) list.push_back(row);
    }
}

std::vector<FindHit> DeskFinder::find(const QString& typed, std::size_t limit) {
    const QString term = foldTerm(typed);
    std::vector<FindHit> out;
    // A shorter term has no pair to look up. Leaving here keeps the remembered search, which still
    // matches its own term.
    if (term.size() < 2) return out;

    // The rows to check: the previous hits when the term extends the
    // previous term, else the rows of the term's rarest pair of letters.
    const std::vector<quint32>* pool = nullptr;
    std::vector<quint32> previous;
    // A text holding the new term also holds any part of it, so going from "to" to "toy" needs
    // only the earlier hits. Going back from "toy" to "to" fails this test and uses the index.
    if (!lastTerm_.isEmpty() && term.contains(lastTerm_)) {
        previous = std::move(lastRows_);
        pool = &previous;
    } else {
        std::size_t best = std::numeric_limits<std::size_t>::max();
        static const std::vector<quint32> kNone;
        pool = &kNone;
        for (qsizetype i = 0; i + 1 < term.size(); ++i) {
            const auto it = pairs_.constFind(pairAt(term, i));
            // A pair that no row holds rules out the whole term, so the pool is emptied even if an
            // earlier pair had rows.
            if (it == pairs_.cend()) {
                pool = &kNone;
                break;
            }
            if (it->size() < best) {
                best = it->size();
                pool = &*it;
            }
        }
    }
    std::vector<quint32> hits;
    // Sharing one pair is not yet a match: for "abc" the pool may come from "bc", and a row with
    // "bcd" alone is dropped here.
    for (quint32 r : *pool)
        if (rows_[r].hay.contains(term)) hits.push_back(r);
    // The limit cuts only what is returned. With 200 hits and a limit of 50, all 200 are
    // remembered, as the next longer term must search them all.
    for (std::size_t i = 0; i < hits.size() && out.size() < limit; ++i) out.push_back(rows_[hits[i]].hit);
    lastTerm_ = term;
    lastRows_ = std::move(hits);
    return out;
}

void DeskFinder::addPeople(JsonView entry) {
    entry.eachMember([&](const QString&, JsonView r) {
        const auto id = office_find_rules::idAt(r, "id");
        if (!id) return;
        const QString kind = office_find_rules::textAt(r, "kind");
        // A row without a kind counts as a customer; other kinds are passed over.
        if (!kind.isEmpty() && kind != u"customer") return;
        const QString name = office_find_rules::textAt(r, "name"), phone = office_find_rules::textAt(r, "phone");
        FindHit hit;
        hit.kind = QStringLiteral("customer");
        hit.id = *id;
        hit.name = name;
        hit.sub = office_find_rules::some({phone});
        add(std::move(hit), {name, phone});
    });
}

void DeskFinder::addCars(JsonView entry) {
    entry.eachMember([&](const QString&, JsonView r) {
        const auto id = office_find_rules::idAt(r, "id");
        if (!id) return;
        const JsonView who = r["contact"];
        QString label = office_find_rules::textAt(r, "label");
        // The name stands in when the label is empty, both as the title and as a searched text.
        if (label.isEmpty()) label = office_find_rules::textAt(r, "name");
        const QString plate = office_find_rules::textAt(r, "plate"), owner = office_find_rules::textAt(who, "name"), phone = office_find_rules::textAt(who, "phone");
        FindHit hit;
        hit.kind = QStringLiteral("car");
        hit.id = *id;
        hit.name = label;
        hit.sub = office_find_rules::some({plate, owner});
        hit.contactId = office_find_rules::idAt(who, "id");
        // The VIN and the owner's phone are searched but not shown, so a hit may come from a text
        // its two lines do not contain.
        add(std::move(hit), {label, plate, office_find_rules::textAt(r, "vin"), owner, phone});
    });
}

void DeskFinder::addJobs(const std::vector<PlaceJob>& jobs) {
    for (const PlaceJob& j : jobs) {
        FindHit hit;
        hit.kind = QStringLiteral("job");
        hit.id = j.id;
        // A job without a car is titled by its number, which then appears in the second line as
        // well.
        hit.name = j.car.value_or(j.no);
        hit.sub = office_find_rules::some({j.no, j.name.value_or(QString())});
        add(std::move(hit), {j.no, j.car.value_or(QString()), j.name.value_or(QString()), j.phone.value_or(QString())});
    }
}

void DeskFinder::addItems(JsonView entry) {
    entry.eachMember([&](const QString&, JsonView r) {
        const auto id = office_find_rules::idAt(r, "id");
        if (!id) return;
        const QString name = office_find_rules::textAt(r, "name"), brand = office_find_rules::textAt(r, "brand");
        FindHit hit;
        hit.kind = QStringLiteral("item");
        hit.id = *id;
        hit.name = name;
        hit.sub = office_find_rules::some({brand});
        // SKU, barcode and fits can be searched, though only the brand is shown under the name.
        add(std::move(hit), {name, brand, office_find_rules::textAt(r, "sku"), office_find_rules::textAt(r, "barcode"), office_find_rules::textAt(r, "fits")});
    });
}

}  // namespace mer
