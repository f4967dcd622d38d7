#include "toolkit/platform/services.h"

#include "runtime/bounded_file.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <algorithm>

namespace tk {

LinkOpener::~LinkOpener() = default;
ShareService::~ShareService() = default;
PictureChooser::~PictureChooser() = default;
FileChooser::~FileChooser() = default;

// Reads the file up to the size limit and hands its bytes to shareFile. False covers a file that
// is too large, missing or unreadable as well as a share that failed. The parameters are taken by
// value so that they live in the coroutine's frame across the wait.
rt::Task<bool> ShareService::shareLocalFile(QString path, QString name, QString mimeType) {
    rt::BoundedFile read = rt::readBoundedFile(path, kMaxSharedFileBytes);
    if (read.status != rt::BoundedFile::Status::ok) co_return false;
    auto t = shareFile(std::move(name), std::move(read.bytes), std::move(mimeType));
    co_return co_await std::move(t);
}

// The base answer, so callers must expect false where a platform has no folder view.
rt::Task<bool> ShareService::showInFolder(QString) { co_return false; }

rt::Task<std::optional<QStringList>> FileChooser::chooseFilePaths(QStringList) { co_return std::nullopt; }
Clipboard::~Clipboard() = default;
SpeechInput::~SpeechInput() = default;
PrintService::~PrintService() = default;

// Web links need a host and mailto or tel an address, so a bare "mailto:" is refused. These
// branches return at once, so listing such a scheme in appSchemes does not loosen them. Any other
// scheme, file included, passes just when the app lists it, in whatever case.
bool isAllowedLinkScheme(const QUrl& url, const QStringList& appSchemes) {
    if (!url.isValid()) return false;
    const QString s = url.scheme().toLower();
    if (s == QLatin1String("https") || s == QLatin1String("http")) return !url.host().isEmpty();
    if (s == QLatin1String("mailto") || s == QLatin1String("tel")) return !url.path().isEmpty();
    // Empty entries are skipped because a relative URL has an empty scheme and would match them.
    for (const QString& a : appSchemes)
        if (!a.isEmpty() && s == a.toLower()) return true;
    return false;
}

rt::Task<bool> LinkOpener::open(QUrl url) {
    // The check must stay ahead of launch, which gets the URL without further tests here. A
    // refused link and a failed launch both give false.
    if (!isAllowedLinkScheme(url, appSchemes)) co_return false;
    auto launched = launch(url);
    const bool ok = co_await std::move(launched);
    co_return ok;
}

QString safeFileName(const QString& name, const QString& fallback) {
    // Both separators are cut whatever the system, as a name may come from another one:
    // "a/b\c.txt" gives "c.txt", and a name ending in a separator gives the fallback.
    QString base = name.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1);
    QString out;
    for (const QChar c : base) {
        if (c.category() == QChar::Other_Control || c == u':' || c == u'*' || c == u'?' || c == u'"' || c == u'<' ||
            c == u'>' || c == u'|')
            continue;
        out += c;
    }
    // Trimmed before the dots are removed, since a leading space would hide them: "
    // .my:photo?.png" ends as "myphoto.png", and ".." ends empty. The fallback is returned as it
    // stands, without this filtering.
    out = out.trimmed();
    while (out.startsWith(u'.')) out.remove(0, 1);
    return out.isEmpty() ? fallback : out;
}

ChosenFile readChosenFile(const QString& path, qint64 maxBytes) {
    ChosenFile out;
    // Set before the read, so a file that fails still has a name to show with its problem; its
    // bytes then stay empty.
    out.name = QFileInfo(path).fileName();
    rt::BoundedFile read = rt::readBoundedFile(path, maxBytes);
    switch (read.status) {
    case rt::BoundedFile::Status::ok: out.bytes = std::move(read.bytes); break;
    case rt::BoundedFile::Status::tooLarge: out.problem = PickProblem::tooLarge; break;
    case rt::BoundedFile::Status::notAFile: out.problem = PickProblem::notAFile; break;
    case rt::BoundedFile::Status::unreadable: out.problem = PickProblem::unreadable; break;
    }
    return out;
}

