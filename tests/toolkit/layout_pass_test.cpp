// A change on a page is laid out in one pass: when a text changes, each view
// gets its final geometry once, and a view whose geometry stays as it was is
// neither resized nor repainted. Measured on a page shaped like the ones that
// follow a copy: a status card whose progress text changes, a card of switch
// tiles and chips, and a list of clip rows, in a scrolling list taller than
// the window.
#include "toolkit/qt/renderer.h"
#include "toolkit/controls/choice.h"
#include "toolkit/tk.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QSet>
#include <QLayout>
#include <QResizeEvent>
#include <QScrollBar>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace layout_pass_test {

using Notes = tk::ValueNotifier<QString>;

// What each view of a window went through, from the time it is started:
// the sizes it was given, in order, and how often it was painted.
class EventLog : public QObject {
public:
    struct Seen {
        QList<QSize> sizes;
        int paints = 0;
    };
    explicit EventLog(QWidget* window) : window_(window) { qApp->installEventFilter(this); }
    ~EventLog() override { qApp->removeEventFilter(this); }
    void clear() { seen_.clear(); }
    Seen of(const QWidget* w) const { return seen_.value(w); }
    // The views that were there before and were resized more than once,
    // with the sizes they went through.
    QString resizedTwice() const {
        QString out;
        for (auto it = seen_.begin(); it != seen_.end(); ++it) {
            if (it.value().sizes.size() < 2 || !known_.contains(it.key())) continue;
            out += QString::fromLatin1(it.key()->metaObject()->className()) + u':';
            for (const QSize& s : it.value().sizes) out += QStringLiteral(" %1x%2").arg(s.width()).arg(s.height());
            out += u'\n';
        }
        return out;
    }
    // Takes note of the views there are now.
    void knowViews() {
        known_.clear();
        for (QWidget* w : window_->findChildren<QWidget*>()) known_.insert(w);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        const QEvent::Type t = e->type();
        if ((t != QEvent::Resize && t != QEvent::Paint) || !o->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(o);
        if (w != window_ && !window_->isAncestorOf(w)) return false;
        if (t == QEvent::Resize) seen_[o].sizes << static_cast<QResizeEvent*>(e)->size();
        else ++seen_[o].paints;
        return false;
    }

private:
    QWidget* window_;
    QHash<const QObject*, Seen> seen_;
    QSet<const QObject*> known_;
};

tk::WidgetPtr card(std::vector<tk::WidgetPtr> rows, const char* key) {
    return tk::Card({.child = tk::Padding({.padding = tk::EdgeInsets::all(12),
                                           .child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                                .mainAxisSize = tk::MainAxisSize::min,
                                                                .spacing = 10,
                                                                .children = std::move(rows)})}),
                     .key = tk::Key(QString::fromLatin1(key))});
}

tk::WidgetPtr clipRow(int i) {
    return tk::Card({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                          .mainAxisSize = tk::MainAxisSize::min,
                                          .children = {tk::Text(QStringLiteral("20240315_10%1_NF.mp4").arg(1000 + i),
                                                                {.maxLines = 1, .overflow = tk::TextOverflow::ellipsis}),
                                                       tk::Row({.children = {tk::Expanded(tk::Text(QStringLiteral("64 MB · 10:%1").arg(10 + i))),
                                                                             tk::IconButton({.icon = tk::Icon(tk::IconData{0xE838}), .onPressed = [] {}, .tooltip = "Keep"}),
                                                                             tk::IconButton({.icon = tk::Icon(tk::IconData{0xE872}), .onPressed = [] {}, .tooltip = "Delete"})}})}}),
                     .key = tk::Key(QStringLiteral("clip-%1").arg(i))});
}

struct PageState {
    std::shared_ptr<Notes> progress = std::make_shared<Notes>(QStringLiteral("12 MB of 64 MB"));
    std::shared_ptr<Notes> note = std::make_shared<Notes>(QStringLiteral("Copying 20240315_101000_NF.mp4"));
    std::shared_ptr<tk::ValueNotifier<int>> clips = std::make_shared<tk::ValueNotifier<int>>(3);
};

