// What a user sees of the renderer's parts, probed on offscreen renders:
// wrapped and single-line text keep every line and every glyph, a stack
// places a child again when only its position changes, the parts Qt draws
// itself take the theme's colours, a shaped box keeps its border over what it
// holds, the keyboard reaches every control in reading order with one ring
// around the focused one, and the date picker keeps its height. Renders are
// written next to the test (look-*.png) to be looked at.
#include "tests/toolkit_render/settle_window.h"
#include "toolkit/qt/renderer.h"
#include "toolkit/qt/views.h"
#include "toolkit/tk.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QKeyEvent>
#include <QLayout>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextLayout>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <memory>
#include <gtest/gtest.h>

namespace look_render_test {

// Fixes the shared helper's second argument at 5 for this test program. A test passes its fake
// clock where it has one to hand; without it the helper gets a null clock. The outline test at the
// end of the program uses this same wrapper.
void settle(tk::qt::Host& h, rt::FakeClock* clock = nullptr) { render_settle::settle(h, 5, clock); }

// A plain page in an app frame, in a window of `size` drawn offscreen.
std::unique_ptr<tk::qt::Host> pageHost(rt::FakeClock& clock, tk::NavigatorKey& nav, QSize size, const char* lang = "en") {
    // The app is given the address of the caller's `nav` and the host is built on the caller's
    // `clock`, so both must outlive the returned host. Callers declare them before the pointer
    // that holds the host, and C++ destroys locals in reverse order, so the host goes first.
    auto host = std::make_unique<tk::qt::Host>(
        tk::App({.home = tk::Scaffold({.body = tk::Text("page")}), .locale = {QString::fromLatin1(lang)}, .navigatorKey = &nav}), clock);
    // The host needs its size before it settles, since layout depends on the window's width and
    // height. Callers get a page that is already laid out and can open a sheet, a picker or a
    // route on it at once.
    render_settle::showOffscreen(*host, size);
    settle(*host, &clock);
    return host;
}

// Returns the picture the probes read and also writes it to the working directory. A name used
// twice overwrites the earlier file: the pill test leaves its last render alone on disk, while its
// checks read the returned image.
QImage grab(tk::qt::Host& h, const char* name) {
    QImage img(h.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is filled before the host paints. Whatever the
    // host leaves unpainted then reads as white, which the brightness probes take as light.
    img.fill(Qt::white);
    h.render(&img);
    img.save(QDir::current().filePath(QStringLiteral("look-%1.png").arg(QString::fromLatin1(name))));
    return img;
}

// Collects the visible widgets of type V below the host, at whatever depth. Hidden ones are left
// out, so the views of a covered page do not get in the way of a lookup. The result may be empty,
// so callers check it before they index it or take `back()`.
template <typename V>
std::vector<V*> viewsOf(tk::qt::Host& h) {
    std::vector<V*> out;
    // The search asks for plain QWidget and the cast picks out V afterwards, because findChildren
    // can tell apart only types that have a meta-object.
    for (QWidget* w : h.findChildren<QWidget*>())
        if (auto* v = dynamic_cast<V*>(w); v && v->isVisible()) out.push_back(v);  // views carry no meta-object of their own
    return out;
}

// Finds a view by its exact text, and gives the first when several match. Null means that no
// visible view shows the text, which the drop-down test uses to prove that its menu has closed.
tk::qt::TextView* textView(tk::qt::Host& h, const QString& text) {
    for (auto* v : viewsOf<tk::qt::TextView>(h))
        if (v->text() == text) return v;
    return nullptr;
}

// Rows of the image holding dark ink, as runs of consecutive rows.
std::vector<std::pair<int, int>> inkBands(const QImage& img) {
    // Both ends of a band are inclusive. Ink in rows 3, 4, 5 and 9 gives (3,5) and (9,9), so the
    // number of bands is the number of text lines as long as a blank row separates them.
    std::vector<std::pair<int, int>> bands;
    for (int y = 0; y < img.height(); ++y) {
        bool ink = false;
        // One pixel darker than grey 140 makes the row count, and the scan of that row stops
        // there. Paler pixels, such as the soft edges of glyphs, are not taken for ink.
        for (int x = 0; x < img.width() && !ink; ++x) ink = qGray(img.pixel(x, y)) < 140;
        if (!ink) continue;
        // A row that follows the last band directly extends it; after a gap a new band starts. The
        // empty check must come first, as `back()` on an empty vector is undefined.
        if (!bands.empty() && bands.back().second == y - 1) bands.back().second = y;
        else bands.emplace_back(y, y);
    }
    return bands;
}

// ------------------------------------------------------------------ text

TEST(LookRender, WrappedTextKeepsItsLastLineAndEveryGlyphAtEveryWidth) {
    // The cases name their font families, so the fonts are installed before a QFont asks for one.
    // With a substitute font the widths and line breaks would be those of another face.
    tk::qt::installFonts();
    struct Case {
        const char* lang;
        QString text;
        QString family;
        double size;
    };
    // Each language has a long text that wraps at 14 px and a short one at 22 px. The larger
    // English text is full of descenders, which are the first to be cut when a height comes out
    // too small.
    const std::vector<Case> cases{
        {"en", QStringLiteral("Fuel use, what a kilometre costs, where the money goes each month, and how far each tank went."),
         QStringLiteral("Barlow"), 14},
        {"en", QStringLiteral("Family car, quietly pygmy joy; glyphs hang deep"), QStringLiteral("Barlow"), 22},
        {"ar", QStringLiteral("استهلاك الوقود، وكلفة الكيلومتر، وأين يذهب المال كل شهر، وكم قطع كل خزان."), QStringLiteral("IBM Plex Sans Arabic"), 14},
        {"ar", QStringLiteral("سيارة البيت سيغنت"), QStringLiteral("IBM Plex Sans Arabic"), 22},
    };
    for (const Case& c : cases) {
        // Steps through 31 widths, 150, 159 and so on up to 420, so line breaks fall at many
        // different words and the last line is sometimes nearly empty and sometimes nearly full.
        for (int width = 150; width <= 420; width += 9) {
            SCOPED_TRACE(c.text.toStdString() + " at " + std::to_string(width));
            const bool rtl = QLatin1String(c.lang) == u"ar";
            tk::qt::TextView v;
            QFont f;
            f.setFamilies({c.family});
            f.setPixelSize(int(c.size));
            // The text starts from its own side, right for Arabic and left for English. The 0 sets
            // no limit on the lines, so the height has to make room for the whole text.
            v.setContent(c.text, f, Qt::black, rtl ? Qt::AlignRight : Qt::AlignLeft, rtl ? Qt::RightToLeft : Qt::LeftToRight, 0, false,
                         true, 1.2 * c.size);
            // The height is asked for before the view is resized. It is the promise under test:
            // the 20 extra rows added below it exist to catch ink that falls past it.
            const int h = v.heightForWidth(width);
            // Drawn in a box taller than it asked for: nothing it draws lies
            // below the height it asked for.
            v.resize(width, h + 20);
            QImage img(width, h + 20, QImage::Format_ARGB32_Premultiplied);
            img.fill(Qt::white);
            v.render(&img);
            const auto bands = inkBands(img);
            ASSERT_FALSE(bands.empty());
            // Row 0 must stay blank. Ink there would mean that the tops of the glyphs touch the
            // edge of the view and may be cut off.
            EXPECT_GT(bands.front().first, 0);
            // Rows count from 0, so a height of h covers rows 0 to h - 1, and the lowest ink has
            // to lie within them.
            EXPECT_LT(bands.back().second, h);
            // As many lines drawn as the text takes at this width.
            QTextLayout layout(c.text, f);
            // This second layout is made with Qt alone, from the same text, font, direction and
            // width. It gives a line count that does not come from the view being tested.
            QTextOption o;
            o.setTextDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
            o.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout.setTextOption(o);
            layout.beginLayout();
            int lines = 0;
            // createLine takes up the text left over by the line before, so a line must get its
            // width before the next one is created. An invalid line marks the end of the text.
            for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
                l.setLineWidth(width);
                ++lines;
            }
            layout.endLayout();
            if (!rtl) EXPECT_EQ(int(bands.size()), lines);  // Arabic dots may join a line's bands
            // This holds for both languages and so covers Arabic, where the bands are not counted.
            // Three lines at 14 px need a height of at least 42.
            EXPECT_GE(h, lines * int(c.size));
        }
    }
}

// The width a text asks for holds it on one line: measured as it is drawn
// (the shaping of Arabic takes a little more than the sum of advances), so
// a name in a box of one line keeps its last letter.
TEST(LookRender, ATextGivenTheWidthItAsksForStaysOnOneLine) {
    // The hint depends on the face that shapes the text, so the named fonts have to be in place
    // before a view measures with them.
    tk::qt::installFonts();
    for (const QString& name : {QStringLiteral("سيغنت"), QStringLiteral("سيارة البيت"), QStringLiteral("Family car")}) {
        for (const int px : {14, 16, 22}) {
            SCOPED_TRACE(name.toStdString() + " " + std::to_string(px));
            // The Arabic block of Unicode starts at U+0600, so the first letter is enough to
            // choose the font, the side and the direction for these names.
            const bool rtl = name.front().unicode() >= 0x0600;
            QFont f;
            f.setFamilies({rtl ? QStringLiteral("IBM Plex Sans Arabic") : QStringLiteral("Barlow")});
            f.setPixelSize(px);
            tk::qt::TextView v;
            v.setContent(name, f, Qt::black, rtl ? Qt::AlignRight : Qt::AlignLeft, rtl ? Qt::RightToLeft : Qt::LeftToRight, 0, false, true,
                         1.2 * px);
            // 1000 px is far wider than these short names, so the height at that width is the
            // height of one line. The hint has to report that same height.
            EXPECT_EQ(v.sizeHint().height(), v.heightForWidth(1000));
            // Feeds the view's own width back to it. A hint even one pixel too narrow would wrap
            // the name, and the height would come out as two lines instead of one.
            EXPECT_EQ(v.heightForWidth(v.sizeHint().width()), v.heightForWidth(1000));
        }
    }
}

// Counts layouts through the view's own counter. The checks run in order, each starting from the
// count the one before left behind, so a step put in between would shift the later numbers.
TEST(LookRender, TextLayoutsAreKeptUntilTheTextOrTheWidthChanges) {
    tk::qt::TextView v;
    QFont f;
    f.setPixelSize(14);
    const QString text = QStringLiteral("Where the money goes each month, and how far each tank went.");
    v.setContent(text, f, Qt::black, Qt::AlignLeft, Qt::LeftToRight, 0, false, true, 16.8);
    const int h = v.heightForWidth(200);
    // Taken after the first question, so the layout for 200 px is already in the count and the
    // loop below should find it kept.
    const int made = v.layoutsMade();
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(v.heightForWidth(200), h);
        (void)v.sizeHint();
    }
    EXPECT_LE(v.layoutsMade(), made + 1);  // the size hint's width once, then kept
    const int settled = v.layoutsMade();
    // Setting equal content must not throw the kept layouts away. A widget rebuilt with nothing
    // changed would otherwise lay its text out again.
    v.setContent(text, f, Qt::black, Qt::AlignLeft, Qt::LeftToRight, 0, false, true, 16.8);  // the same again
    (void)v.heightForWidth(200);
    EXPECT_EQ(v.layoutsMade(), settled);
    v.setContent(text + QStringLiteral(" More."), f, Qt::black, Qt::AlignLeft, Qt::LeftToRight, 0, false, true, 16.8);
    (void)v.heightForWidth(200);
    // A changed text must be laid out anew, and exactly once for the one width asked. No growth
    // would mean that the old text's layout was still answering.
    EXPECT_EQ(v.layoutsMade(), settled + 1);
    // Also shows that kept layouts are told apart by width: at 60 px the sentence needs more lines
    // than at 200 px, so the two heights cannot be the same answer.
    EXPECT_EQ(v.heightForWidth(60) > v.heightForWidth(200), true);
}

