#pragma once
// Recording fakes of the platform services: each keeps what it was asked and
// answers what the test set up.
//
//   auto fakes = tk::testing::FakePlatform::make();
//   t.pumpWidget(tk::PlatformScope({.services = fakes->services(), .child = Screen{}}));
//   fakes->links->succeed = false;
#include "toolkit/platform/services.h"

namespace tk::testing {

class FakeLinkOpener : public LinkOpener {
public:
    std::vector<QUrl> launched;  // links that passed the scheme check
    bool succeed = true;

protected:
    rt::Task<bool> launch(QUrl url) override;
};

class FakeShare : public ShareService {
public:
    struct File {
        QString name;
        QByteArray bytes;
        QString mimeType;
    };
    std::vector<File> files;
    QStringList texts;
    bool succeed = true;
    // Texts go to the clipboard, as on the desktop.
    bool copiesText = false;
    rt::Task<bool> shareFile(QString name, QByteArray bytes, QString mimeType) override;
    rt::Task<bool> shareText(QString text) override;
    bool sharedTextIsCopied() const override { return copiesText; }
    // Local files offered (path, name) and folders shown (the file's path).
    std::vector<std::pair<QString, QString>> localFiles;
    QStringList shownInFolder;
    rt::Task<bool> shareLocalFile(QString path, QString name, QString mimeType) override;
    rt::Task<bool> showInFolder(QString path) override;
};

class FakePictureChooser : public PictureChooser {
public:
    std::vector<PictureSource> asked;
    std::vector<qint64> limits;  // the most bytes each pick took
    std::optional<QByteArray> nextBytes;  // none: the user gives up
    QString nextName = QStringLiteral("photo.png");
    // When set, the file picked there, read as the desktop reads it.
    std::optional<QString> nextPath;

protected:
    rt::Task<std::optional<ChosenFile>> pick(PictureSource source, qint64 maxBytes) override;
};

class FakeFileChooser : public FileChooser {
public:
    std::vector<QStringList> asked;
    std::vector<qint64> limits;  // the most bytes each chooseFile took
    std::optional<ChosenFile> next;
    // When set, the file picked there, read as the desktop reads it.
    std::optional<QString> nextPath;
    // The paths the next chooseFilePaths gives (none: the chooser fails).
    std::optional<QStringList> nextPaths = QStringList();
    rt::Task<std::optional<QStringList>> chooseFilePaths(QStringList extensions) override;

protected:
    rt::Task<std::optional<ChosenFile>> pickFile(QStringList extensions, qint64 maxBytes) override;
};

class FakeClipboard : public Clipboard {
public:
    void setText(const QString& t) override { history.push_back(t); }
    QString text() const override { return history.empty() ? QString() : history.back(); }
    QStringList history;
};

class FakeSpeech : public SpeechInput {
public:
    bool isAvailable = false;
    std::optional<QString> nextText;
    QStringList languages;
    bool available() const override { return isAvailable; }
    rt::Task<std::optional<QString>> listen(QString languageCode) override;
};

class FakePrinter : public PrintService {
public:
    struct Job {
        QByteArray pdf;
        QString name;
    };
    std::vector<Job> jobs;
    bool succeed = true;
    rt::Task<bool> printPdf(QByteArray pdf, QString jobName) override;
};

struct FakePlatform {
    std::shared_ptr<FakeLinkOpener> links = std::make_shared<FakeLinkOpener>();
    std::shared_ptr<FakeShare> share = std::make_shared<FakeShare>();
    std::shared_ptr<FakePictureChooser> pictures = std::make_shared<FakePictureChooser>();
    std::shared_ptr<FakeFileChooser> files = std::make_shared<FakeFileChooser>();
    std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();
    std::shared_ptr<FakeSpeech> speech = std::make_shared<FakeSpeech>();
    std::shared_ptr<FakePrinter> printing = std::make_shared<FakePrinter>();
    PlatformServices services() const { return {links, share, pictures, files, clipboard, speech, printing}; }
    static std::shared_ptr<FakePlatform> make() { return std::make_shared<FakePlatform>(); }
};

}  // namespace tk::testing
