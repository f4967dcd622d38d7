#include "toolkit/qt/views.h"

#include "toolkit/qt/layout_settle.h"
#include "toolkit/scroll.h"

#include <QAccessible>
#include <QApplication>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QGlyphRun>
#include <QHash>
#include <QRawFont>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QToolTip>
#include <algorithm>
#include <cmath>

namespace tk::qt {

ElementLink::~ElementLink() = default;

QColor toQColor(Color c) { return QColor::fromRgba(c.argb); }

namespace views_reveal_impl {

// The enabled layouts of a view and of the views inside it.
void enabledLayoutsIn(QWidget* v, std::vector<QLayout*>& out) {
    if (QLayout* l = v->layout(); l && l->isEnabled()) out.push_back(l);
    for (QObject* o : v->children())
        if (o->isWidgetType()) enabledLayoutsIn(static_cast<QWidget*>(o), out);
}

// Shows `v` in a parent on screen. Qt posts an event to each widget it
// shows, one that marks the widget to be drawn when it arrives, and wakes
// the event loop for each: a kept card of forty views shown again paid forty
// times over, in events and in calls into the system. A widget Qt takes as
// not on the desktop marks itself to be drawn at once instead, the same
// area, so each one shown is taken as that for the time it is shown here.
void showMarkingNow(QWidget* v) {
    std::vector<QPointer<QWidget>> marked;  // a view may go while shown
    const auto mark = [&marked](QWidget* w, const auto& self) -> void {
        if (w->testAttribute(Qt::WA_DontShowOnScreen)) return;
        w->setAttribute(Qt::WA_DontShowOnScreen);
        marked.emplace_back(w);
        for (QObject* o : w->children())
            if (o->isWidgetType() && !static_cast<QWidget*>(o)->isWindow()) self(static_cast<QWidget*>(o), self);
    };
    mark(v, mark);
    v->setVisible(true);
    for (const QPointer<QWidget>& w : marked)
        if (w) w->setAttribute(Qt::WA_DontShowOnScreen, false);
}

}  // namespace views_reveal_impl

void revealView(QWidget* v) {
    if (!v) return;
    const auto* holder = dynamic_cast<const HolderView*>(v);
    const bool shown = !holder || !holder->offstage;
    QLayout* l = v->layout();
    QWidget* parent = v->parentWidget();
    if (shown && v->isHidden() && l && l->isEnabled() && parent && !parent->isVisible()) {
        // A new view put into a parent that is not on screen yet: its layout
        // is worked out when the parent is shown and has given it its size,
        // not now at a size it will not keep.
        l->setEnabled(false);
        v->setVisible(true);
        l->setEnabled(true);
        return;
    }
    if (shown && v->isHidden() && parent && parent->isVisible() && parent->layout()) {
        if (LayoutSettle* settle = LayoutSettle::covering(parent)) {
            // A view shown in a parent on screen during a frame. Qt would lay
            // it and the views inside it out at once, at sizes they will not
            // keep, then each parent above it, from the inside out, at the
            // size it had before the view came. The frame's settle lays them
            // out instead, once, from the top down. (A view placed by hand,
            // a row of a lazy list, has its size before it is shown.)
            std::vector<QLayout*> quiet;
            views_reveal_impl::enabledLayoutsIn(v, quiet);
            for (QWidget* up = parent; up && up->layout(); up = up->parentWidget()) {
                if (up->layout()->isEnabled()) quiet.push_back(up->layout());
                if (up->isWindow()) break;
            }
            for (QLayout* q : quiet) q->setEnabled(false);
            views_reveal_impl::showMarkingNow(v);
            for (QLayout* q : quiet) q->setEnabled(true);
            settle->defer(v);
            return;
        }
    }
    if (shown && v->isHidden() && parent && parent->isVisible())
        views_reveal_impl::showMarkingNow(v);
    else if (parent || !shown)
        v->setVisible(shown);
    // A view not put into a parent yet (one whose own element shows or hides
    // it, built before the view that holds it) is shown by the parent it goes
    // into: shown now, it would open as a window of its own, laid out at its
    // own size and put on the screen, only to be taken off again.
}

namespace views_park_impl {

// Far above the top of any parent: nothing of a view there is drawn or hit.
constexpr int kParkedAt = -(1 << 22);

}  // namespace views_park_impl

void parkView(QWidget* v) {
    if (!v || v->isHidden()) return;
    const QWidget* focus = v->window()->focusWidget();
    if (QAccessible::isActive() || (focus && (focus == v || v->isAncestorOf(focus)))) {
        v->hide();
        return;
    }
    if (v->y() != views_park_impl::kParkedAt) v->move(v->x(), views_park_impl::kParkedAt);
}

bool isParked(const QWidget* v) { return v && !v->isHidden() && v->y() == views_park_impl::kParkedAt; }

namespace views_box_impl {

// A view aligned across its line: Qt lays it out at the narrower of the
// room and its own wish, and its height for a width is taken at that width.
class AlignedItem : public QWidgetItem {
public:
    using QWidgetItem::QWidgetItem;
    int heightForWidth(int w) const override { return QWidgetItem::heightForWidth(placedWidth(w)); }

private:
    int placedWidth(int w) const {
        w = std::min(w, maximumSize().width());
        if (alignment() & Qt::AlignHorizontal_Mask) w = std::min(w, sizeHint().width());
        return w;
    }
};

}  // namespace views_box_impl

void addToBox(QBoxLayout* l, QWidget* v, int stretch, Qt::Alignment align) {
    if (!(align & Qt::AlignHorizontal_Mask)) {
        l->addWidget(v, stretch, align);
        return;
    }
    // What QLayout::addWidget does for the widget, with an item of our own.
    if (QWidget* owner = l->parentWidget(); owner && v->parentWidget() != owner) v->setParent(owner);
    v->setAttribute(Qt::WA_LaidOut);
    auto* item = new views_box_impl::AlignedItem(v);
    item->setAlignment(align);
    l->addItem(item);
    l->setStretch(l->count() - 1, stretch);
}

QWidget* newHolderView() { return new HolderView(); }

bool isHolderView(const QWidget* v) { return dynamic_cast<const HolderView*>(v) != nullptr; }

void drawOnlyWhatIsNew(QWidget* holder) {
    if (isHolderView(holder) && !holder->testAttribute(Qt::WA_StaticContents)) holder->setAttribute(Qt::WA_StaticContents);
}

QFont fontFor(const TextStyle& s, double scale) {
    QFont f;
    if (s.fontFamily && !s.fontFamily->isEmpty()) f.setFamilies({*s.fontFamily});
    f.setPixelSize(std::max(1, int(std::lround(s.fontSize.value_or(14) * scale))));
    f.setWeight(QFont::Weight(std::clamp(s.fontWeight.value_or(400), 100, 900)));
    f.setItalic(s.italic.value_or(false));
    f.setUnderline(s.underline.value_or(false));
    f.setStrikeOut(s.strikeOut.value_or(false));
    if (s.letterSpacing && *s.letterSpacing != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, *s.letterSpacing);
    return f;
}

QPalette paletteFor(const ColorScheme& cs) {
    QPalette p;
    const QColor surface = toQColor(cs.surface), on = toQColor(cs.onSurface);
    for (const QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        QColor fg = on;
        if (g == QPalette::Disabled) fg.setAlphaF(0.38);
        p.setColor(g, QPalette::Window, surface);
        p.setColor(g, QPalette::WindowText, fg);
        p.setColor(g, QPalette::Base, surface);
        p.setColor(g, QPalette::AlternateBase, toQColor(cs.surfaceContainer));
        p.setColor(g, QPalette::Text, fg);
        p.setColor(g, QPalette::PlaceholderText, toQColor(cs.onSurfaceVariant));
        p.setColor(g, QPalette::Button, toQColor(cs.surfaceContainerHighest));
        p.setColor(g, QPalette::ButtonText, fg);
        p.setColor(g, QPalette::BrightText, toQColor(cs.onError));
        p.setColor(g, QPalette::Light, toQColor(cs.surfaceContainerLowest));
        p.setColor(g, QPalette::Midlight, toQColor(cs.surfaceContainerHigh));
        p.setColor(g, QPalette::Mid, toQColor(cs.outlineVariant));
        p.setColor(g, QPalette::Dark, toQColor(cs.outline));
        p.setColor(g, QPalette::Shadow, toQColor(cs.shadow));
        p.setColor(g, QPalette::Highlight, toQColor(cs.primary));
        p.setColor(g, QPalette::HighlightedText, toQColor(cs.onPrimary));
        p.setColor(g, QPalette::Link, toQColor(cs.primary));
        p.setColor(g, QPalette::ToolTipBase, toQColor(cs.inverseSurface));
        p.setColor(g, QPalette::ToolTipText, toQColor(cs.onInverseSurface));
    }
    return p;
}

void applyScheme(QWidget* view, const ColorScheme& cs) {
    const QPalette p = paletteFor(cs);
    if (view && !(view->palette() == p)) view->setPalette(p);
    if (!(QToolTip::palette() == p)) QToolTip::setPalette(p);
}

// ------------------------------------------------------------------- text

struct TextView::Laid {
    int width = 0;
    // Every line that is drawn whole. A text on one line shares the layout
    // its natural width was measured with (naturalWidth), moved by `shiftX`.
    std::shared_ptr<QTextLayout> body = std::make_shared<QTextLayout>();
    double shiftX = 0;
    double natural = 0;                    // the first line's natural width
    int wholeLines = 0;
    std::unique_ptr<QTextLayout> cutLine;  // the last allowed line when text goes on past it
    int cutStart = 0;                      // where the cut line starts in the text
    int cutShown = 0;                      // how many of its characters show before the ellipsis
    int lines = 0;
    double shiftY = 0;  // everything moves down by this, so ink above the first line shows
    int height = 0;
};

TextView::TextView(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

TextView::~TextView() {
    if (watching_) qApp->removeEventFilter(this);
}

void TextView::setContent(const QString& text, const QFont& font, const QColor& color, Qt::Alignment align,
                          Qt::LayoutDirection dir, int maxLines, bool ellipsis, bool softWrap, double lineHeight) {
    const bool sameShape = hasContent_ && text == text_ && font == font_ && align == align_ && dir == dir_ &&
                           maxLines == maxLines_ && ellipsis == ellipsis_ && softWrap == softWrap_ && lineHeight == lineHeight_;
    if (sameShape) {
        if (color != color_) {
            color_ = color;
            update();
        }
        return;
    }
    hasContent_ = true;
    if (text != text_) clearSelection();
    const bool sameFont = font == font_;
    text_ = text;
    font_ = font;
    color_ = color;
    align_ = align;
    dir_ = dir;
    maxLines_ = maxLines;
    ellipsis_ = ellipsis;
    softWrap_ = softWrap;
    lineHeight_ = lineHeight;
    laid_.clear();
    oneLine_.reset();
    natural_.reset();
    if (!sameFont) fontMeasures_.reset();
    setLayoutDirection(dir);
    QSizePolicy p(QSizePolicy::Preferred, QSizePolicy::Preferred);
    p.setHeightForWidth(softWrap);
    setSizePolicy(p);
    updateGeometry();
    update();
}

namespace text_view_impl {

// How far the glyphs of a line really draw above and below the line's top,
// measured once per face, direction and line text: the page's texts come
// back in every new view, and reading each glyph's outline box is costly.
struct LineInk {
    double top = 0, bottom = 0;
};

LineInk measureLineInk(const QTextLine& line) {
    LineInk ink{0, line.height()};
    for (const QGlyphRun& run : line.glyphRuns()) {
        const QRawFont font = run.rawFont();
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> at = run.positions();
        for (qsizetype i = 0; i < glyphs.size() && i < at.size(); ++i) {
            const QRectF r = font.boundingRect(glyphs[i]);
            if (r.isEmpty()) continue;
            const double top = at[i].y() + r.top() - line.y(), bottom = at[i].y() + r.bottom() - line.y();
            ink.top = std::min(ink.top, top);
            ink.bottom = std::max(ink.bottom, bottom);
        }
    }
    return ink;
}

// Whether any character of the text is a right-to-left letter or mark.
bool hasRightToLeft(QStringView text) {
    for (const QChar c : text) {
        switch (c.direction()) {
            case QChar::DirR:
            case QChar::DirAL:
            case QChar::DirRLE:
            case QChar::DirRLO:
            case QChar::DirRLI:
                return true;
            default:
                break;
        }
    }
    return false;
}

// The direction a text is laid out in: a right-to-left view whose text has
// no right-to-left letter at all (a number with its sign or unit, a code, a
// Latin name) reads left to right, still aligned as the view says.
Qt::LayoutDirection layoutDirectionOf(Qt::LayoutDirection view, QStringView text) {
    return view == Qt::RightToLeft && !hasRightToLeft(text) ? Qt::LeftToRight : view;
}

// What a measure of a text is kept by: its face, direction and characters.
QString measureKey(const QString& fontKey, Qt::LayoutDirection dir, QStringView text) {
    QString key = fontKey;
    key += QChar(dir == Qt::RightToLeft ? u'r' : u'l');
    key += QChar(u'\x1f');
    key += text;
    return key;
}

// A measure kept across views in `table` by its key, made by `make` the
// first time; the table starts again once it holds `most`.
template <class Value, class Make>
Value kept(QHash<QString, Value>& table, const QString& key, qsizetype most, Make&& make) {
    if (const auto it = table.constFind(key); it != table.constEnd()) return *it;
    if (table.size() >= most) table.clear();
    return *table.insert(key, make());
}

// The lowest and highest points the glyphs of a line really draw.
void widenByInk(const QTextLine& line, const QString& text, const QString& fontKey, Qt::LayoutDirection dir, double& top,
                double& bottom) {
    static QHash<QString, LineInk> known;
    const LineInk ink = kept(known, measureKey(fontKey, dir, QStringView(text).mid(line.textStart(), line.textLength())), 4096,
                             [&] { return measureLineInk(line); });
    top = std::min(top, line.y() + ink.top);
    bottom = std::max(bottom, line.y() + ink.bottom);
}

thread_local std::uint64_t layoutsMadeHere = 0;

// The width a text is laid out at to measure it on one line: wider than any
// window, within what a layout's fixed-point widths hold.
constexpr int unboundedWidth = 1 << 20;

}  // namespace text_view_impl

std::uint64_t textLayoutsMade() { return text_view_impl::layoutsMadeHere; }

const TextView::Laid& TextView::laidOut(int width) const {
    const int w = std::max(1, width);
    for (std::size_t i = 0; i < laid_.size(); ++i)
        if (laid_[i]->width == w) {
            if (i > 0) std::rotate(laid_.begin(), laid_.begin() + std::ptrdiff_t(i), laid_.begin() + std::ptrdiff_t(i) + 1);
            return *laid_.front();
        }
    ++layoutsMade_;
    std::shared_ptr<const Laid> laid;
    // A text measured on one line (its size hint) that fits the width is that
    // line, laid out once: only where the alignment puts it moves.
    if (const Laid* line = oneLine_.get(); line && w >= line->natural + 1) {
        auto moved = std::make_shared<Laid>();
        moved->width = w;
        moved->body = line->body;
        moved->natural = line->natural;
        moved->wholeLines = moved->lines = 1;
        moved->shiftY = line->shiftY;
        moved->height = line->height;
        // The line sits at its alignment's share (none, half, all) of the
        // room it leaves: that share of the change in width moves it.
        const double room = line->width - line->natural;
        const double share = std::clamp(std::round(2 * line->body->lineAt(0).naturalTextRect().x() / room) / 2, 0.0, 1.0);
        moved->shiftX = share * (w - line->width);
        laid = std::move(moved);
    } else {
        laid = shared(w);
    }
    laid_.insert(laid_.begin(), std::move(laid));
    if (laid_.size() > 4) laid_.pop_back();
    return *laid_.front();
}

std::shared_ptr<const TextView::Laid> TextView::shared(int w) const {
    // A page opened again brings new views with the texts, styles and widths
    // laid out before: those layouts are shared, not made again. A layout
    // depends on nothing but what the key holds (the colour is the pen's).
    static QHash<QString, std::shared_ptr<const Laid>> known;
    QString key = text_view_impl::measureKey(font_.key(), dir_, text_);
    key += QChar(u'\x1e');
    key += QString::number(w) + u' ' + QString::number(int(align_)) + u' ' + QString::number(maxLines_) + u' ' +
           QString::number(int(ellipsis_)) + QString::number(int(softWrap_)) + u' ' + QString::number(lineHeight_, 'g', 17);
    if (const auto it = known.constFind(key); it != known.constEnd()) return *it;
    ++text_view_impl::layoutsMadeHere;
    auto laid = std::make_shared<Laid>();
    Laid& L = *laid;
    L.width = w;
    const QFontMetricsF fm(font_);
    const double minStep = std::max(fm.height(), lineHeight_);
    const Qt::LayoutDirection layoutDir = text_view_impl::layoutDirectionOf(dir_, text_);
    QTextOption opt;
    opt.setTextDirection(layoutDir);
    opt.setAlignment(align_ | Qt::AlignAbsolute);
    opt.setWrapMode(softWrap_ ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    double y = 0;
    if (text_.isEmpty()) {
        L.height = int(std::ceil(minStep));
    } else {
        // A line break in the text starts a new line: the layout breaks only
        // at the Unicode line separator (same length, so offsets still match).
        QString shown = text_;
        shown.replace(QLatin1Char('\n'), QChar(QChar::LineSeparator));
        L.body->setText(shown);
        L.body->setFont(font_);
        L.body->setTextOption(opt);
        L.body->setCacheEnabled(true);
        L.body->beginLayout();
        std::optional<int> cutStart;
        double cutY = 0;
        for (;;) {
            QTextLine line = L.body->createLine();
            if (!line.isValid()) break;
            line.setLineWidth(w);
            ++L.lines;
            const double step = std::max(minStep, line.height());
            const bool last = maxLines_ > 0 && L.lines == maxLines_;
            if (last) {
                // The last allowed line: whatever follows is cut here.
                const int end = line.textStart() + line.textLength();
                if (end < text_.size() || (!softWrap_ && line.naturalTextWidth() > w)) {
                    cutStart = line.textStart();
                    cutY = y;
                }
            }
            line.setPosition(QPointF(0, y + (step - line.height()) / 2));
            y += step;
            if (last) break;
        }
        L.body->endLayout();
        L.wholeLines = L.body->lineCount();
        if (cutStart) {
            L.wholeLines = L.body->lineCount() - 1;
            QString rest = text_.mid(*cutStart);
            rest.replace(QLatin1Char('\n'), QLatin1Char(' '));
            const QString shown = ellipsis_ ? QFontMetrics(font_).elidedText(rest, Qt::ElideRight, w) : rest;
            QTextOption one = opt;
            one.setWrapMode(QTextOption::NoWrap);
            L.cutStart = *cutStart;
            while (L.cutShown < shown.size() && L.cutShown < rest.size() && shown[L.cutShown] == rest[L.cutShown]) ++L.cutShown;
            L.cutLine = std::make_unique<QTextLayout>(shown, font_);
            L.cutLine->setTextOption(one);
            L.cutLine->beginLayout();
            QTextLine line = L.cutLine->createLine();
            double step = minStep;
            if (line.isValid()) {
                line.setLineWidth(w);
                step = std::max(minStep, line.height());
                line.setPosition(QPointF(0, cutY + (step - line.height()) / 2));
            }
            L.cutLine->endLayout();
            y = cutY + step;
        }
        // Glyphs that reach above the first line or below the last one (marks,
        // dots under Arabic letters, deep descenders) get room too.
        double top = 0, bottom = y;
        const QString fontKey = font_.key();
        if (L.wholeLines > 0) text_view_impl::widenByInk(L.body->lineAt(0), text_, fontKey, layoutDir, top, bottom);
        if (L.cutLine && L.cutLine->lineCount() > 0)
            text_view_impl::widenByInk(L.cutLine->lineAt(0), L.cutLine->text(), fontKey, layoutDir, top, bottom);
        else if (L.wholeLines > 1)
            text_view_impl::widenByInk(L.body->lineAt(L.wholeLines - 1), text_, fontKey, layoutDir, top, bottom);
        L.shiftY = top < 0 ? std::ceil(-top) : 0;
        L.height = int(std::ceil(bottom + L.shiftY - 0.01));
    }
    L.natural = L.body->lineCount() > 0 ? L.body->lineAt(0).naturalTextWidth() : 0;
    if (known.size() >= 2048) known.clear();
    known.insert(key, laid);
    return laid;
}

double TextView::naturalWidth() const {
    if (natural_) return *natural_;
    // A text of one paragraph is measured by laying it out on one line, the
    // way it is drawn; every width it fits then takes that layout.
    if (!text_.isEmpty() && !text_.contains(QLatin1Char('\n'))) {
        std::shared_ptr<const Laid> line = shared(text_view_impl::unboundedWidth);
        natural_ = line->natural;
        if (line->lines == 1 && !line->cutLine) oneLine_ = std::move(line);
        return *natural_;
    }
    // Kept across views by face and text, like the ink of a line.
    static QHash<QString, double> known;
    const Qt::LayoutDirection layoutDir = text_view_impl::layoutDirectionOf(dir_, text_);
    natural_ = text_view_impl::kept(known, text_view_impl::measureKey(font_.key(), layoutDir, text_), 4096, [&] {
        double natural = 0;
        QTextOption opt;
        opt.setTextDirection(layoutDir);
        opt.setWrapMode(QTextOption::NoWrap);
        for (const auto& part : text_.split(QLatin1Char('\n'))) {
            if (part.isEmpty()) continue;
            // Measured the way it is drawn (shaping and fallback faces included).
            QTextLayout one(part, font_);
            one.setTextOption(opt);
            one.beginLayout();
            QTextLine line = one.createLine();
            if (line.isValid()) {
                line.setLineWidth(1e6);
                natural = std::max(natural, line.naturalTextWidth());
            }
            one.endLayout();
        }
        return natural;
    });
    return *natural_;
}

QSize TextView::sizeHint() const {
    const int w = int(std::ceil(std::min(naturalWidth() + 1, 640.0)));
    return QSize(w, laidOut(w).height);
}

QSize TextView::minimumSizeHint() const {
    if (!softWrap_ && !ellipsis_) return sizeHint();
    // Layout passes ask for it again and again, and a page's texts share a
    // few styles: the font's measures are read once per face, like the ink
    // of a line, and kept by the view.
    if (!fontMeasures_) {
        static QHash<QString, QSizeF> known;
        fontMeasures_ = text_view_impl::kept(known, font_.key(), 256, [this] {
            const QFontMetricsF fm(font_);
            return QSizeF(fm.averageCharWidth(), fm.height());
        });
    }
    // Room for a few characters, and never more than the whole text takes:
    // a short text (a digit on a key) is given no more than its own width,
    // so whatever centres it centres what it draws.
    const int w = std::min(int(std::ceil(fontMeasures_->width() * 3)), sizeHint().width());
    // One line, as tall as its fonts and ink need.
    if (maxLines_ == 1 || !softWrap_) return QSize(w, sizeHint().height());
    return QSize(w, int(std::ceil(std::max(fontMeasures_->height(), lineHeight_))));
}

int TextView::heightForWidth(int w) const {
    // A text that fits on one line at some width is that one line, as tall,
    // at every width past it: its layout answers for them (the layout
    // passes ask for many widths before they settle on one).
    for (const auto& l : laid_)
        if (l->lines == 1 && !l->cutLine && l->width <= std::max(1, w)) return l->height;
    return laidOut(w).height;
}

void TextView::paintEvent(QPaintEvent*) {
    if (text_.isEmpty()) return;
    const Laid& L = laidOut(width());
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setClipRect(rect());
    p.setPen(color_);
    const QPointF at(L.shiftX, L.shiftY);
    const auto [from, to] = selectionRange();
    if (from < to) {
        // The selected characters on the highlight, each line as it is laid
        // out; the cut line's own text maps back to the whole text's offsets.
        const auto range = [&](int start, int end) {
            QTextLayout::FormatRange r;
            r.start = start;
            r.length = end - start;
            r.format.setBackground(highlight_);
            r.format.setForeground(highlightedText_);
            return QList<QTextLayout::FormatRange>{r};
        };
        if (!L.cutLine) {
            L.body->draw(&p, at, range(from, to));
            return;
        }
        if (L.wholeLines > 0) {
            // Every line above the cut one (the layout's own last line is
            // the cut line's uncut text, drawn by the cut line instead).
            const double cutTop = L.body->lineAt(L.wholeLines).y();
            L.body->draw(&p, at, range(from, to), QRectF(-1e6, at.y() - 1e6, 2e6, 1e6 + cutTop - 0.5));
        }
        const int shown = int(L.cutLine->text().size());
        const int start = std::clamp(from - L.cutStart, 0, L.cutShown);
        const int end = to >= int(text_.size()) ? shown : std::clamp(to - L.cutStart, 0, L.cutShown);
        if (start < end) L.cutLine->draw(&p, at, range(start, end));
        else L.cutLine->draw(&p, at);
        return;
    }
    if (!L.cutLine) {
        L.body->draw(&p, at);
        return;
    }
    for (int i = 0; i < L.wholeLines; ++i) L.body->lineAt(i).draw(&p, at);
    L.cutLine->draw(&p, at);
}

void TextView::setSelectable(bool selectable, const QColor& highlight, const QColor& highlightedText,
                             std::function<void(const QString&)> copy) {
    if (!selectable && !selectable_) return;
    copy_ = std::move(copy);
    if (selectable == selectable_ && highlight == highlight_ && highlightedText == highlightedText_) return;
    selectable_ = selectable;
    highlight_ = highlight;
    highlightedText_ = highlightedText;
    setFocusPolicy(selectable ? Qt::ClickFocus : Qt::NoFocus);
    if (selectable) setCursor(Qt::IBeamCursor);
    else unsetCursor();
    if (!selectable) clearSelection();
    update();
}

std::pair<int, int> TextView::selectionRange() const {
    if (!selectable_) return {0, 0};
    const int n = int(text_.size());
    const int a = std::clamp(anchor_, 0, n), b = std::clamp(extent_, 0, n);
    return {std::min(a, b), std::max(a, b)};
}

QString TextView::selectedText() const {
    const auto [from, to] = selectionRange();
    return text_.mid(from, to - from);
}

void TextView::clearSelection() {
    dragging_ = false;
    select(0, 0);
}

void TextView::select(int anchor, int extent) {
    const bool had = anchor_ != extent_;
    anchor_ = anchor;
    extent_ = extent;
    const bool has = anchor_ != extent_;
    if (has != watching_) {
        // While something is selected, a press on any other view clears it.
        watching_ = has;
        if (has) qApp->installEventFilter(this);
        else qApp->removeEventFilter(this);
    }
    if (had || has) update();
}

int TextView::offsetAt(QPointF at, bool onCharacter) const {
    if (text_.isEmpty()) return 0;
    const Laid& L = laidOut(width());
    const double x = at.x() - L.shiftX, y = at.y() - L.shiftY;
    const QTextLine::CursorPosition mode = onCharacter ? QTextLine::CursorOnCharacter : QTextLine::CursorBetweenCharacters;
    if (L.cutLine && L.cutLine->lineCount() > 0 && (L.wholeLines == 0 || y >= L.body->lineAt(L.wholeLines).y())) {
        const int c = L.cutLine->lineAt(0).xToCursor(x, mode);
        // Past what shows of the cut line (on the ellipsis): the rest of the text.
        return c > L.cutShown ? int(text_.size()) : L.cutStart + c;
    }
    const int last = std::max(0, L.wholeLines - 1);
    int i = 0;
    while (i < last && y >= L.body->lineAt(i + 1).y()) ++i;
    const QTextLine line = L.body->lineAt(i);
    const int end = line.textStart() + line.textLength();
    int c = std::clamp(line.xToCursor(x, mode), line.textStart(), end);
    // Never after the line break that ends the line.
    if (c == end && c > line.textStart() && text_.at(c - 1) == u'\n') --c;
    return c;
}

bool TextView::event(QEvent* e) {
    // The copy key is the selection's, before any shortcut of the window.
    if (e->type() == QEvent::ShortcutOverride && selectable_ && static_cast<QKeyEvent*>(e)->matches(QKeySequence::Copy) &&
        anchor_ != extent_) {
        e->accept();
        return true;
    }
    return QWidget::event(e);
}

void TextView::mousePressEvent(QMouseEvent* e) {
    if (!selectable_ || e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
    setFocus(Qt::MouseFocusReason);
    const int at = offsetAt(e->position());
    select(at, at);
    dragging_ = true;
    e->accept();
}

void TextView::mouseMoveEvent(QMouseEvent* e) {
    if (!selectable_ || !dragging_) return QWidget::mouseMoveEvent(e);
    select(anchor_, offsetAt(e->position()));
    e->accept();
}

void TextView::mouseReleaseEvent(QMouseEvent* e) {
    if (!selectable_ || e->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(e);
    if (dragging_) select(anchor_, offsetAt(e->position()));
    dragging_ = false;
    e->accept();
}

void TextView::mouseDoubleClickEvent(QMouseEvent* e) {
    if (!selectable_ || e->button() != Qt::LeftButton || text_.isEmpty()) return QWidget::mouseDoubleClickEvent(e);
    // The word under the mouse (or the run of spaces or signs between two).
    const int at = std::min(offsetAt(e->position(), true), int(text_.size()) - 1);
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, text_);
    words.setPosition(at + 1);
    const int end = words.isAtBoundary() ? at + 1 : words.toNextBoundary();
    words.setPosition(at);
    const int start = words.isAtBoundary() ? at : words.toPreviousBoundary();
    select(std::max(0, start), end < 0 ? int(text_.size()) : end);
    dragging_ = false;
    e->accept();
}

void TextView::keyPressEvent(QKeyEvent* e) {
    if (selectable_ && e->matches(QKeySequence::Copy)) {
        if (anchor_ != extent_ && copy_) copy_(selectedText());
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}

bool TextView::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::MouseButtonPress && watched != this && watched->isWidgetType()) clearSelection();
    return false;
}

// ------------------------------------------------------------------- icon

IconView::IconView(QWidget* parent) : QWidget(parent) { setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed); }

void IconView::setGlyph(char32_t cp, const QString& family, double size, const QColor& color, bool mirrored) {
    if (cp == cp_ && family == family_ && size == size_ && color == color_ && mirrored == mirrored_ && width() == int(std::ceil(size)) &&
        height() == int(std::ceil(size)))
        return;
    cp_ = cp;
    family_ = family;
    size_ = size;
    color_ = color;
    mirrored_ = mirrored;
    setFixedSize(int(std::ceil(size)), int(std::ceil(size)));
    update();
}

namespace icon_view_impl {

void drawGlyph(QPainter& p, QSize box, char32_t cp, const QString& family, double size, const QColor& color, bool mirrored) {
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont f;
    f.setFamilies({family});
    f.setPixelSize(std::max(1, int(std::lround(size))));
    p.setFont(f);
    p.setPen(color);
    if (mirrored) {
        p.translate(box.width(), 0);
        p.scale(-1, 1);
    }
    p.drawText(QRect(QPoint(0, 0), box), Qt::AlignCenter, QString::fromUcs4(&cp, 1));
}

// The picture of a glyph drawn at a size, colour and pixel ratio. The same
// icons come back on every card of a list, and laying out even one glyph
// costs more than copying its picture.
const QImage& glyphPicture(QSize box, char32_t cp, const QString& family, double size, const QColor& color, bool mirrored,
                           double dpr) {
    static QHash<QByteArray, QImage> made;
    QByteArray key = family.toUtf8();
    const struct {
        char32_t cp;
        double size, dpr;
        QRgb rgba;
        int w, h;
        bool mirrored;
    } fields{cp, size, dpr, color.rgba(), box.width(), box.height(), mirrored};
    key.append(reinterpret_cast<const char*>(&fields.cp), sizeof fields.cp);
    key.append(reinterpret_cast<const char*>(&fields.size), sizeof fields.size);
    key.append(reinterpret_cast<const char*>(&fields.dpr), sizeof fields.dpr);
    key.append(reinterpret_cast<const char*>(&fields.rgba), sizeof fields.rgba);
    key.append(reinterpret_cast<const char*>(&fields.w), sizeof fields.w);
    key.append(reinterpret_cast<const char*>(&fields.h), sizeof fields.h);
    key.append(char(fields.mirrored));
    auto it = made.constFind(key);
    if (it != made.constEnd()) return *it;
    if (made.size() >= 1024) made.clear();
    QImage img(QSize(int(std::ceil(box.width() * dpr)), int(std::ceil(box.height() * dpr))), QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(dpr);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        drawGlyph(p, box, cp, family, size, color, mirrored);
    }
    return *made.insert(key, std::move(img));
}

}  // namespace icon_view_impl

void IconView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Drawn turned or scaled (an animation), the glyph is laid out as it is drawn.
    if (p.worldTransform().type() > QTransform::TxTranslate || width() <= 0 || height() <= 0) {
        icon_view_impl::drawGlyph(p, size(), cp_, family_, size_, color_, mirrored_);
        return;
    }
    const double dpr = p.device() ? p.device()->devicePixelRatioF() : devicePixelRatioF();
    p.drawImage(QPointF(0, 0), icon_view_impl::glyphPicture(size(), cp_, family_, size_, color_, mirrored_, dpr));
}

// ------------------------------------------------------------------ image

ImageView::ImageView(QWidget* parent) : QWidget(parent) {}

void ImageView::setImage(std::shared_ptr<const QImage> img, std::optional<double> w, std::optional<double> h, BoxFit fit) {
    img_ = std::move(img);
    w_ = w;
    h_ = h;
    fit_ = fit;
    if (w) setFixedWidth(int(*w));
    if (h) setFixedHeight(int(*h));
    updateGeometry();
    update();
}

QSize ImageView::sizeHint() const {
    if (!img_) return QSize(int(w_.value_or(0)), int(h_.value_or(0)));
    QSizeF s = img_->size();
    if (w_ && !h_ && s.width() > 0) s = QSizeF(*w_, *w_ * s.height() / s.width());
    if (h_ && !w_ && s.height() > 0) s = QSizeF(*h_ * s.width() / s.height(), *h_);
    if (w_ && h_) s = QSizeF(*w_, *h_);
    return s.toSize();
}

void ImageView::paintEvent(QPaintEvent*) {
    if (!img_ || img_->isNull()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSizeF box = size();
    const QSizeF src = img_->size();
    QSizeF out = src;
    switch (fit_) {
    case BoxFit::fill:
        out = box;
        break;
    case BoxFit::cover:
        out = src.scaled(box, Qt::KeepAspectRatioByExpanding);
        break;
    case BoxFit::contain:
        out = src.scaled(box, Qt::KeepAspectRatio);
        break;
    case BoxFit::fitWidth:
        out = QSizeF(box.width(), src.height() * box.width() / std::max(1.0, src.width()));
        break;
    case BoxFit::fitHeight:
        out = QSizeF(src.width() * box.height() / std::max(1.0, src.height()), box.height());
        break;
    case BoxFit::scaleDown:
        if (src.width() > box.width() || src.height() > box.height()) out = src.scaled(box, Qt::KeepAspectRatio);
        break;
    case BoxFit::none:
        break;
    }
    const QRectF target((box.width() - out.width()) / 2, (box.height() - out.height()) / 2, out.width(), out.height());
    p.setClipRect(rect());
    p.drawImage(target, *img_);
}

// -------------------------------------------------------------------- box

BoxView::BoxView(QWidget* parent) : QWidget(parent) {}

void BoxView::setDecoration(const BoxDecoration& d) {
    // A list row patched with the same look paints nothing again.
    if (d == d_) return;
    d_ = d;
    update();
}

void BoxView::paintEvent(QPaintEvent*) {
    if (!d_.color && !d_.border) return;
    const auto& corners = d_.borderRadius;
    const bool square = d_.shape == BoxShape::rectangle && corners.topLeft <= 0 && corners.topRight <= 0 &&
                        corners.bottomRight <= 0 && corners.bottomLeft <= 0;
    if (square && d_.color && d_.color->alpha() == 255 && (!d_.border || d_.border->width == 0)) {
        // An opaque fill of the whole view lies on whole pixels: filled as a
        // rectangle it gives the very pixels the path below gives, without
        // tracing its outline (a list's cards and the page behind them paint
        // on every scroll). A see-through one keeps the path: the two round
        // their blending apart.
        QPainter p(this);
        p.fillRect(rect(), toQColor(*d_.color));
        return;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double bw = d_.border ? d_.border->width : 0;
    QRectF r = QRectF(rect()).adjusted(bw / 2, bw / 2, -bw / 2, -bw / 2);
    QPainterPath path;
    if (d_.shape == BoxShape::circle) {
        path.addEllipse(r);
    } else {
        const auto& br = d_.borderRadius;
        const double maxR = std::min(r.width(), r.height()) / 2;
        const double tl = std::min(br.topLeft, maxR), tr = std::min(br.topRight, maxR);
        const double brr = std::min(br.bottomRight, maxR), bl = std::min(br.bottomLeft, maxR);
        path.moveTo(r.left() + tl, r.top());
        path.lineTo(r.right() - tr, r.top());
        if (tr > 0) path.arcTo(QRectF(r.right() - 2 * tr, r.top(), 2 * tr, 2 * tr), 90, -90);
        path.lineTo(r.right(), r.bottom() - brr);
        if (brr > 0) path.arcTo(QRectF(r.right() - 2 * brr, r.bottom() - 2 * brr, 2 * brr, 2 * brr), 0, -90);
        path.lineTo(r.left() + bl, r.bottom());
        if (bl > 0) path.arcTo(QRectF(r.left(), r.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
        path.lineTo(r.left(), r.top() + tl);
        if (tl > 0) path.arcTo(QRectF(r.left(), r.top(), 2 * tl, 2 * tl), 180, -90);
        path.closeSubpath();
    }
    if (d_.color) p.fillPath(path, toQColor(*d_.color));
    if (d_.border && d_.border->width > 0) {
        p.setPen(QPen(toQColor(d_.border->color), d_.border->width));
        p.drawPath(path);
    }
}

// ----------------------------------------------------------------- gestures

TapView::TapView(rt::Clock& clock, QWidget* parent) : QWidget(parent), clock_(clock) {}

void TapView::unlink() {
    ElementLink::unlink();
    pressed_ = false;
    longFired_ = false;
    longTimer_.cancel();
}

void TapView::keyPressEvent(QKeyEvent* e) {
    const int k = e->key();
    if ((k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Space) && e->modifiers() == Qt::NoModifier && element()) {
        const TapTarget t = element()->widget().tapTarget();
        if (t.onTap) {
            t.onTap();
            e->accept();
            return;
        }
    }
    QWidget::keyPressEvent(e);
}

void TapView::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !element()) return QWidget::mousePressEvent(e);
    pressed_ = true;
    longFired_ = false;
    longTimer_ = rt::Timer(clock_, rt::milliseconds(500), [this] {
        if (!pressed_ || !element()) return;
        const TapTarget t = element()->widget().tapTarget();
        if (t.onLongPress) {
            longFired_ = true;
            t.onLongPress();
        }
    });
    e->accept();
}

void TapView::mouseReleaseEvent(QMouseEvent* e) {
    if (!pressed_) return QWidget::mouseReleaseEvent(e);
    pressed_ = false;
    longTimer_.cancel();
    if (!longFired_ && element() && rect().contains(e->position().toPoint())) {
        const TapTarget t = element()->widget().tapTarget();
        if (t.onTap) t.onTap();
    }
    e->accept();
}

BarrierView::BarrierView(QWidget* parent) : QWidget(parent) {}

void BarrierView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), color);
}

