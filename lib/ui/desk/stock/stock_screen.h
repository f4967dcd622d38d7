#pragma once
// The desk's stock: every part and labour item, searched, filtered and paged,
// with the stock file's export and import and the parts chosen for price
// labels.
#include "lib/core/desk/stock.h"
#include "toolkit/tk.h"

#include <QByteArray>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace mer {

// The largest stock file taken for an import. No limit is set for the stock
// file itself; a stock of 20,000 parts is about 2 MB as CSV, so this bound
// lies far beyond any real stock and only keeps a wrong pick (a film, a disk
// image) from being read into memory whole.
inline constexpr qint64 kStockImportMaxBytes = qint64(32) << 20;

class StockScreen : public tk::StatefulWidget {
public:
    struct Args {
        tk::Key key;
    };
    explicit StockScreen(Args a = {}) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    Args args;
};

// The card of one item; `chosen` adds a check box (ticked when true).
struct ItemTileArgs {
    ShopItem item;
    tk::VoidCallback onTap;
    std::optional<bool> chosen;
    tk::Key key;
};
class ItemTile : public tk::StatelessWidget {
public:
    explicit ItemTile(ItemTileArgs a) : tk::StatelessWidget(a.key), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    ItemTileArgs args;
};

// Asks how many labels of each part (1 to 50, `start` shown first); none
// when the user cancels.
rt::Task<std::optional<int>> askCopies(tk::BuildContext& context, int start = 1);
// Fetches the label PDF of `ids` and shares it as "labels.pdf"; a failure is
// shown as a snack message, never passed on.
rt::Task<void> shareLabels(tk::ContextRef context, std::vector<qint64> ids, int copies);

}  // namespace mer
