#pragma once
// The typed client of the desk's stock endpoints: items, stocktake, reorder,
// price labels, import and export, purchases and part asks between
// workshops. It holds no state; the desk layer under the service client
// queues, caches and replays. Writes sent at once (import and the part asks)
// reuse the key of the user's action when `run` carries one
// (RunContext::withWriteKey).
#include "lib/core/carlog/sync_queue.h"
#include "lib/core/desk/stock.h"
#include "lib/core/desk/stock_file.h"
#include "lib/core/service/api_client.h"
#include "lib/core/service/desk_entry.h"
#include "lib/core/service/run_context.h"
#include "runtime/json.h"
#include "runtime/task.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <optional>
#include <utility>
#include <vector>

namespace mer {


struct ItemsExport {
    QString csv;
    QString filename = QStringLiteral("items.csv");
};

struct BuyDone {
    qint64 id = 0;
    QString no;
};

class Stock {
public:
    Stock(ApiClient& api, DeskEntry& desk, AuthedRun authed)
        : api_(&api), desk_(&desk), authed_(requiredRun(std::move(authed))) {}

    rt::Task<ItemsPage> items(RunContext run, QString search, std::optional<QString> show, qint64 page = 1) const;
    rt::Task<ShopItem> item(RunContext run, qint64 id) const;
    rt::Task<ItemsPage> countList(RunContext run, QString search, qint64 page = 1) const;
    rt::Task<ShopItem> count(RunContext run, qint64 id, QString now, QString note) const;
    // Item id -> counted quantity; blank counts are left out. Gives "counted".
    rt::Task<qint64> countSave(RunContext run, std::vector<std::pair<qint64, QString>> counts) const;
    rt::Task<Reorder> reorder(RunContext run) const;
    // The PDF of price labels; past the desk layer (needs the network).
    rt::Task<QByteArray> labels(std::vector<qint64> ids, int copies) const;
    rt::Task<qint64> importCsv(RunContext run, QString csv) const;
    rt::Task<ItemsExport> exportCsv(RunContext run) const;
    // PUT /shop/items/<id> with an id, POST /shop/items without.
    rt::Task<ShopItem> saveItem(RunContext run, std::optional<qint64> id, rt::Json body) const;
    rt::Task<std::vector<Supplier>> suppliers(RunContext run, QString search) const;
    rt::Task<BuyFind> buyItems(RunContext run, QString search) const;
    rt::Task<BuyDone> buy(RunContext run, rt::Json body) const;
    rt::Task<PartsBoard> partsAsks(RunContext run) const;
    rt::Task<PartsBoard> ask(RunContext run, QString car, QString note, QString what) const;
    rt::Task<PartsBoard> offer(RunContext run, qint64 askId, QString currency, std::optional<QString> note,
                               QString price) const;
    rt::Task<PartsBoard> take(RunContext run, qint64 askId, qint64 offerId) const;
    rt::Task<PartsBoard> closeAsk(RunContext run, qint64 askId) const;
    // The import with the rows the desk refused, each by its line.
    rt::Task<StockImport> importRows(RunContext run, QString csv) const;

private:
    // A write of one of the desk's kinds (desk_kind::...): queued while it cannot be sent.
    rt::Task<rt::Json> write(RunContext run, QStringView kind, QString path,
                             std::optional<rt::Json> body = std::nullopt) const;
    rt::Task<rt::Json> call(RunContext run, QByteArray method, QString path, std::optional<rt::Json> body = std::nullopt,
                            std::optional<ApiQuery> query = std::nullopt) const;
    rt::Task<void> authed(std::function<rt::Task<void>()> request) const;

    ApiClient* api_;
    DeskEntry* desk_;
    AuthedRun authed_;
};

}  // namespace mer
