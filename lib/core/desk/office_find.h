#pragma once
// The desk search over what this computer keeps of the desk (jobs, contacts,
// cars, stock items), for typing while the server cannot be reached. Texts
// are folded once when added (lower case, Latin digits; phones and plates
// also without their separators); a look-up takes the rarest pair of letters
// of the term, checks only the rows holding that pair, and a term that
// extends the previous one checks only the previous hits.
#include "lib/core/base/json_view.h"
#include "lib/core/desk/office_more.h"
#include "lib/core/workshop/shop_links.h"
#include "runtime/json.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

namespace mer {

class DeskFinder {
public:
    // A hit and the texts it is found by.
    void add(FindHit hit, const QStringList& texts);
    std::size_t size() const { return rows_.size(); }

    // The rows whose texts hold the term, in the order added, at most `limit`.
    // A term of fewer than 2 characters finds nothing.
    std::vector<FindHit> find(const QString& term, std::size_t limit = 50);

    // Lower case, Arabic-Indic and Persian digits made Latin.
    static QString fold(QStringView text);
    // The term as looked for: folded and trimmed; a term of only digits and
    // phone separators loses the separators.
    static QString foldTerm(QStringView text);

    // The kept rows of the desk's own indexes: "idx.people" (customers),
    // "idx.cars" and "idx.items" entries (objects of rows by id).
    void addPeople(JsonView entry);
    void addCars(JsonView entry);
    void addItems(JsonView entry);
    // The workshop's jobs as its job list gives them.
    void addJobs(const std::vector<PlaceJob>& jobs);

private:
    struct Row {
        FindHit hit;
        QString hay;  // the folded texts, each ended by '\n'
    };
    static quint32 pairAt(const QString& text, qsizetype i) {
        return (quint32(text[i].unicode()) << 16) | text[i + 1].unicode();
    }
    void indexRow(quint32 row);

    std::vector<Row> rows_;
    QHash<quint32, std::vector<quint32>> pairs_;
    QString lastTerm_;
    std::vector<quint32> lastRows_;  // every row holding lastTerm_
};

}  // namespace mer
