#pragma once
// One derived equality for what a primitive shows: renderEqual(a, b) compares
// every field of a widget's arguments by its type, so a field added to the
// arguments is compared without anyone listing it.
//   - children (WidgetPtr, lists of them) and keys are skipped: the element
//     reconciles children, and a key never differs when an element is updated;
//   - callbacks (std::function) compare by presence: a handler is looked up
//     when its event arrives, but a control with and without one looks different;
//   - shared objects (controllers, focus nodes) compare by identity;
//   - anything with == uses it; other plain structs are compared field by field.
#include "toolkit/framework.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace tk {

namespace render_equal_detail {

// Counts the fields of an aggregate: the most initialisers it accepts.
struct AnyField {
    std::size_t i;
    template <class U>
    operator U&() const&& noexcept {
        return *reinterpret_cast<U*>(const_cast<AnyField*>(this));  // never called: type checks only
    }
};

template <class T, std::size_t... I>
constexpr bool initialisable(std::index_sequence<I...>) {
    return requires { T{AnyField{I}...}; };
}

template <class T, std::size_t N = 0>
constexpr std::size_t fieldCount() {
    if constexpr (N > 32) {
        return 0;
    } else if constexpr (initialisable<T>(std::make_index_sequence<N + 1>{})) {
        return fieldCount<T, N + 1>();
    } else {
        return N;
    }
}

// The fields of an aggregate as a tuple of references.
template <class T>
auto tie(const T& s) {
    constexpr std::size_t n = fieldCount<T>();
    static_assert(n > 0 && n <= 24, "renderEqual: not an aggregate of 1 to 24 fields");
    // clang-format off
    if constexpr (n == 1) { const auto& [a] = s; return std::tie(a); }
    else if constexpr (n == 2) { const auto& [a, b] = s; return std::tie(a, b); }
    else if constexpr (n == 3) { const auto& [a, b, c] = s; return std::tie(a, b, c); }
    else if constexpr (n == 4) { const auto& [a, b, c, d] = s; return std::tie(a, b, c, d); }
    else if constexpr (n == 5) { const auto& [a, b, c, d, e] = s; return std::tie(a, b, c, d, e); }
    else if constexpr (n == 6) { const auto& [a, b, c, d, e, f] = s; return std::tie(a, b, c, d, e, f); }
    else if constexpr (n == 7) { const auto& [a, b, c, d, e, f, g] = s; return std::tie(a, b, c, d, e, f, g); }
    else if constexpr (n == 8) { const auto& [a, b, c, d, e, f, g, h] = s; return std::tie(a, b, c, d, e, f, g, h); }
    else if constexpr (n == 9) { const auto& [a, b, c, d, e, f, g, h, i] = s; return std::tie(a, b, c, d, e, f, g, h, i); }
    else if constexpr (n == 10) { const auto& [a, b, c, d, e, f, g, h, i, j] = s; return std::tie(a, b, c, d, e, f, g, h, i, j); }
    else if constexpr (n == 11) { const auto& [a, b, c, d, e, f, g, h, i, j, k] = s; return std::tie(a, b, c, d, e, f, g, h, i, j, k); }
    else if constexpr (n == 12) { const auto& [a, b, c, d, e, f, g, h, i, j, k, l] = s; return std::tie(a, b, c, d, e, f, g, h, i, j, k, l); }
    else if constexpr (n == 13) { const auto& [a, b, c, d, e, f, g, h, i, j, k, l, m] = s; return std::tie(a, b, c, d, e, f, g, h, i, j, k, l, m); }
    else if constexpr (n == 14) { const auto& [a, b, c, d, e, f, g, h, i, j, k, l, m, o] = s; return std::tie(a, b, c, d, e, f, g, h, i, j, k, l, m, o); }
    else if constexpr (n == 15) { const auto& [a, b, c, d, e, f, g, h, i, j, k, l, m, o, p] = s; return std::tie(a, b, c, d, e, f, g, h, i, j, k, l, m, o, p); }
    else if constexpr (n == 16) { const auto& [a, b, c, d, e, f, g, h, i, j, k, l, m, o, p, q] = s; return std::tie(a, b, c, d, e, f, g, h, i, j, k, l, m, o, p, q); }
    else if constexpr (n == 17) { const auto& [a, b, c, d, e, f, g, h, i, j, k, l, m, o, p, q, r] = s; return std::tie(a, b, c, d, e, f, g, h, i, j, k, l, m, o, p, q, r); }
    else if constexpr (n == 18) { const auto& [a, b, c, d, e, f, g, h, i, j, k, l, m, o, p, q, r, t] = s; return std::tie(a, b, c, d, e, f, g, h, i, j, k, l, m, o, p, q, r, t); }
    else if constexpr (n == 19) { const auto& [a, b, c, d, e, f, g, h, i, j, k, l, m, o, p, q, r, t, u] = s; return std::tie(a, b, c, d, e, f, g, h, i, j, k, l, m, o, p, q, r, t, u); }
    else if constexpr (n == 20) { const auto& [a, b, c, d, e, f, g, h, i, j, k, l, m, o, p, q, r, t, u, v] = s; return std::tie(a, b, c, d, e, f, g, h, i, j, k, l, m, o, p, q, r, t, u, v); }
    else if constexpr (n == 21) { const auto& [a, b, c, d, e, f, g, h, i, j, k, l, m, o, p, q, r, t, u, v, w] = s; return std::tie(a, b, c, d, e, f, g, h, i, j, k, l, m, o, p, q, r, t, u, v, w); }
    else if constexpr (n == 22) { const auto& [a, b, c, d, e, f, g, h, i, j, k, l, m, o, p, q, r, t, u, v, w, x] = s; return std::tie(a, b, c, d, e, f, g, h, i, j, k, l, m, o, p, q, r, t, u, v, w, x); }
    else if constexpr (n == 23) { const auto& [a, b, c, d, e, f, g, h, i, j, k, l, m, o, p, q, r, t, u, v, w, x, y] = s; return std::tie(a, b, c, d, e, f, g, h, i, j, k, l, m, o, p, q, r, t, u, v, w, x, y); }
    else { const auto& [a, b, c, d, e, f, g, h, i, j, k, l, m, o, p, q, r, t, u, v, w, x, y, z] = s; return std::tie(a, b, c, d, e, f, g, h, i, j, k, l, m, o, p, q, r, t, u, v, w, x, y, z); }
    // clang-format on
}

template <class T>
struct IsFunction : std::false_type {};
template <class R, class... A>
struct IsFunction<std::function<R(A...)>> : std::true_type {};
template <class T>
struct IsShared : std::false_type {};
template <class T>
struct IsShared<std::shared_ptr<T>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

template <class T>
bool same(const T& a, const T& b);

template <class Tuple, std::size_t... I>
bool sameFields(const Tuple& a, const Tuple& b, std::index_sequence<I...>) {
    return (same(std::get<I>(a), std::get<I>(b)) && ...);
}

template <class T>
bool same(const T& a, const T& b) {
    if constexpr (std::is_same_v<T, WidgetPtr> || std::is_same_v<T, std::vector<WidgetPtr>> || std::is_same_v<T, Key>) {
        return true;  // children and keys
    } else if constexpr (IsFunction<T>::value) {
        return bool(a) == bool(b);
    } else if constexpr (IsShared<T>::value) {
        return a == b;
    } else if constexpr (IsVector<T>::value) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!same(a[i], b[i])) return false;
        return true;
    } else if constexpr (requires { a == b; }) {
        return bool(a == b);
    } else {
        static_assert(std::is_aggregate_v<T>, "renderEqual: a field that has no == and is not a plain struct");
        const auto ta = tie(a);
        const auto tb = tie(b);
        return sameFields(ta, tb, std::make_index_sequence<std::tuple_size_v<decltype(ta)>>{});
    }
}

}  // namespace render_equal_detail

// Field by field, by the rules above.
template <class T>
bool renderEqual(const T& a, const T& b) {
    if constexpr (std::is_aggregate_v<T>) {
        const auto ta = render_equal_detail::tie(a);
        const auto tb = render_equal_detail::tie(b);
        return render_equal_detail::sameFields(ta, tb, std::make_index_sequence<std::tuple_size_v<decltype(ta)>>{});
    } else {
        return render_equal_detail::same(a, b);
    }
}

// A primitive's sameRender: the members named (its arguments, and the few
// values given to its constructor) compared with renderEqual.
//   bool sameRender(const RenderWidget& o) const override { return sameMembers(*this, o, &Text::data, &Text::args); }
template <class W, class... M>
bool sameMembers(const W& self, const RenderWidget& old, M W::*... members) {
    const W& o = static_cast<const W&>(old);
    return (renderEqual(self.*members, o.*members) && ...);
}

}  // namespace tk
