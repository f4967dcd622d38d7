// The view of a filled box with a glyph sized from the box.
#include "toolkit/fill_icon.h"
#include "toolkit/qt/view_adapter.h"
#include "toolkit/qt/fill_icon_view.h"
#include "toolkit/scopes.h"

#include <QPainter>
#include <cmath>

namespace tk::qt {

// The icon view's glyph drawing (views.cpp).
namespace icon_view_impl {
// Shows a filled box whose centred glyph takes its size from the box's current width and height.
// The adapter resolves the reading direction and hands the widget's arguments to the view, which
// keeps a copy and asks for a repaint only when something differs. Painting recomputes the glyph
// size, so a resize needs no new update from the element.
void drawGlyph(QPainter& p, QSize box, char32_t cp, const QString& family, double size, const QColor& color, bool mirrored);
const QImage& glyphPicture(QSize box, char32_t cp, const QString& family, double size, const QColor& color, bool mirrored, double dpr);
}  // namespace icon_view_impl

namespace fill_icon_view {

class FillIconView : public QWidget {
public:
    FillIconView() { setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred); }
    void set(const FillIcon& w, bool mirrored) {
        // The mirrored flag is compared separately, since it comes from the surrounding direction
        // and can change while the arguments stay equal.
        if (w.args == widget_.args && mirrored == mirrored_) return;
        widget_.args = w.args;
        mirrored_ = mirrored;
        update();
    }
    // The glyph's size at the view's present size.
    double glyphSize() const { return widget_.glyphSize(width(), height()); }
    QSize sizeHint() const override {
        const int s = int(std::ceil(widget_.args.minSize));
        return {s, s};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const Color bg = widget_.args.background;
        if (bg.alpha()) p.fillRect(rect(), QColor(bg.red(), bg.green(), bg.blue(), bg.alpha()));
        const double size = glyphSize();
        // The glyph in a square box of its size, centred as a layout centres a child.
        const int box = int(std::ceil(size));
        // Integer division keeps the corner on whole pixels: a glyph of 18.4 gets a box of 19,
        // which in a view 40 wide starts at 10.
        const QPoint at((width() - box) / 2, (height() - box) / 2);
        const Color c = widget_.args.color;
        const QColor colour(c.red(), c.green(), c.blue(), c.alpha());
        const IconData& icon = widget_.args.icon;
        // Under scaling or rotation a ready-made picture would be resampled and blur, so the glyph
        // is drawn directly. That call takes no position, hence the translate first.
        if (p.worldTransform().type() > QTransform::TxTranslate) {
            p.translate(at);
            icon_view_impl::drawGlyph(p, QSize(box, box), icon.codePoint, icon.fontFamily, size, colour, mirrored_);
            return;
        }
        // The device painted on may be other than the screen, such as a pixmap with its own pixel
        // ratio, so its ratio is preferred to the view's.
        const double dpr = p.device() ? p.device()->devicePixelRatioF() : devicePixelRatioF();
        p.drawImage(QPointF(at), icon_view_impl::glyphPicture(QSize(box, box), icon.codePoint, icon.fontFamily, size, colour, mirrored_, dpr));
    }

private:
    FillIcon widget_{FillIconArgs{}};
    bool mirrored_ = false;
};

class FillIconAdapter : public ViewAdapter {
public:
    bool reusable() const override { return true; }
    QWidget* create(Element&, rt::Clock&) override { return new FillIconView(); }
    void update(Element& e, QWidget* view, const std::vector<QWidget*>&, bool) override {
        const auto& w = static_cast<const FillIcon&>(e.widget());
        const auto* d = e.read<Directionality>();
        // Without a Directionality above the element the direction counts as left to right.
        const bool rtl = d && d->textDirection == TextDirection::rtl;
        static_cast<FillIconView*>(view)->set(w, w.args.icon.matchTextDirection && rtl);
    }
};

// Initialising this constant performs the registration at load time; its value is not needed.
[[maybe_unused]] const bool registered = registerView<FillIcon, FillIconAdapter>();

}  // namespace fill_icon_view

double fillIconGlyphShown(QWidget* view) {
    const auto* v = dynamic_cast<const fill_icon_view::FillIconView*>(view);
    // The cast also yields null for a null view, so that gives -1 as well.
    return v ? v->glyphSize() : -1;
}

}  // namespace tk::qt