tk::WidgetPtr page(const PageState& s) {
    std::vector<tk::WidgetPtr> rows;
    rows.push_back(card({tk::Text("Clips from the camera"), tk::Text("Clips are copied to this computer while the camera is in reach.")}, "intro"));
    rows.push_back(card({tk::Text("Copying clips"),
                         tk::ListenableBuilder({.listenable = s.note,
                                                .builder = [note = s.note](tk::BuildContext&, const tk::WidgetPtr&) {
                                                    return tk::Text(note->value(), {.key = "note"});
                                                }}),
                         tk::ListenableBuilder({.listenable = s.progress,
                                                .builder = [progress = s.progress](tk::BuildContext&, const tk::WidgetPtr&) {
                                                    return tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                                       .mainAxisSize = tk::MainAxisSize::min,
                                                                       .spacing = 10,
                                                                       .children = {tk::LinearProgressIndicator({.value = 0.4}),
                                                                                    tk::Text(progress->value(), {.key = "progress"})}});
                                                }}),
                         tk::Align({.alignment = tk::Alignment::centerStart(),
                                    .child = tk::OutlinedButton({.onPressed = [] {}, .child = tk::Text("Stop")})})},
                        "status"));
    rows.push_back(card({tk::Text("On this computer"),
                         tk::ListenableBuilder({.listenable = s.clips,
                                                .builder = [clips = s.clips](tk::BuildContext&, const tk::WidgetPtr&) {
                                                    std::vector<tk::WidgetPtr> list;
                                                    for (int i = 0; i < clips->value(); ++i) list.push_back(clipRow(i));
                                                    return tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                                       .mainAxisSize = tk::MainAxisSize::min,
                                                                       .spacing = 4,
                                                                       .children = std::move(list)});
                                                }})},
                        "clips"));
    std::vector<tk::WidgetPtr> chips;
    for (const char* c : {"3 days", "7 days", "14 days", "30 days", "Never"})
        chips.push_back(tk::ChoiceChip({.label = QString::fromLatin1(c), .selected = c[0] == '7', .onSelected = [](bool) {}, .key = QStringLiteral("chip-") + QLatin1Char(c[0])}));
    rows.push_back(card({tk::Text("Choices"),
                         tk::SwitchListTile({.value = true,
                                             .onChanged = [](bool) {},
                                             .title = tk::Text("Copy clips"),
                                             .subtitle = tk::Text("Clips are copied from the camera whenever it is in reach, "
                                                                  "and kept on this computer until they are old."),
                                             .key = "tile"}),
                         tk::Wrap({.spacing = 8, .runSpacing = 8, .children = std::move(chips)}),
                         tk::SwitchListTile({.value = false,
                                             .onChanged = [](bool) {},
                                             .title = tk::Text("Keep forever"),
                                             .subtitle = tk::Text("Starred clips are never removed."),
                                             .key = "tile2"})},
                        "choices"));
    return tk::ListView({.padding = tk::EdgeInsets::all(16), .children = std::move(rows)});
}

// The page as a screen of the desk holds it: in a pull to refresh, which
// takes the focus on a click anywhere in it.
tk::WidgetPtr refreshing(tk::WidgetPtr page) {
    return tk::RefreshIndicator({.onRefresh = []() -> rt::Task<void> { co_return; }, .child = std::move(page)});
}

struct Window {
    rt::FakeClock clock;
    PageState state;
    tk::qt::Host host;
    EventLog log{&host};

    explicit Window(const std::function<tk::WidgetPtr(tk::WidgetPtr)>& wrap = {})
        : host(tk::App({.home = wrap ? wrap(page(state)) : page(state)}), clock) {
        host.resize(480, 640);
        host.show();
        run();
        log.clear();
        log.knowViews();
    }
    // The window as the program runs it: a frame every 16 ms, and the event
    // loop turning several times in between (a copy keeps it busy).
    void run() {
        for (int i = 0; i < 40; ++i) {
            if (i % 4 == 0) {
                clock.advance(rt::milliseconds(16));
                host.drawFrame();
            }
            QCoreApplication::processEvents();
        }
    }
    // The view that shows a keyed widget (its first primitive's).
    QWidget* view(const QString& key) {
        std::function<tk::Element*(tk::Element*)> keyed = [&](tk::Element* e) -> tk::Element* {
            if (!e || e->widget().key().value() == key) return e;
            tk::Element* found = nullptr;
            e->visitChildren([&](tk::Element* c) {
                if (!found) found = keyed(c);
            });
            return found;
        };
        std::function<QWidget*(tk::Element*)> below = [&](tk::Element* e) -> QWidget* {
            if (!e) return nullptr;
            if (QWidget* v = host.viewOf(e)) return v;
            QWidget* found = nullptr;
            e->visitChildren([&](tk::Element* c) {
                if (!found) found = below(c);
            });
            return found;
        };
        return below(keyed(host.binding().rootElement()));
    }
    int top(QWidget* v) const { return v->mapTo(&host, QPoint(0, 0)).y(); }
};