namespace {

// What a chooser gave, held to the caller's limit whatever its source.
std::optional<ChosenFile> withinLimit(std::optional<ChosenFile> file, qint64 maxBytes) {
    // A file of exactly maxBytes passes, and a problem already reported is kept. The bytes are
    // dropped so that nobody uses or holds an oversized file.
    if (file && !file->problem && file->bytes.size() > maxBytes) {
        file->bytes = QByteArray();
        file->problem = PickProblem::tooLarge;
    }
    return file;
}

// The picture decoded at the size that fits maxSide x maxSide, upright. The
// decoder is given that size before it reads: a JPEG is then decoded at a
// fraction of its size and a PNG row by row, never whole at full size.
QImage decodeFitting(const QByteArray& bytes, int maxSide) {
    QBuffer buf;
    buf.setData(bytes);
    if (!buf.open(QIODevice::ReadOnly)) return {};
    QImageReader r(&buf);
    r.setAutoTransform(true);  // camera rotation applied after decoding
    // Known without decoding for many formats. With maxSide 1000, 4000x3000 is read as 1000x750;
    // 5000x2 would scale to 1000x0 and is lifted to 1000x1. Smaller pictures keep their size.
    const QSize own = r.size();
    // A quarter turn changes nothing here: the box is square.
    if (own.isValid() && !own.isEmpty() && (own.width() > maxSide || own.height() > maxSide))
        r.setScaledSize(own.scaled(maxSide, maxSide, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage img = r.read();
    if (img.isNull()) return {};
    // For formats that do not tell their size beforehand and so were read in full.
    if (img.width() > maxSide || img.height() > maxSide)
        img = img.scaled(maxSide, maxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return img;
}

}  // namespace

std::optional<ChosenPicture> preparePicture(const QByteArray& bytes, const QString& name, int maxSide, int quality) {
    // A maxSide of zero or less counts as 1.
    const QImage img = decodeFitting(bytes, std::max(1, maxSide));
    if (img.isNull()) return std::nullopt;
    // A fresh image carries only pixels: the reader's texts (descriptions,
    // comments) are not copied, and transparency (JPEG has none) is on white.
    QImage bare(img.size(), QImage::Format_RGB32);
    bare.fill(Qt::white);
    {
        // The inner block ends the painter before the image is encoded.
        QPainter p(&bare);
        p.drawImage(0, 0, img);
    }
    ChosenPicture out;
    QBuffer outBuf(&out.jpeg);
    if (!outBuf.open(QIODevice::WriteOnly)) return std::nullopt;
    QImageWriter w(&outBuf, "jpeg");
    w.setQuality(quality);
    if (!w.write(bare)) return std::nullopt;
    QString base = safeFileName(name, QStringLiteral("picture"));
    const int dot = base.lastIndexOf(u'.');
    // Just the last extension goes: "trip.final.png" becomes "trip.final.jpg".
    if (dot > 0) base.truncate(dot);
    out.name = base + QStringLiteral(".jpg");
    out.width = bare.width();
    out.height = bare.height();
    return out;
}

// Has three outcomes: none when nothing was picked, a picture with a problem set, or the finished
// JPEG. The byte limit applies to the original, before it is shrunk.
rt::Task<std::optional<ChosenPicture>> PictureChooser::choose(PictureSource source, int maxSide, int quality) {
    auto picked = chooseOriginal(source, kMaxPictureBytes);
    const std::optional<ChosenFile> file = co_await std::move(picked);
    if (!file) co_return std::nullopt;
    ChosenPicture out;
    if (file->problem) {
        out.problem = file->problem;
        co_return out;
    }
    if (std::optional<ChosenPicture> picture = preparePicture(file->bytes, file->name, maxSide, quality)) co_return picture;
    // preparePicture's empty result must not be passed on, as the caller would take it for a
    // cancelled choice.
    out.problem = PickProblem::notAPicture;
    co_return out;
}

rt::Task<std::optional<ChosenFile>> PictureChooser::chooseOriginal(PictureSource source, qint64 maxBytes) {
    auto picked = pick(source, maxBytes);
    std::optional<ChosenFile> file = co_await std::move(picked);
    // The hook is told the limit too, but its result is measured again here.
    co_return withinLimit(std::move(file), maxBytes);
}

rt::Task<std::optional<ChosenFile>> FileChooser::chooseFile(QStringList extensions, qint64 maxBytes) {
    auto picked = pickFile(std::move(extensions), maxBytes);
    std::optional<ChosenFile> file = co_await std::move(picked);
    co_return withinLimit(std::move(file), maxBytes);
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
    rt::Task<std::optional<ChosenFile>> pick(PictureSource, qint64) override { co_return std::nullopt; }
};
class NoFiles : public FileChooser {
protected:
    rt::Task<std::optional<ChosenFile>> pickFile(QStringList, qint64) override { co_return std::nullopt; }
};
// Copy and paste work among the users of the same object; the system's clipboard is not touched.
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
    // The values are matched by position, so their order must follow the members of
    // PlatformServices. Each call makes new objects, with a clipboard of its own.
    return {std::make_shared<NoLinks>(),    std::make_shared<NoShare>(),  std::make_shared<NoPictures>(),
            std::make_shared<NoFiles>(),    std::make_shared<LocalClipboard>(), std::make_shared<NoSpeech>(),
            std::make_shared<NoPrinting>()};
}

const PlatformServices& PlatformScope::of(BuildContext& context) {
    // Built once and shared by every context without a scope, so these have one clipboard in
    // common and the returned reference stays valid.
    static const PlatformServices fallback = PlatformServices::none();
    const auto* s = context.dependOn<PlatformScope>();
    return s ? s->services : fallback;
}

}  // namespace tk
