#pragma once
// One stock item of the desk: its page (prices, codes, sales, the count
// correction and its moves) and the form that creates or changes it.
#include "lib/core/desk/stock.h"
#include "toolkit/tk.h"

#include <memory>
#include <optional>

namespace mer {

class AppLocalizations;

// The words of a stock move's reason; anything unknown reads as a count.
QString moveReason(const AppLocalizations& l, const QString& reason);

// Opened with the item's id, and with the item itself when the caller has it
// (then shown at once while the full item loads).
class StockItemScreen : public tk::StatefulWidget {
public:
    struct Args {
        qint64 id = 0;
        std::optional<ShopItem> item;
        tk::Key key;
    };
    explicit StockItemScreen(Args a) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    Args args;
};

// A new item without `item`, else the item to change. Pushed on a route whose
// result type is ShopItem, it answers the saved item.
class StockItemForm : public tk::StatefulWidget {
public:
    struct Args {
        std::optional<ShopItem> item;
        tk::Key key;
    };
    explicit StockItemForm(Args a = {}) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    Args args;
};

// The field that has the keyboard lets go of it.
void dropKeyboardFocus(tk::BuildContext& context);

}  // namespace mer
