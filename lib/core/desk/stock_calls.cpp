/*
 * Builds the requests of the stock screens and turns the answers into records. Plain reads and
 * writes that must go out now pass through `call`, writes that may wait in the queue pass through
 * `write` with their kind, and the item pages take a third way that reads the answer's text
 * directly. Price labels go to the service client itself, since they come back as bytes. The
 * object keeps only pointers to the client and the desk layer, so both must outlive it and the
 * tasks it starts.
 */
#include "lib/core/desk/stock_calls.h"
#include "lib/core/desk/desk_caller.h"
#include "lib/core/desk/offline/desk_kinds.h"

#include "lib/core/base/format_error.h"
#include "lib/core/base/json_aside.h"
#include "lib/core/base/json_read.h"
#include "lib/core/service/api_read.h"

#include <QStringList>
#include <chrono>
#include <string>

namespace mer {

namespace {

// Id 7 with "count" gives "/shop/items/7/count"; without a rest there is no trailing slash.
QString stockItemPath(qint64 id, QStringView rest = {}) {
    QString p = QStringLiteral("/shop/items/") + pathSegment(id);
    if (!rest.isEmpty()) p += u'/' + rest.toString();
    return p;
}

// The rest is appended as it is, so a caller that puts a variable part into it must pass that part
// through pathSegment first.
QString stockAskPath(qint64 id, QStringView rest) {
    return QStringLiteral("/shop/parts-asks/") + pathSegment(id) + u'/' + rest.toString();
}

// The query of a list: "q" when the trimmed text is not empty, then the rest.
ApiQuery stockSearchQuery(const QString& search) {
    // A search of blanks only gives the same query as no search at all.
    ApiQuery q;
    const QString t = search.trimmed();
    if (!t.isEmpty()) q.emplace_back(QStringLiteral("q"), t);
    return q;
}

// Makes a list without search, filter or later page go out with no query rather than an empty one.
std::optional<ApiQuery> stockQueryOrNone(ApiQuery q) {
    if (q.empty()) return std::nullopt;
    return q;
}

// A page of items, read straight from the answer's text into its rows (on a
// worker thread when long, while the screen that asked for it goes on
// drawing), through the sign-in runner.
rt::Task<ItemsPage> readPage(ApiClient* api, DeskEntry* desk, AuthedRun authed, RunContext run, QString path,
                             std::optional<ApiQuery> query) {
    // The lambda holds copies because it can be called after this function has returned and its
    // parameters are gone. Two readers are handed over, one for the answer's text and one for a
    // parsed document, and they must give the same page for the same answer.
    return runAuthedFor<ItemsPage>(std::move(authed), [api, desk, run, path, query]() {
        return apiCallRead<ItemsPage>(api, *desk, run, "GET", path, query, &ItemsPage::read, &ItemsPage::of);
    });
}

}  // namespace

// Hands the runner a copy, so the stored one stays usable for the next request.
rt::Task<void> Stock::authed(std::function<rt::Task<void>()> request) const {
    return runAuthed(authed_, std::move(request));
}

rt::Task<rt::Json> Stock::call(RunContext run, QByteArray method, QString path, std::optional<rt::Json> body,
                               std::optional<ApiQuery> query) const {
    return deskCall(api_, desk_, authed_, std::move(run), std::move(method), std::move(path), std::move(body), std::move(query));
}

// The kind is passed on as a view without a copy here, so its text must stay valid for as long as
// the write needs it; the callers use the desk_kind names.
rt::Task<rt::Json> Stock::write(RunContext run, QStringView kind, QString path, std::optional<rt::Json> body) const {
    return deskWrite(api_, desk_, authed_, std::move(run), kind, std::move(path), std::move(body));
}

rt::Task<ItemsPage> Stock::items(RunContext run, QString search, std::optional<QString> show, qint64 page) const {
    ApiQuery q = stockSearchQuery(search);
    if (show) q.emplace_back(QStringLiteral("show"), *show);
    // Pages up to 1 are left out, so the first page has one form only. Search " oil ", show "low"
    // and page 2 give q=oil, show=low, page=2, in that order.
    if (page > 1) q.emplace_back(QStringLiteral("page"), QString::number(page));
    auto read = readPage(api_, desk_, authed_, std::move(run), QStringLiteral("/shop/items"), stockQueryOrNone(std::move(q)));
    co_return co_await std::move(read);
}

rt::Task<ShopItem> Stock::item(RunContext run, qint64 id) const {
    auto t = call(std::move(run), "GET", stockItemPath(id));
    // An answer that is not an object gives a default item with id 0 instead of an error.
    co_return ShopItem::of(co_await std::move(t));
}

rt::Task<ItemsPage> Stock::countList(RunContext run, QString search, qint64 page) const {
    ApiQuery q = stockSearchQuery(search);
    if (page > 1) q.emplace_back(QStringLiteral("page"), QString::number(page));
    auto read = readPage(api_, desk_, authed_, std::move(run), QStringLiteral("/shop/items/count"), stockQueryOrNone(std::move(q)));
    co_return co_await std::move(read);
}

rt::Task<ShopItem> Stock::count(RunContext run, qint64 id, QString now, QString note) const {
    rt::Json body = rt::Json::object();
    // The count travels as text exactly as given, so no number is parsed or rounded here; only the
    // note is trimmed, and left out when blank.
    body["now"] = rt::toUtf8(now);
    if (const QString n = note.trimmed(); !n.isEmpty()) body["note"] = rt::toUtf8(n);
    auto t = write(std::move(run), desk_kind::itemCount, stockItemPath(id, u"count"), std::move(body));
    co_return ShopItem::of(co_await std::move(t));
}

rt::Task<qint64> Stock::countSave(RunContext run, std::vector<std::pair<qint64, QString>> counts) const {
    rt::Json now = rt::Json::object();
    // JSON keys are texts, so ids are written out. For an id listed twice the later non-blank
    // count wins: (7, " 12 "), (9, ""), (7, "13") sends {"7": "13"}. If every count is blank the
    // write still goes out, with an empty "now".
    for (const auto& [id, value] : counts)
        if (const QString v = value.trimmed(); !v.isEmpty()) now[std::to_string(id)] = rt::toUtf8(v);
    rt::Json body = rt::Json::object();
    body["now"] = std::move(now);
    auto t = write(std::move(run), desk_kind::stockCount, QStringLiteral("/shop/items/count"), std::move(body));
    const rt::Json reply = co_await std::move(t);
    co_return jTruncated(jField(reply, "counted")).value_or(0);
}

rt::Task<Reorder> Stock::reorder(RunContext run) const {
    auto t = call(std::move(run), "GET", QStringLiteral("/shop/items/reorder"));
    co_return Reorder::of(co_await std::move(t));
}

rt::Task<QByteArray> Stock::labels(std::vector<qint64> ids, int copies) const {
    QStringList idTexts;
    for (qint64 id : ids) idTexts.append(QString::number(id));
    ApiQuery query{{QStringLiteral("ids"), idTexts.join(u',')}, {QStringLiteral("copies"), QString::number(copies)}};
    ApiClient* api = api_;
    QByteArray bytes;
    // The request returns nothing, so the PDF comes out through the reference to `bytes`. That
    // holds because this coroutine waits for the runner before it returns, which keeps `bytes`
    // alive; the other values are copied in.
    auto r = authed([api, query, &bytes]() -> rt::Task<void> {
        auto c = api->bytes(QStringLiteral("/shop/items/labels"), query, std::chrono::milliseconds(60000));
        bytes = co_await std::move(c);
    });
    co_await std::move(r);
    co_return bytes;
}

// Keeps just the number of imported rows; use importRows when the refused ones must be shown.
rt::Task<qint64> Stock::importCsv(RunContext run, QString csv) const {
    auto t = importRows(std::move(run), std::move(csv));
    const StockImport done = co_await std::move(t);
    co_return done.imported;
}

rt::Task<StockImport> Stock::importRows(RunContext run, QString csv) const {
    rt::Json body = rt::Json::object();
    // The text is sent untouched, without trimming or checking its rows here.
    body["csv"] = rt::toUtf8(csv);
    auto t = call(std::move(run), "POST", QStringLiteral("/shop/items/import"), std::move(body));
    const rt::Json reply = co_await std::move(t);
    co_return StockImport::of(reply);
}

rt::Task<ItemsExport> Stock::exportCsv(RunContext run) const {
    auto t = call(std::move(run), "GET", QStringLiteral("/shop/items/export"));
    const rt::Json reply = co_await std::move(t);
    ItemsExport out;
    const rt::Json& csv = jField(reply, "csv");
    // Null gives an empty export, while any other value that is not a text is an error, so it
    // cannot be saved as a file by mistake. A missing or empty file name keeps "items.csv".
    if (!csv.is_null() && !csv.is_string()) throw FormatError("\"csv\" is not a text");
    if (auto read = jText(csv)) out.csv = *read;
    if (auto name = jNonEmpty(jField(reply, "filename"))) out.filename = *name;
    co_return out;
}

rt::Task<ShopItem> Stock::saveItem(RunContext run, std::optional<qint64> id, rt::Json body) const {
    // The id decides both kind and path: 7 is an edit at "/shop/items/7", none is a new item at
    // "/shop/items". Only the chosen branch runs, so moving the body in both is fine.
    auto t = id ? write(std::move(run), desk_kind::itemEdit, stockItemPath(*id), std::move(body))
                : write(std::move(run), desk_kind::itemNew, QStringLiteral("/shop/items"), std::move(body));
    co_return ShopItem::of(co_await std::move(t));
}

rt::Task<std::vector<Supplier>> Stock::suppliers(RunContext run, QString search) const {
    auto t = call(std::move(run), "GET", QStringLiteral("/shop/purchases/suppliers"), std::nullopt,
                  stockQueryOrNone(stockSearchQuery(search)));
    const rt::Json reply = co_await std::move(t);
    const rt::Json& data = jField(reply, "data");
    // Checked by hand because the list is the whole result and no record's `of` reads the answer
    // around it.
    if (!data.is_null() && !data.is_array()) throw FormatError("\"data\" is not a list");
    co_return jList(data, Supplier::of);
}

rt::Task<BuyFind> Stock::buyItems(RunContext run, QString search) const {
    // Unlike the other searches, "q" is always sent here, even when it is empty.
    ApiQuery q{{QStringLiteral("q"), search.trimmed()}};
    auto t = call(std::move(run), "GET", QStringLiteral("/shop/purchases/items"), std::nullopt, std::move(q));
    co_return BuyFind::of(co_await std::move(t));
}

rt::Task<BuyDone> Stock::buy(RunContext run, rt::Json body) const {
    auto t = write(std::move(run), desk_kind::purchase, QStringLiteral("/shop/purchases"), std::move(body));
    const rt::Json reply = co_await std::move(t);
    // A reply without these members gives id 0 and an empty number, not an error.
    co_return BuyDone{jTruncated(jField(reply, "id")).value_or(0), jNonEmpty(jField(reply, "no")).value_or(QString())};
}

// This read and the four board actions below all answer with the whole board, so a caller can
// replace the one it shows without asking again.
rt::Task<PartsBoard> Stock::partsAsks(RunContext run) const {
    auto t = call(std::move(run), "GET", QStringLiteral("/shop/parts-asks"));
    co_return PartsBoard::of(co_await std::move(t));
}

// The three texts have the same type, so arguments in the wrong order still compile: car and note
// come before what. "what" is sent even when blank; the other two are then left out.
rt::Task<PartsBoard> Stock::ask(RunContext run, QString car, QString note, QString what) const {
    rt::Json body = rt::Json::object();
    body["what"] = rt::toUtf8(what.trimmed());
    if (const QString c = car.trimmed(); !c.isEmpty()) body["car"] = rt::toUtf8(c);
    if (const QString n = note.trimmed(); !n.isEmpty()) body["note"] = rt::toUtf8(n);
    auto t = call(std::move(run), "POST", QStringLiteral("/shop/parts-asks"), std::move(body));
    co_return PartsBoard::of(co_await std::move(t));
}

rt::Task<PartsBoard> Stock::offer(RunContext run, qint64 askId, QString currency, std::optional<QString> note,
                                  QString price) const {
    rt::Json body = rt::Json::object();
    body["price"] = rt::toUtf8(price);
    body["currency"] = rt::toUtf8(currency);
    // No note and a blank note send the same body.
    if (note)
        if (const QString n = note->trimmed(); !n.isEmpty()) body["note"] = rt::toUtf8(n);
    auto t = call(std::move(run), "POST", stockAskPath(askId, u"offer"), std::move(body));
    co_return PartsBoard::of(co_await std::move(t));
}

rt::Task<PartsBoard> Stock::take(RunContext run, qint64 askId, qint64 offerId) const {
    // The offer id is made a path segment here because the helper adds the rest unchanged: ask 7
    // and offer 3 give "/shop/parts-asks/7/take/3". The QString built for the view lives until the
    // path has been made.
    auto t = call(std::move(run), "POST", stockAskPath(askId, QString(QStringLiteral("take/") + pathSegment(offerId))));
    co_return PartsBoard::of(co_await std::move(t));
}

rt::Task<PartsBoard> Stock::closeAsk(RunContext run, qint64 askId) const {
    // The path says everything, so no body is sent.
    auto t = call(std::move(run), "POST", stockAskPath(askId, u"close"));
    co_return PartsBoard::of(co_await std::move(t));
}

}  // namespace mer
