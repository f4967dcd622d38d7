#pragma once
// A read-only look at a decoded JSON value for the records built from it.
// It offers the tolerant readers of json_read.h and nothing else: no typed
// get, no value with a default, no way back to the value itself, so a record
// that takes a JsonView reads every field by a named rule. A field that is
// missing, null or of another type reads as absent, as the readers say.
//
// A view holds a pointer to the value it looks at: it is valid as long as
// that value is, unchanged (a view of a temporary lasts to the end of the
// statement that made it).
//
// Where a record reads many fields in the same shape, jsonFields() names each
// field once, with its key, its member and its rule:
//
//     constexpr auto kFields = jsonFields(
//         jsonField("sku", &Product::sku, &JsonView::nonBlank),
//         jsonField("qty", &Product::qty, &JsonView::truncated<qint64>));  // absent: the default
//     kFields.read(view, product);
#include "lib/core/base/json_read.h"
#include "lib/core/base/localized_text.h"
#include "lib/core/base/num.h"

#include <functional>
#include <type_traits>
#include <tuple>

namespace mer {

class JsonView {
public:
    // A view of `value` (see the lifetime rule above).
    JsonView(const rt::Json& value) : v_(&value) {}  // NOLINT: converts, so readers take a document as it is

    // The value under `key` (jField): a null view when this is not an
    // object or has no such key.
    JsonView operator[](std::string_view key) const { return JsonView(jField(*v_, key)); }

    // Tests of the value's kind (nothing is taken out).
    bool isObject() const { return v_->is_object(); }
    bool isList() const { return v_->is_array(); }
    bool isNull() const { return v_->is_null(); }

    // Texts (jStr, jText, jUtf8, jTextForm, jTextOrJson, jNonBlank, jNonEmpty).
    std::optional<QString> str() const { return jStr(*v_); }
    QString strOr(const QString& fallback) const { return str().value_or(fallback); }
    std::optional<QString> text() const { return jText(*v_); }
    std::optional<std::string_view> utf8() const { return jUtf8(*v_); }
    QString textForm() const { return jTextForm(*v_); }
    QString textOrJson() const { return jTextOrJson(*v_); }
    std::optional<QString> nonBlank() const { return jNonBlank(*v_); }
    std::optional<QString> nonEmpty() const { return jNonEmpty(*v_); }
    // A text that is one of `allowed` (jText); anything else is absent.
    std::optional<QString> textIn(const QStringList& allowed) const {
        auto t = text();
        if (t && allowed.contains(*t)) return t;
        return std::nullopt;
    }

    // Numbers (jNum, jReal, jNumber), and the kept kind of Num (Num::read,
    // Num::readNumberOnly).
    std::optional<double> num() const { return jNum(*v_); }
    std::optional<double> real() const { return jReal(*v_); }
    std::optional<rt::Json> number() const { return jNumber(*v_); }
    std::optional<Num> keptNum() const { return Num::read(*v_); }
    std::optional<Num> keptNumOnly() const { return Num::readNumberOnly(*v_); }

    // Whole numbers, each through jIntAs into T.
    template <std::integral T>
    std::optional<T> intAs(RealAs reals, TextAs texts = TextAs::absent) const {
        return jIntAs<T>(*v_, reals, texts);
    }
    // An integer as itself; anything else is absent (jExactInt).
    template <std::integral T = qint64>
    std::optional<T> exactInt() const {
        return jExactInt<T>(*v_);
    }
    // An integer, or a real cut toward zero; texts are absent (jTruncated).
    template <std::integral T = qint64>
    std::optional<T> truncated() const {
        return jTruncated<T>(*v_);
    }
    // As truncated(), and a text of an optional sign and digits (jInt).
    template <std::integral T = qint64>
    std::optional<T> truncatedOrDigits() const {
        return jInt<T>(*v_);
    }
    // An integer, or a real or number text rounded, halves away from zero (jRounded).
    template <std::integral T = qint64>
    std::optional<T> rounded() const {
        return jRounded<T>(*v_);
    }

    // Times (jTime, jLocalTime), truth values (jBool, jFlag, jFlagDefaultTrue).
    std::optional<rt::Instant> time() const { return jTime(*v_); }
    std::optional<rt::Instant> localTime() const { return jLocalTime(*v_); }
    std::optional<bool> boolean() const { return jBool(*v_); }
    bool flag() const { return jFlag(*v_); }
    bool flagDefaultTrue() const { return jFlagDefaultTrue(*v_); }

    // Lists of texts (jStrList, jStrListOrAbsent), a text in several
    // languages (LocalizedText::fromJson), a copy of an object (jMap) or of
    // a list (any other value gives an empty list).
    QStringList strList() const { return jStrList(*v_); }
    std::optional<QStringList> strListOrAbsent() const { return jStrListOrAbsent(*v_); }
    LocalizedText localized() const { return LocalizedText::fromJson(*v_); }
    rt::Json map() const { return jMap(*v_); }
    rt::Json listCopy() const { return v_->is_array() ? *v_ : rt::Json::array(); }

    // The objects of this list, each handed to `reader` as a view (jList:
    // absent results dropped, T the reader's result when left out).
    template <typename T = void, typename Reader>
    auto list(Reader&& reader) const {
        return jList<T>(*v_, [&reader](const rt::Json& e) { return std::invoke(reader, JsonView(e)); });
    }
    // The strict form for service replies (jRecords): the objects of the list
    // under `key`, each handed to `reader`; a value there that is neither a
    // list nor null raises FormatError.
    template <typename T = void, typename Reader>
    auto records(std::string_view key, Reader&& reader) const {
        return jRecords<T>(*v_, key, [&reader](const rt::Json& e) { return std::invoke(reader, JsonView(e)); });
    }

