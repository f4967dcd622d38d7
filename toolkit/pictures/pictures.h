#pragma once
// Pictures: SVG drawings with a current colour, images decoded at the size
// they are shown with cover/contain and rounded corners, QR codes, a view of
// every page of a PDF and a zoom-and-pan view.
#include "toolkit/image.h"
#include "toolkit/paint/custom_paint.h"
#include "toolkit/paint/shapes.h"

namespace tk {

// ------------------------------------------------------------------- svg

struct SvgArgs {
    std::optional<double> width, height;  // one given: the other keeps the drawing's proportions
    std::optional<Color> currentColor;  // what "currentColor" in the drawing stands for
    BoxFit fit = BoxFit::contain;
    QString semanticLabel;  // empty: hidden from accessibility
    WidgetBuilder errorBuilder;
    Key key;
};

class SvgPicture : public StatefulWidget {
public:
    static SvgPicture asset(QString name, SvgArgs a = {}) { return SvgPicture({}, std::move(name), std::move(a)); }
    static SvgPicture string(QString svg, SvgArgs a = {}) { return SvgPicture(std::move(svg), {}, std::move(a)); }
    std::unique_ptr<StateBase> createState() const override;
    QString svg;
    QString assetName;
    SvgArgs args;

private:
    SvgPicture(QString s, QString n, SvgArgs a) : StatefulWidget(a.key), svg(std::move(s)), assetName(std::move(n)), args(std::move(a)) {}
};

// Renders SVG text at a pixel size, with currentColor replaced; null when it
// cannot be read.
std::shared_ptr<const QImage> renderSvg(const QByteArray& svg, QSize pixels, std::optional<Color> currentColor);
// The drawing's own size (its view box), or an empty size when it cannot be
// read. A root naming a view box gives its size without the drawing being read.
QSizeF svgSize(const QByteArray& svg);

// ---------------------------------------------------------------- images

// Decodes `bytes` (the first frame of an animated format) at most `width`
// pixels wide (never enlarged); null when they are no picture.
std::shared_ptr<const QImage> decodeAtWidth(const QByteArray& bytes, std::optional<int> width);

struct PictureArgs {
    double width = 0, height = 0;  // the box the picture fills
    BoxFit fit = BoxFit::cover;
    double radius = 0;  // rounded corners, anti-aliased
    Color background = colors::transparent;
    QString semanticLabel;
    Key key;
};

// A picture from bytes in a box, decoded for the box's size.
class PictureBox : public StatefulWidget {
public:
    PictureBox(QByteArray bytes, PictureArgs a) : StatefulWidget(a.key), bytes(std::move(bytes)), args(std::move(a)) {}
    std::unique_ptr<StateBase> createState() const override;
    void describe(SemanticsData& s) const override {
        if (!args.semanticLabel.isEmpty()) s.label = args.semanticLabel;
    }
    QByteArray bytes;
    PictureArgs args;
};

// Paints an image into a box by a fit, clipped to rounded corners.
class ImagePainter : public CustomPainter {
public:
    ImagePainter(std::shared_ptr<const QImage> image, BoxFit fit, double radius, Color background)
        : image(std::move(image)), fit(fit), radius(radius), background(background) {}
    void paint(Canvas& c, Size s) const override;
    bool shouldRepaint(const CustomPainter& old) const override;
    // Where the image lands in a box of size `s` (may be larger for cover).
    static QRectF placement(QSizeF image, Size s, BoxFit fit);
    std::shared_ptr<const QImage> image;
    BoxFit fit;
    double radius;
    Color background;
};

// -------------------------------------------------------------------- qr

struct QrArgs {
    double size = 160;
    Color color = colors::black;
    Color background = colors::white;
    int quietZone = 2;  // modules of margin
    QString semanticLabel;
    Key key;
};

// The QR code of `data` (error correction M); an empty box when it cannot be encoded.
class QrCode : public StatelessWidget {
public:
    QrCode(QByteArray data, QrArgs a = {}) : StatelessWidget(a.key), data(std::move(data)), args(std::move(a)) {}
    WidgetPtr build(BuildContext& context) const override;
    QByteArray data;
    QrArgs args;
};

// The modules of a QR code, row by row (true: dark); empty when it cannot be encoded.
std::vector<std::vector<bool>> qrModules(const QByteArray& data);

// ------------------------------------------------------------------- pdf

struct PdfViewArgs {
    double pageWidth = 360;  // every page is drawn this wide
    double spacing = 12;
    WidgetBuilder errorBuilder;  // when the bytes are no PDF
    Key key;
};

// Every page of a PDF in a scroll view, drawn at the page width.
class PdfView : public StatefulWidget {
public:
    PdfView(QByteArray bytes, PdfViewArgs a = {}) : StatefulWidget(a.key), bytes(std::move(bytes)), args(std::move(a)) {}
    std::unique_ptr<StateBase> createState() const override;
    QByteArray bytes;
    PdfViewArgs args;
};

// The pages of a PDF rendered at a width; empty when the bytes are no PDF.
std::vector<std::shared_ptr<const QImage>> renderPdfPages(const QByteArray& bytes, int width);

// ------------------------------------------------------------ zoom & pan

struct ZoomViewArgs {
    double minScale = 1, maxScale = 5;
    double width = 0, height = 0;  // 0: what the parent gives
    Key key;
};

// A picture that can be zoomed (keys + and -, or zoomTo) and panned by dragging.
class ZoomView : public StatefulWidget {
public:
    ZoomView(std::shared_ptr<const QImage> image, ZoomViewArgs a = {}) : StatefulWidget(a.key), image(std::move(image)), args(std::move(a)) {}
    std::unique_ptr<StateBase> createState() const override;
    std::shared_ptr<const QImage> image;
    ZoomViewArgs args;
};

class ZoomViewState : public State<ZoomView> {
public:
    WidgetPtr build(BuildContext& context) override;
    void zoomTo(double scale);
    void panBy(double dx, double dy);
    double scale() const { return scale_; }
    QPointF offset() const { return offset_; }

private:
    double scale_ = 1;
    QPointF offset_;
};

}  // namespace tk
