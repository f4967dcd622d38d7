// The desk's money and stock from end to end in a real window on an X server
// (an Xvfb this test starts itself), over the real HTTP client against a
// loopback desk service kept in memory: the day's till opened, an expense
// written and the day closed; a purchase from a supplier that adds stock;
// price labels made as a PDF; the stock exported to CSV and imported back
// into an empty workshop with nothing twice; a stocktake that sets the
// counted quantities; two parts sold from stock
// through a bill and both given back. The real program is started from its
// root for a staff member of the workshop in workshop mode, and every page is
// reached through the workshop shell's more tab by clicking its tiles. The
// label PDF the service makes is read back with pdftoppm
// (desk-e2e-LANG-labels-pdf-*.png). Screenshots of each step in English and
// Arabic (desk-e2e-*.png in the test's build folder).
#include "lib/controller/app_controller.h"
#include "lib/controller/secret_store.h"
#include "lib/core/storage/blob_store.h"
#include "lib/core/storage/kv_store.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/route_table.h"
#include "lib/ui/app/theme.h"
#include "lib/ui/desk/money/cash_screen.h"
#include "lib/ui/desk/stock/buy_screen.h"
#include "lib/ui/desk/stock/stock_screen.h"
#include "lib/ui/kit/format.h"
#include "runtime/http_client.h"
#include "runtime/numbers.h"
#include "tests/support/elm_sim_link.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/xvfb.h"
#include "tests/ui/desk/desk_bills_fake.h"
#include "tests/ui/desk/desk_window.h"
#include "toolkit/qt/renderer.h"
#include "toolkit/qt/views.h"
#include "toolkit/testing/fake_services.h"
#include "toolkit/testing/tester.h"
#include "toolkit/tk.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <gtest/gtest.h>
#include <map>

namespace desk_money_e2e_cases {


using mtest::RecordedRequest;
using mtest::ScriptedReply;

using desktest::json;

// A workshop's desk kept in memory: items, the till of today, purchases,
// labels and the stock file. An import's key answers once.
class DeskService {
public:
    DeskService() {
        // Both callbacks set here capture this, so the desk must stay at the address it was built
        // at for as long as the server or the bills may call them.
        server.setHandler([this](const RecordedRequest& r) { return answer(r); });
        // Bills know parts by name and not by id, so the stock item is looked up by its exact
        // name. Selling 2 of "Oil filter" arrives as a change of -2. A name that is not in stock
        // changes nothing, and items sharing a name all change.
        bills.shelf = [this](const rt::Json& name, double change) {
            for (auto& [id, item] : items)
                if (item["name"] == name) item["qty"] = item["qty"].get<double>() + change;
        };
    }
    // Empties the stock, the till's rows and its closings, but keeps the import count, the stored
    // import replies, the bills and the last label request. Numbering starts again at 1, so items
    // imported afterwards in the same order get their former ids, which the screens' element names
    // are built from.
    void reset() {
        items.clear();
        rows = rt::Json::array();
        closings = rt::Json::array();
        cash = 500000;
        nextId = 1;
    }
    // The id is both the map key and a field of the item, and the two must agree: the answers send
    // the field, while purchases, counts and labels look up the key.
    void addItem(const QString& name, const QString& barcode, double qty, double cost, double price) {
        items[nextId] = {{"id", nextId}, {"name", rt::fromQString(name)}, {"barcode", rt::fromQString(barcode)},
                         {"qty", qty},   {"cost", cost},                  {"price", price}};
        ++nextId;
    }