// The layout passes ask a text's height at many widths before they settle:
// a text that fits on one line answers every wider width from that line,
// with no layout of its own, and is drawn as a view laid out at that width
// is; narrower, or on more lines, each width is laid out.
TEST(LookRender, AOneLineTextAnswersWiderWidthsFromItsLine) {
    QFont f;
    f.setPixelSize(15);
    auto view = [&](const QString& t) {
        auto v = std::make_unique<tk::qt::TextView>();
        v->setContent(t, f, Qt::black, Qt::AlignHCenter, Qt::LeftToRight, 0, false, true, 18);
        return v;
    };
    // Gives the view exactly the height it asks for at this width and then paints it. Two views
    // can be compared as images only if they also agree on that height, since images of different
    // sizes are unequal.
    auto drawn = [](tk::qt::TextView& v, int w) {
        v.resize(w, v.heightForWidth(w));
        QImage img(v.size(), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::white);
        v.render(&img);
        return img;
    };
    // Mixes plain Latin, accented letters and Arabic in one line, so the reuse is tried on text
    // that runs in both directions and may need more than one font.
    const QString word = QStringLiteral("Continue \u00e9g\u00e9 \u0645\u0631\u062d\u0628\u0627");
    auto a = view(word);
    // Asking for the hint lays the line out at its natural width. The count is read just after, so
    // the widths in the loop must be answered without adding to it.
    const QSize hint = a->sizeHint();
    const int made = a->layoutsMade();
    // Begins at the exact width of the line, where an error of one pixel in the comparison would
    // show, and goes on to widths far beyond it.
    for (const int w : {hint.width(), hint.width() + 1, 344, 616, 2000}) {
        SCOPED_TRACE(w);
        EXPECT_EQ(a->heightForWidth(w), hint.height());
    }
    EXPECT_EQ(a->layoutsMade(), made);
    // Drawn at a wider width, as a view that never measured the line, in
    // each alignment and direction.
    auto fresh = view(word);
    // `fresh` has never been asked for a hint, so it has no measured line to reuse and lays itself
    // out at 344. Equal images show that the shortcut still centres the line within the wider box.
    EXPECT_EQ(drawn(*a, 344), drawn(*fresh, 344));
    // Moving a finished line into a wider box shifts it by an amount that depends on alignment and
    // direction. These cases cover pairs the centred one above does not, such as right-to-left
    // text held at the left.
    const struct {
        const char* what;
        Qt::Alignment align;
        Qt::LayoutDirection dir;
        QString text;
    } placed[] = {
        {"left", Qt::AlignLeft, Qt::LeftToRight, word},
        {"right", Qt::AlignRight, Qt::LeftToRight, word},
        {"right to left, at the right", Qt::AlignRight, Qt::RightToLeft, QStringLiteral("\u0645\u0631\u062d\u0628\u0627 2025")},
        {"right to left, centred", Qt::AlignHCenter, Qt::RightToLeft, QStringLiteral("\u0645\u0631\u062d\u0628\u0627 \u06a9\u0648\u0631\u062f\u06cc")},
        {"right to left, at the left", Qt::AlignLeft, Qt::RightToLeft, QStringLiteral("\u0645\u0631\u062d\u0628\u0627")},
    };
    for (const auto& c : placed) {
        SCOPED_TRACE(c.what);
        auto make = [&] {
            auto v = std::make_unique<tk::qt::TextView>();
            v->setContent(c.text, f, Qt::black, c.align, c.dir, 0, false, true, 18);
            return v;
        };
        // The measured view is kept across the widths and has its line from the hint. The other is
        // made new for each width, so it cannot profit from an earlier one.
        auto measured = make();
        const int w = measured->sizeHint().width();
        for (const int wide : {w, w + 1, w + 57, 401}) {
            SCOPED_TRACE(wide);
            auto unmeasured = make();
            EXPECT_EQ(drawn(*measured, wide), drawn(*unmeasured, wide));
        }
    }

    // Narrower than its line, the text wraps: laid out, and taller.
    EXPECT_GT(a->heightForWidth(hint.width() / 3), hint.height());
    EXPECT_EQ(a->layoutsMade(), made + 2);  // that width, and the drawn one

    // A text on two lines has each width laid out.
    auto two = view(QStringLiteral("Where the money goes each month, and how far each tank went."));
    // At 120 px the sentence wraps, so there is no single line from which to answer 400. That
    // width has to add one layout of its own, and the text gets shorter there.
    const int h120 = two->heightForWidth(120);
    const int at = two->layoutsMade();
    EXPECT_LT(two->heightForWidth(400), h120);
    EXPECT_EQ(two->layoutsMade(), at + 1);
}

