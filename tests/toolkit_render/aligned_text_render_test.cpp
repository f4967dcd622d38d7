// Texts placed by an alignment (a centred column of limited width, a column
// whose children keep to its start, an aligned column) are measured at the
// width they are laid out at: no line of them is cut by what follows.
#include "tests/support/text_fit.h"
#include "tests/toolkit_render/settle_window.h"
#include "toolkit/qt/renderer.h"
#include "toolkit/scaffold.h"
#include "toolkit/scroll.h"
#include "toolkit/tk.h"

#include <gtest/gtest.h>

namespace aligned_text_render_test {

using render_settle::settle;

// The page is built afresh for each of the three widths, with its own clock and host, so a height
// measured in a narrower window can't carry over into a wider one.
TEST(AlignedTextRender, TextPlacedByAnAlignmentGetsEveryLine) {
    const QString text = QStringLiteral(
        "Upload a photo or PDF of a workshop invoice or an inspection report. Everything we extract stays a suggestion until you confirm it.");
    for (const int width : {900, 1280, 1920}) {
        SCOPED_TRACE(width);
        rt::FakeClock clock;
        // Builds a new button at each call. Set under each text, it is what would cut off the last
        // line if the text's height had been taken at a wider width than it is laid out at.
        const auto button = [] { return tk::FilledButton({.onPressed = [] {}, .child = tk::Text("Pick a file")}); };
        // Inside the padding of 16 the list has 868, 1248 and 1888 to give, so the box of 760 is
        // narrower than the list at all three widths. The second text is the same words twice
        // over, which gives the start-aligned column a longer text to wrap.
        tk::qt::Host host(
            tk::App({.home = tk::Scaffold(
                         {.body = tk::ListView({.padding = tk::EdgeInsets::all(16),
                                                .children = {tk::MaxWidthBox({.maxWidth = 760,
                                                                              .child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                                                                   .spacing = 12,
                                                                                                   .children = {tk::Text(text), button()}})}),
                                                             tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                                                         .spacing = 12,
                                                                         .children = {tk::Text(text + u' ' + text), button()}}),
                                                             tk::Align({.alignment = tk::Alignment::centerStart(),
                                                                        .child = tk::Column({.mainAxisSize = tk::MainAxisSize::min,
                                                                                             .spacing = 8,
                                                                                             .children = {tk::Text(text), button()}})})}})})}),
            clock);
        render_settle::showOffscreen(host, QSize(width, 800));
        settle(host, 6, &clock);
        // The whole list has to be empty, so a single cut text in any of the three placements
        // fails this width.
        EXPECT_EQ(mtest::clippedTexts(host), QStringList());
    }
}

}  // namespace aligned_text_render_test