    mtest::LoopbackHttpServer server;
    std::map<qint64, rt::Json> items;
    rt::Json rows = rt::Json::array(), closings = rt::Json::array();
    double cash = 500000;
    qint64 nextId = 1;
    // Goes up only for imports that were really carried out. A repeat answered from importsByKey
    // does not count.
    int imports = 0;
    std::map<QByteArray, rt::Json> importsByKey;
    moneytest::BillsFake bills;
    rt::Json staff = desktest::staffMember({"jobs", "money", "stock", "sell"});
    QString labelsAsked;  // "ids" x "copies" of the last label request

private:
    // The labels as the service makes them: one 48 x 26 mm page per copy of
    // each item, with its name, price and barcode number.
    QByteArray labels(const QStringList& ids, int copies) const {
        // The PDF is written through the buffer into these bytes, so nothing touches the disk
        // here.
        QByteArray bytes;
        QBuffer out(&bytes);
        out.open(QIODevice::WriteOnly);
        QPdfWriter pdf(&out);
        pdf.setPageSize(QPageSize(QSizeF(48, 26), QPageSize::Millimeter));
        // With no margins and 300 dots per inch, the width and height read below cover the whole
        // label, roughly 567 by 307 dots. Every position is a fraction of them, so both settings
        // must come before the page rectangle is taken.
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        pdf.setResolution(300);
        QPainter p(&pdf);
        const QRect page(0, 0, pdf.width(), pdf.height());
        // The writer already begins on a page, so a new one is asked for only between labels. Two
        // items with 3 copies each make 6 pages from 5 newPage calls.
        bool first = true;
        for (const QString& id : ids) {
            const auto it = items.find(id.toLongLong());
            // An unknown id, or text that is no number, gets no label and no page.
            if (it == items.end()) continue;
            // A missing or unreadable copies value reaches here as 0 and still prints one label.
            for (int c = 0; c < std::max(copies, 1); ++c) {
                if (!first) pdf.newPage();
                first = false;
                const int w = page.width(), h = page.height();
                QFont f = p.font();
                f.setPixelSize(h / 7);
                p.setFont(f);
                p.drawText(QRect(0, h / 40, w, h / 5), Qt::AlignCenter, QString::fromStdString(it->second["name"].get<std::string>()));
                // Bars drawn from the barcode's digits across the label, then the digits below.
                const QString code = QString::fromStdString(it->second["barcode"].get<std::string>());
                // The bars fill the middle 80% of the width, and each digit takes three units of
                // it: for 13 digits a unit is w * 0.8 / 39. An empty barcode counts as length 1 to
                // avoid dividing by zero, and the loop below then draws no bar.
                const double unit = w * 0.8 / std::max<qsizetype>(code.size(), 1) / 3;
                const int barTop = h * 6 / 25, barHeight = h * 9 / 25;
                double x = w * 0.1;
                for (const QChar d : code) {
                    // Each digit gives two bars. Digit 3 makes n 4: a bar one unit wide, then one
                    // of half a unit starting two units in. A character that is no digit has the
                    // value -1, so n is 0 and both bars are one unit wide.
                    const int n = d.digitValue() + 1;
                    p.fillRect(QRectF(x, barTop, unit * (1 + n % 2), barHeight), Qt::black);
                    p.fillRect(QRectF(x + unit * 2, barTop, unit * (n % 3 == 0 ? 1 : 0.5), barHeight), Qt::black);
                    x += unit * 3;
                }
                f.setPixelSize(h / 10);
                p.setFont(f);
                p.drawText(QRect(0, barTop + barHeight + h / 50, w, h / 8), Qt::AlignCenter, code);
                f.setPixelSize(h / 7);
                f.setBold(true);
                p.setFont(f);
                p.drawText(QRect(0, h * 31 / 40, w, h / 5), Qt::AlignCenter, QStringLiteral("%1 IQD").arg(mer::fmtPlain(it->second["price"].get<double>())));
            }
        }
        // Ending the painter finishes the PDF in the buffer. It has to happen before the return,
        // because the destructors would run only after the result has been taken.
        p.end();
        return bytes;
    }

    // The whole till as the cash screen reads it. The routes that write an entry or close the day
    // answer with it too, so the screen gets the new state in the same reply. The balance before
    // the day stays at 500000 while the current one follows cash.
    rt::Json day() const {
        return {{"day", "2026-12-17"},
                {"isToday", true},
                {"mayVoid", true},
                {"accounts", rt::Json::array({{{"account", "cash"}, {"currency", "IQD"}, {"now", cash}, {"before", 500000}}})},
                {"rows", rows},
                {"closings", closings},
                {"kinds", rt::Json::array({"expense", "salary", "draw", "put"})},
                {"categories", rt::Json::array({"rent", "power", "tools"})},
                {"accountsList", rt::Json::array({"cash", "card"})},
                {"staff", rt::Json::array()}};
    }
    // The map is walked in id order, so the list is steady from one request to the next, and it is
    // sent as a single page.
    rt::Json list() const {
        rt::Json data = rt::Json::array();
        for (const auto& [id, item] : items) data.push_back(item);
        return {{"page", 1}, {"low", 0}, {"more", false}, {"data", data}};
    }
    static double amount(const rt::Json& v) { return v.is_string() ? QString::fromStdString(v.get<std::string>()).toDouble() : 0; }
    // Takes one leading apostrophe off a CSV cell, so "'=A1" is read as "=A1". The import uses it
    // for names; barcodes and numbers are read as they stand.
    static QString cell(const QString& text) { return text.startsWith(u'\'') ? text.mid(1) : text; }