    // Each member of this object in order, as (key, view); nothing when this
    // is not an object.
    template <typename Fn>
    void eachMember(Fn&& fn) const {
        if (!v_->is_object()) return;
        for (auto it = v_->begin(); it != v_->end(); ++it) fn(rt::toQString(it.key()), JsonView(it.value()));
    }

    // An integer, of any size a document holds (past qint64 too); a real,
    // 7.0 included, is not one. Nothing is taken out.
    bool isInteger() const { return v_->is_number_integer(); }
    // Each element of this list in order, of whatever kind, as a view;
    // nothing when this is not a list.
    template <typename Fn>
    void eachElement(Fn&& fn) const {
        if (!v_->is_array()) return;
        for (const rt::Json& e : *v_) fn(JsonView(e));
    }

    // More tests of the value's kind: a text, any number.
    bool isText() const { return v_->is_string(); }
    bool isNumber() const { return v_->is_number(); }

    // The strict list under `key` for service replies (jListOf): a view of
    // the list, or of null (which reads as an empty list) when it is missing
    // or null; any other value raises FormatError.
    JsonView listAt(std::string_view key) const { return JsonView(jListOf(*v_, key)); }

    // A copy of the value as it stands, null when missing: for a record that
    // carries a document it does not read and hands it on unchanged (a
    // queued write's body). A record reads its own fields by the rules
    // above, never from such a copy.
    rt::Json carried() const { return *v_; }

    // For a record kept as rows of values by position: the number of
    // elements of this list (0 when this is not a list) and the element at
    // `pos` (a null view past the end, or when this is not a list).
    std::size_t size() const { return v_->is_array() ? v_->size() : 0; }
    JsonView at(std::size_t pos) const {
        static const rt::Json kNone;
        return JsonView(pos < size() ? (*v_)[pos] : kNone);
    }

private:
    const rt::Json* v_;
};

namespace json_view_detail {
template <typename X>
struct IsOptional : std::false_type {};
template <typename X>
struct IsOptional<std::optional<X>> : std::true_type {};
}  // namespace json_view_detail

// One field of a record's table: the key it is read from, the member it
// fills and its rule (a reader of JsonView, or any callable taking a view).
// A rule that gives an optional for a member that is not one leaves the
// member's default in place when it reads nothing, so a default is stated
// once, in the record.
template <typename Record, typename Member, typename Rule>
struct JsonField {
    std::string_view key;
    Member Record::*member;
    Rule rule;
    void read(JsonView object, Record& r) const {
        auto value = std::invoke(rule, object[key]);
        if constexpr (json_view_detail::IsOptional<decltype(value)>::value &&
                      !json_view_detail::IsOptional<Member>::value) {
            if (value) r.*member = std::move(*value);
        } else {
            r.*member = std::move(value);
        }
    }
};

template <typename Record, typename Member, typename Rule>
constexpr JsonField<Record, Member, Rule> jsonField(std::string_view key, Member Record::*member, Rule rule) {
    return {key, member, rule};
}

// A record's fields, each stated once; read() fills them in table order.
template <typename... Fields>
struct JsonFields {
    std::tuple<Fields...> fields;
    template <typename Record>
    void read(JsonView object, Record& r) const {
        std::apply([&](const auto&... f) { (f.read(object, r), ...); }, fields);
    }
};

template <typename... Fields>
constexpr JsonFields<Fields...> jsonFields(Fields... f) {
    return {std::tuple<Fields...>(f...)};
}

// The view's readers as rules for a table of fields (or a list's reader):
// `jsonField("sku", &Product::sku, jrule::nonBlank)`. They are lambdas,
// called directly: a reader's member pointer kept in a table is called
// through the pointer (bench_market BM_ReadShopCatalogue, 2,000 products:
// 1.70 ms that way, 1.57-1.60 ms with lambdas).
namespace jrule {
inline constexpr auto flag = [](JsonView v) { return v.flag(); };
inline constexpr auto nonEmpty = [](JsonView v) { return v.nonEmpty(); };
inline constexpr auto str = [](JsonView v) { return v.str(); };
inline constexpr auto truncatedOrDigits = [](JsonView v) { return v.truncatedOrDigits(); };
inline constexpr auto truncated = [](JsonView v) { return v.truncated(); };
inline constexpr auto time = [](JsonView v) { return v.time(); };
inline constexpr auto real = [](JsonView v) { return v.real(); };
inline constexpr auto localized = [](JsonView v) { return v.localized(); };
inline constexpr auto text = [](JsonView v) { return v.text(); };
inline constexpr auto strList = [](JsonView v) { return v.strList(); };
inline constexpr auto num = [](JsonView v) { return v.num(); };
inline constexpr auto nonBlank = [](JsonView v) { return v.nonBlank(); };
inline constexpr auto strListOrAbsent = [](JsonView v) { return v.strListOrAbsent(); };
inline constexpr auto keptNum = [](JsonView v) { return v.keptNum(); };
inline constexpr auto keptNumOnly = [](JsonView v) { return v.keptNumOnly(); };
inline constexpr auto rounded = [](JsonView v) { return v.rounded(); };
inline constexpr auto flagDefaultTrue = [](JsonView v) { return v.flagDefaultTrue(); };
inline constexpr auto boolean = [](JsonView v) { return v.boolean(); };
}  // namespace jrule

}  // namespace mer
