// Selectable text: a drag selects characters, the copy key puts exactly
// them on the platform's clipboard, a press elsewhere clears them; right to
// left text selects in reading order; a text that is not selectable leaves
// the mouse alone; and a selectable text draws as any other until something
// is selected.
#include "tests/toolkit_render/settle_window.h"
#include "toolkit/platform/services.h"
#include "toolkit/qt/renderer.h"
#include "toolkit/qt/views.h"
#include "toolkit/testing/fake_services.h"
#include "toolkit/tk.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <gtest/gtest.h>
#include <memory>

namespace text_selection_render_test {

using render_settle::settle;

void mouse(QWidget* w, QEvent::Type type, QPointF at) {
    QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton), Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

void drag(QWidget* w, QPointF from, QPointF to) {
    mouse(w, QEvent::MouseButtonPress, from);
    mouse(w, QEvent::MouseMove, (from + to) / 2);
    mouse(w, QEvent::MouseMove, to);
    mouse(w, QEvent::MouseButtonRelease, to);
}

void copyKey(QWidget* w) {
    QKeyEvent e(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, QStringLiteral("c"));
    QCoreApplication::sendEvent(w, &e);
}

QImage drawn(QWidget* w) {
    QImage image(w->size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    w->render(&image);
    return image;
}

const QString kLatin = QStringLiteral("Copy this part only");
const QString kPlain = QStringLiteral("Copy this part only ");  // the same look, not selectable
const QString kArabic = QString::fromUtf8("\u0633\u0644\u0627\u0645 \u0639\u0644\u064a\u0643\u0645");  // two words
const QString kLong = QStringLiteral("A code far too long for its one line: ABCD-2345-EFGH-6789-IJKL-0123-MNOP");

struct Page {
    rt::FakeClock clock;
    std::shared_ptr<tk::testing::FakePlatform> fakes = tk::testing::FakePlatform::make();
    std::unique_ptr<tk::qt::Host> host;

    Page() {
        tk::qt::installFonts();
        const tk::TextStyle big{.fontSize = 20};
        auto column = tk::Column(
            {.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
             .children = {tk::Text(kLatin, {.style = big, .selectable = true}),
                          tk::Text(kPlain, {.style = big}),
                          tk::Directionality({.textDirection = tk::TextDirection::rtl,
                                              .child = tk::Text(kArabic, {.style = big, .selectable = true})}),
                          tk::Text(kLong, {.style = big, .maxLines = 1, .overflow = tk::TextOverflow::ellipsis, .selectable = true})}});
        host = std::make_unique<tk::qt::Host>(tk::PlatformScope({.services = fakes->services(), .child = tk::App({.home = column})}),
                                              clock);
        render_settle::showOffscreen(*host, QSize(420, 400));
        settle(*host);
    }
    tk::qt::TextView* view(const QString& text) const {
        for (QWidget* w : host->findChildren<QWidget*>())
            if (auto* t = dynamic_cast<tk::qt::TextView*>(w); t && t->text() == text) return t;
        return nullptr;
    }
    const QStringList& copied() const { return fakes->clipboard->history; }
};

// The x of the place between characters `k - 1` and `k` of a left-to-right
// text at the view's start, nudged a point into character `k`.
double before(const tk::qt::TextView* v, const QString& text, int k) {
    return QFontMetricsF(v->textFont()).horizontalAdvance(text.left(k)) + 1;
}

TEST(TextSelectionRender, ADragSelectsCharactersAndTheCopyKeyCopiesExactlyThem) {
    Page page;
    auto* v = page.view(kLatin);
    ASSERT_TRUE(v);
    EXPECT_TRUE(v->isSelectable());
    const double y = v->height() / 2.0;
    drag(v, {before(v, kLatin, 5), y}, {before(v, kLatin, 14), y});
    EXPECT_EQ(v->selectionRange(), std::make_pair(5, 14));
    copyKey(v);
    EXPECT_EQ(page.copied(), QStringList{QStringLiteral("this part")});

    // Dragged backwards, the same characters.
    drag(v, {before(v, kLatin, 9), y}, {before(v, kLatin, 0), y});
    copyKey(v);
    EXPECT_EQ(page.copied().last(), QStringLiteral("Copy this"));

    // A double click takes the word under it.
    const QPointF inPart(before(v, kLatin, 11), y);
    mouse(v, QEvent::MouseButtonPress, inPart);
    mouse(v, QEvent::MouseButtonRelease, inPart);
    mouse(v, QEvent::MouseButtonDblClick, inPart);
    mouse(v, QEvent::MouseButtonRelease, inPart);
    EXPECT_EQ(v->selectedText(), QStringLiteral("part"));

    // A press on another view clears the selection; the copy key then copies nothing.
    auto* plain = page.view(kPlain);
    ASSERT_TRUE(plain);
    mouse(plain, QEvent::MouseButtonPress, {5, plain->height() / 2.0});
    mouse(plain, QEvent::MouseButtonRelease, {5, plain->height() / 2.0});
    EXPECT_EQ(v->selectedText(), QString());
    const auto before = page.copied().size();
    copyKey(v);
    EXPECT_EQ(page.copied().size(), before);
}

TEST(TextSelectionRender, ARightToLeftTextSelectsInReadingOrder) {
    Page page;
    auto* v = page.view(kArabic);
    ASSERT_TRUE(v);
    // Right to left, the first word sits at the right edge: from there,
    // leftwards by its width, the first word and not the space after it.
    const QFontMetricsF fm(v->textFont());
    const double firstWord = fm.horizontalAdvance(kArabic.left(4));
    const double y = v->height() / 2.0;
    drag(v, {v->width() - 1.0, y}, {v->width() - firstWord - 1, y});
    EXPECT_EQ(v->selectionRange(), std::make_pair(0, 4));
    copyKey(v);
    EXPECT_EQ(page.copied(), QStringList{kArabic.left(4)});
    // From the left edge rightwards over the second word: the text's end.
    const double secondWord = fm.horizontalAdvance(kArabic.mid(5));
    const double left = v->width() - fm.horizontalAdvance(kArabic);
    drag(v, {left + 1, y}, {left + secondWord + 1, y});
    copyKey(v);
    EXPECT_EQ(page.copied().last(), kArabic.mid(5));
}

TEST(TextSelectionRender, ATextThatIsNotSelectableLeavesTheMouseAlone) {
    Page page;
    auto* plain = page.view(kPlain);
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->isSelectable());
    EXPECT_EQ(plain->focusPolicy(), Qt::NoFocus);
    const double y = plain->height() / 2.0;
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, y), plain->mapToGlobal(QPointF(2, y)), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    press.setAccepted(true);
    static_cast<QObject*>(plain)->event(&press);  // the view alone, not what it sits in
    EXPECT_FALSE(press.isAccepted()) << "the press goes on to what the text sits in";
    drag(plain, {2, y}, {before(plain, kPlain, 9), y});
    EXPECT_EQ(plain->selectedText(), QString());
    copyKey(plain);
    EXPECT_TRUE(page.copied().isEmpty());
}