void BarrierView::mousePressEvent(QMouseEvent* e) { e->accept(); }

void BarrierView::mouseReleaseEvent(QMouseEvent* e) {
    e->accept();
    if (!element()) return;
    const TapTarget t = element()->widget().tapTarget();
    if (t.onTap) t.onTap();
}

// ---------------------------------------------------------------- buttons

ButtonView::ButtonView(QWidget* parent) : QAbstractButton(parent) {
    auto* l = setQuietLayout(this, new QHBoxLayout());
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    setCursor(Qt::PointingHandCursor);
    // As tall as it asks for, and as tall as a box that sets its height (a
    // key of a pad, a slot of a grid): what it shows stays in its middle.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void ButtonView::setLook(const QColor& bg, const QColor& fg, std::optional<BorderSide> side, double radius,
                         QSize minSize, const QMargins& padding) {
    // A button patched with its own look asks for no layout pass and no paint.
    if (bg == bg_ && fg == fg_ && side == side_ && radius == radius_ && minSize == min_ && padding == layout()->contentsMargins())
        return;
    bg_ = bg;
    fg_ = fg;
    side_ = side;
    radius_ = radius;
    min_ = minSize;
    layout()->setContentsMargins(padding);
    setMinimumSize(minSize);
    updateGeometry();
    update();
}