    // Routes a request on its method and path together, with the query read separately from the
    // full target. The shell's own requests are tried first, then the exact routes, then the bill
    // paths that carry an id. A request that fits none gives nullopt.
    std::optional<ScriptedReply> answer(const RecordedRequest& r) {
        const QByteArray path = r.path();
        const QString line = QString::fromLatin1(r.method + ' ' + path);
        const QUrlQuery q(QUrl(QString::fromLatin1(r.target)));
        // A request with no body gives a null value. Text that is not JSON throws here, before any
        // route is tried.
        const rt::Json body = r.body.isEmpty() ? rt::Json() : rt::Json::parse(r.body.toStdString());
        if (auto shell = desktest::shellAnswer(r, staff)) return shell;
        if (line == u"GET /api/v1/shop/cash") return json(day());
        if (line == u"POST /api/v1/shop/cash") {
            const double a = amount(body["amount"]);
            // Amounts are stored as typed and the direction goes into "way". "put" adds to the
            // till and the other kinds take from it, so an expense of 25000 turns 500000 into
            // 475000.
            const bool in = body["kind"] == "put";
            // The newest entry goes first. Its id comes from the count before the insert, so the
            // first entry is 100 and the next 101; the walk waits for the row with id 100.
            rows.insert(rows.begin(), rt::Json{{"id", 100 + int(rows.size())}, {"kind", body["kind"]}, {"category", body.value("category", rt::Json())},
                                               {"account", body["account"]}, {"currency", body["currency"]}, {"time", "10:30"},
                                               {"amount", a}, {"way", in ? 1 : -1}, {"note", body.value("note", rt::Json())}});
            cash += in ? a : -a;
            return json(day());
        }
        if (line == u"POST /api/v1/shop/cash/close") {
            const double counted = amount(body["counted"]);
            // The difference is counted minus expected: 474000 counted against 475000 gives -1000.
            // A second close replaces the first one, and the till's balance is left as it was.
            closings = rt::Json::array({{{"currency", "IQD"}, {"expected", cash}, {"counted", counted}, {"difference", counted - cash}}});
            return json(day());
        }
        if (line == u"GET /api/v1/shop/purchases/items") {
            const QString text = q.queryItemValue(QStringLiteral("q"));
            rt::Json data = rt::Json::array();
            for (const auto& [id, item] : items) {
                const QString name = QString::fromStdString(item["name"].get<std::string>());
                const QString code = QString::fromStdString(item["barcode"].get<std::string>());
                // A name matches in any letter case and a barcode on any part of it. An empty
                // search matches every item.
                if (!name.contains(text, Qt::CaseInsensitive) && !code.contains(text)) continue;
                // The hit is a copy, so the "exact" mark goes into this answer and never into the
                // stored item. It is true only when the search text equals the whole barcode, as a
                // scan gives it.
                rt::Json hit = item;
                hit["exact"] = code == text;
                data.push_back(hit);
            }
            return json({{"rate", 1320}, {"data", data}});
        }
        if (line == u"GET /api/v1/shop/purchases/suppliers") return json({{"data", rt::Json::array()}});
        if (line == u"POST /api/v1/shop/purchases") {
            double paid = amount(body["paid"]);
            for (const rt::Json& l : body["lines"]) {
                const double qty = amount(l["qty"]), price = amount(l["price"]);
                // A line with an item id adds to that item's quantity and makes the line's price
                // its new cost, leaving the selling price alone. A line with just a name becomes a
                // new item without a barcode, its cost and selling price both taken from the line.
                if (l.contains("item_id")) {
                    rt::Json& item = items[l["item_id"].get<qint64>()];
                    item["qty"] = item["qty"].get<double>() + qty;
                    item["cost"] = price;
                } else {
                    addItem(QString::fromStdString(l["name"].get<std::string>()), QString(), qty, price, price);
                }
            }
            // Only the sum paid now leaves the till, whatever the lines add up to.
            cash -= paid;
            return json({{"id", 41}, {"no", "P-41"}});
        }
        if (line == u"GET /api/v1/shop/items/count") return json(list());
        if (line == u"POST /api/v1/shop/items/count") {
            qint64 counted = 0;
            for (const auto& [id, now] : body["now"].items()) {
                const auto it = items.find(QString::fromStdString(id).toLongLong());
                // Ids that are not in stock and values that are not text are passed over and left
                // out of the answer's count.
                if (it == items.end() || !now.is_string()) continue;
                // A count replaces the quantity instead of adding to it, so sending the same count
                // twice ends with the same stock.
                it->second["qty"] = amount(now);
                ++counted;
            }
            return json({{"counted", counted}});
        }
        if (line == u"GET /api/v1/shop/items") return json(list());
        if (line == u"GET /api/v1/shop/items/labels") {
            // Decoded in full because the comma between ids may arrive as %2C, and the split below
            // needs a real comma. The ids keep the order of the request, so choosing item 2 before
            // item 1 with 3 copies is recorded as "2,1x3".
            labelsAsked = q.queryItemValue(QStringLiteral("ids"), QUrl::FullyDecoded) + u'x' + q.queryItemValue(QStringLiteral("copies"));
            return ScriptedReply::ok(labels(q.queryItemValue(QStringLiteral("ids"), QUrl::FullyDecoded).split(u','),
                                            q.queryItemValue(QStringLiteral("copies")).toInt()),
                                     "application/pdf");
        }
        if (line == u"GET /api/v1/shop/items/export") {
            // Cells are written without quotes and the import splits on every comma, so names and
            // barcodes used here must hold neither a comma nor a line break.
            QString csv = QStringLiteral("name,barcode,qty,cost,price\n");
            for (const auto& [id, item] : items)
                csv += QStringLiteral("%1,%2,%3,%4,%5\n")
                           .arg(QString::fromStdString(item["name"].get<std::string>()), QString::fromStdString(item["barcode"].get<std::string>()),
                                rt::formatReal(item["qty"].get<double>()), rt::formatReal(item["cost"].get<double>()),
                                rt::formatReal(item["price"].get<double>()));
            // The name carries a folder on purpose of the check in the walk, which expects the
            // shared file to be called just "items-2026-12-17.csv": the program has to drop the
            // path.
            return json({{"csv", rt::fromQString(csv)}, {"filename", "../stock/items-2026-12-17.csv"}});
        }
        if (line == u"POST /api/v1/shop/items/import") {
            const QByteArray key = r.header("idempotency-key");
            // A repeated key gets the stored reply of the first import and the stock is not
            // touched again. A request without a key is carried out each time.
            if (!key.isEmpty() && importsByKey.count(key)) return json(importsByKey[key]);
            ++imports;
            const QStringList lines = QString::fromStdString(body["csv"].get<std::string>()).split(u'\n', Qt::SkipEmptyParts);
            qint64 done = 0;
            rt::Json refused = rt::Json::array();
            for (int i = 1; i < lines.size(); ++i) {
                const QStringList c = lines[i].split(u',');
                if (c.size() < 5 || cell(c[0]).trimmed().isEmpty()) {
                    refused.push_back({{"line", i + 1}, {"why", "no name"}});
                    continue;
                }
                bool updated = false;
                // A row whose barcode or name is already in stock sets that item's quantity and
                // keeps its cost and price. Other rows become new items with all five values.
                for (auto& [id, item] : items)
                    if (QString::fromStdString(item["barcode"].get<std::string>()) == c[1] || QString::fromStdString(item["name"].get<std::string>()) == cell(c[0])) {
                        item["qty"] = c[2].toDouble();
                        updated = true;
                    }
                if (!updated) addItem(cell(c[0]), c[1], c[2].toDouble(), c[3].toDouble(), c[4].toDouble());
                ++done;
            }
            const rt::Json reply = {{"imported", done}, {"refused", refused}};
            if (!key.isEmpty()) importsByKey[key] = reply;
            return json(reply);
        }
        if (line == u"GET /api/v1/shop/sell") return json({{"accounts", rt::Json::array({"cash", "card"})}, {"currencies", rt::Json::array({"IQD", "USD"})}, {"rate", 1320}});
        if (line == u"POST /api/v1/shop/sell") return json(sell(body));
        if (r.method == "GET" && path.startsWith("/api/v1/shop/docs/")) {
            // The prefix is 18 characters long, so what follows it is the bill's number, such as
            // 501. An unknown number falls through to nullopt.
            const auto it = bills.docs.find(path.mid(18).toLongLong());
            if (it != bills.docs.end()) return json(it->second);
        }
        // The number stands between the 18 characters of the prefix and the 7 of "/return": a path
        // ending in "docs/501/return" is 18 + 3 + 7 long and leaves "501".
        if (r.method == "POST" && path.startsWith("/api/v1/shop/docs/") && path.endsWith("/return"))
            return json(giveBack(path.mid(18, path.size() - 18 - 7).toLongLong(), body));
        return std::nullopt;
    }

