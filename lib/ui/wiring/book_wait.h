#pragma once
// How a screen takes a reference book for its language: the kept book at
// once, else a load tied to the screen's life. A load that fails shows a
// clear message with a retry instead of an endless spinner.
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/screen_work.h"
#include "runtime/task.h"
#include "toolkit/tk.h"

#include <functional>

namespace mer {

// Pushes a page; the wait for its closing runs on its own.
inline void pushPage(tk::BuildContext& context, tk::RoutePtr route) {
    runWhileMounted(context.ref(), [&] {
        return [](rt::Task<std::optional<tk::NoResult>> shown) -> rt::Task<void> { co_await std::move(shown); }(
            tk::Navigator::push(context, std::move(route)));
    });
}

// The waiting view: a spinner, or the failure with its retry button
// (keys "<prefix>-book-failed" and "<prefix>-book-retry").
tk::WidgetPtr bookWaitView(tk::BuildContext& context, bool failed, std::function<void()> retry, const char* prefix);

template <typename Book>
struct BookWait {
    QString lang;
    typename Book::Ptr book;
    bool failed = false;

    // Takes the book of a language when it differs from the one taken.
    template <typename S>
    void take(const QString& language, S& state) {
        if (language == lang) return;
        lang = language;
        failed = false;
        book = Book::kept(language);
        if (!book) state.run(load(language, state.token(), &state, this));
    }

    template <typename S>
    void retry(S& state) {
        state.setState([this] { failed = false; });
        state.run(load(lang, state.token(), &state, this));
    }

    template <typename S>
    static rt::Task<void> load(QString language, rt::LiveToken alive, S* state, BookWait* self) {
        co_await rt::ownedBy(std::move(alive));
        typename Book::Ptr loaded;
        bool bad = false;
        try {
            loaded = co_await Book::load(language);
        } catch (const std::exception&) {
            bad = true;
        }
        if (self->lang != language) co_return;
        state->setState([&] {
            self->book = loaded;
            self->failed = bad;
        });
        // A screen that does something once its books are there (not in its
        // build) hears of the book at once.
        if constexpr (requires { state->bookArrived(); }) state->bookArrived();
    }
};

}  // namespace mer