void ButtonView::setChildView(QWidget* child) {
    if (child == child_) return;
    auto* l = static_cast<QHBoxLayout*>(layout());
    if (child_ && child_->parentWidget() == this) l->removeWidget(child_);
    child_ = child;
    if (child_) {
        child_->setAttribute(Qt::WA_TransparentForMouseEvents);
        l->addWidget(child_, 0, Qt::AlignCenter);
        revealView(child_);
    }
}

QSize ButtonView::sizeHint() const {
    QSize s = layout()->sizeHint();
    return s.expandedTo(min_);
}

void ButtonView::keyPressEvent(QKeyEvent* e) {
    const int k = e->key();
    if ((k == Qt::Key_Return || k == Qt::Key_Enter) && (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (!e->isAutoRepeat()) click();
        e->accept();
        return;
    }
    QAbstractButton::keyPressEvent(e);
}

void ButtonView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double bw = side_ ? side_->width : 0;
    const QRectF r = QRectF(rect()).adjusted(bw / 2, bw / 2, -bw / 2, -bw / 2);
    const double rad = std::min(radius_, std::min(r.width(), r.height()) / 2);
    QPainterPath path;
    path.addRoundedRect(r, rad, rad);
    if (bg_.alpha() > 0) p.fillPath(path, bg_);
    if (isEnabled() && (underMouse() || isDown())) {
        QColor o = fg_;
        o.setAlphaF(isDown() ? 0.12 : 0.08);
        p.fillPath(path, o);
    }
    if (side_ && side_->width > 0) {
        p.setPen(QPen(toQColor(side_->color), side_->width));
        p.drawPath(path);
    }
    // The focus is marked by the host's focus ring.
}