TEST(LayoutPass, ATextChangeLaysOutOnceAndDrawsOnlyWhatChangedOrMoved) {
    Window w;
    QWidget* intro = w.view("intro");
    QWidget* status = w.view("status");
    QWidget* progress = w.view("progress");
    QWidget* tile = w.view("tile");
    QWidget* clip = w.view("clip-0");
    ASSERT_TRUE(intro && status && progress && tile && clip);

    // Bytes that keep every size: nothing is resized, and only the text is drawn again.
    const QRect progressAt = progress->geometry();
    for (const char* text : {"13 MB of 64 MB", "14 MB of 64 MB", "15 MB of 64 MB"}) {
        w.state.progress->setValue(QString::fromLatin1(text));
        w.run();
    }
    EXPECT_EQ(progress->geometry(), progressAt);
    EXPECT_GE(w.log.of(progress).paints, 1);
    EXPECT_EQ(w.log.of(status).sizes, QList<QSize>());
    for (QWidget* v : {intro, tile, clip}) {
        EXPECT_EQ(w.log.of(v).sizes, QList<QSize>());
        EXPECT_EQ(w.log.of(v).paints, 0);
    }

    // A note that wraps onto more lines: its card grows once, what is below
    // moves down keeping its size, what is above is not drawn again.
    w.log.clear();
    const QSize statusAt = status->size(), tileAt = tile->size();
    const int tileTop = w.top(tile);
    w.state.note->setValue(QStringLiteral("Copying 20240315_101000_NF.mp4 from the camera, the last of the clips that were "
                                          "recorded since the car was last in reach, which takes a while over a slow link"));
    w.run();
    EXPECT_EQ(w.log.resizedTwice().toStdString(), "");
    ASSERT_EQ(w.log.of(status).sizes.size(), 1);
    EXPECT_EQ(w.log.of(status).sizes.front(), status->size());
    const int grew = status->height() - statusAt.height();
    EXPECT_GT(grew, 0);
    EXPECT_EQ(status->width(), statusAt.width());
    EXPECT_EQ(w.log.of(tile).sizes, QList<QSize>());
    EXPECT_EQ(w.top(tile), tileTop + grew);
    EXPECT_EQ(w.log.of(intro).paints, 0);

    // And back, in one more pass, to the sizes it had.
    w.log.clear();
    w.state.note->setValue(QStringLiteral("Copying 20240315_101000_NF.mp4"));
    w.run();
    EXPECT_EQ(w.log.resizedTwice().toStdString(), "");
    EXPECT_EQ(status->size(), statusAt);
    EXPECT_EQ(tile->size(), tileAt);
    EXPECT_EQ(w.top(tile), tileTop);
    EXPECT_EQ(w.log.of(intro).paints, 0);
}

// The focus leaving the host (which holds it while a page is covered) for
// what a click on a chip gives it to draws nothing of the page again: the
// focus is marked by the ring alone.
TEST(LayoutPass, TheFocusTakenFromTheHostByAClickDrawsNothingOfThePageAgain) {
    // The host in a window of its own, as the program shows it.
    QWidget frame;
    Window w(refreshing);
    w.host.setParent(&frame);
    w.host.setGeometry(0, 0, 480, 640);
    frame.resize(480, 640);
    frame.show();
    w.host.show();
    w.run();
    QWidget* intro = w.view("intro");
    QWidget* tile = w.view("tile");
    ASSERT_TRUE(intro && tile);
    // What a click on the first chip gives the focus to, as Qt picks it: the
    // chip's view or the first view round it that takes the focus on a click.
    QWidget* chip = w.view("chip-3");
    while (chip && chip != &w.host && !(chip->focusPolicy() & Qt::ClickFocus)) chip = chip->parentWidget();
    ASSERT_TRUE(chip && chip != &w.host);
    frame.activateWindow();
    QApplication::setActiveWindow(&frame);
    w.host.setFocus(Qt::OtherFocusReason);
    w.run();
    ASSERT_TRUE(w.host.hasFocus());
    w.log.clear();
    chip->setFocus(Qt::MouseFocusReason);
    w.run();
    ASSERT_TRUE(chip->hasFocus());
    EXPECT_EQ(w.log.of(intro).paints, 0);
    EXPECT_EQ(w.log.of(tile).paints, 0);
}