// A page opened again makes new views with the same texts: they take the
// layouts made before instead of laying the text out again, and draw the same.
TEST(LookRender, TextLayoutsAreSharedByViewsShowingTheSameText) {
    QFont f;
    f.setPixelSize(15);
    // This sentence must stay unique to this test. Layouts are shared between views, so a test
    // that had already laid it out in the same font and width would leave nothing to count for the
    // first view.
    const QString text = QStringLiteral("Each view of this sentence at one width shares a single layout of it.");
    auto view = [&](const QString& t, Qt::LayoutDirection dir = Qt::LeftToRight, int maxLines = 0) {
        auto v = std::make_unique<tk::qt::TextView>();
        v->setContent(t, f, Qt::black, Qt::AlignLeft, dir, maxLines, maxLines > 0, true, 18);
        return v;
    };
    auto drawn = [](tk::qt::TextView& v, int w) {
        v.resize(w, v.heightForWidth(w));
        QImage img(v.size(), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::white);
        v.render(&img);
        return img;
    };
    // This counter is shared by the views, not held by one of them, and tests that ran earlier
    // have already moved it. For that reason the checks compare differences and not the count
    // itself.
    const std::uint64_t before = tk::qt::textLayoutsMade();
    auto a = view(text);
    const QImage first = drawn(*a, 180);
    // The cost of the first view, taken as found: at least one layout, but measuring and painting
    // may need more. What matters is that the second view adds nothing to it.
    const std::uint64_t one = tk::qt::textLayoutsMade() - before;
    EXPECT_GE(one, 1u);
    auto b = view(text);
    EXPECT_EQ(b->heightForWidth(180), a->heightForWidth(180));
    EXPECT_EQ(drawn(*b, 180), first);
    EXPECT_EQ(tk::qt::textLayoutsMade() - before, one);  // nothing laid out again
    // The two counters differ here. The view's own count goes up when it takes a layout made by
    // another view, while the shared count goes up only when text is really laid out.
    EXPECT_GE(b->layoutsMade(), 1);  // the view still took a layout of its own width

    // Whatever shapes the layout is a layout of its own.
    struct Case {
        const char* what;
        std::unique_ptr<tk::qt::TextView> v;
        int width;
    };
    // Each case differs from the first view in one thing: width, text, direction or line limit. If
    // one of them were missing from what identifies a layout, that case would be handed the wrong
    // layout and the count would stand still.
    Case cases[] = {
        {"another width", view(text), 120},
        {"another text", view(text + QStringLiteral(" And more.")), 180},
        {"right to left", view(text, Qt::RightToLeft), 180},
        {"a line limit", view(text, Qt::LeftToRight, 1), 180},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::uint64_t at = tk::qt::textLayoutsMade();
        (void)c.v->heightForWidth(c.width);
        EXPECT_EQ(tk::qt::textLayoutsMade(), at + 1);
    }
    // A shared layout is not taken for another shape of the same text.
    EXPECT_LT(cases[3].v->heightForWidth(180), a->heightForWidth(180));
    EXPECT_GT(cases[0].v->heightForWidth(120), a->heightForWidth(180));
}

// Shows the bar in a real app frame, then paints the title's view alone into an image of its own
// size. Ink beyond the view is lost in such an image, so a cut glyph shows as ink on the very
// first or last row.
TEST(LookRender, ATitleInABarKeepsItsDescendersAndArabicDots) {
    tk::qt::installFonts();
    for (const char* lang : {"en", "ar"}) {
        SCOPED_TRACE(lang);
        const bool ar = QLatin1String(lang) == u"ar";
        const QString title = ar ? QStringLiteral("سيارة البيت") : QStringLiteral("Family car jpgy");
        rt::FakeClock clock;
        // The theme names the family for the language under test, since a title drawn in another
        // face would have other descenders and dots to make room for.
        auto theme = tk::ThemeData::fromScheme(tk::ColorScheme::light(), ar ? "IBMPlexSansArabic" : "Barlow");
        tk::qt::Host host(tk::App({.home = tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(title)}),
                                                         .body = tk::Column({.children = {tk::SizedBox({.height = 2}),
                                                                                          tk::DecoratedBox({.decoration = {.color = 0xFF000000},
                                                                                                            .child = tk::SizedBox({.height = 1})})}})}),
                                   .theme = theme,
                                   .locale = {QString::fromLatin1(lang)}}),
                          clock);
        render_settle::showOffscreen(host, QSize(390, 200));
        settle(host);
        tk::qt::TextView* t = textView(host, title);
        ASSERT_TRUE(t);
        // The whole ink of the title lies inside its box.
        QImage img(t->size(), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::white);
        t->render(&img);
        const auto bands = inkBands(img);
        ASSERT_FALSE(bands.empty());
        EXPECT_GT(bands.front().first, 0);
        // The bottom row must be blank as well. In a box 30 px high, with rows 0 to 29, the ink
        // has to stay within rows 1 to 28.
        EXPECT_LT(bands.back().second, img.height() - 1);
        grab(host, ar ? "title-ar" : "title-en");
    }
}

// --------------------------------------------------------------- stacks

// A pill that follows the chosen index, as a nav bar's does.
class Pill : public tk::StatefulWidget {
public:
    // Declared here and defined below PillState, because make_unique needs the complete state
    // class and that class in turn names Pill.
    std::unique_ptr<tk::StateBase> createState() const override;
};
class PillState : public tk::State<Pill> {
public:
    tk::WidgetPtr build(tk::BuildContext&) override {
        // Between builds only `start` changes, by 100 px for each index; size, colour and the tree
        // of widgets stay the same. A stack that looked just at the child's size would see no
        // reason to place it again.
        return tk::SizedBox({.width = 400, .height = 60, .child = tk::Stack({.children = {
            tk::Positioned({.top = 10, .start = 20.0 + 100 * index, .width = 60, .height = 30,
                            .child = tk::DecoratedBox({.decoration = {.color = 0xFF0000FF}, .child = tk::SizedBox({})})}),
        }})});
    }
    // Starts at 0, and the test then goes to 2, 1 and 3. Each step is a real change, both forwards
    // and backwards.
    int index = 0;
};
std::unique_ptr<tk::StateBase> Pill::createState() const { return std::make_unique<PillState>(); }

// Changes the index through setState and looks for blue at the middle of the new place. The pill
// is 60 px wide and its places lie 100 px apart, so one left behind cannot cover the probed point.
TEST(LookRender, AStackPlacesAChildAgainWhenOnlyItsPositionChanges) {
    for (const tk::TextDirection dir : {tk::TextDirection::ltr, tk::TextDirection::rtl}) {
        SCOPED_TRACE(int(dir));
        rt::FakeClock clock;
        tk::qt::Host host(tk::Directionality({.textDirection = dir, .child = tk::Align({.alignment = tk::Alignment::topLeft(), .child = Pill()})}),
                          clock);
        render_settle::showOffscreen(host, QSize(400, 60));
        settle(host);
        PillState* s = nullptr;
        // Walks the element tree depth first and stops going deeper once the state is found. The
        // state is needed itself, because the index is changed from inside it and not by a new
        // widget.
        std::function<void(tk::Element*)> find = [&](tk::Element* e) {
            if (auto* se = dynamic_cast<tk::StatefulElement*>(e))
                if (auto* p = dynamic_cast<PillState*>(se->state())) s = p;
            if (!s) e->visitChildren(find);
        };
        find(host.binding().rootElement());
        ASSERT_TRUE(s);
        for (const int index : {2, 1, 3}) {
            s->setState([&] { s->index = index; });
            settle(host);
            const QImage img = grab(host, "pill");
            const int start = 20 + 100 * index;
            // The middle of the pill lies 30 px from its start edge, and start is measured from
            // the right in right-to-left. Index 2 starts at 220, so the probe is at 250 from left
            // to right and at 400 - 220 - 30 = 150 the other way.
            const int x = dir == tk::TextDirection::ltr ? start + 30 : 400 - start - 30;
            // Row 25 is the vertical middle of the pill: 10 px from the top plus half of its
            // height of 30.
            EXPECT_EQ(img.pixelColor(x, 25), QColor(Qt::blue)) << index;
        }
    }
}

