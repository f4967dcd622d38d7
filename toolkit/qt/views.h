#pragma once
// The Qt widgets and layouts the renderer builds the screen from.
#include "toolkit/animation/controller.h"
#include "toolkit/framework.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QBoxLayout>
#include <QImage>
#include <QLayout>
#include <QLineEdit>
#include <QPalette>
#include <QPointer>
#include <QScrollBar>
#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tk::qt {

// What a view knows of its element: a weak reference that dies with the
// element, so a late event or signal finds no element instead of a freed one.
// The renderer unlinks a view when it drops the element.
class ElementLink {
public:
    virtual ~ElementLink();
    void link(Element& e) { ref_ = e.ref(); }
    // Null once the element left the tree or the view was unlinked.
    Element* element() const {
        BuildContext* c = ref_.get();
        return c ? &detail::elementOf(*c) : nullptr;
    }
    virtual void unlink() { ref_ = {}; }

private:
    ContextRef ref_;
};

QColor toQColor(Color c);
// Gives `view` its layout without asking Qt for a layout pass. A layout made
// with its widget posts a layout request to that widget as soon as anything
// is put in it, and Qt compares every such request with each event still
// queued; a frame that makes hundreds of views paid for that many times over.
// A layout given this way is laid out when its widget is shown or resized,
// which every view is before it is drawn, and asks for passes as usual after.
template <class L>
L* setQuietLayout(QWidget* view, L* layout) {
    layout->invalidate();  // no widget yet: only marks it as not laid out
    view->setLayout(layout);
    return layout;
}
// Shows a child view after it was put in a layout, unless it is offstage.
void revealView(QWidget* v);
// Puts `v` at the end of `l` with its stretch and alignment. Placed by an
// alignment across the line, a view is laid out no wider than it asks for
// (and its maximum), so its height is asked for at that width too: text
// measured at the line's full width would be given a line too few.
void addToBox(QBoxLayout* l, QWidget* v, int stretch = 0, Qt::Alignment align = {});
// Takes a kept view (a list row that left, kept for a new one) out of sight:
// moved where its parent cuts it off whole, still shown, so the row that
// takes it over shows it without Qt telling each widget inside twice, once
// hidden and once shown again (for a card of forty views, about what making
// them costs). It is hidden instead while an assistive technology reads the
// window (it would read the row) or while the focus is inside it.
void parkView(QWidget* v);
bool isParked(const QWidget* v);
// A view that only holds others and draws nothing of its own. One that is
// offstage keeps its place in the tree but is not shown.
class HolderView : public QWidget {
public:
    using QWidget::QWidget;
    bool offstage = false;
};
QWidget* newHolderView();
// Whether a view is one of those.
bool isHolderView(const QWidget* v);
// Lets a holder view, resized (a column that gains a row), ask to draw only
// what it newly shows, not all it holds: its children draw again when they
// move or change. Kept for the content of scroll views, which grows and
// shrinks with its rows: Qt weighs every such view on each move and resize.
void drawOnlyWhatIsNew(QWidget* holder);
QFont fontFor(const TextStyle& style, double scale);
// The scheme's colours as a Qt palette, for the parts Qt draws itself (check
// boxes, radio buttons, scroll bars, tooltips).
QPalette paletteFor(const ColorScheme& cs);
// Gives a view the scheme's palette (and tooltips the scheme's colours).
void applyScheme(QWidget* view, const ColorScheme& cs);

// Plain text laid out with wrapping, a line limit, an ellipsis and alignment.
// A line is as tall as the fonts it really uses (a fallback face for Arabic
// may reach further up and down than the main one), and the box also takes
// in what the glyphs draw beyond their lines. The layout of a width is kept
// until the text, its style or the width changes: size hints, height for
// width and painting share it.
class TextView : public QWidget {
public:
    explicit TextView(QWidget* parent = nullptr);
    ~TextView() override;
    void setContent(const QString& text, const QFont& font, const QColor& color, Qt::Alignment align,
                    Qt::LayoutDirection dir, int maxLines, bool ellipsis, bool softWrap, double lineHeight);
    const QString& text() const { return text_; }
    const QFont& textFont() const { return font_; }
    Qt::Alignment textAlignment() const { return align_; }
    Qt::LayoutDirection textDirection() const { return dir_; }
    int lineLimit() const { return maxLines_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return softWrap_; }
    int heightForWidth(int w) const override;
    // How many layouts the view took since it was made, made anew or shared
    // with another view (for tests of the cache).
    int layoutsMade() const { return layoutsMade_; }

