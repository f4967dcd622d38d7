// A text field of several lines with a least number of lines: as high as
// that least while its text is shorter, growing with the lines typed (and
// with a long line that wraps) up to its most, then scrolling; a field
// without a least stays as high as its most.
#include "tests/toolkit_render/settle_window.h"
#include "toolkit/qt/renderer.h"
#include "toolkit/scaffold.h"
#include "toolkit/tk.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <gtest/gtest.h>
#include <memory>

namespace field_lines_render_test {

using render_settle::settle;

QPlainTextEdit* editOf(tk::qt::Host& host, const std::shared_ptr<tk::TextEditingController>& c) {
    for (auto* e : host.findChildren<QPlainTextEdit*>())
        if (e->toPlainText() == c->text() && e->isVisible()) return e;
    return nullptr;
}

TEST(FieldLinesRender, AFieldStartsAtItsLeastLinesAndGrowsWithItsTextUpToItsMost) {
    rt::FakeClock clock;
    auto growing = std::make_shared<tk::TextEditingController>();
    auto fixed = std::make_shared<tk::TextEditingController>(QStringLiteral("fixed"));
    tk::qt::Host host(tk::App({.home = tk::Scaffold({.body = tk::ListView(
                                                         {.padding = tk::EdgeInsets::all(16),
                                                          .children = {tk::TextField({.controller = growing,
                                                                                      .keyboardType = tk::TextInputType::multiline,
                                                                                      .maxLines = 4,
                                                                                      .minLines = 2}),
                                                                       tk::TextField({.controller = fixed, .maxLines = 4}),
                                                                       tk::Text(QStringLiteral("below"))}})})}),
                      clock);
    render_settle::showOffscreen(host, QSize(400, 700));
    settle(host);
    QPlainTextEdit* grow = editOf(host, growing);
    QPlainTextEdit* still = editOf(host, fixed);
    ASSERT_TRUE(grow && still);
    const int line = grow->fontMetrics().lineSpacing();
    const int frame = 2 * int(grow->document()->documentMargin()) + 4;
    EXPECT_EQ(grow->height(), 2 * line + frame) << "empty, it is two lines high";
    EXPECT_EQ(still->height(), 4 * line + frame) << "without a least, a field is as high as its most";

    // Typed, line by line: the field follows from its least to its most.
    const struct {
        const char* typed;
        int lines;
    } steps[] = {{"one", 2}, {"\ntwo", 2}, {"\nthree", 3}, {"\nfour", 4}, {"\nfive\nsix", 4}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.typed);
        grow->moveCursor(QTextCursor::End);
        grow->insertPlainText(QString::fromLatin1(s.typed));
        settle(host);
        EXPECT_EQ(grow->height(), s.lines * line + frame);
        EXPECT_EQ(still->height(), 4 * line + frame);
    }
    EXPECT_EQ(growing->text(), QStringLiteral("one\ntwo\nthree\nfour\nfive\nsix"));
    EXPECT_GT(grow->verticalScrollBar()->maximum(), 0) << "past its most the field scrolls";

    // A single line counts the lines it wraps into; cleared, the field goes
    // back to its least.
    growing->setText(QStringLiteral("word ").repeated(20));
    settle(host);
    EXPECT_GE(grow->height(), 3 * line + frame) << "about 800 points of text in a field 340 wide";
    growing->setText(QStringLiteral("word ").repeated(200));
    settle(host);
    EXPECT_EQ(grow->height(), 4 * line + frame);
    growing->clear();
    settle(host);
    EXPECT_EQ(grow->height(), 2 * line + frame);
}

// A field of several lines starts its lines at the side it reads from: the
// right in a right-to-left page, the left otherwise.
TEST(FieldLinesRender, LinesStartAtTheSideTheFieldReadsFrom) {
    for (const tk::TextDirection dir : {tk::TextDirection::rtl, tk::TextDirection::ltr}) {
        SCOPED_TRACE(dir == tk::TextDirection::rtl ? "rtl" : "ltr");
        rt::FakeClock clock;
        auto text = std::make_shared<tk::TextEditingController>(QString::fromUtf8("سيارتي P0171"));
        tk::qt::Host host(tk::App({.home = tk::Scaffold({.body = std::make_shared<tk::Directionality>(tk::Directionality::Args
                                                             {.textDirection = dir,
                                                              .child = tk::ListView({.padding = tk::EdgeInsets::all(16),
                                                                                     .children = {tk::TextField({.controller = text,
                                                                                                                 .keyboardType = tk::TextInputType::multiline,
                                                                                                                 .maxLines = 4,
                                                                                                                 .minLines = 2})}})})})}),
                          clock);
        render_settle::showOffscreen(host, QSize(400, 300));
        settle(host);
        QPlainTextEdit* edit = editOf(host, text);
        ASSERT_TRUE(edit);
        const QTextLine first = edit->document()->firstBlock().layout()->lineAt(0);
        ASSERT_TRUE(first.isValid());
        const QRectF ink = first.naturalTextRect();
        const double width = edit->viewport()->width();
        if (dir == tk::TextDirection::rtl) EXPECT_GT(ink.left(), width / 2) << "against the right";
        else EXPECT_LT(ink.right(), width / 2) << "against the left";
    }
}

}  // namespace field_lines_render_test