// --------------------------------------------------------------- themes

TEST(LookRender, CheckBoxesRadiosScrollBarsAndTooltipsTakeTheThemesColours) {
    // The dark colours are handed over as `theme`, with the mode set to light. The parts must
    // follow the colours of the theme they are given and not the name of the mode.
    const tk::ThemeData dark = tk::ThemeData::dark();
    std::vector<tk::WidgetPtr> rows;
    rows.push_back(tk::SizedBox({.height = 40,
                                 .child = tk::Row({.children = {tk::Checkbox({.value = false, .onChanged = [](std::optional<bool>) {}, .key = "box"}),
                                                                tk::Checkbox({.value = true, .onChanged = [](std::optional<bool>) {}, .key = "ticked"}),
                                                                tk::RawRadio({.selected = false, .onSelect = [] {}, .key = "radio"})}})}));
    // These 40 rows and the row of controls come to 41 x 40 = 1640 px in a window of 400, so the
    // list has to show its scroll bar.
    for (int i = 0; i < 40; ++i) rows.push_back(tk::SizedBox({.height = 40, .child = tk::Text(QStringLiteral("Row %1").arg(i))}));
    rt::FakeClock clock;
    tk::qt::Host host(tk::App({.home = tk::Scaffold({.body = tk::ListView({.children = std::move(rows)})}),
                               .theme = dark,
                               .themeMode = tk::ThemeMode::light}),
                      clock);
    render_settle::showOffscreen(host, QSize(300, 400));
    settle(host);
    const QImage img = grab(host, "dark-parts");
    // Takes a point in the widget's own coordinates and maps it onto the image of the whole host,
    // so what is read is what the user sees, with the ground behind the widget included.
    auto darkAt = [&](QWidget* w, QPoint at) {
        const QPoint p = w->mapTo(&host, at);
        return qGray(img.pixel(p)) < 128;
    };
    auto boxes = viewsOf<QCheckBox>(host);
    auto radios = viewsOf<QRadioButton>(host);
    ASSERT_EQ(boxes.size(), 2u);
    ASSERT_EQ(radios.size(), 1u);
    // The order in which the boxes are found says nothing about their state. False sorts before
    // true, so from here on index 0 is the unticked box and index 1 the ticked one.
    std::sort(boxes.begin(), boxes.end(), [](QCheckBox* a, QCheckBox* b) { return a->isChecked() < b->isChecked(); });
    ASSERT_GE(boxes[0]->height(), 12);
    ASSERT_GE(radios[0]->height(), 12);
    // The inside of an unchecked box and an unselected radio is the dark ground, not white.
    EXPECT_TRUE(darkAt(boxes[0], boxes[0]->rect().center()));
    // An unchecked box is a light square round the dark ground, never a
    // dark square on a dark card; a ticked one is filled with the theme's
    // colour under a mark drawn on it.
    const auto colourAt = [&](QWidget* w, QPoint at) { return img.pixelColor(w->mapTo(&host, at)); };
    // Adds up the differences of the three channels and allows less than 60 in total, so pixels
    // blended slightly at an edge still count as the theme's colour.
    const auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 60;
    };
    bool lightEdge = false;
    // Looks along a short line to the right of the centre instead of at one fixed pixel, so the
    // edge is found even if the style draws the box a little larger or smaller.
    for (int dx = 5; dx <= 10; ++dx) lightEdge = lightEdge || !darkAt(boxes[0], boxes[0]->rect().center() + QPoint(dx, 0));
    EXPECT_TRUE(lightEdge) << "the box's edge shows on the dark ground";
    const QPoint ticked = boxes[1]->rect().center();
    // Samples a square of 17 x 17, 289 pixels in all, round the centre. More than 120 must be the
    // fill and more than 10 the mark, which leaves room for blended pixels and for points outside
    // the box.
    int filled = 0, marked = 0;
    for (int dy = -8; dy <= 8; ++dy)
        for (int dx = -8; dx <= 8; ++dx) {
            const QColor c = colourAt(boxes[1], ticked + QPoint(dx, dy));
            filled += near(c, tk::qt::toQColor(dark.colorScheme.primary));
            marked += near(c, tk::qt::toQColor(dark.colorScheme.onPrimary));
        }
    EXPECT_GT(filled, 120) << "the ticked box is filled with the theme's colour";
    EXPECT_GT(marked, 10) << "its mark is drawn on it";
    // An unselected radio is a light ring round the dark ground, never a
    // dark disc on a dark card.
    const QPoint mid = radios[0]->rect().center();
    EXPECT_TRUE(darkAt(radios[0], mid));
    bool lightRing = false;
    // The same search as for the box, but further out, from 7 to 11 px, where the ring is
    // expected. The centre was checked first, so a radio filled with a light colour does not pass.
    for (int dx = 7; dx <= 11; ++dx) lightRing = lightRing || !darkAt(radios[0], mid + QPoint(dx, 0));
    EXPECT_TRUE(lightRing) << "the radio's ring shows on the dark ground";
    // The scroll bar's groove is dark too.
    auto areas = viewsOf<QAbstractScrollArea>(host);
    ASSERT_FALSE(areas.empty());
    // The list rests at its top, so the thumb is at the upper end of the bar. A point 4 px above
    // the lower end therefore hits the groove and not the thumb.
    QScrollBar* bar = areas[0]->verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    EXPECT_TRUE(darkAt(bar, QPoint(bar->width() / 2, bar->height() - 4)));
    // Read from the palette that QToolTip holds for the whole program, so no tooltip has to be
    // opened and waited for.
    EXPECT_EQ(QToolTip::palette().color(QPalette::ToolTipBase), tk::qt::toQColor(dark.colorScheme.inverseSurface));
}

// The child fills the box with the same opaque colour as the ground. If the border were painted
// beneath the child, the child would hide it at the corner and no pixel of the border's colour
// would be found.
TEST(LookRender, AShapedBoxKeepsItsRoundedBorderOverWhatItHolds) {
    for (const bool darkTheme : {false, true}) {
        SCOPED_TRACE(darkTheme);
        // Border and ground are far apart in brightness in both themes: 255 on 32 when dark, 0 on
        // 240 when light. The limits of 160 and 90 lie between them and leave room for smoothed
        // pixels.
        const tk::Color border = darkTheme ? 0xFFFFFFFF : 0xFF000000, ground = darkTheme ? 0xFF202020 : 0xFFF0F0F0;
        rt::FakeClock clock;
        tk::qt::Host host(tk::Align({.alignment = tk::Alignment::topLeft(),
                                     .child = tk::ShapedBox({.shape = tk::ShapeBorder::rounded(24, tk::BorderSide{border, 2}),
                                                             .color = ground,
                                                             .clip = true,
                                                             .child = tk::DecoratedBox({.decoration = {.color = ground},
                                                                                        .child = tk::SizedBox({.width = 200, .height = 120})})})}),
                          clock);
        render_settle::showOffscreen(host, QSize(240, 160));
        settle(host);
        const QImage img = grab(host, darkTheme ? "shape-dark" : "shape-light");
        // On the arc of the top-left corner (radius 24, 45 degrees), the border is drawn.
        const double c = 24 - 24 / std::sqrt(2.0) + 1;
        bool found = false;
        // One match among the 25 pixels is enough, as smoothing decides exactly where the
        // strongest border pixel falls.
        for (int dx = -2; dx <= 2; ++dx)
            for (int dy = -2; dy <= 2; ++dy) {
                const QColor px = img.pixelColor(int(c) + dx, int(c) + dy);
                found = found || (darkTheme ? qGray(px.rgb()) > 160 : qGray(px.rgb()) < 90);
            }
        EXPECT_TRUE(found);
    }
}

