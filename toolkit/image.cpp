/*
 * Finds the encoded bytes of a picture, decodes them and hands the result to a render widget.
 * ImageState takes the bytes its widget carries or, when an asset name is set, what the nearest
 * bundle returns for that name, and keeps the decoded QImage. Building only chooses between that
 * picture, the caller's error widget and a broken-image icon, so a plain rebuild decodes nothing.
 */
#include "toolkit/image.h"
#include "toolkit/render_equal.h"

#include "runtime/bounded_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace tk {

AssetBundle::~AssetBundle() = default;

std::optional<QByteArray> FileAssetBundle::load(const QString& name) const {
    // Only a whole path part counts: "a/../b" is refused, "a..b" passes.
    if (name.isEmpty() || QDir::isAbsolutePath(name) || name.split(u'/').contains(QStringLiteral("..")))
        return std::nullopt;
    rt::BoundedFile read = rt::readBoundedFile(QDir(root_).filePath(name), rt::kMaxAssetBytes);
    if (read.status != rt::BoundedFile::Status::ok) return std::nullopt;
    return std::move(read.bytes);
}

std::shared_ptr<const AssetBundle> AssetBundle::standard() {
    static const std::shared_ptr<const AssetBundle> bundle =
        std::make_shared<SourceAssetBundle>(rt::AssetSource::standard());
    return bundle;
}

std::optional<QByteArray> MemoryAssetBundle::load(const QString& name) const {
    auto it = files_.find(name);
    if (it == files_.end()) return std::nullopt;
    return it->second;
}

const AssetBundle& DefaultAssetBundle::of(BuildContext& context) {
    if (const auto* b = context.dependOn<DefaultAssetBundle>(); b && b->bundle) return *b->bundle;
    // The reference outlives the temporary pointer because standard() keeps its bundle in a
    // static.
    return *AssetBundle::standard();
}

namespace image_impl {

class ImageState : public State<Image> {
public:
    void didChangeDependencies() override { decode(); }
    void didUpdateWidget(const Image& old) override {
        // A new size or fit alone keeps the decoded picture.
        if (old.bytes != widget().bytes || old.assetName != widget().assetName) decode();
    }
    WidgetPtr build(BuildContext& ctx) override {
        const auto& a = widget().args;
        if (image_) {
            ImageArgs ra = a;
            // The key already belongs to the Image widget around this one.
            ra.key = {};
            ra.errorBuilder = nullptr;
            return RawImage(image_, std::move(ra));
        }
        if (a.errorBuilder) return a.errorBuilder(ctx);
        return SizedBox({.width = a.width, .height = a.height,
                         .child = Center(Icon(icons::brokenImage, {.semanticLabel = a.semanticLabel}))});
    }

private:
    void decode() {
        QByteArray bytes = widget().bytes;
        if (!widget().assetName.isEmpty()) {
            auto loaded = DefaultAssetBundle::of(context()).load(widget().assetName);
            // A missing asset becomes empty bytes, which leads build() to the fallback.
            bytes = loaded.value_or(QByteArray());
        }
        // Dropped first, so a failed decode cannot leave the previous picture showing.
        image_.reset();
        if (bytes.isEmpty()) return;
        auto img = std::make_shared<QImage>();
        if (img->loadFromData(bytes) && !img->isNull()) image_ = std::move(img);
    }
    std::shared_ptr<const QImage> image_;
};

}  // namespace image_impl

std::unique_ptr<StateBase> Image::createState() const { return std::make_unique<image_impl::ImageState>(); }

}  // namespace tk

namespace tk {

bool RawImage::sameRender(const RenderWidget& old) const { return sameMembers(*this, old, &RawImage::image, &RawImage::args); }

}  // namespace tk
