#pragma once
// The bills of a workshop's desk kept in memory for the sale-and-return
// walks: a counter sale of named parts and goods of a bill given back. The
// shelf is the caller's: it is told each change of a part's quantity.
#include "runtime/json.h"

#include <QString>
#include <functional>
#include <map>
#include <string>

namespace moneytest {

struct BillsFake {
    std::map<qint64, rt::Json> docs;
    qint64 next = 501;
    std::function<void(const rt::Json& name, double change)> shelf;

    // A typed amount (text, as the screens send it) or a number.
    static double number(const rt::Json& v) {
        if (v.is_string()) return QString::fromStdString(v.get<std::string>()).toDouble();
        return v.is_number() ? v.get<double>() : 0;
    }

    rt::Json sell(const rt::Json& body) {
        rt::Json lines = rt::Json::array();
        double total = 0;
        qint64 lineId = 1;
        for (const rt::Json& l : body["lines"]) {
            const double qty = number(l["qty"]), price = number(l["price"]);
            if (shelf) shelf(l["name"], -qty);
            lines.push_back({{"id", lineId++}, {"name", l["name"]}, {"qty", qty}, {"total", qty * price}});
            total += qty * price;
        }
        const qint64 id = next++;
        const double paid = number(body["paid"]);
        docs[id] = {{"id", id}, {"no", "S-" + std::to_string(id)}, {"kind", "sale"}, {"status", "open"}, {"currency", "IQD"},
                    {"total", total}, {"paid", paid}, {"left", total - paid}, {"mayReturn", true}, {"mayCancel", true},
                    {"accounts", rt::Json::array({"cash", "card"})}, {"lines", lines}, {"after", rt::Json::array()}};
        return docs[id];
    }

    rt::Json giveBack(qint64 from, const rt::Json& body) {
        rt::Json& sale = docs[from];
        rt::Json lines = rt::Json::array();
        double total = 0;
        for (const rt::Json& l : sale["lines"]) {
            const std::string key = std::to_string(l["id"].get<qint64>());
            if (!body["qty"].contains(key)) continue;
            const double qty = number(body["qty"][key]);
            if (shelf) shelf(l["name"], qty);
            const double back = qty * l["total"].get<double>() / l["qty"].get<double>();
            lines.push_back({{"id", 100 + l["id"].get<qint64>()}, {"name", l["name"]}, {"qty", qty}, {"total", back}});
            total += back;
        }
        const qint64 id = next++;
        docs[id] = {{"id", id}, {"no", "R-" + std::to_string(id)}, {"kind", "return"}, {"status", "open"}, {"currency", "IQD"},
                    {"total", total}, {"paid", body["money"].get<bool>() ? total : 0.0}, {"moneyOut", true},
                    {"ref", {{"id", from}, {"kind", "sale"}, {"no", sale["no"]}}}, {"lines", lines}};
        sale["after"].push_back({{"id", id}, {"no", docs[id]["no"]}, {"kind", "return"}, {"status", "open"}, {"total", total}});
        return docs[id];
    }
};

}  // namespace moneytest