// ------------------------------------------------------ scroll bars

// The thumb of a scroll bar is what stands out from the track, light and
// dark: at the top of the content it is seen at the top of the bar, and at
// the end at the bottom, on a short page (a thumb almost as long as the
// track) as on a long one.
TEST(LookRender, AScrollBarsThumbStandsOutWhereTheContentIs) {
    for (const bool dark : {false, true}) {
        // With 30 px extra the content is 630 px in a window of 600, and the thumb nearly fills
        // the track. With 1200 it is 1800 px, and the thumb takes about a third.
        for (const int extra : {30, 1200}) {
            SCOPED_TRACE(std::string(dark ? "dark " : "light ") + std::to_string(extra));
            rt::FakeClock clock;
            const tk::ColorScheme cs = dark ? tk::ColorScheme::dark() : tk::ColorScheme::light();
            tk::qt::Host host(tk::App({.home = tk::Scaffold({.body = tk::SingleChildScrollView(
                                                                 {.child = tk::SizedBox({.height = 600.0 + extra, .child = tk::Text("long")})})}),
                                       .theme = tk::ThemeData::fromScheme(cs, "Barlow")}),
                              clock);
            render_settle::showOffscreen(host, QSize(420, 600));
            settle(host, &clock);
            auto areas = viewsOf<QAbstractScrollArea>(host);
            ASSERT_FALSE(areas.empty());
            QScrollBar* bar = areas.back()->verticalScrollBar();
            ASSERT_GT(bar->maximum(), 0);
            const QColor page = tk::qt::toQColor(cs.surface);
            // Measures contrast with the page and not darkness, so the same checks work for a
            // thumb darker than a light page and for one lighter than a dark page.
            auto distance = [&](QColor c) {
                return std::abs(c.red() - page.red()) + std::abs(c.green() - page.green()) + std::abs(c.blue() - page.blue());
            };
            // How far from the page's colour the bar is drawn, row by row.
            auto rows = [&](const char* name) {
                QImage img(bar->size(), QImage::Format_ARGB32_Premultiplied);
                // Filled with the page's colour before the bar is painted, so parts the bar leaves
                // transparent read as distance 0, just as they look on the page.
                img.fill(page);
                bar->render(&img);
                img.save(QDir::current().filePath(QStringLiteral("look-scrollbar-%1-%2-%3.png")
                                                      .arg(QString::fromLatin1(name), dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                                      .arg(extra)));
                std::vector<int> out;
                // Reads the middle column alone, where the thumb is at its full width whatever the
                // shape of its sides.
                for (int y = 0; y < img.height(); ++y) out.push_back(distance(img.pixelColor(img.width() / 2, y)));
                return out;
            };
            // The rows drawn clearly apart from the page, as one band.
            auto band = [](const std::vector<int>& d) {
                // The limit is half of the strongest contrast in this picture, so a faint track is
                // left out without fixing its colour. With no contrast at all the band is (-1,
                // -1), and the separate check for more than 60 reports it.
                const int most = *std::max_element(d.begin(), d.end());
                int first = -1, last = -1;
                for (int y = 0; y < int(d.size()); ++y)
                    if (d[y] > most / 2) {
                        if (first < 0) first = y;
                        last = y;
                    }
                return std::pair(first, last);
            };
            const auto atTop = rows("top");
            const auto [topFirst, topLast] = band(atTop);
            EXPECT_GT(*std::max_element(atTop.begin(), atTop.end()), 60) << "the thumb is seen";
            // Allows a sixth of the bar, 100 px of 600, for an arrow or margin above the thumb.
            EXPECT_LT(topFirst, bar->height() / 6) << "at the top of the content the thumb starts at the top";
            // Moves the bar to its real end, whatever the range came out as, and settles before it
            // is painted again.
            bar->setValue(bar->maximum());
            settle(host, &clock);
            const auto atEnd = rows("end");
            const auto [endFirst, endLast] = band(atEnd);
            EXPECT_GT(endLast, bar->height() - bar->height() / 6) << "at the end the thumb reaches the bottom";
            // Not a strict comparison, because on the short page the thumb moves by less than 30
            // px and nearly the same rows stay covered.
            EXPECT_GE(endFirst, topFirst);
            // Holds for the long page alone. A thumb of about a third of the track goes from the
            // first third to the last, so its new start lies below its old end. On the short page
            // the two places overlap.
            if (extra > 600) EXPECT_GT(endFirst, topLast) << "a long page's thumb moves down by more than its length";
        }
    }
}

// ------------------------------------------------------ sheets and snacks

TEST(LookRender, ASheetOpensAtTheHeightItsContentNeeds) {
    rt::FakeClock clock;
    tk::NavigatorKey nav;
    // At 900 px the window is well above the 576 px that the rows need, so a sheet that scrolls
    // here does so by its own sizing and not for lack of room.
    auto owned = pageHost(clock, nav, {420, 900});
    tk::qt::Host& host = *owned;
    auto sheet = tk::showModalBottomSheet<tk::NoResult>(
        *nav.currentContext(),
        [](tk::BuildContext&) -> tk::WidgetPtr {
            std::vector<tk::WidgetPtr> rows;
            // 18 rows of 32 px make a fixed content height of 576 px, whatever font draws the
            // labels.
            for (int i = 0; i < 18; ++i) rows.push_back(tk::SizedBox({.height = 32, .child = tk::Text(QStringLiteral("Choice %1").arg(i))}));
            return tk::SingleChildScrollView({.child = tk::Column({.mainAxisSize = tk::MainAxisSize::min, .children = std::move(rows)})});
        },
        {.showDragHandle = true, .isScrollControlled = true});
    settle(host, &clock);
    grab(host, "sheet");
    auto areas = viewsOf<QAbstractScrollArea>(host);
    ASSERT_FALSE(areas.empty());
    QAbstractScrollArea* area = areas.back();
    // The two checks go together: the area is at least as tall as the rows, and a scroll range of
    // 0 shows that nothing is left outside it.
    EXPECT_GE(area->height(), 18 * 32);
    EXPECT_EQ(area->verticalScrollBar()->maximum(), 0) << "everything shows without scrolling";
    // Closes the sheet and lets that finish while the host still exists, before the locals are
    // destroyed.
    nav.currentState()->pop();
    settle(host, &clock);
}

// The bar is a plain green block that takes taps, so each probe can ask two things of the same
// point: whether its colour is unspoiled and whether a click there still lands in the bar.
TEST(LookRender, ASnackSitsAboveTheBottomBarAndLeavesItsClicksAlone) {
    rt::FakeClock clock;
    tk::NavigatorKey nav;
    tk::qt::Host host(tk::App({.home = tk::Scaffold({.body = tk::Text("page"),
                                                     .bottomNavigationBar = tk::GestureDetector(
                                                         {.onTap = [] {},
                                                          .child = tk::DecoratedBox({.decoration = {.color = 0xFF00AA00},
                                                                                     .child = tk::SizedBox({.height = 64})}),
                                                          .key = "bar"})}),
                               .navigatorKey = &nav}),
                      clock);
    render_settle::showOffscreen(host, QSize(420, 600));
    settle(host, &clock);
    tk::ScaffoldMessenger::of(*nav.currentContext()).showSnackBar(tk::SnackBar({.content = tk::Text("Saved")}));
    settle(host, &clock);
    const QImage img = grab(host, "snack");
    tk::qt::TextView* saved = textView(host, QStringLiteral("Saved"));
    ASSERT_TRUE(saved);
    // Maps the point just below the text's last row. It may equal 536, the bar's first row, and
    // the message still does not overlap the bar.
    const int snackBottom = saved->mapTo(&host, QPoint(0, saved->height())).y();
    EXPECT_LE(snackBottom, 600 - 64) << "the message ends above the bar";
    // Every point of the bar, the edges beside the message too, reaches the bar.
    for (const QPoint p : {QPoint(4, 600 - 32), QPoint(210, 600 - 8), QPoint(416, 600 - 60)}) {
        // childAt gives the widget a mouse would hit at this point. An invisible strip laid across
        // the window for the message would be found here even if it painted nothing.
        QWidget* hit = host.childAt(p);
        ASSERT_TRUE(hit) << p.x() << "," << p.y();
        EXPECT_EQ(img.pixelColor(p), QColor(0x00, 0xAA, 0x00)) << p.x() << "," << p.y();
        // A tap there goes to the bar's tap view (or something inside it).
        bool inBar = false;
        // The hit is usually the innermost view, so the walk goes up through its parents until it
        // meets a tap view. Only the bar has one on this page.
        for (QWidget* w = hit; w && !inBar; w = w->parentWidget()) inBar = dynamic_cast<tk::qt::TapView*>(w) != nullptr;
        EXPECT_TRUE(inBar) << p.x() << "," << p.y();
    }
}

// A message shown while a sheet is open sits above the sheet's top edge
// (over the page's bottom bar neither), and the sheet's rows still take
// their clicks; once the sheet is closed it goes back above the bar.
TEST(LookRender, ASnackSitsAboveAnOpenSheet) {
    for (const char* lang : {"en", "ar"}) {
        SCOPED_TRACE(lang);
        rt::FakeClock clock;
        tk::NavigatorKey nav;
        tk::qt::Host host(tk::App({.home = tk::Scaffold({.body = tk::Text("page"),
                                                         .bottomNavigationBar = tk::DecoratedBox(
                                                             {.decoration = {.color = 0xFF00AA00}, .child = tk::SizedBox({.height = 64})})}),
                                   .locale = {QString::fromLatin1(lang)},
                                   .navigatorKey = &nav}),
                          clock);
        render_settle::showOffscreen(host, QSize(420, 600));
        settle(host, &clock);
        // The sheet goes up before the message, so the message has to find its place above
        // something already open. The five rows of 48 px keep the sheet well below the top of the
        // window.
        auto sheet = tk::showModalBottomSheet<tk::NoResult>(
            *nav.currentContext(),
            [](tk::BuildContext&) -> tk::WidgetPtr {
                std::vector<tk::WidgetPtr> rows;
                for (int i = 0; i < 5; ++i)
                    rows.push_back(tk::GestureDetector({.onTap = [] {},
                                                        .child = tk::SizedBox({.height = 48, .child = tk::Text(QStringLiteral("Row %1").arg(i))})}));
                return tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .mainAxisSize = tk::MainAxisSize::min,
                                   .children = std::move(rows)});
            },
            {.isScrollControlled = true});
        settle(host, &clock);
        tk::qt::TextView* first = textView(host, QStringLiteral("Row 0"));
        ASSERT_TRUE(first);
        // Taken from the first row's text, which lies inside the sheet. It is read before the
        // message appears and serves as the limit for the message's lower end.
        const int sheetTop = first->mapTo(&host, QPoint(0, 0)).y();
        tk::ScaffoldMessenger::of(*nav.currentContext()).showSnackBar(tk::SnackBar({.content = tk::Text("Saved")}));
        settle(host, &clock);
        // Comparing with a std::string compares the letters; two plain char pointers would be
        // compared by address.
        grab(host, lang == std::string("ar") ? "snack-sheet-ar" : "snack-sheet");
        tk::qt::TextView* saved = textView(host, QStringLiteral("Saved"));
        ASSERT_TRUE(saved);
        EXPECT_LE(saved->mapTo(&host, QPoint(0, saved->height())).y(), sheetTop) << "the message ends above the sheet";
        // Every row of the sheet still takes its click.
        for (int i = 0; i < 5; ++i) {
            tk::qt::TextView* row = textView(host, QStringLiteral("Row %1").arg(i));
            ASSERT_TRUE(row);
            const QPoint at = row->mapTo(&host, QPoint(row->width() / 2, row->height() / 2));
            bool inRow = false;
            // Accepts either the row's own text or a tap view above it. A message layer lying over
            // the sheet would be hit instead, and its parents lead to neither.
            for (QWidget* w = host.childAt(at); w && !inRow; w = w->parentWidget()) inRow = w == row || dynamic_cast<tk::qt::TapView*>(w);
            EXPECT_TRUE(inRow) << i;
        }
        nav.currentState()->pop();
        settle(host, &clock);
        // Looked up again after each change of page and not kept, since the message may have been
        // given a new view when it moved.
        saved = textView(host, QStringLiteral("Saved"));
        ASSERT_TRUE(saved) << "the message outlives the sheet";
        const auto bottomOf = [&host](QWidget* w) { return w->mapTo(&host, QPoint(0, w->height())).y(); };
        EXPECT_LE(bottomOf(saved), 600 - 64) << "back above the bar";
        // With the check before it, this puts the text's lower end between 497 and 536. Left at
        // the height of the sheet, it would be far above that.
        EXPECT_GT(bottomOf(saved), 600 - 64 - 40) << "right above the bar, not where the sheet's top was";
        // A page without a bar goes on top: the message moves down to the window's foot.
        auto next = nav.currentState()->push(tk::pageRoute(tk::Scaffold({.body = tk::Text("next")})));
        settle(host, &clock);
        saved = textView(host, QStringLiteral("Saved"));
        ASSERT_TRUE(saved);
        EXPECT_GT(bottomOf(saved), 600 - 40) << "at the foot of the page with no bar";
        nav.currentState()->pop();
        settle(host, &clock);
        saved = textView(host, QStringLiteral("Saved"));
        ASSERT_TRUE(saved);
        // Going back must move the message up again. It was at the window's foot a moment ago,
        // where it would now cover the bar.
        EXPECT_LE(bottomOf(saved), 600 - 64) << "above the bar again";
    }
}