SwitchView::SwitchView(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SwitchView::setColors(const QColor& on, const QColor& offTrack, const QColor& thumbOff, const QColor& outline) {
    on_ = on;
    offTrack_ = offTrack;
    thumbOff_ = thumbOff;
    outline_ = outline;
    update();
}

void SwitchView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) p.setOpacity(0.38);
    const QRectF track = QRectF(0, 0, 52, 32).adjusted(1, 1, -1, -1);
    const bool on = isChecked();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    p.setPen(on ? Qt::NoPen : QPen(outline_, 2));
    p.setBrush(on ? on_ : offTrack_);
    p.drawRoundedRect(track, 15, 15);
    const double d = on ? 24 : 16;
    const bool atEnd = on != rtl;
    const double cx = atEnd ? track.right() - 15 : track.left() + 15;
    p.setPen(Qt::NoPen);
    p.setBrush(on ? QColor(Qt::white) : thumbOff_);
    p.drawEllipse(QPointF(cx, track.center().y()), d / 2, d / 2);
}

ProgressView::ProgressView(bool circular, rt::Clock& clock, QWidget* parent)
    : QWidget(parent), circular_(circular), ticker_(clock, [this](rt::Micros) {
          // A kept row out of sight draws nothing.
          if (!isParked(this)) update();
      }) {
    setSizePolicy(circular ? QSizePolicy::Fixed : QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ProgressView::setProgress(std::optional<double> value, const QColor& color, const QColor& track, double stroke,
                               double size, bool still) {
    value_ = value;
    color_ = color;
    track_ = track;
    stroke_ = stroke;
    size_ = size;
    still_ = still;
    if (circular_) setFixedSize(int(size), int(size));
    else setFixedHeight(int(std::ceil(stroke)));
    follow();
    update();
}

void ProgressView::follow() {
    const bool move = !value_ && !still_ && isVisible();
    if (move && !ticker_.isActive()) ticker_.start();
    if (!move && ticker_.isActive()) ticker_.stop();
}

void ProgressView::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    follow();
}

void ProgressView::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    follow();
}

