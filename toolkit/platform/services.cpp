#include "toolkit/platform/services.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

namespace tk {

LinkOpener::~LinkOpener() = default;
ShareService::~ShareService() = default;
PictureChooser::~PictureChooser() = default;
FileChooser::~FileChooser() = default;

rt::Task<bool> ShareService::shareLocalFile(QString path, QString name, QString mimeType) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) co_return false;
    const QByteArray bytes = f.readAll();
    f.close();
    auto t = shareFile(std::move(name), bytes, std::move(mimeType));
    co_return co_await std::move(t);
}

rt::Task<bool> ShareService::showInFolder(QString) { co_return false; }

rt::Task<std::optional<QStringList>> FileChooser::chooseFilePaths(QStringList) { co_return std::nullopt; }
Clipboard::~Clipboard() = default;
SpeechInput::~SpeechInput() = default;
PrintService::~PrintService() = default;

bool isAllowedLinkScheme(const QUrl& url, const QStringList& appSchemes) {
    if (!url.isValid()) return false;
    const QString s = url.scheme().toLower();
    if (s == QLatin1String("https") || s == QLatin1String("http")) return !url.host().isEmpty();
    if (s == QLatin1String("mailto") || s == QLatin1String("tel")) return !url.path().isEmpty();
    for (const QString& a : appSchemes)
        if (!a.isEmpty() && s == a.toLower()) return true;
    return false;
}

rt::Task<bool> LinkOpener::open(QUrl url) {
    if (!isAllowedLinkScheme(url, appSchemes)) co_return false;
    auto launched = launch(url);
    const bool ok = co_await std::move(launched);
    co_return ok;
}

QString safeFileName(const QString& name, const QString& fallback) {
    QString base = name.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1);
    QString out;
    for (const QChar c : base) {
        if (c.category() == QChar::Other_Control || c == u':' || c == u'*' || c == u'?' || c == u'"' || c == u'<' ||
            c == u'>' || c == u'|')
            continue;
        out += c;
    }
    out = out.trimmed();
    while (out.startsWith(u'.')) out.remove(0, 1);
    return out.isEmpty() ? fallback : out;
}

std::optional<ChosenPicture> preparePicture(const QByteArray& bytes, const QString& name, int maxSide, int quality) {
    QBuffer buf;
    buf.setData(bytes);
    buf.open(QIODevice::ReadOnly);
    QImageReader r(&buf);
    r.setAutoTransform(true);  // camera rotation applied before scaling
    QImage img = r.read();
    if (img.isNull()) return std::nullopt;
    if (img.width() > maxSide || img.height() > maxSide)
        img = img.scaled(maxSide, maxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (img.hasAlphaChannel()) {
        // JPEG has no alpha: flatten on white.
        QImage flat(img.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter p(&flat);
        p.drawImage(0, 0, img);
        p.end();
        img = flat;
    }
    ChosenPicture out;
    QBuffer outBuf(&out.jpeg);
    outBuf.open(QIODevice::WriteOnly);
    QImageWriter w(&outBuf, "jpeg");
    w.setQuality(quality);
    if (!w.write(img)) return std::nullopt;
    QString base = safeFileName(name, QStringLiteral("picture"));
    const int dot = base.lastIndexOf(u'.');
    if (dot > 0) base.truncate(dot);
    out.name = base + QStringLiteral(".jpg");
    out.width = img.width();
    out.height = img.height();
    return out;
}

rt::Task<std::optional<ChosenPicture>> PictureChooser::prepare(rt::Task<std::optional<Raw>> raw) {
    const std::optional<Raw> r = co_await std::move(raw);
    if (!r) co_return std::nullopt;
    co_return preparePicture(r->bytes, r->name);
}

rt::Task<std::optional<ChosenPicture>> PictureChooser::choose(PictureSource source) { return prepare(pick(source)); }

rt::Task<std::optional<ChosenFile>> PictureChooser::chooseOriginal(PictureSource source) {
    auto picked = pick(source);
    std::optional<Raw> raw = co_await std::move(picked);
    if (!raw) co_return std::nullopt;
    co_return ChosenFile{.name = std::move(raw->name), .bytes = std::move(raw->bytes)};
}

namespace {
class NoLinks : public LinkOpener {
protected:
    rt::Task<bool> launch(QUrl) override { co_return false; }
};
class NoShare : public ShareService {
public:
    rt::Task<bool> shareFile(QString, QByteArray, QString) override { co_return false; }
    rt::Task<bool> shareText(QString) override { co_return false; }
};
class NoPictures : public PictureChooser {
protected:
    rt::Task<std::optional<Raw>> pick(PictureSource) override { co_return std::nullopt; }
};
class NoFiles : public FileChooser {
public:
    rt::Task<std::optional<ChosenFile>> chooseFile(QStringList) override { co_return std::nullopt; }
};
class LocalClipboard : public Clipboard {
public:
    void setText(const QString& t) override { text_ = t; }
    QString text() const override { return text_; }

private:
    QString text_;
};
class NoSpeech : public SpeechInput {
public:
    bool available() const override { return false; }
    rt::Task<std::optional<QString>> listen(QString) override { co_return std::nullopt; }
};
class NoPrinting : public PrintService {
public:
    rt::Task<bool> printPdf(QByteArray, QString) override { co_return false; }
};
}  // namespace

PlatformServices PlatformServices::none() {
    return {std::make_shared<NoLinks>(),    std::make_shared<NoShare>(),  std::make_shared<NoPictures>(),
            std::make_shared<NoFiles>(),    std::make_shared<LocalClipboard>(), std::make_shared<NoSpeech>(),
            std::make_shared<NoPrinting>()};
}

const PlatformServices& PlatformScope::of(BuildContext& context) {
    static const PlatformServices fallback = PlatformServices::none();
    const auto* s = context.dependOn<PlatformScope>();
    return s ? s->services : fallback;
}

}  // namespace tk
