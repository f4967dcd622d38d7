/*
 * Stands in for a screen's content while its book is on the way or after the load failed,
 * switching between the two on the failed flag.
 */
#include "lib/ui/wiring/book_wait.h"

#include "lib/l10n/app_localizations.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/look.h"

namespace mer {

// While waiting, retry is not used; after a failure it is moved into the button. A prefix of "dg"
// gives the key dg-book-wait, or else dg-book-failed with dg-book-retry inside it.
tk::WidgetPtr bookWaitView(tk::BuildContext& context, bool failed, std::function<void()> retry, const char* prefix) {
    const QString p = QString::fromLatin1(prefix);
    if (!failed)
        return tk::Padding({.padding = tk::EdgeInsets::all(24), .child = tk::Center(tk::CircularProgressIndicator(tk::ProgressArgs{})), .key = tk::Key(p + QStringLiteral("-book-wait"))});
    const auto& l = L10nX::l(context);
    return SectionCard({.child = tk::Column({.spacing = 10,
                                             .children = {tk::Icon(merIcon(glyph::warning), {.size = 28, .color = MerLook::of(context).accent()}),
                                                          tk::Text(l.errNotFound(), {.textAlign = tk::TextAlign::center}),
                                                          tk::FilledButton({.onPressed = std::move(retry), .child = tk::Text(l.dgRetry()),
                                                                            .key = tk::Key(p + QStringLiteral("-book-retry"))})}}),
                        .key = tk::Key(p + QStringLiteral("-book-failed"))});
}

}  // namespace mer
