#pragma once
// The desk's stock records: items with their moves and sales, item pages,
// reorder suggestions, purchase lookups and the board of part asks between
// workshops. Read by the stock rules: whole numbers never parse texts, numbers
// fall to 0, and a list member that is neither a list nor null fails the
// reading with a FormatError.
#include "runtime/json.h"

#include <QString>
#include <optional>
#include <string_view>
#include <vector>

namespace mer {

struct ItemMove {
    std::optional<QString> at, doc, note;
    QString reason = QStringLiteral("count");
    double qty = 0;    // the change
    double after = 0;  // the quantity after it

    static ItemMove of(const rt::Json& json);
};

struct ItemSold {
    double q30 = 0, q90 = 0;
    std::optional<qint64> min;  // suggested low mark

    static ItemSold of(const rt::Json& json);
};

struct ShopItem {
    qint64 id = 0;
    QString kind = QStringLiteral("part");
    QString name;
    QString currency = QStringLiteral("IQD");
    std::optional<QString> sku, barcode, brand, fits, place;
    double price = 0;
    double qty = 0;  // may be below zero
    double minQty = 0;
    std::optional<double> wholesale, cost;
    bool active = true;
    bool low = false;
    std::optional<ItemSold> sold;
    std::vector<ItemMove> moves;

    bool part() const { return kind == u"part"; }
    // Brand, fits, sku and barcode that are present, joined by " · ".
    QString sub() const;
    // A part below zero, or one the server counts as low.
    bool wanting() const { return part() && (qty < 0 || low); }
    static ShopItem of(const rt::Json& json);
    // Reads one member of an item's object into it as of() reads it (an
    // unknown key changes nothing); of() is take() for every member.
    void take(std::string_view key, const rt::Json& value);
};

struct Worth {
    QString currency = QStringLiteral("IQD");
    double cost = 0;
};

struct ItemsPage {
    std::vector<ShopItem> data;
    qint64 page = 1;
    qint64 low = 0;
    bool more = false;
    std::vector<Worth> worth;

    static ItemsPage of(const rt::Json& json);
    // The page of an answer's text (UTF-8 JSON), read straight into its items
    // without the document in between, as of() reads the parsed document (a
    // document that is not an object gives the empty page, as an answer that
    // is not an object reads as {}). Raises rt::JsonError for a text that
    // parseJson refuses (within the same bounds), then FormatError as of().
    static ItemsPage read(std::string_view utf8);
};

struct LastBought {
    std::optional<QString> supplier;
    double price = 0;
    QString currency = QStringLiteral("IQD");
};

struct ReorderRow {
    ShopItem item;
    double q30 = 0, q90 = 0;
    std::optional<qint64> days, min;
    qint64 order = 1;
    std::optional<LastBought> last;

    static ReorderRow of(const rt::Json& json);
};

struct Reorder {
    QString text;  // the list ready to copy or send
    std::vector<ReorderRow> data;

    static Reorder of(const rt::Json& json);
};

struct Supplier {
    qint64 id = 0;
    QString name;
    std::optional<QString> phone;

    static Supplier of(const rt::Json& json);
};

struct BuyItem {
    qint64 id = 0;
    QString name;
    QString currency = QStringLiteral("IQD");
    std::optional<QString> brand;
    double qty = 0;
    std::optional<double> cost;
    bool exact = false;

    static BuyItem of(const rt::Json& json);
};

struct BuyFind {
    double rate = 1320;  // dinars for one US dollar
    std::vector<BuyItem> data;

    static BuyFind of(const rt::Json& json);
};

struct AskOffer {
    qint64 id = 0;
    QString shop;
    QString currency = QStringLiteral("IQD");
    std::optional<QString> city, phone, note;
    double price = 0;
    bool taken = false;

    static AskOffer of(const rt::Json& json);
};

struct MyAsk {
    qint64 id = 0;
    QString what;
    QString status = QStringLiteral("open");
    std::optional<QString> car, note, at;
    std::vector<AskOffer> offers;

    bool open() const { return status == u"open"; }
    static MyAsk of(const rt::Json& json);
};

struct MyOffer {
    double price = 0;
    QString currency = QStringLiteral("IQD");
    std::optional<QString> note;
};

struct OtherAsk {
    qint64 id = 0;
    QString what;
    std::optional<QString> car, note, city, at;
    std::optional<MyOffer> mine;

    static OtherAsk of(const rt::Json& json);
};

struct TakenOffer {
    qint64 id = 0;
    QString what;
    QString shop;
    std::optional<QString> phone;

    static TakenOffer of(const rt::Json& json);
};

struct PartsBoard {
    bool sees = false;
    std::vector<MyAsk> mine;
    std::vector<OtherAsk> others;
    std::vector<TakenOffer> taken;

    static PartsBoard of(const rt::Json& json);
};

}  // namespace mer
