#include "toolkit/qt/desktop_services.h"

#include "runtime/bounded_file.h"
#include "runtime/modules.h"
#include "runtime/worker.h"
#include "toolkit/pictures/pdf_module.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QStandardPaths>
#include <algorithm>
#include <limits>

namespace tk::qt {

namespace desktop_impl {

class DesktopLinks : public LinkOpener {
protected:
    rt::Task<bool> launch(QUrl url) override { co_return QDesktopServices::openUrl(url); }
};

class DesktopClipboard : public Clipboard {
public:
    void setText(const QString& t) override {
        if (auto* c = QGuiApplication::clipboard()) c->setText(t);
    }
    QString text() const override {
        auto* c = QGuiApplication::clipboard();
        return c ? c->text() : QString();
    }
};

bool copyFile(const QString& from, const QString& to) {
    rt::BoundedReader in;
    if (in.open(from, std::numeric_limits<qint64>::max()) != rt::BoundedFile::Status::ok) return false;
    in.holdToSize();
    QFile out(to);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    QByteArray piece;
    // Never asked for more than is left of the size it had: the bytes it
    // gained since are not part of the copy, and asking for them would read
    // past the limit held to.
    for (qint64 left = in.size(); left > 0; left -= piece.size()) {
        if (in.readPiece(piece, std::min<qint64>(left, 1024 * 1024)) != rt::BoundedFile::Status::ok) return false;
        if (piece.isEmpty()) break;  // cut shorter meanwhile
        if (out.write(piece) != piece.size()) return false;
    }
    return out.flush() && out.setPermissions(QFile::permissions(from));
}

class DesktopShare : public ShareService {
public:
    explicit DesktopShare(QWidget* parent) : parent_(parent) {}
    rt::Task<bool> shareFile(QString name, QByteArray bytes, QString mimeType) override {
        (void)mimeType;
        const QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        const QString path = QFileDialog::getSaveFileName(parent_, QString(), dir + u'/' + safeFileName(name));
        if (path.isEmpty()) co_return false;
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) co_return false;
        co_return f.write(bytes) == bytes.size() && f.flush();
    }
    // No share sheet here: the text goes to the clipboard, for the user to
    // paste where it should go.
    rt::Task<bool> shareText(QString text) override {
        if (auto* c = QGuiApplication::clipboard()) {
            c->setText(text);
            co_return true;
        }
        co_return false;
    }
    bool sharedTextIsCopied() const override { return true; }
    // "Save as…": a copy where the user chooses, written beside it first and
    // put in place only once whole, on a worker thread (clips are large).
    rt::Task<bool> shareLocalFile(QString path, QString name, QString) override {
        const QString dir = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
        const QString to = QFileDialog::getSaveFileName(parent_, QString(), dir + u'/' + safeFileName(name));
        if (to.isEmpty() || QFileInfo(to) == QFileInfo(path)) co_return false;
        rt::OnWorker<bool> copy{.fn = [path, to] {
            const QString part = to + QStringLiteral(".part");
            QFile::remove(part);
            if (!copyFile(path, part)) {
                QFile::remove(part);
                return false;
            }
            QFile::remove(to);
            if (QFile::rename(part, to)) return true;
            QFile::remove(part);
            return false;
        }};
        co_return co_await copy;
    }
    rt::Task<bool> showInFolder(QString path) override {
        co_return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
    }

private:
    QPointer<QWidget> parent_;
};

// The picked file read on a worker thread: a slow disk or a network folder
// does not hold the window up meanwhile.
rt::Task<ChosenFile> readOnWorker(QString path, qint64 maxBytes) {
    rt::OnWorker<ChosenFile> read{.fn = [path, maxBytes] { return readChosenFile(path, maxBytes); }};
    co_return co_await read;
}

class DesktopPictures : public PictureChooser {
public:
    explicit DesktopPictures(QWidget* parent) : parent_(parent) {}

protected:
    rt::Task<std::optional<ChosenFile>> pick(PictureSource, qint64 maxBytes) override {
        // The desktop has no camera screen: both sources pick a file.
        const QString dir = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        const QString path = QFileDialog::getOpenFileName(parent_, QString(), dir,
                                                          QStringLiteral("Images (*.jpg *.jpeg *.png *.webp *.heic *.bmp *.gif)"));
        if (path.isEmpty()) co_return std::nullopt;
        auto read = readOnWorker(path, maxBytes);
        co_return co_await std::move(read);
    }

private:
    QPointer<QWidget> parent_;
};

class DesktopFiles : public FileChooser {
public:
    explicit DesktopFiles(QWidget* parent) : parent_(parent) {}
    rt::Task<std::optional<QStringList>> chooseFilePaths(QStringList extensions) override {
        QString filter;
        if (!extensions.isEmpty()) {
            QStringList globs;
            for (const QString& e : extensions) globs << QStringLiteral("*.") + e << QStringLiteral("*.") + e.toUpper();
            filter = globs.join(u' ');
        }
        co_return QFileDialog::getOpenFileNames(parent_, QString(), QString(), filter);
    }

protected:
    rt::Task<std::optional<ChosenFile>> pickFile(QStringList extensions, qint64 maxBytes) override {
        QString filter;
        if (!extensions.isEmpty()) {
            QStringList globs;
            for (const QString& e : extensions) globs << QStringLiteral("*.") + e;
            filter = globs.join(u' ');
        }
        const QString path = QFileDialog::getOpenFileName(parent_, QString(), QString(), filter);
        if (path.isEmpty()) co_return std::nullopt;
        auto read = readOnWorker(path, maxBytes);
        co_return co_await std::move(read);
    }

private:
    QPointer<QWidget> parent_;
};

class NoDesktopSpeech : public SpeechInput {
public:
    bool available() const override { return false; }
    rt::Task<std::optional<QString>> listen(QString) override { co_return std::nullopt; }
};

class DesktopPrint : public PrintService {
public:
    explicit DesktopPrint(QWidget* parent) : parent_(parent) {}
    rt::Task<bool> printPdf(QByteArray pdf, QString jobName) override {
        // The PDF engine and printing are a module of their own, loaded here.
        const tk::PdfModule* module = rt::module<tk::PdfModule>();
        co_return module && module->print(pdf, jobName, parent_);
    }

private:
    QPointer<QWidget> parent_;
};

}  // namespace desktop_impl

PlatformServices desktopServices(QWidget* parent) {
    using namespace desktop_impl;
    return {std::make_shared<DesktopLinks>(),         std::make_shared<DesktopShare>(parent), std::make_shared<DesktopPictures>(parent),
            std::make_shared<DesktopFiles>(parent),   std::make_shared<DesktopClipboard>(),   std::make_shared<NoDesktopSpeech>(),
            std::make_shared<DesktopPrint>(parent)};
}

}  // namespace tk::qt