QSize ProgressView::sizeHint() const {
    return circular_ ? QSize(int(size_), int(size_)) : QSize(120, int(std::ceil(stroke_)));
}

namespace progress_motion {
// A turn of the spinner, and a sweep of the bar across its track.
constexpr double kTurnSeconds = 1.2, kSweepSeconds = 1.6;
}  // namespace progress_motion

void ProgressView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Seconds since it began to move; 0 while it stands.
    const double t = ticker_.isActive() ? double(ticker_.elapsed().count()) / 1e6 : 0;
    const bool moving = ticker_.isActive();
    if (circular_) {
        const QRectF r = QRectF(rect()).adjusted(stroke_ / 2, stroke_ / 2, -stroke_ / 2, -stroke_ / 2);
        if (value_) {
            p.setPen(QPen(track_, stroke_));
            p.drawEllipse(r);
        }
        p.setPen(QPen(color_, stroke_, Qt::SolidLine, Qt::RoundCap));
        if (value_) {
            p.drawArc(r, 90 * 16, -int(std::clamp(*value_, 0.0, 1.0) * 360 * 16));
            return;
        }
        // Turning, the arc also grows and shrinks between a short piece and
        // most of the ring.
        const double turn = std::fmod(t / progress_motion::kTurnSeconds, 1.0) * 360;
        const double sweep = moving ? 30 + 240 * (0.5 - 0.5 * std::cos(2 * M_PI * t / (2 * progress_motion::kTurnSeconds))) : 270;
        p.drawArc(r, int((90 - turn) * 16), -int(sweep * 16));
    } else {
        p.fillRect(rect(), track_);
        const double w = width();
        QRectF bar;
        if (value_) {
            bar = QRectF(0, 0, w * std::clamp(*value_, 0.0, 1.0), height());
        } else if (moving) {
            const double part = 0.35 * w;
            const double phase = std::fmod(t / progress_motion::kSweepSeconds, 1.0);
            bar = QRectF(phase * (w + part) - part, 0, part, height());
        } else {
            bar = QRectF(0.3 * w, 0, 0.4 * w, height());
        }
        if (layoutDirection() == Qt::RightToLeft) bar.moveRight(w - bar.left());
        p.fillRect(bar & QRectF(rect()), color_);
    }
}

