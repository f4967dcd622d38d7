#pragma once
// Pictures from bytes or from the app's assets, with a fallback when they
// cannot be decoded or found.
#include "runtime/assets.h"
#include "toolkit/widgets.h"

#include <QByteArray>
#include <QImage>
#include <map>

namespace tk {

// Reads asset files by their name ("assets/brand/mark.png").
class AssetBundle {
public:
    virtual ~AssetBundle();
    virtual std::optional<QByteArray> load(const QString& name) const = 0;
    // The program's assets (rt::AssetSource::standard(), found through
    // MERVANE_ASSETS or beside the program).
    static std::shared_ptr<const AssetBundle> standard();
};

// The assets of an rt::AssetSource.
class SourceAssetBundle : public AssetBundle {
public:
    explicit SourceAssetBundle(std::shared_ptr<const rt::AssetSource> source) : source_(std::move(source)) {}
    std::optional<QByteArray> load(const QString& name) const override { return source_->load(name); }

private:
    std::shared_ptr<const rt::AssetSource> source_;
};

// Assets below one folder (the folder that holds "assets/"). Names with ".."
// or an absolute path are refused; what is no regular file, or is larger
// than rt::kMaxAssetBytes, reads as missing.
class FileAssetBundle : public AssetBundle {
public:
    explicit FileAssetBundle(QString root) : root_(std::move(root)) {}
    std::optional<QByteArray> load(const QString& name) const override;

private:
    QString root_;
};

class MemoryAssetBundle : public AssetBundle {
public:
    void add(const QString& name, QByteArray bytes) { files_[name] = std::move(bytes); }
    std::optional<QByteArray> load(const QString& name) const override;

private:
    std::map<QString, QByteArray> files_;
};

class DefaultAssetBundle : public InheritedWidget {
public:
    struct Args {
        std::shared_ptr<const AssetBundle> bundle;
        WidgetPtr child;
        Key key;
    };
    explicit DefaultAssetBundle(Args a) : InheritedWidget(a.key, std::move(a.child)), bundle(std::move(a.bundle)) {}
    bool updateShouldNotify(const InheritedWidget& old) const override {
        return static_cast<const DefaultAssetBundle&>(old).bundle != bundle;
    }
    // The nearest bundle, or the standard file bundle.
    static const AssetBundle& of(BuildContext& context);
    std::shared_ptr<const AssetBundle> bundle;
};

struct ImageArgs {
    std::optional<double> width, height;
    BoxFit fit = BoxFit::contain;
    WidgetBuilder errorBuilder;  // shown when the picture cannot be had
    QString semanticLabel;
    Key key;
};

// The decoded picture the renderer draws.
class RawImage : public RenderWidget {
public:
    RawImage(std::shared_ptr<const QImage> image, ImageArgs a) : RenderWidget(a.key), image(std::move(image)), args(std::move(a)) {}
    bool sameRender(const RenderWidget& old) const override;
    void describe(SemanticsData& s) const override {
        if (!args.semanticLabel.isEmpty()) s.label = args.semanticLabel;
    }
    std::shared_ptr<const QImage> image;
    ImageArgs args;
};

class Image : public StatefulWidget {
public:
    static Image memory(QByteArray bytes) { return memory(std::move(bytes), ImageArgs{}); }
    static Image memory(QByteArray bytes, ImageArgs a) { return Image(std::move(bytes), {}, std::move(a)); }
    static Image asset(QString name) { return asset(std::move(name), ImageArgs{}); }
    static Image asset(QString name, ImageArgs a) { return Image({}, std::move(name), std::move(a)); }
    std::unique_ptr<StateBase> createState() const override;

    QByteArray bytes;
    QString assetName;
    ImageArgs args;

private:
    Image(QByteArray b, QString n, ImageArgs a) : StatefulWidget(a.key), bytes(std::move(b)), assetName(std::move(n)), args(std::move(a)) {}
};

}  // namespace tk
