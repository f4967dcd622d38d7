#pragma once
// The queued desk writes seen on desk answers: every page read while a write
// waits shows it (a new job on the jobs list, a payment on the bill and in the
// till, a sale lowering stock). Also the answer of a queued write, the page it
// changes, and the provisional number of things made offline.
#include "lib/core/desk/desk_records.h"
#include "runtime/json.h"

#include <QString>
#include <functional>
#include <map>
#include <optional>

namespace mer {

using DeskQuery = std::map<QString, QString>;

// What the overlay reads beside the write and the answer, made by the desk
// for each answer: the word behind names and numbers of things made offline,
// the local date ("YYYY-MM-DD"), the server ids the service gave temporary
// ids, and the offline index row of a stock item.
struct DeskLook {
    QString provisionalWord;
    QString today;
    const std::map<qint64, qint64>* ids = nullptr;
    std::function<std::optional<rt::Json>(qint64)> item;

    qint64 mapId(qint64 id) const;
    QString mapPath(const QString& path) const;
    std::optional<rt::Json> itemSeen(qint64 id) const;
};

// Applies one waiting write to one answer of a read of `path` (mapped) with
// `query`. Changes the answer in place and returns it, or makes a page for a
// read of the write's own new thing; nothing when there is no answer and none
// is made.
std::optional<rt::Json> deskOverlay(const DeskLook& look, const DeskQueuedWrite& out, const QString& path,
                                    const DeskQuery& query, std::optional<rt::Json> answer);

// A typed amount: a number as it is; a text with Arabic-Indic or Persian
// digits, the Arabic decimal separator, commas, blanks and the Arabic
// thousands separator read as a decimal number; anything else none.
std::optional<rt::Json> deskAmount(const rt::Json& value);

// The page a write changes, on its path after `mapPath`; none for kinds that
// change no single page.
std::optional<QString> deskAnswerPath(const DeskQueuedWrite& write, const std::function<QString(const QString&)>& mapPath);

// A small answer made from the write itself, for kinds that have one.
std::optional<rt::Json> deskMadeAnswer(const DeskLook& look, const DeskQueuedWrite& write);

// "W-", "S-" or "P-" and the provisional word ("-" and the word for other kinds).
QString deskProvisionalNo(const DeskLook& look, const QString& kind);

}  // namespace mer