// ---------------------------------------------------------------- layouts

StackLayout::~StackLayout() {
    for (auto& e : entries_) delete e.item;
}

void StackLayout::setEntries(const std::vector<std::pair<QWidget*, std::optional<PositionedArgs>>>& entries,
                             Alignment alignment, StackFit fit) {
    for (auto& e : entries_) delete e.item;
    entries_.clear();
    alignment_ = alignment;
    fit_ = fit;
    for (const auto& [w, pos] : entries) {
        addChildWidget(w);
        entries_.push_back({new QWidgetItem(w), pos});
        revealView(w);
    }
    // Later children lie on top.
    for (const auto& [w, pos] : entries) w->raise();
    invalidate();
}

QLayoutItem* StackLayout::itemAt(int i) const {
    return i >= 0 && i < int(entries_.size()) ? entries_[std::size_t(i)].item : nullptr;
}

QLayoutItem* StackLayout::takeAt(int i) {
    if (i < 0 || i >= int(entries_.size())) return nullptr;
    QLayoutItem* it = entries_[std::size_t(i)].item;
    entries_.erase(entries_.begin() + i);
    return it;
}

QSize StackLayout::sizeHint() const {
    QSize s(0, 0);
    for (const auto& e : entries_)
        if (!e.pos) s = s.expandedTo(e.item->sizeHint());
    return s;
}