// Opens the menu with the keyboard, compares the place of an item with the place of the value
// shown in the field, and closes it again. The margins of 30 and 150 are uneven on purpose of the
// check: a menu set against the window's edge would not line up with the field.
TEST(LookRender, ADropDownOpensItsMenuUnderItsField) {
    for (const char* lang : {"en", "ar"}) {
        SCOPED_TRACE(lang);
        rt::FakeClock clock;
        tk::qt::Host host(tk::App({.home = tk::Scaffold({.body = tk::Padding(
                                                             {.padding = tk::EdgeInsets{.left = 30, .top = 120, .right = 150},
                                                              .child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .children = {
                                                                  tk::DropdownField<int>({.items = {{0, "Petrol"}, {1, "Diesel"}}, .value = 0,
                                                                                          .onChanged = [](const int&) {}, .label = "Fuel",
                                                                                          .key = "fuel"})}})})}),
                                   .locale = {QString::fromLatin1(lang)}}),
                          clock);
        render_settle::showOffscreen(host, QSize(500, 700));
        settle(host, &clock);
        tk::qt::TextView* value = textView(host, QStringLiteral("Petrol"));
        ASSERT_TRUE(value);
        // This is the rectangle of the value's text, not of the whole field. The limits of 160 px
        // below and 40 px sideways leave room for the field's padding and the menu's own.
        const QRect field(value->mapTo(&host, QPoint(0, 0)), value->size());
        // Tap the field (its tap view), as a click would.
        tk::qt::TapView* tap = nullptr;
        for (QWidget* w = value; w && !tap; w = w->parentWidget()) tap = dynamic_cast<tk::qt::TapView*>(w);
        ASSERT_TRUE(tap);
        tap->setFocus();
        // Return on the focused tap view opens the menu, so no mouse position has to be worked
        // out. The event is sent directly and handled before sendEvent returns.
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(tap, &enter);
        settle(host, &clock);
        grab(host, QLatin1String(lang) == u"ar" ? "menu-ar" : "menu-en");
        // "Diesel" is not the chosen value, so it shows while the menu is open and not in the
        // closed field. Its presence here and its absence at the end tell the two states apart.
        tk::qt::TextView* item = textView(host, QStringLiteral("Diesel"));
        ASSERT_TRUE(item);
        const QRect at(item->mapTo(&host, QPoint(0, 0)), item->size());
        EXPECT_GT(at.y(), field.bottom()) << "below the field";
        EXPECT_LT(at.y(), field.bottom() + 160) << "right below it";
        if (QLatin1String(lang) == u"ar") EXPECT_LT(std::abs(at.right() - field.right()), 40) << "from its start edge";
        else EXPECT_LT(std::abs(at.left() - field.left()), 40) << "from its start edge";
        // Close the menu, so nothing waits on it when the window goes.
        QWidget* focus = host.focusWidget() ? host.focusWidget() : &host;
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(focus, &escape);
        settle(host, &clock);
        EXPECT_FALSE(textView(host, QStringLiteral("Diesel"))) << "the menu closed";
    }
}