    // A counter sale of named parts from the shelf, and goods of it given back.
    rt::Json sell(const rt::Json& body) {
        // The till grows by what was paid, not by the bill's total. The stock changes inside
        // bills.sell through the shelf callback.
        cash += amount(body["paid"]);
        return bills.sell(body);
    }
    rt::Json giveBack(qint64 from, const rt::Json& body) {
        // The goods go back on the shelf in any case; the till pays out only when the request says
        // money is returned. The amount is the total worked out by the bills, so it follows the
        // sale's prices.
        rt::Json made = bills.giveBack(from, body);
        if (body["money"].get<bool>()) cash -= made["total"].get<double>();
        return made;
    }
};

using desktest::DeskWindow;

// The shared label PDF drawn page by page with pdftoppm, to be looked at: it
// must hold `pages` pages (the copies of each chosen item).
void labelPages(const QByteArray& pdf, const QString& lang, int pages) {
    // The PDF and its pictures go next to the test program, with the language in their names so
    // that one run does not overwrite the other's.
    const QString dir = QCoreApplication::applicationDirPath();
    const QString file = QStringLiteral("%1/desk-e2e-%2-labels.pdf").arg(dir, lang);
    {
        // The inner block closes the file, so all its bytes are written before pdftoppm opens it.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(pdf);
    }
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (tool.isEmpty()) {
        // A missing tool fails the test instead of skipping it, but the rest of the walk still
        // runs.
        ADD_FAILURE() << "pdftoppm is missing (poppler-utils)";
        return;
    }
    const QString pattern = QStringLiteral("desk-e2e-%1-labels-pdf-*.png").arg(lang);
    // Pictures left by an earlier run would be counted with the new ones below, so they go first.
    for (const QString& old : QDir(dir).entryList({pattern})) QFile::remove(dir + u'/' + old);
    QProcess run;
    run.start(tool, {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("200"), file, QStringLiteral("%1/desk-e2e-%2-labels-pdf").arg(dir, lang)});
    ASSERT_TRUE(run.waitForFinished(60000));
    EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    EXPECT_EQ(QDir(dir).entryList({pattern}).size(), pages);
}

// One continuous walk in which each part builds on the stock and till the one before it left, so
// the order matters. A failed ASSERT leaves this function only, and the caller still goes on to
// the next language.
void deskFlows(const QString& lang) {
    DeskService desk;
    // Added in this order, the filter is item 1 and the pads are item 2; the element names and
    // stock checks below rely on those ids.
    desk.addItem(QStringLiteral("Oil filter"), QStringLiteral("4006381333931"), 3, 6000, 9000);
    desk.addItem(QStringLiteral("Brake pads"), QStringLiteral("5012345678900"), 2, 20000, 30000);
    // Declared after the desk, so the window is destroyed before the service it talks to.
    DeskWindow w(desk.server, QStringLiteral("desk-e2e"), desktest::Staff{.user = desk.staff, .lang = lang});
    const auto shot = [&](const char* step) { w.shot(lang + u'-' + QString::fromLatin1(step)); };

    // The program from its root: the workshop shell of the signed-in staff member.
    w.openProgram();
    ASSERT_TRUE(w.waitFor([&] { return w.visible(QStringLiteral("place-title")); }));
    ASSERT_TRUE(w.tab(QStringLiteral("place-more")));
    ASSERT_TRUE(w.waitFor([&] { return w.visible(QStringLiteral("more-cash")); }));
    shot("00-more");

    // The till: open today, write an expense, close the day.
    ASSERT_TRUE(w.tile(QStringLiteral("more-cash")));
    ASSERT_TRUE(w.waitFor([&] { return w.shows(QStringLiteral("cash-close")); }));
    shot("01-till");
    ASSERT_TRUE(w.click(QStringLiteral("cash-write")));
    ASSERT_TRUE(w.waitFor([&] { return w.shows(QStringLiteral("entry-save")); }));
    // 25000 in Arabic digits. The service reads Latin digits only, so the balance of 475000 below
    // also shows that the program converted them before sending.
    ASSERT_TRUE(w.type(QStringLiteral("entry-amount"), QStringLiteral("٢٥٠٠٠")));
    ASSERT_TRUE(w.type(QStringLiteral("entry-note"), QStringLiteral("Shop rent")));
    shot("02-entry");
    ASSERT_TRUE(w.click(QStringLiteral("entry-save")));
    // Waits for the new row and for the entry form to be gone, so the count is not typed while the
    // form still covers the till.
    ASSERT_TRUE(w.waitFor([&] { return w.shows(QStringLiteral("cash-row-100")) && !w.shows(QStringLiteral("entry-save")); }));
    EXPECT_DOUBLE_EQ(desk.cash, 475000);
    // One thousand less than the 475000 expected, so that the close has a difference to show.
    ASSERT_TRUE(w.type(QStringLiteral("cash-counted"), QStringLiteral("474000")));
    ASSERT_TRUE(w.click(QStringLiteral("cash-close")));
    ASSERT_TRUE(w.waitFor([&] { return w.shows(QStringLiteral("cash-closed-IQD")); }));
    EXPECT_TRUE(w.textOf(QStringLiteral("cash-diff-IQD")).contains(QStringLiteral("1,000")));
    shot("03-closed");

    // A purchase: the barcode scanned twice, one more filter bought, saved.
    ASSERT_TRUE(w.toShell());
    ASSERT_TRUE(w.tile(QStringLiteral("more-buy")));
    ASSERT_TRUE(w.waitFor([&] { return w.visible(QStringLiteral("ds-buy-find")); }));
    ASSERT_TRUE(w.type(QStringLiteral("ds-buy-find"), QStringLiteral("4006381333931"), true));
    ASSERT_TRUE(w.waitFor([&] { return w.shows(QStringLiteral("ds-buy-line-0")); }));
    ASSERT_TRUE(w.type(QStringLiteral("ds-buy-find"), QStringLiteral("4006381333931"), true));
    // The second scan has to raise the first line to two pieces: 2 x 6000, the filter's cost, is
    // 12,000.
    ASSERT_TRUE(w.waitFor([&] { return w.textOf(QStringLiteral("ds-buy-sum-0")).contains(QStringLiteral("12,000")); }));
    ASSERT_TRUE(w.type(QStringLiteral("ds-buy-who"), QStringLiteral("Baghdad Parts")));
    shot("04-purchase");
    ASSERT_TRUE(w.click(QStringLiteral("ds-buy-save")));
    ASSERT_TRUE(w.waitFor([&] { return w.shows(QStringLiteral("ds-bought")); }));
    // The 3 filters in stock at the start and the 2 bought.
    EXPECT_DOUBLE_EQ(desk.items[1]["qty"].get<double>(), 5);
    shot("05-bought");

    // The stock list: the new quantity, labels for two parts as a PDF.
    ASSERT_TRUE(w.toShell());
    ASSERT_TRUE(w.tile(QStringLiteral("more-stock")));
    ASSERT_TRUE(w.waitFor([&] { return w.shows(QStringLiteral("ds-qty-1")); }));
    EXPECT_TRUE(w.textOf(QStringLiteral("ds-qty-1")).contains(u'5'));
    shot("06-stock");
    ASSERT_TRUE(w.click(QStringLiteral("ds-stock-menu")));
    ASSERT_TRUE(w.waitFor([&] { return w.shows(QStringLiteral("ds-menu-labels")); }));
    ASSERT_TRUE(w.click(QStringLiteral("ds-menu-labels")));
    ASSERT_TRUE(w.waitFor([&] { return w.shows(QStringLiteral("ds-choose-hint")); }));
    // The higher id is chosen first, so the check of "2,1x3" can tell the order of choosing from
    // the order of ids.
    ASSERT_TRUE(w.click(QStringLiteral("ds-item-2")));
    ASSERT_TRUE(w.click(QStringLiteral("ds-item-1")));
    shot("07-choose");
    ASSERT_TRUE(w.click(QStringLiteral("ds-labels-go")));
    ASSERT_TRUE(w.waitFor([&] { return w.shows(QStringLiteral("ds-copies-ok")); }));
    ASSERT_TRUE(w.type(QStringLiteral("ds-copies"), QStringLiteral("3")));
    ASSERT_TRUE(w.click(QStringLiteral("ds-copies-ok")));
    ASSERT_TRUE(w.waitFor([&] { return !w.platform->share->files.empty(); }));
    EXPECT_EQ(w.platform->share->files[0].name, "labels.pdf");
    EXPECT_TRUE(w.platform->share->files[0].bytes.startsWith("%PDF"));
    EXPECT_EQ(desk.labelsAsked, QStringLiteral("2,1x3")) << "in the order chosen";
    // Two items with three copies each make six pages.
    labelPages(w.platform->share->files[0].bytes, lang, 6);

    // Export the stock, then import it into an empty workshop: nothing twice.
    w.settle(10);
    ASSERT_TRUE(w.click(QStringLiteral("ds-stock-menu")));
    ASSERT_TRUE(w.waitFor([&] { return w.shows(QStringLiteral("ds-menu-export")); }));
    ASSERT_TRUE(w.click(QStringLiteral("ds-menu-export")));
    // The labels are still the first shared file, so the export is the second.
    ASSERT_TRUE(w.waitFor([&] { return w.platform->share->files.size() == 2; }));
    const auto exported = w.platform->share->files[1];
    EXPECT_EQ(exported.name, "items-2026-12-17.csv");
    // Emptied directly in the service, without the program being told. The file the picker will
    // hand over next is the very one that was exported.
    desk.reset();
    w.platform->files->next = tk::ChosenFile{exported.name, exported.bytes};
    w.settle(10);
    ASSERT_TRUE(w.click(QStringLiteral("ds-stock-menu")));
    ASSERT_TRUE(w.waitFor([&] { return w.shows(QStringLiteral("ds-menu-import")); }));
    ASSERT_TRUE(w.click(QStringLiteral("ds-menu-import")));
    ASSERT_TRUE(w.waitFor([&] { return w.shows(QStringLiteral("confirm-yes")); }));
    ASSERT_TRUE(w.click(QStringLiteral("confirm-yes")));
    // The list still shows the items from before the reset until the import
    // lands, so wait for the service to have taken it.
    ASSERT_TRUE(w.waitFor([&] {
        return desk.imports == 1 && w.shows(QStringLiteral("ds-item-1")) && w.shows(QStringLiteral("ds-item-2"));
    }));
    // The export lists items by id and the numbering restarted, so the same two items are back as
    // 1 and 2.
    EXPECT_EQ(desk.items.size(), 2u);
    EXPECT_EQ(desk.imports, 1);
    shot("08-imported");

    // A stocktake from the stock list's menu: the filters counted in the
    // shop's own digits, the pads in Latin ones; the list shows the counts.
    ASSERT_TRUE(w.click(QStringLiteral("ds-stock-menu")));
    ASSERT_TRUE(w.waitFor([&] { return w.shows(QStringLiteral("ds-menu-count")); }));
    ASSERT_TRUE(w.click(QStringLiteral("ds-menu-count")));
    ASSERT_TRUE(w.waitFor([&] { return w.visible(QStringLiteral("ds-take-now-1")) && w.visible(QStringLiteral("ds-take-now-2")); }));
    ASSERT_TRUE(w.type(QStringLiteral("ds-take-now-1"), QStringLiteral("٧")));
    ASSERT_TRUE(w.type(QStringLiteral("ds-take-now-2"), QStringLiteral("1")));
    shot("08b-stocktake");
    ASSERT_TRUE(w.click(QStringLiteral("ds-take-save")));
    // The service's own stock is checked first, then the screen, so a count that was saved but not
    // shown can be told from one that never arrived.
    ASSERT_TRUE(w.waitFor([&] { return desk.items[1]["qty"].get<double>() == 7 && desk.items[2]["qty"].get<double>() == 1; }));
    // The 7 may be drawn in Latin or Arabic digits, and either is accepted.
    ASSERT_TRUE(w.waitFor([&] { return w.textOf(QStringLiteral("ds-take-1")).contains(QRegularExpression(QStringLiteral("[7٧]"))); }))
        << w.textOf(QStringLiteral("ds-take-1")).toStdString();
    shot("08c-counted");
    ASSERT_TRUE(w.back());
    ASSERT_TRUE(w.waitFor([&] { return w.visible(QStringLiteral("ds-qty-1")) && w.textOf(QStringLiteral("ds-qty-1")).contains(QRegularExpression(QStringLiteral("[7٧]"))); }))
        << w.textOf(QStringLiteral("ds-qty-1")).toStdString();

    // Two parts sold through a bill, then both given back from the bill.
    const double filters = desk.items[1]["qty"].get<double>(), pads = desk.items[2]["qty"].get<double>();
    ASSERT_TRUE(w.toShell());
    ASSERT_TRUE(w.tile(QStringLiteral("more-sell")));
    ASSERT_TRUE(w.waitFor([&] { return w.shows(QStringLiteral("dj-till-item")); }));
    ASSERT_TRUE(w.click(QStringLiteral("dj-till-item")));
    ASSERT_TRUE(w.click(QStringLiteral("dj-till-item")));
    ASSERT_TRUE(w.waitFor([&] { return w.shows(QStringLiteral("dj-till-line-name-1")); }));
    // The names must match the stock exactly, as the service finds a sold part by its name.
    ASSERT_TRUE(w.type(QStringLiteral("dj-till-line-name-0"), QStringLiteral("Oil filter")));
    ASSERT_TRUE(w.type(QStringLiteral("dj-till-line-qty-0"), QStringLiteral("2")));
    ASSERT_TRUE(w.type(QStringLiteral("dj-till-line-price-0"), QStringLiteral("9000")));
    ASSERT_TRUE(w.type(QStringLiteral("dj-till-line-name-1"), QStringLiteral("Brake pads")));
    // No quantity is typed on this line; the total and the stock below hold only if it stands at
    // one piece.
    ASSERT_TRUE(w.type(QStringLiteral("dj-till-line-price-1"), QStringLiteral("30000")));
    ASSERT_TRUE(w.click(QStringLiteral("dj-till-all")));
    shot("09-sale");
    ASSERT_TRUE(w.click(QStringLiteral("dj-till-save")));
    ASSERT_TRUE(w.waitFor([&] { return w.shows(QStringLiteral("dj-doc-back")); }));
    // 2 x 9000 and 1 x 30000.
    EXPECT_TRUE(w.textOf(QStringLiteral("dj-doc-total")).contains(QStringLiteral("48,000")));
    // Compared with the quantities read before the sale: the filters go from 7 to 5 and the pads
    // from 1 to 0.
    EXPECT_DOUBLE_EQ(desk.items[1]["qty"].get<double>(), filters - 2);
    EXPECT_DOUBLE_EQ(desk.items[2]["qty"].get<double>(), pads - 1);
    shot("10-bill");
    ASSERT_TRUE(w.click(QStringLiteral("dj-doc-back")));
    ASSERT_TRUE(w.waitFor([&] { return w.shows(QStringLiteral("dj-back-ok")); }));
    // These are the bill's line ids, which the service counts from 1, unlike the rows of the sale
    // form, which start at 0.
    ASSERT_TRUE(w.type(QStringLiteral("dj-back-1"), QStringLiteral("1")));
    ASSERT_TRUE(w.type(QStringLiteral("dj-back-2"), QStringLiteral("1")));
    shot("11-give-back");
    ASSERT_TRUE(w.click(QStringLiteral("dj-back-ok")));
    // The service puts a reference to the sale on returns alone, so this shows that the return has
    // opened and the total below is no longer the sale's.
    ASSERT_TRUE(w.waitFor([&] { return w.shows(QStringLiteral("dj-doc-ref")); }));
    // One of the two filters is worth half of its line, 9000, and the pads 30000.
    EXPECT_TRUE(w.textOf(QStringLiteral("dj-doc-total")).contains(QStringLiteral("39,000")));
    EXPECT_DOUBLE_EQ(desk.items[1]["qty"].get<double>(), filters - 1);
    EXPECT_DOUBLE_EQ(desk.items[2]["qty"].get<double>(), pads);
    shot("12-returned");
    w.close();
}

TEST(DeskMoneyOnX, TillPurchaseLabelsStockFileAndASaleReturnedInARealWindow) {
    // Already on an X display the walks run here, each with a desk and window of its own.
    // Otherwise the test starts itself again on a private X server, and that run comes through
    // this branch.
    if (QGuiApplication::platformName() == u"xcb") {
        deskFlows(QStringLiteral("en"));
        deskFlows(QStringLiteral("ar"));
        return;
    }
    // The text must stay equal to this test's suite and name, since it picks what the child run
    // executes.
    const mtest::ChildRun run = mtest::runOnPrivateX(QStringLiteral("DeskMoneyOnX.TillPurchaseLabelsStockFileAndASaleReturnedInARealWindow"));
    // Without an X server the test is skipped; a child that did start and failed is a failure,
    // with its output shown.
    if (!run.started) GTEST_SKIP() << "no X server could be started (Xvfb missing or failing)";
    EXPECT_TRUE(run.passed()) << run.output.toStdString();
}

}  // namespace desk_money_e2e_cases