QSize StackLayout::minimumSize() const {
    QSize s(0, 0);
    for (const auto& e : entries_)
        if (!e.pos) s = s.expandedTo(e.item->minimumSize());
    return s;
}

namespace views_impl {
// Places a positioned stack child along one axis of [start, start + extent):
// pinned to both edges it stretches between them; pinned to one it keeps its
// given size (else the natural one in len).
void placeOnStackAxis(double start, double extent, const std::optional<double>& lead, const std::optional<double>& trail,
                      const std::optional<double>& size, double& pos, double& len) {
    if (lead && trail) {
        pos = start + *lead;
        len = extent - *lead - *trail;
        return;
    }
    if (size) len = *size;
    if (lead) pos = start + *lead;
    else if (trail) pos = start + extent - *trail - len;
}
}  // namespace views_impl

void StackLayout::setGeometry(const QRect& r) {
    QLayout::setGeometry(r);
    for (const auto& e : entries_) {
        const QSize hint = e.item->sizeHint();
        if (!e.pos) {
            if (fit_ == StackFit::expand) {
                e.item->setGeometry(r);
            } else {
                QSize s = hint.boundedTo(r.size());
                if (e.item->hasHeightForWidth()) s.setHeight(std::min(r.height(), e.item->heightForWidth(s.width())));
                const int x = r.x() + int((r.width() - s.width()) * (alignment_.x + 1) / 2);
                const int y = r.y() + int((r.height() - s.height()) * (alignment_.y + 1) / 2);
                e.item->setGeometry(QRect(QPoint(x, y), s));
            }
            continue;
        }
        const auto& p = *e.pos;
        double x = r.x(), w = hint.width(), y = r.y(), h = hint.height();
        views_impl::placeOnStackAxis(r.x(), r.width(), p.left, p.right, p.width, x, w);
        if (e.item->hasHeightForWidth() && !p.height && !(p.top && p.bottom)) h = e.item->heightForWidth(int(w));
        views_impl::placeOnStackAxis(r.y(), r.height(), p.top, p.bottom, p.height, y, h);
        e.item->setGeometry(QRect(int(x), int(y), std::max(0, int(w)), std::max(0, int(h))));
    }
}

FlowLayout::~FlowLayout() {
    for (auto* i : items_) delete i;
}

void FlowLayout::setChildren(const std::vector<QWidget*>& views, double spacing, double runSpacing, MainAxisAlignment align,
                             CrossAxisAlignment cross) {
    for (auto* i : items_) delete i;
    items_.clear();
    spacing_ = spacing;
    runSpacing_ = runSpacing;
    align_ = align;
    cross_ = cross;
    for (QWidget* w : views) {
        addChildWidget(w);
        items_.push_back(new QWidgetItem(w));
        revealView(w);
    }
    invalidate();
}

QLayoutItem* FlowLayout::takeAt(int i) {
    if (i < 0 || i >= int(items_.size())) return nullptr;
    QLayoutItem* it = items_[std::size_t(i)];
    items_.erase(items_.begin() + i);
    return it;
}

QSize FlowLayout::sizeHint() const {
    int w = 0, h = 0;
    for (auto* i : items_) {
        const QSize s = i->sizeHint();
        w += s.width() + int(spacing_);
        h = std::max(h, s.height());
    }
    return QSize(std::max(0, w - int(spacing_)), h);
}

QSize FlowLayout::minimumSize() const {
    QSize s(0, 0);
    for (auto* i : items_) s = s.expandedTo(i->minimumSize());
    return s;
}

void FlowLayout::setGeometry(const QRect& r) {
    QLayout::setGeometry(r);
    place(r, true);
}