TEST(LayoutPass, ARowShownInAListOnScreenIsLaidOutOnceWithoutSqueezingTheRest) {
    Window w;
    QWidget* intro = w.view("intro");
    QWidget* clips = w.view("clips");
    QWidget* first = w.view("clip-0");
    QWidget* tile = w.view("tile");
    ASSERT_TRUE(intro && clips && first && tile);
    const QSize clipsAt = clips->size(), firstAt = first->size(), tileAt = tile->size();
    const int tileTop = w.top(tile);

    w.state.clips->setValue(4);
    w.run();
    QWidget* added = w.view("clip-3");
    ASSERT_TRUE(added);
    EXPECT_TRUE(added->isVisible());
    EXPECT_EQ(added->size(), firstAt);
    // The rows and cards that were there keep their sizes all along; the
    // list's card grows once, by the new row.
    EXPECT_EQ(w.log.resizedTwice().toStdString(), "");
    EXPECT_EQ(w.log.of(first).sizes, QList<QSize>());
    EXPECT_EQ(w.log.of(tile).sizes, QList<QSize>());
    ASSERT_EQ(w.log.of(clips).sizes.size(), 1);
    EXPECT_EQ(clips->height(), clipsAt.height() + firstAt.height() + 4);
    EXPECT_EQ(tile->size(), tileAt);
    EXPECT_EQ(w.top(tile), tileTop + firstAt.height() + 4);
    EXPECT_EQ(w.log.of(intro).paints, 0);
    // Each view of the new row is placed once at its final size (after the
    // size Qt gives a view as it is first shown, which no layout reads).
    for (QWidget* v : added->findChildren<QWidget*>())
        EXPECT_LE(w.log.of(v).sizes.size(), 2) << v->metaObject()->className();
}

}  // namespace layout_pass_test

namespace layout_pass_settles {

// A list that measures its rows, whose first rows are short and whose last
// ones are tall: the rows not measured yet count as short, so once a scroll
// bar narrows the rows (and their heights are measured anew), the list looks
// short enough to do without it until the tall rows are measured again.
tk::WidgetPtr unevenList() {
    return tk::ListView::builder({.itemCount = 8,
                                  .itemBuilder = [](tk::BuildContext&, int i) -> tk::WidgetPtr {
                                      return tk::SizedBox({.height = i < 4 ? 30.0 : 100.0,
                                                           .child = tk::Text(QStringLiteral("Row %1").arg(i))});
                                  },
                                  .itemExtent = 180,
                                  .measureRows = true});
}

struct ListWindow {
    rt::FakeClock clock;
    tk::qt::Host host{tk::SizedBox::shrink(), clock};

    explicit ListWindow(tk::WidgetPtr page) {
        host.setAttribute(Qt::WA_DontShowOnScreen);
        host.resize(400, 300);
        host.show();
        QCoreApplication::processEvents();
        host.drawFrame();
        host.setRoot(std::move(page));
    }
    // Draws the frames the page asks for one after the other, as the clock
    // does when each asks for the next at once; false when it keeps asking.
    bool settle(int most) {
        for (int i = 0; i < most; ++i) {
            if (!host.binding().frameScheduled()) return true;
            host.drawFrame();
        }
        return !host.binding().frameScheduled();
    }
};

TEST(LayoutPassSettles, AListStillMeasuringItsRowsLetsItsScrollBarWaitForTheMeasures) {
    ListWindow w(unevenList());
    ASSERT_TRUE(w.settle(40)) << "the list asks for a frame in every frame";
    auto* list = w.host.findChild<QAbstractScrollArea*>();
    ASSERT_TRUE(list);
    // Taller than the window: the scroll bar shows, and the rows, measured at
    // the width it leaves, reach to the end of the scroll range.
    EXPECT_TRUE(list->verticalScrollBar()->isVisible());
    EXPECT_EQ(list->verticalScrollBar()->maximum(), 4 * 30 + 4 * 100 - list->viewport()->height());
    // The events that follow change nothing, and no more frames are asked for.
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.settle(40));
    EXPECT_TRUE(list->verticalScrollBar()->isVisible());
    const std::uint64_t drawn = w.host.binding().framesDrawn();
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        w.clock.advance(rt::milliseconds(50));
    }
    EXPECT_EQ(w.host.binding().framesDrawn(), drawn);
}

TEST(LayoutPassSettles, APageThatNeverSettlesIsDrawnAtTheFrameRateNotInABusyLoop) {
    ListWindow w(tk::Text("Restless"));
    ASSERT_TRUE(w.settle(5));
    // Every frame asks for another from inside itself (as a view whose size
    // flips with each layout pass does), up to `left` times.
    int left = 2000;
    w.host.binding().addFrameListener([&] {
        if (left > 0 && --left >= 0) w.host.binding().scheduleFrame();
    });
    w.host.binding().scheduleFrame();
    const std::uint64_t before = w.host.binding().framesDrawn();
    w.clock.advance(rt::milliseconds(50));
    const std::uint64_t drawn = w.host.binding().framesDrawn() - before;
    // A few frames at once, then one every 16.7 ms until the clock's 50 ms end.
    EXPECT_GT(drawn, 2u);
    EXPECT_LE(drawn, 16u);
    // It goes on drawing as long as the page asks, at the frame rate.
    w.clock.advance(rt::milliseconds(100));
    EXPECT_EQ(w.host.binding().framesDrawn() - before, drawn + 6);
    EXPECT_GT(left, 1900);
}

}  // namespace layout_pass_settles
