#pragma once
// What the program asks of the operating system: opening links, sharing,
// choosing pictures and files, the clipboard, speech input and printing.
// Each is an interface with a desktop implementation (toolkit/qt) and a
// recording fake (toolkit/testing); screens reach them through PlatformScope.
#include "runtime/task.h"
#include "toolkit/framework.h"

#include <QByteArray>
#include <QStringList>
#include <QUrl>
#include <optional>

namespace tk {

// -------------------------------------------------------------- links

// Only these leave the program: web pages, mail, phone calls and the app's
// own links. Everything else (file:, javascript:, data:, custom handlers) is
// refused before the system sees it.
bool isAllowedLinkScheme(const QUrl& url, const QStringList& appSchemes = {QStringLiteral("mervane")});

class LinkOpener {
public:
    virtual ~LinkOpener();
    // True when the system took the link; false when refused or it failed.
    rt::Task<bool> open(QUrl url);
    QStringList appSchemes{QStringLiteral("mervane")};

protected:
    virtual rt::Task<bool> launch(QUrl url) = 0;
};

// -------------------------------------------------------------- share

// A name that is only a file name: no folders, no "..", no control characters.
QString safeFileName(const QString& name, const QString& fallback = QStringLiteral("file"));

class ShareService {
public:
    virtual ~ShareService();
    // Offers `bytes` as a file called `name`; true when it was saved or sent.
    virtual rt::Task<bool> shareFile(QString name, QByteArray bytes, QString mimeType) = 0;
    virtual rt::Task<bool> shareText(QString text) = 0;
    // Whether shareText puts the text on the clipboard (where there is no
    // share sheet, as on the desktop) rather than handing it to another app.
    virtual bool sharedTextIsCopied() const { return false; }
    // Offers the local file at `path` (large files stay on disk); the
    // desktop saves a copy where the user chooses. True when it was saved or
    // sent; the default reads the file and shares its bytes, and is false
    // for what is no regular file or is larger than kMaxSharedFileBytes.
    virtual rt::Task<bool> shareLocalFile(QString path, QString name, QString mimeType);
    // The most the default shareLocalFile holds in memory: a long clip.
    static constexpr qint64 kMaxSharedFileBytes = qint64(512) << 20;
    // Shows the folder that holds `path` in the system's file manager; false
    // where there is none.
    virtual rt::Task<bool> showInFolder(QString path);
};

// ------------------------------------------------------------ files

// Why a picked file was not taken.
enum class PickProblem {
    tooLarge,     // more bytes than the caller takes
    notAFile,     // a folder, a device or a pipe
    unreadable,   // gone, not permitted, or the read failed
    notAPicture,  // pictures only: nothing this program can decode
};

struct ChosenFile {
    QString name;
    QByteArray bytes;
    // Set when the file was not taken; its bytes are then empty.
    std::optional<PickProblem> problem;
};

// The picked file at `path` as a chooser gives it: its name, and its bytes
// when it is a regular file of at most `maxBytes` bytes (rt::readBoundedFile:
// nothing beyond the limit is read, and no device or pipe is).
ChosenFile readChosenFile(const QString& path, qint64 maxBytes);

// ------------------------------------------------------------ pictures

enum class PictureSource { camera, gallery };

struct ChosenPicture {
    QByteArray jpeg;  // at most maxSide x maxSide, bare pixels only
    QString name;
    int width = 0, height = 0;
    // Set when the picture was not taken; the rest is then empty.
    std::optional<PickProblem> problem;
};

// The picture turned upright, scaled down (never up) to fit maxSide x maxSide
// and saved as JPEG at `quality` from its pixels alone (no text, place or
// camera data of the original; transparency on white); none when the bytes
// are no picture. It is decoded straight at that size, so a photo of many
// megapixels never stands in memory at its full size.
std::optional<ChosenPicture> preparePicture(const QByteArray& bytes, const QString& name, int maxSide = 1280, int quality = 80);

class PictureChooser {
public:
    // A picked picture is read up to this size: far beyond any photo a
    // camera or phone takes (it is shrunk once read), short of what would
    // strain the memory.
    static constexpr qint64 kMaxPictureBytes = qint64(64) << 20;

    virtual ~PictureChooser();
    // The picture prepared as preparePicture does; none when the user gave
    // up; `problem` set when the file could not be taken or is no picture.
    rt::Task<std::optional<ChosenPicture>> choose(PictureSource source, int maxSide = 1280, int quality = 80);
    // The picture as the user picked it, neither scaled nor re-encoded, when
    // it has at most `maxBytes` bytes; none when the user gave up.
    rt::Task<std::optional<ChosenFile>> chooseOriginal(PictureSource source, qint64 maxBytes = kMaxPictureBytes);

protected:
    // The picked file read with readChosenFile (or bytes of a fake).
    virtual rt::Task<std::optional<ChosenFile>> pick(PictureSource source, qint64 maxBytes) = 0;
};

class FileChooser {
public:
    virtual ~FileChooser();
    // One file, `extensions` without dots ("pdf", "jpg"; empty: any file),
    // read when it has at most `maxBytes` bytes; none when the user gave up,
    // `problem` set when the file could not be taken.
    rt::Task<std::optional<ChosenFile>> chooseFile(QStringList extensions, qint64 maxBytes);
    // Several files, as paths on disk (large files are not read into memory):
    // empty when the user gave up; none when the chooser failed. The default
    // has no chooser of paths and fails.
    virtual rt::Task<std::optional<QStringList>> chooseFilePaths(QStringList extensions);

protected:
    // The picked file read with readChosenFile (or bytes of a fake).
    virtual rt::Task<std::optional<ChosenFile>> pickFile(QStringList extensions, qint64 maxBytes) = 0;
};

class Clipboard {
public:
    virtual ~Clipboard();
    virtual void setText(const QString& text) = 0;
    virtual QString text() const = 0;
};

class SpeechInput {
public:
    virtual ~SpeechInput();
    virtual bool available() const = 0;
    // What was said, or none (not available, nothing heard, cancelled).
    virtual rt::Task<std::optional<QString>> listen(QString languageCode) = 0;
};

class PrintService {
public:
    virtual ~PrintService();
    // Prints a PDF through the system's print dialog; true when it was sent.
    virtual rt::Task<bool> printPdf(QByteArray pdf, QString jobName) = 0;
};

struct PlatformServices {
    std::shared_ptr<LinkOpener> links;
    std::shared_ptr<ShareService> share;
    std::shared_ptr<PictureChooser> pictures;
    std::shared_ptr<FileChooser> files;
    std::shared_ptr<Clipboard> clipboard;
    std::shared_ptr<SpeechInput> speech;
    std::shared_ptr<PrintService> printing;

    // Services that do nothing: links and shares fail, choosers give none,
    // speech is absent, the clipboard is a private one.
    static PlatformServices none();
    bool operator==(const PlatformServices&) const = default;
};

class PlatformScope : public InheritedWidget {
public:
    struct Args {
        PlatformServices services;
        WidgetPtr child;
        Key key;
    };
    explicit PlatformScope(Args a) : InheritedWidget(a.key, std::move(a.child)), services(std::move(a.services)) {}
    bool updateShouldNotify(const InheritedWidget& old) const override {
        return !(static_cast<const PlatformScope&>(old).services == services);
    }
    // The nearest scope's services (the do-nothing ones when none is above);
    // every member is set.
    static const PlatformServices& of(BuildContext& context);
    PlatformServices services;
};

}  // namespace tk