// Pushes a page whose body is built from its constraints, then drives the scroll bar and checks
// that the first row moves by exactly the same distance the other way, and that settling does not
// set the bar back.
TEST(LookRender, APushedPagesScrollBarFollowsItsContent) {
    for (const char* lang : {"en", "ar"}) {
        SCOPED_TRACE(lang);
        rt::FakeClock clock;
        tk::NavigatorKey nav;
        auto owned = pageHost(clock, nav, {420, 500}, lang);
        tk::qt::Host& host = *owned;
        auto page = nav.currentState()->push(tk::pageRoute(tk::Scaffold(
            {.appBar = tk::AppBar({.title = tk::Text("Pushed")}),
             .body = tk::LayoutBuilder([](tk::BuildContext&, const tk::BoxConstraints& c) -> tk::WidgetPtr {
                 std::vector<tk::WidgetPtr> rows;
                 for (int i = 0; i < 40; ++i) rows.push_back(tk::SizedBox({.height = 40, .child = tk::Text(QStringLiteral("Row %1").arg(i))}));
                 // Centres a column of 300 px: at a width of 420 the sides are 60 each. On
                 // anything narrower than 300 the result would be negative, so it is held at 0.
                 const double side = std::max(0.0, (c.maxWidth - 300) / 2);
                 return tk::SingleChildScrollView({.padding = tk::EdgeInsets{.left = side, .top = 10, .right = side, .bottom = 10},
                                                   .child = tk::Column({.children = std::move(rows)})});
             })})));
        settle(host, &clock);
        auto areas = viewsOf<QAbstractScrollArea>(host);
        ASSERT_FALSE(areas.empty());
        QAbstractScrollArea* area = areas.back();
        QScrollBar* bar = area->verticalScrollBar();
        tk::qt::TextView* first = textView(host, QStringLiteral("Row 0"));
        ASSERT_TRUE(first);
        EXPECT_EQ(bar->value(), 0);
        // Measured against the viewport, so the bar at the top of the page does not enter into it.
        // This resting place is the base for the checks that follow.
        const int top = first->mapTo(area->viewport(), QPoint(0, 0)).y();
        EXPECT_GE(top, 0) << "the content starts at its top";
        // The rows and padding come to 1620 px in a window of 500, so 600 lies within the range
        // and is not cut down. Ending at 0 checks the way back as well.
        for (const int v : {200, 600, 0}) {
            bar->setValue(v);
            settle(host, &clock);
            EXPECT_EQ(bar->value(), v);
            EXPECT_EQ(first->mapTo(area->viewport(), QPoint(0, 0)).y(), top - v) << "moving the bar down moves the content up";
        }
        grab(host, "pushed-scroll");
        // Leave the page, so nothing waits on it when the window goes.
        nav.currentState()->pop();
        settle(host, &clock);
    }
}

// ------------------------------------------------------------------ keys