    // A selectable text: pressing and dragging the mouse selects a range (a
    // double click a word), drawn in the highlight colours; the copy key
    // hands the selected characters to `copy`; a press anywhere else, a new
    // text or switching it off clears the selection. It takes the focus by a
    // click only. Not selectable, the view leaves the mouse to what is under it.
    void setSelectable(bool selectable, const QColor& highlight = {}, const QColor& highlightedText = {},
                       std::function<void(const QString&)> copy = {});
    bool isSelectable() const { return selectable_; }
    // The selected range of the text as offsets [start, end); empty when none.
    std::pair<int, int> selectionRange() const;
    QString selectedText() const;
    void clearSelection();

protected:
    void paintEvent(QPaintEvent*) override;
    bool event(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    struct Laid;
    const Laid& laidOut(int width) const;
    // The layout of the text at width `w`, made once and shared by every
    // view showing the same text in the same style.
    std::shared_ptr<const Laid> shared(int w) const;
    double naturalWidth() const;
    // The offset of the text nearest to a point of the view (between
    // characters, or on the character under it).
    int offsetAt(QPointF at, bool onCharacter = false) const;
    void select(int anchor, int extent);
    QString text_;
    QFont font_;
    QColor color_;
    Qt::Alignment align_ = Qt::AlignLeft;
    Qt::LayoutDirection dir_ = Qt::LeftToRight;
    int maxLines_ = 0;
    bool ellipsis_ = false;
    bool softWrap_ = true;
    double lineHeight_ = 0;
    bool hasContent_ = false;
    // The last few widths asked for (size hint, height for width, paint);
    // views showing the same text in the same style share them.
    mutable std::vector<std::shared_ptr<const Laid>> laid_;
    mutable std::optional<double> natural_;
    // The text on one line, as measured for the size hint, when it fits there.
    mutable std::shared_ptr<const Laid> oneLine_;
    // The font's average character width and line height.
    mutable std::optional<QSizeF> fontMeasures_;
    mutable int layoutsMade_ = 0;
    bool selectable_ = false;
    QColor highlight_, highlightedText_;
    std::function<void(const QString&)> copy_;
    int anchor_ = 0, extent_ = 0;  // the selection's ends, in the order the mouse made them
    bool dragging_ = false;
    bool watching_ = false;  // presses elsewhere are watched while something is selected
};

// How many text layouts were really made on this thread (views showing the
// same text, style and width share one).
std::uint64_t textLayoutsMade();

// One glyph of an icon font.
class IconView : public QWidget {
public:
    explicit IconView(QWidget* parent = nullptr);
    void setGlyph(char32_t codePoint, const QString& family, double size, const QColor& color, bool mirrored);
    char32_t codePoint() const { return cp_; }
    QSize sizeHint() const override { return QSize(int(size_), int(size_)); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    char32_t cp_ = 0;
    QString family_;
    double size_ = 24;
    QColor color_;
    bool mirrored_ = false;
};

class ImageView : public QWidget {
public:
    explicit ImageView(QWidget* parent = nullptr);
    void setImage(std::shared_ptr<const QImage> img, std::optional<double> w, std::optional<double> h, BoxFit fit);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::shared_ptr<const QImage> img_;
    std::optional<double> w_, h_;
    BoxFit fit_ = BoxFit::contain;
};

// A container that paints a fill, a border and rounded corners.
class BoxView : public QWidget {
public:
    explicit BoxView(QWidget* parent = nullptr);
    void setDecoration(const BoxDecoration& d);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    BoxDecoration d_;
};

// A container that reports taps and long presses to its element.
// With a tap, it takes the focus by Tab, and Enter or Space taps it.
class TapView : public QWidget, public ElementLink {
public:
    TapView(rt::Clock& clock, QWidget* parent = nullptr);
    // A press in progress belongs to the element it began on.
    void unlink() override;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    rt::Clock& clock_;
    rt::Timer longTimer_;
    bool pressed_ = false;
    bool longFired_ = false;
};

// The dimmed cover under a modal route.
class BarrierView : public QWidget, public ElementLink {
public:
    explicit BarrierView(QWidget* parent = nullptr);
    QColor color;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
};

// A push button that hosts its child (label, icon, spinner) in a layout.
// Focused, Enter presses it as Space does.
class ButtonView : public QAbstractButton, public ElementLink {
public:
    explicit ButtonView(QWidget* parent = nullptr);
    void setLook(const QColor& bg, const QColor& fg, std::optional<BorderSide> side, double radius, QSize minSize,
                 const QMargins& padding);
    void setChildView(QWidget* child);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    double cornerRadius() const { return std::min(radius_, std::min(width(), height()) / 2.0); }

protected:
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    QColor bg_, fg_;
    std::optional<BorderSide> side_;
    double radius_ = 20;
    QSize min_;
    QWidget* child_ = nullptr;
};

class SwitchView : public QAbstractButton {
public:
    explicit SwitchView(QWidget* parent = nullptr);
    void setColors(const QColor& on, const QColor& offTrack, const QColor& thumbOff, const QColor& outline);
    QSize sizeHint() const override { return QSize(52, 32); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor on_, offTrack_, thumbOff_, outline_;
};

// Circular (spinner) and linear progress. Without a value it shows that the
// work goes on: while shown, the spinner's arc turns and the bar sweeps its
// track, on the clock it is given. `still` (no animations, reduced motion)
// stands it still in a look that reads as busy all the same: three
// quarters of a ring, a bar in the middle of its track.
class ProgressView : public QWidget {
public:
    ProgressView(bool circular, rt::Clock& clock, QWidget* parent = nullptr);
    void setProgress(std::optional<double> value, const QColor& color, const QColor& track, double stroke, double size, bool still);
    std::optional<double> value() const { return value_; }
    // Whether it is moving now: it has no value, is shown and may move.
    bool moving() const { return ticker_.isActive(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    // Starts or stops the motion as the value, the look and the view's
    // visibility ask.
    void follow();
    bool circular_;
    std::optional<double> value_;
    QColor color_, track_;
    double stroke_ = 4, size_ = 36;
    bool still_ = false;
    tk::Ticker ticker_;
};

// Stacks children; positioned ones are placed by their edges.
class StackLayout : public QLayout {
public:
    struct Entry {
        QLayoutItem* item;
        std::optional<PositionedArgs> pos;  // resolved to left/right
    };
    explicit StackLayout(QWidget* parent) : QLayout(parent) { setContentsMargins(0, 0, 0, 0); }
    ~StackLayout() override;
    void setEntries(const std::vector<std::pair<QWidget*, std::optional<PositionedArgs>>>& entries, Alignment alignment,
                    StackFit fit);
    void addItem(QLayoutItem* item) override { entries_.push_back({item, std::nullopt}); }
    QLayoutItem* itemAt(int i) const override;
    QLayoutItem* takeAt(int i) override;
    int count() const override { return int(entries_.size()); }
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& r) override;

private:
    std::vector<Entry> entries_;
    Alignment alignment_;
    StackFit fit_ = StackFit::loose;
};

// Lays children out in runs that wrap.
class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget* parent) : QLayout(parent) { setContentsMargins(0, 0, 0, 0); }
    ~FlowLayout() override;
    // `cross`: where an item lower than its run sits in it (start, center or
    // end; stretch is taken as start).
    void setChildren(const std::vector<QWidget*>& views, double spacing, double runSpacing, MainAxisAlignment align,
                     CrossAxisAlignment cross);
    void addItem(QLayoutItem* item) override { items_.push_back(item); }
    QLayoutItem* itemAt(int i) const override { return i >= 0 && i < int(items_.size()) ? items_[std::size_t(i)] : nullptr; }
    QLayoutItem* takeAt(int i) override;
    int count() const override { return int(items_.size()); }
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return place(QRect(0, 0, w, 0), false); }
    void setGeometry(const QRect& r) override;
    Qt::Orientations expandingDirections() const override { return {}; }

private:
    int place(const QRect& r, bool apply) const;
    std::vector<QLayoutItem*> items_;
    double spacing_ = 0, runSpacing_ = 0;
    MainAxisAlignment align_ = MainAxisAlignment::start;
    CrossAxisAlignment cross_ = CrossAxisAlignment::start;
};

// A vertical scroll bar drawn in the palette's colours: a plain track and a
// rounded thumb that stands out from it (Qt's own style draws the thumb in a
// light button colour over a darker track, so a short page's near-full thumb
// read as a small one at the other end).
class ScrollBarView : public QScrollBar {
public:
    explicit ScrollBarView(QWidget* parent = nullptr) : QScrollBar(Qt::Vertical, parent) { setAttribute(Qt::WA_Hover); }
    // The thumb's area in the bar.
    QRect thumbRect() const;

protected:
    void paintEvent(QPaintEvent*) override;
};

// The lazy list: rows are child widgets placed by index and scroll offset.
class LazyListView : public QAbstractScrollArea, public ElementLink {
public:
    struct Row {
        QWidget* view;
        double top;  // from the top of the content, padding left out
        double height;
    };
    explicit LazyListView(QWidget* parent = nullptr);
    // `content` is the height of all rows (padding left out); `step` the
    // scroll bar's single step.
    void place(const std::vector<Row>& rows, double content, double step, const Insets& padding, double offset);
    // The height a row takes at the view's width (rows that size themselves).
    int measure(QWidget* row, const Insets& padding) const;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* e) override;

private:
    void relayout();
    struct Placed {
        QPointer<QWidget> view;
        double top, height;
    };
    std::vector<Placed> rows_;
    Insets padding_;
    bool syncing_ = false;
};

}  // namespace tk::qt
