// A page of stock items read straight from the answer's text by the fast
// member reader (runtime/json_members.h; the SAX reader has the last word on
// a text it refuses): each item is made as its members are read, without
// the whole document (hundreds of thousands of rows) as a tree first and a
// walk over it after, nor a value of each row in between. Members of the
// page and of an item are read by the same rules as ItemsPage::of.
//
// Against the SAX reader on the same 200,000 items (26 MB), in the same
// run: see bench_desk_index, BM_ReadStockPage (the figures are in its file).
#include "lib/core/base/format_error.h"
#include "lib/core/base/json_read.h"
#include "lib/core/desk/stock.h"
#include "runtime/json_members.h"

#include <optional>
#include <string>
#include <utility>

namespace mer {

ItemsPage ItemsPage::read(std::string_view utf8) {
    ItemsPage page;
    // A row's reading: a fault of its "moves" fails the page unless a later
    // "moves" of the row mends it (the last value of a name counts).
    ShopItem item;
    std::optional<std::string> movesFault, dataFault;
    rt::Json pageValue, lowValue, moreValue, worthValue;
    // A row is some hundred bytes and more: this many never grows the list
    // of a usual answer more than once or twice.
    page.data.reserve(utf8.size() / 256);
    rt::readJsonMembers(utf8, {},
                        {.list = "data",
                         .member =
                             [&](std::string_view name, rt::Json value) {
                                 if (name == "page") pageValue = std::move(value);
                                 else if (name == "low") lowValue = std::move(value);
                                 else if (name == "more") moreValue = std::move(value);
                                 else if (name == "worth") worthValue = std::move(value);
                                 else if (name == "data") {
                                     // Not a list: null gives no rows, anything else fails the page.
                                     page.data.clear();
                                     if (!value.is_null()) dataFault = "\"data\" is not a list";
                                 }
                             },
                         // A row that is not an object is left out.
                         .element = [](rt::Json, std::string_view) {},
                         .field =
                             [&](std::string_view name, rt::Json value) {
                                 try {
                                     item.take(name, value);
                                     if (name == "moves") movesFault.reset();
                                 } catch (const FormatError& e) {
                                     movesFault = e.what();
                                 }
                             },
                         .rowEnd =
                             [&] {
                                 // A row that fails fails the page, as the first such row does when it is read whole.
                                 if (movesFault && !dataFault) dataFault = std::move(movesFault);
                                 movesFault.reset();
                                 page.data.push_back(std::exchange(item, ShopItem()));
                             }});
    if (dataFault) throw FormatError(*dataFault);
    page.page = jTruncated(pageValue).value_or(1);
    page.low = jTruncated(lowValue).value_or(0);
    page.more = jFlag(moreValue);
    rt::Json only = rt::Json::object();
    only["worth"] = std::move(worthValue);
    page.worth = ItemsPage::of(only).worth;
    return page;
}

}  // namespace mer
