// A page of stock items read straight from the answer's text: the items are
// made as their members are read, without the whole document (hundreds of
// thousands of rows) as a tree first and a walk over it after. Members that
// are not plain values (an item's "sold" and "moves", the page's "worth") are
// taken as small trees and read by the same rules as ItemsPage::of.
#include "lib/core/base/format_error.h"
#include "lib/core/base/json_read.h"
#include "lib/core/desk/stock.h"
#include "runtime/json_sax.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace mer {

namespace stock_page_read {
namespace {

class PageSax {
public:
    explicit PageSax(std::size_t bytes) {
        // A row of the desk is some hundred bytes and more: this many never
        // grows the list of a usual answer more than once or twice.
        page_.data.reserve(bytes / 256);
    }

    bool null() {
        if (tree_) return forward([](rt::JsonTreeSax& t) { return t.null(); });
        return value(rt::Json(nullptr));
    }
    bool boolean(bool v) {
        if (tree_) return forward([&](rt::JsonTreeSax& t) { return t.boolean(v); });
        return value(rt::Json(v));
    }
    bool number_integer(rt::Json::number_integer_t v) {
        if (tree_) return forward([&](rt::JsonTreeSax& t) { return t.number_integer(v); });
        return value(rt::Json(v));
    }
    bool number_unsigned(rt::Json::number_unsigned_t v) {
        if (tree_) return forward([&](rt::JsonTreeSax& t) { return t.number_unsigned(v); });
        return value(rt::Json(v));
    }
    bool number_float(rt::Json::number_float_t v, const rt::Json::string_t& s) {
        if (tree_) return forward([&](rt::JsonTreeSax& t) { return t.number_float(v, s); });
        return value(rt::Json(v));
    }
    bool string(rt::Json::string_t& v) {
        if (tree_) return forward([&](rt::JsonTreeSax& t) { return t.string(v); });
        return value(rt::Json(std::move(v)));
    }
    bool binary(rt::Json::binary_t& v) {
        if (tree_) return forward([&](rt::JsonTreeSax& t) { return t.binary(v); });
        rt::Json b = rt::Json::binary({});
        b.get_binary() = std::move(v);
        return value(std::move(b));
    }
    bool key(rt::Json::string_t& k) {
        if (tree_) return forward([&](rt::JsonTreeSax& t) { return t.key(k); });
        if (skip_ > 0) return true;
        if (at_ == At::item)
            itemKey_ = std::move(k);
        else
            pageKey_ = std::move(k);
        return true;
    }
    bool start_object(std::size_t n) {
        if (tree_) return forward([&](rt::JsonTreeSax& t) { return t.start_object(n); });
        if (skip_ > 0) return ++skip_, true;
        switch (at_) {
        case At::start: at_ = At::page; return true;
        case At::data:
            at_ = At::item;
            item_ = ShopItem();
            return true;
        case At::page:
            if (pageKey_ == "page" || pageKey_ == "low" || pageKey_ == "more" || pageKey_ == "worth" || pageKey_ == "data")
                return startTree(n, true);
            return ++skip_, true;
        case At::item: return startTree(n, true);
        case At::other: return ++skip_, true;
        }
        return true;
    }
    bool end_object() {
        if (tree_) return forward([](rt::JsonTreeSax& t) { return t.end_object(); });
        if (skip_ > 0) return --skip_, true;
        if (at_ == At::item) {
            // A row that fails fails the page, as the first such row does when the page is read whole.
            if (movesFault_ && !dataFault_) dataFault_ = std::move(movesFault_);
            movesFault_.reset();
            page_.data.push_back(std::move(item_));
            at_ = At::data;
        } else {
            at_ = At::other;  // the page is complete
        }
        return true;
    }
    bool start_array(std::size_t n) {
        if (tree_) return forward([&](rt::JsonTreeSax& t) { return t.start_array(n); });
        if (skip_ > 0) return ++skip_, true;
        switch (at_) {
        case At::start:
            // Not an object: read to its end for its faults, read as {}.
            notObject_ = true;
            at_ = At::other;
            return ++skip_, true;
        case At::page:
            if (pageKey_ == "data") {
                // A key given twice: the last value wins.
                page_.data.clear();
                dataFault_.reset();
                at_ = At::data;
                return true;
            }
            if (pageKey_ == "page" || pageKey_ == "low" || pageKey_ == "more" || pageKey_ == "worth") return startTree(n, false);
            return ++skip_, true;
        case At::item: return startTree(n, false);
        case At::data:
        case At::other: return ++skip_, true;
        }
        return true;
    }
    bool end_array() {
        if (tree_) return forward([](rt::JsonTreeSax& t) { return t.end_array(); });
        if (skip_ > 0) return --skip_, true;
        if (at_ == At::data) at_ = At::page;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

    // The page as ItemsPage::of reads the document.
    ItemsPage result() {
        if (notObject_) return ItemsPage::of(rt::Json::object());
        if (dataFault_) throw FormatError(*dataFault_);
        page_.page = jTruncated(pageValue_).value_or(1);
        page_.low = jTruncated(lowValue_).value_or(0);
        page_.more = jFlag(moreValue_);
        rt::Json only = rt::Json::object();
        only["worth"] = std::move(worthValue_);
        page_.worth = ItemsPage::of(only).worth;
        return std::move(page_);
    }

private:
    enum class At { start, page, data, item, other };

    // A value as a small tree, its events passed on until it is complete.
    bool startTree(std::size_t n, bool object) {
        tree_ = std::make_unique<rt::JsonTreeSax>(treeValue_);
        return object ? tree_->start_object(n) : tree_->start_array(n);
    }
    template <typename Event>
    bool forward(Event&& event) {
        if (!event(*tree_)) return false;
        if (tree_->done()) {
            tree_.reset();
            return complete(std::move(treeValue_));
        }
        return true;
    }
    // A plain value (no tree is being read).
    bool value(rt::Json&& v) {
        if (skip_ > 0) return true;
        if (at_ == At::start) {
            // Not an object: read as {}.
            notObject_ = true;
            at_ = At::other;
            return true;
        }
        if (at_ == At::data || at_ == At::other) return true;  // a row that is not an object is left out
        return complete(std::move(v));
    }
    // A member's value is complete.
    bool complete(rt::Json&& v) {
        if (at_ == At::item) {
            try {
                item_.take(itemKey_, v);
                if (itemKey_ == "moves") movesFault_.reset();
            } catch (const FormatError& e) {
                // Raised once the page is read, unless a later "moves" of the row mends it.
                movesFault_ = e.what();
            }
            return true;
        }
        if (pageKey_ == "page") pageValue_ = std::move(v);
        else if (pageKey_ == "low") lowValue_ = std::move(v);
        else if (pageKey_ == "more") moreValue_ = std::move(v);
        else if (pageKey_ == "worth") worthValue_ = std::move(v);
        else if (pageKey_ == "data") {
            // Not a list: null gives no rows, anything else fails the page.
            page_.data.clear();
            dataFault_.reset();
            if (!v.is_null()) dataFault_ = "\"data\" is not a list";
        }
        return true;
    }

    At at_ = At::start;
    int skip_ = 0;
    bool notObject_ = false;
    std::string pageKey_, itemKey_;
    ShopItem item_;
    std::optional<std::string> movesFault_, dataFault_;
    std::unique_ptr<rt::JsonTreeSax> tree_;
    rt::Json treeValue_;
    ItemsPage page_;
    rt::Json pageValue_, lowValue_, moreValue_, worthValue_;
};

}  // namespace
}  // namespace stock_page_read

ItemsPage ItemsPage::read(std::string_view utf8) {
    stock_page_read::PageSax sax(utf8.size());
    rt::saxParseBounded(utf8, sax);
    return sax.result();
}

}  // namespace mer
