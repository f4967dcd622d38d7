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
    // Offers the local file at `path` (large files stay on disk); the
    // desktop saves a copy where the user chooses. True when it was saved or
    // sent; the default reads the file and shares its bytes.
    virtual rt::Task<bool> shareLocalFile(QString path, QString name, QString mimeType);
    // Shows the folder that holds `path` in the system's file manager; false
    // where there is none.
    virtual rt::Task<bool> showInFolder(QString path);
};

// ------------------------------------------------------------ pictures

enum class PictureSource { camera, gallery };

struct ChosenPicture {
    QByteArray jpeg;  // at most 1280 x 1280, quality 80
    QString name;
    int width = 0, height = 0;
};

// The picture scaled down (never up) to fit 1280 x 1280 and saved as JPEG at
// quality 80; none when the bytes are no picture.
std::optional<ChosenPicture> preparePicture(const QByteArray& bytes, const QString& name, int maxSide = 1280, int quality = 80);

struct ChosenFile {
    QString name;
    QByteArray bytes;
};

class PictureChooser {
public:
    virtual ~PictureChooser();
    // None when the user gave up or the file is no picture.
    rt::Task<std::optional<ChosenPicture>> choose(PictureSource source);
    // The picture as the user picked it, neither scaled nor re-encoded; none
    // when the user gave up.
    rt::Task<std::optional<ChosenFile>> chooseOriginal(PictureSource source);

protected:
    struct Raw {
        QByteArray bytes;
        QString name;
    };
    virtual rt::Task<std::optional<Raw>> pick(PictureSource source) = 0;
    static rt::Task<std::optional<ChosenPicture>> prepare(rt::Task<std::optional<Raw>> raw);
};

class FileChooser {
public:
    virtual ~FileChooser();
    // `extensions` without dots ("pdf", "jpg"); empty: any file.
    virtual rt::Task<std::optional<ChosenFile>> chooseFile(QStringList extensions) = 0;
    // Several files, as paths on disk (large files are not read into memory):
    // empty when the user gave up; none when the chooser failed. The default
    // has no chooser of paths and fails.
    virtual rt::Task<std::optional<QStringList>> chooseFilePaths(QStringList extensions);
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