int FlowLayout::place(const QRect& r, bool apply) const {
    const bool rtl = parentWidget() && parentWidget()->layoutDirection() == Qt::RightToLeft;
    const int width = std::max(1, r.width());
    int y = r.y();
    std::size_t i = 0;
    while (i < items_.size()) {
        // One run: as many items as fit.
        std::size_t j = i;
        int used = 0, runH = 0;
        while (j < items_.size()) {
            const QSize s = items_[j]->sizeHint().boundedTo(QSize(width, QWIDGETSIZE_MAX));
            const int need = used + (j > i ? int(spacing_) : 0) + s.width();
            if (j > i && need > width) break;
            used = need;
            runH = std::max(runH, s.height());
            ++j;
        }
        if (apply) {
            const int free = width - used;
            const int n = int(j - i);
            double x = 0, gap = spacing_;
            switch (align_) {
            case MainAxisAlignment::start:
                break;
            case MainAxisAlignment::end:
                x = free;
                break;
            case MainAxisAlignment::center:
                x = free / 2.0;
                break;
            case MainAxisAlignment::spaceBetween:
                if (n > 1) gap += double(free) / (n - 1);
                break;
            case MainAxisAlignment::spaceAround:
                gap += double(free) / n;
                x = double(free) / n / 2;
                break;
            case MainAxisAlignment::spaceEvenly:
                gap += double(free) / (n + 1);
                x = double(free) / (n + 1);
                break;
            }
            for (std::size_t k = i; k < j; ++k) {
                const QSize s = items_[k]->sizeHint().boundedTo(QSize(width, QWIDGETSIZE_MAX));
                const int left = rtl ? r.x() + width - int(x) - s.width() : r.x() + int(x);
                const int lower = runH - s.height();
                const int down = cross_ == CrossAxisAlignment::center ? lower / 2 : cross_ == CrossAxisAlignment::end ? lower : 0;
                items_[k]->setGeometry(QRect(left, y + down, s.width(), s.height()));
                x += s.width() + gap;
            }
        }
        y += runH + int(runSpacing_);
        i = j;
    }
    return std::max(0, y - r.y() - int(runSpacing_));
}

// -------------------------------------------------------------- lazy list

QRect ScrollBarView::thumbRect() const {
    QStyleOptionSlider o;
    initStyleOption(&o);
    return style()->subControlRect(QStyle::CC_ScrollBar, &o, QStyle::SC_ScrollBarSlider, this);
}

void ScrollBarView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    const QColor track = pal.color(QPalette::Window);
    p.fillRect(rect(), track);
    const QRect thumb = thumbRect();
    if (!isEnabled() || thumb.isEmpty() || maximum() <= minimum()) return;
    const bool active = isSliderDown() || underMouse();
    QColor c = pal.color(QPalette::Dark);
    // At rest the thumb lets the track show through. (Drawing it in the one
    // opaque colour the two make, so the painter starts no blending threads,
    // showed nothing in the real window: bench_real_window, 31 December 2026,
    // Xvfb, pairs' median ratio to the bare window at start-up 1.42x and
    // 1.41x with it, 1.41x and 1.48x without; the guest home shown at 25.2 ms
    // with it, 17.6 ms without, 9 runs each.)
    if (!active) c.setAlphaF(0.6);
    const QRectF r = QRectF(thumb).adjusted(3, 1, -3, -1);
    const double radius = std::min(r.width(), r.height()) / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(r, radius, radius);
}

LazyListView::LazyListView(QWidget* parent) : QAbstractScrollArea(parent) {
    setVerticalScrollBar(new ScrollBarView());
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);  // no control: no focus, no focus frame
    viewport()->setAutoFillBackground(false);
}

void LazyListView::place(const std::vector<Row>& rows, double content, double step, const Insets& padding, double offset) {
    syncing_ = true;
    for (auto& r : rows_)
        if (r.view && std::none_of(rows.begin(), rows.end(), [w = r.view.data()](const Row& x) { return x.view == w; }) &&
            r.view->parentWidget() == viewport())
            parkView(r.view);
    rows_.clear();
    for (const Row& r : rows) rows_.push_back({r.view, r.top, r.height});
    padding_ = padding;
    const int total = int(std::ceil(content + padding.vertical()));
    verticalScrollBar()->setRange(0, std::max(0, total - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(std::max(1, int(step)));
    if (verticalScrollBar()->value() != int(offset)) verticalScrollBar()->setValue(int(offset));
    syncing_ = false;
    relayout();
}

namespace lazy_list_measure {

// The height of a view fixed by its own limits, or by one child of a fixed
// height inside a box layout (a padding around a box of a set height): what
// the layout would give it, without asking every view inside for its size.
std::optional<int> fixedHeight(const QWidget* w, int depth) {
    if (w->minimumHeight() == w->maximumHeight()) return w->minimumHeight();
    const auto* box = qobject_cast<const QBoxLayout*>(w->layout());
    if (!box || depth > 4 || box->count() != 1) return std::nullopt;
    const QWidget* only = box->itemAt(0)->widget();
    if (!only || only->isHidden()) return std::nullopt;
    const std::optional<int> inner = fixedHeight(only, depth + 1);
    if (!inner) return std::nullopt;
    const QMargins m = box->contentsMargins(), own = w->contentsMargins();
    return *inner + m.top() + m.bottom() + own.top() + own.bottom();
}

}  // namespace lazy_list_measure

int LazyListView::measure(QWidget* row, const Insets& padding) const {
    if (const std::optional<int> fixed = lazy_list_measure::fixedHeight(row, 0))
        return std::clamp(*fixed, row->minimumHeight(), std::max(row->minimumHeight(), row->maximumHeight()));
    const int w = std::max(0, viewport()->width() - int(padding.left + padding.right));
    // The size hint only for a row whose height does not follow its width:
    // working it out lays out the whole row once more.
    int h = 0;
    if (row->hasHeightForWidth()) h = row->heightForWidth(w);
    else if (QLayout* l = row->layout(); l && l->hasHeightForWidth()) h = l->totalHeightForWidth(w);
    else h = row->sizeHint().height();
    // A row's own limits (a fixed height) win over what its content asks for.
    return std::clamp(h, row->minimumHeight(), std::max(row->minimumHeight(), row->maximumHeight()));
}

void LazyListView::relayout() {
    const double offset = verticalScrollBar()->value();
    const int w = viewport()->width() - int(padding_.left + padding_.right);
    for (auto& r : rows_) {
        if (!r.view) continue;
        if (r.view->parentWidget() != viewport()) r.view->setParent(viewport());
        r.view->setGeometry(int(padding_.left), int(std::lround(padding_.top + r.top - offset)), std::max(0, w),
                            int(std::lround(r.height)));
        revealView(r.view);
    }
}

void LazyListView::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    if (auto* l = dynamic_cast<LazyListElement*>(element())) {
        l->setViewportExtent(viewport()->height());
        l->setViewportWidth(viewport()->width());
    }
    relayout();
}

bool LazyListView::viewportEvent(QEvent* e) {
    // A row whose content changed after it was measured (Qt tells a row's
    // parent once the layouts inside it have taken the change in) is
    // measured again in the next frame: measured at once, a row can read
    // sizes the layouts inside it still held from before.
    if (e->type() == QEvent::LayoutRequest)
        if (auto* l = dynamic_cast<LazyListElement*>(element()); l && l->list().args.measureRows) l->markNeedsRenderSync();
    return QAbstractScrollArea::viewportEvent(e);
}

void LazyListView::scrollContentsBy(int, int) {
    relayout();
    if (syncing_) return;
    if (auto* l = dynamic_cast<LazyListElement*>(element()))
        if (auto& c = l->list().args.controller) c->jumpTo(verticalScrollBar()->value());
}

}  // namespace tk::qt