void pressTab(tk::qt::Host& host, bool back = false) {
    // Sends the key to the widget that has the focus, as Qt does with a real key, or to the host
    // when none has. The host is thus where the first Tab of a test starts.
    QWidget* to = host.focusWidget() ? host.focusWidget() : &host;
    // Qt reports Shift with Tab as a key of its own, Backtab, so going back needs that key code as
    // well as the modifier.
    QKeyEvent e(QEvent::KeyPress, back ? Qt::Key_Backtab : Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
    QApplication::sendEvent(to, &e);
    // The key itself is handled at once by sendEvent; this lets the events posted in response run
    // before the caller looks at the focus.
    QCoreApplication::processEvents();
}

// Collects the horizontal middle of the focused control after each of three Tabs and expects them
// in reading order. A fourth Tab has to come round to the first control, where the ring is probed
// and Return is tried.
TEST(LookRender, TabReachesEveryControlInReadingOrderWithOneRingAroundIt) {
    for (const tk::TextDirection dir : {tk::TextDirection::ltr, tk::TextDirection::rtl}) {
        SCOPED_TRACE(int(dir));
        rt::FakeClock clock;
        // Counts taps on the tile alone; the button has an empty handler. Moving the focus over
        // the tile must leave it at 0.
        int tapped = 0;
        auto tile = [&](const char* key) {
            return tk::GestureDetector({.onTap = [&tapped] { ++tapped; },
                                        .child = tk::SizedBox({.width = 60, .height = 40, .child = tk::Text(key)}),
                                        .key = key});
        };
        const bool rtl = dir == tk::TextDirection::rtl;
        tk::qt::Host host(
            tk::App({.home = tk::Scaffold({.body = tk::SingleChildScrollView({.child = tk::Padding(
                                                                                  {.padding = tk::EdgeInsets::all(20),
                                                                                   .child = tk::Row({.spacing = 20, .children = {
                                                                                       tile("tile"),
                                                                                       tk::FilledButton({.onPressed = [] {}, .child = tk::Text("Go"), .key = "go"}),
                                                                                       tk::Checkbox({.value = true, .onChanged = [](std::optional<bool>) {}}),
                                                                                   }})})})}),
                     .theme = tk::ThemeData::light(),
                     .locale = {rtl ? QStringLiteral("ar") : QStringLiteral("en")}}),
            clock);
        host.resize(400, 200);
        host.show();  // a real (offscreen) window: focus events need an active one
        host.activateWindow();
        QCoreApplication::processEvents();
        settle(host);
        // Whatever took the focus when the window came up lets it go.
        if (QWidget* w = host.focusWidget()) w->clearFocus();
        std::vector<int> xs;
        for (int i = 0; i < 3; ++i) {
            pressTab(host);
            QWidget* f = host.focusWidget();
            ASSERT_TRUE(f);
            // The page scrolls, and a scrolling area is a widget that could take a stop itself. It
            // would use up one of the three Tabs and put its own middle among the positions.
            EXPECT_FALSE(dynamic_cast<QAbstractScrollArea*>(f)) << "a scrolling area takes no focus";
            xs.push_back(f->mapTo(&host, QPoint(f->width() / 2, 0)).x());
        }
        // Reading order: left to right, or right to left.
        for (std::size_t i = 1; i < xs.size(); ++i) {
            // Strictly increasing or decreasing, so the same control reached twice in a row fails
            // too.
            if (dir == tk::TextDirection::ltr) EXPECT_GT(xs[i], xs[i - 1]);
            else EXPECT_LT(xs[i], xs[i - 1]);
        }
        // Around the third control; back to the first, which Enter taps.
        pressTab(host);
        QWidget* f = host.focusWidget();
        ASSERT_TRUE(f);
        const QImage img = grab(host, dir == tk::TextDirection::ltr ? "focus-ltr" : "focus-rtl");
        const QRect r(f->mapTo(&host, QPoint(0, 0)), f->size());
        const QColor ring = tk::qt::toQColor(tk::ThemeData::light().colorScheme.primary);
        // Allows a total difference of less than 90 over the three channels, since the ring's
        // pixels may be blended with the ground beside it.
        auto near = [&](QPoint p) {
            const QColor c = img.pixelColor(p);
            return std::abs(c.red() - ring.red()) + std::abs(c.green() - ring.green()) + std::abs(c.blue() - ring.blue()) < 90;
        };
        // 2 px outside the control, midway along its top and bottom edges.
        EXPECT_TRUE(near(QPoint(r.center().x(), r.top() - 2)));
        // QRect's bottom is the last row inside the control, so adding 2 gives the second row
        // outside it, the mirror image of `top() - 2` above.
        EXPECT_TRUE(near(QPoint(r.center().x(), r.bottom() + 2)));
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(f, &enter);
        // Exactly one tap proves two things: the fourth Tab really came back to the tile, and one
        // Return is not handled twice.
        EXPECT_EQ(tapped, 1);
    }
}

// ---------------------------------------------------------- date picker

TEST(LookRender, TheDatePickerKeepsItsHeightWhileDaysArePicked) {
    // The length of the written day decides whether a line wraps, so the real fonts have to be
    // there for the height check to mean something.
    tk::qt::installFonts();
    for (const char* lang : {"en", "ar"}) {
        SCOPED_TRACE(lang);
        rt::FakeClock clock;
        tk::NavigatorKey nav;
        auto owned = pageHost(clock, nav, {420, 700}, lang);
        tk::qt::Host& host = *owned;
        auto picked = tk::showDatePicker(*nav.currentContext(), {.initialDate = QDate(2025, 9, 1), .firstDate = QDate(2025, 1, 1),
                                                                 .lastDate = QDate(2025, 12, 31)});
        settle(host, &clock);
        // Uses the top of the OK label to watch the dialog's height: a line added or lost above it
        // would shift it. The label is taken from the toolkit's own words, so this works in both
        // languages; -1 means it was not found.
        auto okTop = [&] {
            for (auto* t : viewsOf<tk::qt::TextView>(host))
                if (t->text() == tk::ToolkitLabels::of(*nav.currentContext()).okButtonLabel) return t->mapTo(&host, QPoint(0, 0)).y();
            return -1;
        };
        const int before = okTop();
        ASSERT_GT(before, 0);
        // A day with a long name (a Wednesday in September), then a short one.
        for (const int day : {17, 1, 24}) {
            auto* el = [&]() -> tk::Element* {
                tk::Element* found = nullptr;
                // Day cells are found by key, here "day-2025-09-17" for the 17th. The bare number
                // would not be as certain a mark as the full date.
                const QString key = QDate(2025, 9, day).toString(Qt::ISODate);
                std::function<void(tk::Element*)> go = [&](tk::Element* e) {
                    if (!found && e->widget().key().value() == QStringLiteral("day-") + key) found = e;
                    e->visitChildren(go);
                };
                go(host.binding().rootElement());
                return found;
            }();
            ASSERT_TRUE(el);
            // Calls the cell's tap handler directly, so the test does not depend on where the cell
            // is drawn.
            el->widget().tapTarget().onTap();
            settle(host, &clock);
            EXPECT_EQ(okTop(), before) << day;
            // The selection circle is centred on the day's number.
            const QImage img = grab(host, "picker");
            tk::qt::TextView* number = nullptr;
            for (auto* t : viewsOf<tk::qt::TextView>(host))
                if (t->text() == QString::number(day)) number = t;
            ASSERT_TRUE(number);
            const QPoint c = number->mapTo(&host, QPoint(number->width() / 2, number->height() / 2));
            // Samples the colour 12 px above the middle of the number, a row that crosses the
            // circle but misses the digits, which would otherwise break the run measured next.
            const QColor fill = img.pixelColor(c.x(), c.y() - 12);  // inside the circle, above the digits
            // Both ends start at the number's middle and move outwards while the colour stays the
            // same, stopping at the image's edges. The middle of the run is the circle's: a run of
            // 100 to 140 gives 120, which may differ from the number's by 2 px at most.
            int left = c.x(), right = c.x();
            auto same = [&](int x) {
                const QColor p = img.pixelColor(x, c.y() - 12);
                return std::abs(p.red() - fill.red()) + std::abs(p.green() - fill.green()) + std::abs(p.blue() - fill.blue()) < 40;
            };
            while (left > 0 && same(left - 1)) --left;
            while (right < img.width() - 1 && same(right + 1)) ++right;
            EXPECT_LE(std::abs((left + right) / 2 - c.x()), 2) << day << ": circle " << left << ".." << right << ", number at " << c.x();
        }
        grab(host, QLatin1String(lang) == u"ar" ? "picker-ar" : "picker-en");
        // Closes the picker and settles while the host is still alive, before the next language
        // builds its own.
        nav.currentState()->pop();
        settle(host, &clock);
    }
}

}  // namespace look_render_test

namespace shaped_box_outline_test {

// A shaped box that changes its size, its corners or its direction draws what
// a new one of that size, shape and direction draws (it keeps its outline
// only while they stay).
TEST(ShapedBoxOutline, ABoxChangedInSizeShapeOrDirectionDrawsLikeANewOne) {
    // Holds the three things the outline depends on in a single value, so one setValue can change
    // them and the same value can start a new box for comparison.
    struct Look {
        QSize size;
        double radius;
        tk::TextDirection dir;
        bool operator==(const Look&) const = default;
    };
    const auto page = [](const std::shared_ptr<tk::ValueNotifier<Look>>& look) {
        // The builder keeps its own shared pointer to the notifier, so a page built from a
        // temporary one, as for the fresh box below, still has its value after the caller has let
        // go.
        return tk::ListenableBuilder({.listenable = look, .builder = [look](tk::BuildContext&, const tk::WidgetPtr&) -> tk::WidgetPtr {
                                          const Look& l = look->value();
                                          return tk::Directionality(
                                              {.textDirection = l.dir,
                                               .child = tk::Align({.alignment = tk::Alignment::topLeft(),
                                                                   .child = tk::SizedBox({.width = double(l.size.width()),
                                                                                          .height = double(l.size.height()),
                                                                                          .child = tk::ShapedBox({.shape = tk::ShapeBorder::rounded(
                                                                                                                      tk::Radii{.topStart = l.radius, .bottomEnd = 6},
                                                                                                                      tk::BorderSide{0xFF2060C0, 3}),
                                                                                                                  .color = 0xFF000000})})})});
                                      }});
    };
    // Settles first, so a change just made has reached the views, then paints the whole host. Old
    // and new boxes go through the same steps, so a difference between the images comes from the
    // boxes.
    const auto draw = [](tk::qt::Host& host) {
        look_render_test::settle(host);
        QImage img(host.size(), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::white);
        host.render(&img);
        return img;
    };
    rt::FakeClock clock;
    auto look = std::make_shared<tk::ValueNotifier<Look>>(Look{{100, 80}, 30, tk::TextDirection::ltr});
    tk::qt::Host changing(page(look), clock);
    render_settle::showOffscreen(changing, QSize(200, 160));
    // This first drawing is needed though its image is dropped: it makes the box work out an
    // outline, which the changes below must then replace.
    draw(changing);
    // Each step changes one thing from the one before: the size from 100 x 80 to 160 x 120, then
    // the radius from 30 to 12, then the direction. A failure thus points to the change that was
    // missed.
    for (const Look next : {Look{{160, 120}, 30, tk::TextDirection::ltr}, Look{{160, 120}, 12, tk::TextDirection::ltr},
                            Look{{160, 120}, 12, tk::TextDirection::rtl}}) {
        look->setValue(next);
        const QImage changed = draw(changing);
        // The new host starts directly with the looked-for value and has no earlier outline to
        // fall back on. It is shown at the same 200 x 160, since images of different sizes would
        // not compare equal.
        tk::qt::Host fresh(page(std::make_shared<tk::ValueNotifier<Look>>(next)), clock);
        render_settle::showOffscreen(fresh, QSize(200, 160));
        EXPECT_TRUE(changed == draw(fresh)) << next.size.width() << " " << next.radius << " " << int(next.dir);
    }
}

}  // namespace shaped_box_outline_test
