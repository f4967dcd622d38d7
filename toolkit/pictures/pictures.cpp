/*
 * Turns bytes into pictures and shows them as widgets: SVG drawings, raster images, QR codes, PDF
 * pages and a zoomable image. The SVG, image and PDF states work alike: build compares the input
 * with what it kept, decodes again on a difference and sets the device pixel ratio on the result,
 * so layout uses logical units while the pixels suit the screen. SVG pictures also pass through a
 * per-thread cache that the SVG widgets of a thread share. QR encoding and PDF rendering come from
 * modules, and a module that cannot be had gives an empty result.
 */
#include "toolkit/pictures/pictures.h"

#include "runtime/modules.h"
#include "toolkit/controls/input.h"
#include "toolkit/pictures/pdf_module.h"
#include "toolkit/pictures/qr_module.h"
#include "toolkit/pictures/svg_cache.h"
#include "toolkit/scroll.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>
#include <QXmlStreamReader>
#include <QHash>
#include <cmath>
#include <deque>

namespace tk {

// ------------------------------------------------------------------- svg

namespace {
// The colour's alpha is dropped and the rest padded to six digits: 0x800000FF becomes #0000ff. The
// replacement is plain text over the whole drawing, in this exact spelling. svg is taken by value,
// so the caller's bytes, which also serve as a cache key, stay as they were.
QByteArray withCurrentColor(QByteArray svg, std::optional<Color> c) {
    if (!c) return svg;
    const QByteArray hex = QStringLiteral("#%1").arg(c->argb & 0xFFFFFF, 6, 16, QLatin1Char('0')).toLatin1();
    svg.replace("currentColor", hex);
    return svg;
}
}  // namespace

namespace {
// The size the root element's view box gives ("minx miny width height",
// by spaces or commas), read without reading the drawing; none when the root
// has no view box of a positive size.
std::optional<QSizeF> rootViewBox(const QByteArray& svg) {
    QXmlStreamReader xml(svg);
    while (!xml.atEnd()) {
        // Skips the XML declaration, comments and doctype up to the first element, which is the
        // root. Broken XML makes atEnd() true, so the loop ends and the answer is none.
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        if (xml.name() != u"svg") return std::nullopt;
        const QStringView box = xml.attributes().value(QLatin1String("viewBox"));
        QList<QStringView> parts;
        // Both separators may be mixed: "0,0 24 12" gives the parts 0, 0, 24 and 12.
        for (const QStringView part : box.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            for (const QStringView number : part.split(QLatin1Char(','), Qt::SkipEmptyParts)) parts.push_back(number);
        if (parts.size() != 4) return std::nullopt;
        bool wide = false, tall = false;
        const double w = parts[2].toDouble(&wide), h = parts[3].toDouble(&tall);
        // Written as !(w > 0) so that a NaN is refused too, since every comparison with it is
        // false. Infinity passes that test and needs isfinite.
        if (!wide || !tall || !(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h)) return std::nullopt;
        return QSizeF(w, h);
    }
    return std::nullopt;
}
}  // namespace

QSizeF svgSize(const QByteArray& svg) {
    // Most drawings name their view box on the root: reading the whole
    // drawing just for its size would read it twice before it is drawn.
    if (const auto box = rootViewBox(svg)) return *box;
    // Reached when the root has no usable view box, for example a drawing with just a width and
    // height; the renderer then works out the size. The default QSizeF returned for an unreadable
    // drawing counts as empty, which is what callers test.
    QSvgRenderer r(svg);
    if (!r.isValid()) return {};
    return r.viewBoxF().size();
}

std::shared_ptr<const QImage> renderSvg(const QByteArray& svg, QSize pixels, std::optional<Color> currentColor) {
    QSvgRenderer r(withCurrentColor(svg, currentColor));
    if (!r.isValid() || pixels.isEmpty()) return nullptr;
    auto img = std::make_shared<QImage>(pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory, and the drawing need not cover all of it.
    img->fill(Qt::transparent);
    QPainter p(img.get());
    p.setRenderHint(QPainter::Antialiasing);
    // Without this the drawing would be stretched to the image. A 24x12 drawing in 48x48 pixels is
    // drawn 48x24, with 12 transparent rows above and below.
    r.setAspectRatioMode(Qt::KeepAspectRatio);
    r.render(&p);
    return img;
}

namespace svg_picture_cache {

// Counts cache misses, including those whose drawing turns out unreadable; a hit leaves it alone.
thread_local std::uint64_t drawn = 0;

// Drawings come back with every page that shows them (an icon, a car's
// silhouette): their sizes and their pictures at a pixel size and colour are
// kept, so a page opened again reads no SVG and draws nothing anew.
struct Cache {
    // Keyed by the drawing's full bytes. Unreadable drawings are kept as well, with an empty size,
    // so they are not parsed again at every build.
    QHash<QByteArray, QSizeF> sizes;
    struct Picture {
        QByteArray bytes;
        QSize pixels;
        std::optional<Color> color;
        double ratio = 1;
        std::shared_ptr<const QImage> image;  // null: the drawing could not be read
    };
    std::deque<Picture> pictures;  // the most recently used last
    // Must equal the sum of pixelsOf over pictures: whoever adds or removes an entry changes both,
    // or the limit below drifts.
    qint64 pixelsKept = 0;          // of all the pictures kept
    static constexpr std::size_t kMaxPictures = 64;
    static constexpr qsizetype kMaxSizes = 256;
    // The pictures kept hold at most this many pixels together (16 MiB): a
    // page's large drawing (a car across the window) is kept like an icon,
    // and the least recently used ones make room for it. One larger than a
    // quarter of that is not kept.
    static constexpr qint64 kPixelsKept = 4 * 1024 * 1024;
    // 1,048,576 pixels, so a picture of 1024x1024 is just kept.
    static constexpr qint64 kMaxPixels = kPixelsKept / 4;

    // Widened before multiplying, so large sides do not overflow int.
    static qint64 pixelsOf(QSize px) { return qint64(px.width()) * px.height(); }
    // The deque must not be empty. The front is the least recently used entry because pictureOf
    // moves hits to the back.
    void dropOldest() {
        pixelsKept -= pixelsOf(pictures.front().pixels);
        pictures.pop_front();
    }
};

// One cache per thread, so no lock is needed; the reference must not be handed to another thread.
Cache& cache() {
    thread_local Cache c;
    return c;
}

QSizeF sizeOf(const QByteArray& bytes) {
    Cache& c = cache();
    if (const auto it = c.sizes.constFind(bytes); it != c.sizes.constEnd()) return *it;
    const QSizeF own = svgSize(bytes);
    // At 256 entries the whole table is dropped instead of tracking the age of each one. Sizes are
    // cheap to find again, and clearing before the insert keeps the new entry.
    if (c.sizes.size() >= Cache::kMaxSizes) c.sizes.clear();
    c.sizes.insert(bytes, own);
    return own;
}

// Gives the picture for this exact combination of bytes, pixel size, colour and ratio, drawing it
// on a miss. The result may be null, and a null found in the cache is a hit as well: a drawing
// that failed is not tried again while its entry lasts.
std::shared_ptr<const QImage> pictureOf(const QByteArray& bytes, QSize px, std::optional<Color> color, double dpr) {
    Cache& c = cache();
    for (auto it = c.pictures.begin(); it != c.pictures.end(); ++it)
        if (it->pixels == px && it->ratio == dpr && it->color == color && it->bytes == bytes) {
            // Moves the hit to the back as the most recently used. The entry is taken out before
            // erase, which invalidates the iterator, so the result is read from back() and the
            // loop is left at once.
            Cache::Picture hit = std::move(*it);
            c.pictures.erase(it);
            c.pictures.push_back(std::move(hit));
            return c.pictures.back().image;
        }
    ++drawn;
    std::shared_ptr<const QImage> image;
    // renderSvg returns a const image, so the ratio is set on a copy. With it, 48 pixels at ratio
    // 2 measure 24 logical units.
    if (auto img = renderSvg(bytes, px, color)) {
        auto copy = std::make_shared<QImage>(*img);
        copy->setDevicePixelRatio(dpr);
        image = std::move(copy);
    }
    if (const qint64 pixels = Cache::pixelsOf(px); pixels <= Cache::kMaxPixels) {
        // Makes room by count and by pixels. With 4,000,000 pixels kept, a new 1000x500 picture
        // would reach 4,500,000, above 4,194,304, so old ones go until at most 3,694,304 remain.
        // The loop ends at the latest with an empty deque, where a picture within kMaxPixels fits.
        while (!c.pictures.empty() && (c.pictures.size() >= Cache::kMaxPictures || c.pixelsKept + pixels > Cache::kPixelsKept))
            c.dropOldest();
        c.pictures.push_back({bytes, px, color, dpr, image});
        c.pixelsKept += pixels;
    }
    // A picture too large to keep is still returned; it then lives as long as its holders.
    return image;
}

}  // namespace svg_picture_cache

std::uint64_t svgPicturesDrawn() { return svg_picture_cache::drawn; }

namespace {
// Holds the picture last shown together with the four inputs it was drawn from, so a rebuild with
// equal inputs does not even search the cache. It also keeps the picture alive after the cache has
// dropped it.
class SvgState : public State<SvgPicture> {
public:
    WidgetPtr build(BuildContext& ctx) override {
        const auto& w = widget();
        QByteArray bytes = w.svg.toUtf8();
        // An asset name wins over the inline text. A failed load leaves empty bytes, which have no
        // size and so end in the error branch below.
        if (!w.assetName.isEmpty()) {
            auto loaded = DefaultAssetBundle::of(ctx).load(w.assetName);
            bytes = loaded.value_or(QByteArray());
        }
        const double dpr = MediaQuery::of(ctx).devicePixelRatio;
        const QSizeF own = svg_picture_cache::sizeOf(bytes);
        // Must come before the proportions are worked out: it keeps own.width() and own.height()
        // from being zero as divisors.
        if (own.isEmpty()) {
            if (w.args.errorBuilder) return w.args.errorBuilder(ctx);
            return SizedBox({.width = w.args.width, .height = w.args.height});
        }
        double width = w.args.width.value_or(0), height = w.args.height.value_or(0);
        // With neither side given the drawing's own size is used; with one, the other follows. A
        // 24x12 drawing given width 48 becomes 48x24. With both given they stand as they are.
        if (!w.args.width && !w.args.height) {
            width = own.width();
            height = own.height();
        } else if (!w.args.width) {
            width = height * own.width() / own.height();
        } else if (!w.args.height) {
            height = width * own.height() / own.width();
        }
        // Rounded up so the picture has no fewer pixels than the box covers: 24.5 units at ratio
        // 1.5 are 36.75, hence 37 pixels.
        const QSize px(int(std::ceil(width * dpr)), int(std::ceil(height * dpr)));
        if (px != size_ || bytes != bytes_ || w.args.currentColor != color_ || dpr != ratio_) {
            size_ = px;
            bytes_ = bytes;
            color_ = w.args.currentColor;
            ratio_ = dpr;
            image_ = svg_picture_cache::pictureOf(bytes, px, color_, dpr);
        }
        // An empty pixel size gives a null image too, but that is no fault of the drawing: it gets
        // the plain box, not the error widget.
        if (!image_) {
            // The size was read from the root alone; the drawing itself could not be.
            if (w.args.errorBuilder && !px.isEmpty()) return w.args.errorBuilder(ctx);
            return SizedBox({.width = width, .height = height});
        }
        WidgetPtr pic = RawImage(image_, {.width = width, .height = height, .fit = w.args.fit, .semanticLabel = w.args.semanticLabel});
        // A picture without a label is taken as decoration and hidden from accessibility.
        return w.args.semanticLabel.isEmpty() ? WidgetPtr(ExcludeSemantics(pic)) : pic;
    }

private:
    QSize size_;
    QByteArray bytes_;
    std::optional<Color> color_;
    double ratio_ = 0;
    std::shared_ptr<const QImage> image_;
};
}  // namespace

std::unique_ptr<StateBase> SvgPicture::createState() const { return std::make_unique<SvgState>(); }

// ---------------------------------------------------------------- images

std::shared_ptr<const QImage> decodeAtWidth(const QByteArray& bytes, std::optional<int> width) {
    QBuffer buf;
    buf.setData(bytes);
    buf.open(QIODevice::ReadOnly);
    QImageReader r(&buf);
    r.setAutoTransform(true);
    const QSize own = r.size();
    // Asking the reader for the small size spares a full decode: 4000x3000 at width 1000 is read
    // as 1000x750. The height is at least 1, as 3000x1 at width 100 would round to 0. A missing,
    // zero or negative width means full size.
    if (width && own.isValid() && own.width() > *width && *width > 0)
        r.setScaledSize(QSize(*width, std::max(1, int(std::lround(double(own.height()) * *width / own.width())))));
    QImage img = r.read();  // the first frame of an animated picture
    if (img.isNull()) return nullptr;
    // Catches what the reader could not shrink beforehand: formats that do not tell their size,
    // and turned pictures, since size() is measured before the turn. Stored as 3000x4000 and
    // turned, a picture is read at 1000x1333, becomes 1333x1000 and is reduced here to 1000x750.
    if (width && img.width() > *width && *width > 0) img = img.scaledToWidth(*width, Qt::SmoothTransformation);
    return std::make_shared<const QImage>(std::move(img));
}

// Finds one scale for both sides and centres the result; fill alone breaks the proportions. A
// 200x100 image in a 100x100 box has sx 0.5 and sy 1: cover gives 200x100 at x -50, contain gives
// 100x50 at y 25. An empty image returns early, before the division by its sides.
QRectF ImagePainter::placement(QSizeF img, Size s, BoxFit fit) {
    if (img.isEmpty()) return {};
    const double sx = s.width / img.width(), sy = s.height / img.height();
    double k = 1;
    switch (fit) {
    case BoxFit::cover: k = std::max(sx, sy); break;
    case BoxFit::contain: k = std::min(sx, sy); break;
    case BoxFit::fitWidth: k = sx; break;
    case BoxFit::fitHeight: k = sy; break;
    case BoxFit::scaleDown: k = std::min(1.0, std::min(sx, sy)); break;
    case BoxFit::none: k = 1; break;
    case BoxFit::fill: return QRectF(0, 0, s.width, s.height);
    }
    const double w = img.width() * k, h = img.height() * k;
    return QRectF((s.width - w) / 2, (s.height - h) / 2, w, h);
}

void ImagePainter::paint(Canvas& c, Size s) const {
    const QRectF box(0, 0, s.width, s.height);
    const Path clip = radius > 0 ? ShapeBorder::rounded(radius).outerPath(box, c.direction()) : Path().addRect(box);
    c.save();
    // The clip holds for the background and the image alike, and it cuts off what cover places
    // outside the box. restore() lifts it again for whatever is painted next.
    c.clipPath(clip);
    if (background.alpha() > 0) c.fill(background);
    if (image) {
        // The logical size matters for none and scaleDown, which do not enlarge: 200 pixels at
        // ratio 2 are placed 100 units wide.
        const QSizeF logical = image->deviceIndependentSize();
        c.drawImage(*image, placement(logical, s, fit));
    }
    c.restore();
}

bool ImagePainter::shouldRepaint(const CustomPainter& old) const {
    const auto& o = static_cast<const ImagePainter&>(old);
    // Images are compared by pointer, so an image must not be changed in place once a painter
    // holds it.
    return o.image != image || o.fit != fit || o.radius != radius || o.background != background;
}

namespace {
class PictureBoxState : public State<PictureBox> {
public:
    WidgetPtr build(BuildContext& ctx) override {
        const auto& a = widget().args;
        const double dpr = MediaQuery::of(ctx).devicePixelRatio;
        // decoded_ tells "not tried yet" from "tried and unreadable": bytes that are no picture
        // leave image_ null and are not decoded at every build.
        if (widget().bytes != bytes_ || !decoded_) {
            bytes_ = widget().bytes;
            decoded_ = true;
            QImage probe;
            // Cover needs the longer side to fill: decode for the larger of the two scales.
            QBuffer buf;
            buf.setData(bytes_);
            buf.open(QIODevice::ReadOnly);
            const QSize own = QImageReader(&buf).size();
            int target = int(std::ceil(a.width * dpr));
            if (own.isValid() && a.fit == BoxFit::cover && own.height() > 0 && a.height > 0) {
                // A 400x300 picture covering 100x100 at ratio 2 has k = 1/3 and target 267, which
                // gives about 200 rows. The box width alone would give 200x150, too few rows to
                // fill the height sharply.
                const double k = std::max(a.width / own.width(), a.height / own.height());
                target = int(std::ceil(own.width() * k * dpr));
            }
            auto img = decodeAtWidth(bytes_, target > 0 ? std::optional<int>(target) : std::nullopt);
            if (img) {
                auto copy = std::make_shared<QImage>(*img);
                copy->setDevicePixelRatio(dpr);
                image_ = copy;
            } else {
                image_ = nullptr;
            }
        }
        return CustomPaint({.painter = std::make_shared<ImagePainter>(image_, a.fit, a.radius, a.background),
                            .width = a.width,
                            .height = a.height});
    }

private:
    QByteArray bytes_;
    bool decoded_ = false;
    std::shared_ptr<const QImage> image_;
};
}  // namespace

std::unique_ptr<StateBase> PictureBox::createState() const { return std::make_unique<PictureBoxState>(); }

// -------------------------------------------------------------------- qr

std::vector<std::vector<bool>> qrModules(const QByteArray& data) {
    std::vector<std::vector<bool>> out;
    // Without the module the result stays empty, just as for data that cannot be encoded.
    if (const QrModule* qr = rt::module<QrModule>()) qr->encode(data, &out);
    return out;
}

namespace {
class QrPainter : public CustomPainter {
public:
    QrPainter(std::vector<std::vector<bool>> m, Color fg, Color bg, int quiet) : modules(std::move(m)), fg(fg), bg(bg), quiet(quiet) {}
    void paint(Canvas& c, Size s) const override {
        // Comes before the empty check, so a code that could not be made still shows as a plain
        // box in the background colour.
        c.fill(bg);
        // The margin counts on both sides: 21 modules with a quiet zone of 2 make 25 cells, 6.4
        // units each at size 160, and the first module starts at 12.8. A negative quiet zone can
        // bring n to zero or below, hence the check before dividing.
        const int n = int(modules.size()) + 2 * quiet;
        if (modules.empty() || n <= 0) return;
        const double cell = std::min(s.width, s.height) / n;
        QPainterPath p;
        for (std::size_t y = 0; y < modules.size(); ++y)
            for (std::size_t x = 0; x < modules.size(); ++x)
                if (modules[y][x]) p.addRect(QRectF((double(x) + quiet) * cell, (double(y) + quiet) * cell, cell, cell));
        // Cell edges often fall between pixels. Joining neighbouring squares into one shape and
        // painting without smoothing avoids pale seams between dark modules.
        Paint paint = Paint::fill(fg);
        paint.antiAlias = false;
        c.drawPath(Path(p.simplified()), paint);
    }
    bool shouldRepaint(const CustomPainter& old) const override {
        const auto& o = static_cast<const QrPainter&>(old);
        // Modules are compared by content because QrCode::build encodes the data anew each time it
        // runs.
        return o.modules != modules || o.fg != fg || o.bg != bg || o.quiet != quiet;
    }
    QVariantMap parameters() const override { return {{QStringLiteral("modules"), int(modules.size())}}; }
    std::vector<std::vector<bool>> modules;
    Color fg, bg;
    int quiet;
};
}  // namespace

WidgetPtr QrCode::build(BuildContext&) const {
    WidgetPtr paint = CustomPaint({.painter = std::make_shared<QrPainter>(qrModules(data), args.color, args.background, args.quietZone),
                                   .width = args.size,
                                   .height = args.size});
    if (args.semanticLabel.isEmpty()) return ExcludeSemantics(paint);
    return Semantics({.label = args.semanticLabel, .child = paint});
}

// ------------------------------------------------------------------- pdf

std::vector<std::shared_ptr<const QImage>> renderPdfPages(const QByteArray& bytes, int width) {
    std::vector<std::shared_ptr<const QImage>> out;
    // The PDF engine is a module of its own, loaded at the first PDF.
    if (const PdfModule* pdf = rt::module<PdfModule>())
        pdf->renderPages(bytes, width, &out);
    return out;
}

namespace {
// Keeps the rendered pages for the bytes they came from; loaded_ stops a PDF that gave no pages
// from being rendered again at every build.
class PdfState : public State<PdfView> {
public:
    WidgetPtr build(BuildContext& ctx) override {
        const auto& a = widget().args;
        const double dpr = MediaQuery::of(ctx).devicePixelRatio;
        if (!loaded_ || widget().bytes != bytes_) {
            loaded_ = true;
            bytes_ = widget().bytes;
            pages_.clear();
            // Pages are rendered in device pixels, 720 for a page width of 360 at ratio 2; the
            // ratio set on the copy brings them back to 360 units. Entries are dereferenced
            // unchecked, so the list must hold no null.
            for (auto& img : renderPdfPages(bytes_, int(std::ceil(a.pageWidth * dpr)))) {
                auto copy = std::make_shared<QImage>(*img);
                copy->setDevicePixelRatio(dpr);
                pages_.push_back(copy);
            }
        }
        if (pages_.empty()) return a.errorBuilder ? a.errorBuilder(ctx) : WidgetPtr(SizedBox::shrink());
        std::vector<WidgetPtr> items;
        for (std::size_t i = 0; i < pages_.size(); ++i) {
            const QSizeF s = pages_[i]->deviceIndependentSize();
            // The sheet is white with a thin shadow, and its accessibility label is the page
            // number, counted from 1.
            items.push_back(Center(ShapedBox({.shape = ShapeBorder::rectangle(),
                                              .color = colors::white,
                                              .shadows = {BoxShadow{.color = 0x40000000, .blurSigma = 3, .dy = 1}},
                                              .child = RawImage(pages_[i], {.width = s.width(), .height = s.height(),
                                                                            .semanticLabel = QString::number(i + 1)})})));
            items.push_back(SizedBox({.height = a.spacing}));
        }
        return SingleChildScrollView({.padding = EdgeInsets::all(a.spacing),
                                      .child = Column({.mainAxisSize = MainAxisSize::min, .children = std::move(items)})});
    }
    int pageCount() const { return int(pages_.size()); }

private:
    bool loaded_ = false;
    QByteArray bytes_;
    std::vector<std::shared_ptr<const QImage>> pages_;
};
}  // namespace

std::unique_ptr<StateBase> PdfView::createState() const { return std::make_unique<PdfState>(); }

// ------------------------------------------------------------ zoom & pan

namespace {
class ZoomPainter : public CustomPainter {
public:
    ZoomPainter(std::shared_ptr<const QImage> img, double scale, QPointF offset) : img(std::move(img)), scale(scale), offset(offset) {}
    void paint(Canvas& c, Size s) const override {
        if (!img) return;
        c.save();
        c.clipRect(QRectF(0, 0, s.width, s.height));
        const QRectF base = ImagePainter::placement(img->deviceIndependentSize(), s, BoxFit::contain);
        const QPointF centre(s.width / 2, s.height / 2);
        // Scales the fitted rectangle about the box's centre, then shifts it by the offset in
        // unscaled units, so a drag of 10 moves the picture by 10 at any zoom. A 100x100 image in
        // a 200x100 box starts at (50, 0); at scale 2 with offset (10, 0) it lands at (10, -50),
        // sized 200x200.
        const QRectF r((base.topLeft() - centre) * scale + centre + offset, base.size() * scale);
        c.drawImage(*img, r);
        c.restore();
    }
    bool shouldRepaint(const CustomPainter& old) const override {
        const auto& o = static_cast<const ZoomPainter&>(old);
        return o.img != img || o.scale != scale || o.offset != offset;
    }
    QVariantMap parameters() const override {
        return {{QStringLiteral("scale"), scale}, {QStringLiteral("dx"), offset.x()}, {QStringLiteral("dy"), offset.y()}};
    }
    std::shared_ptr<const QImage> img;
    double scale;
    QPointF offset;
};
}  // namespace

void ZoomViewState::zoomTo(double s) {
    const auto& a = widget().args;
    // std::clamp needs minScale to be no greater than maxScale.
    s = std::clamp(s, a.minScale, a.maxScale);
    setState([&] {
        scale_ = s;
        // At 1 or below the whole picture fits the box, so an old offset would just leave it off
        // centre.
        if (scale_ <= 1) offset_ = {};
    });
}

void ZoomViewState::panBy(double dx, double dy) {
    // Matches the reset in zoomTo: the offset stays zero while nothing is zoomed in.
    if (scale_ <= 1) return;
    setState([&] { offset_ += QPointF(dx, dy); });
}

WidgetPtr ZoomViewState::build(BuildContext&) {
    const auto& a = widget().args;
    // Steps multiply by 1.25, so from 1 with the default limits the eighth step would reach 5.96
    // and is held at 5; one step back then gives 4. Key_Equal serves keyboards where plus needs
    // Shift. Returning false marks a key as not handled here.
    return KeyHandler({.onKey = [this](int key) {
                           if (key == Qt::Key_Plus || key == Qt::Key_Equal) zoomTo(scale_ * 1.25);
                           else if (key == Qt::Key_Minus) zoomTo(scale_ / 1.25);
                           else if (key == Qt::Key_0) zoomTo(1);
                           else return false;
                           return true;
                       },
                       .child = DragDetector({.onUpdate = [this](const DragDetails& d) { panBy(d.dx, d.dy); },
                                              .child = CustomPaint({.painter = std::make_shared<ZoomPainter>(widget().image, scale_, offset_),
                                                                    .width = a.width > 0 ? std::optional<double>(a.width) : std::nullopt,
                                                                    .height = a.height > 0 ? std::optional<double>(a.height) : std::nullopt})})});
}

std::unique_ptr<StateBase> ZoomView::createState() const { return std::make_unique<ZoomViewState>(); }

}  // namespace tk