// Past the ellipsis the selection takes the hidden rest of the text.
TEST(TextSelectionRender, DraggingOverTheEllipsisSelectsTheRestOfTheText) {
    Page page;
    auto* v = page.view(kLong);
    ASSERT_TRUE(v);
    const double y = v->height() / 2.0;
    drag(v, {before(v, kLong, 39), y}, {v->width() - 1.0, y});
    copyKey(v);
    EXPECT_EQ(page.copied(), QStringList{kLong.mid(39)});
}

TEST(TextSelectionRender, ASelectableTextDrawsAsAnyOtherUntilSomethingIsSelected) {
    Page page;
    auto* v = page.view(kLatin);
    auto* plain = page.view(kPlain);
    ASSERT_TRUE(v && plain);
    const QImage unselected = drawn(v);
    EXPECT_EQ(unselected, drawn(plain)) << "the plain view shows the same characters (and a blank)";
    const double y = v->height() / 2.0;
    drag(v, {before(v, kLatin, 0), y}, {before(v, kLatin, 4), y});
    const QImage selected = drawn(v);
    EXPECT_NE(selected, unselected) << "the selection shows";
    v->clearSelection();
    EXPECT_EQ(drawn(v), unselected) << "and leaves nothing behind";

    // Switched off, it draws as a plain text again.
    drag(v, {before(v, kLatin, 0), y}, {before(v, kLatin, 4), y});
    v->setSelectable(false);
    EXPECT_EQ(v->selectedText(), QString());
    EXPECT_EQ(drawn(v), unselected);
}

}  // namespace text_selection_render_test
