/*
 * Each method records its arguments, then finishes with the answer the test set, without awaiting
 * anything. Answers are not used up: the same one serves later calls until the test changes it.
 */
#include "toolkit/testing/fake_services.h"

namespace tk::testing {

rt::Task<bool> FakeLinkOpener::launch(QUrl url) {
    launched.push_back(url);
    co_return succeed;
}

rt::Task<bool> FakeShare::shareFile(QString name, QByteArray bytes, QString mimeType) {
    files.push_back({name, bytes, mimeType});
    co_return succeed;
}

rt::Task<bool> FakeShare::shareText(QString text) {
    texts << text;
    co_return succeed;
}

rt::Task<bool> FakeShare::shareLocalFile(QString path, QString name, QString) {
    localFiles.emplace_back(path, name);
    co_return succeed;
}

rt::Task<bool> FakeShare::showInFolder(QString path) {
    shownInFolder << path;
    co_return succeed;
}

rt::Task<std::optional<QStringList>> FakeFileChooser::chooseFilePaths(QStringList extensions) {
    asked.push_back(extensions);
    co_return nextPaths;
}

rt::Task<std::optional<ChosenFile>> FakePictureChooser::pick(PictureSource source, qint64 maxBytes) {
    asked.push_back(source);
    limits.push_back(maxBytes);
    // nextPath wins over nextBytes. Only this way does maxBytes reach the reading; bytes set
    // directly come back whatever their size.
    if (nextPath) co_return readChosenFile(*nextPath, maxBytes);
    if (!nextBytes) co_return std::nullopt;
    co_return ChosenFile{.name = nextName, .bytes = *nextBytes};
}

rt::Task<std::optional<ChosenFile>> FakeFileChooser::pickFile(QStringList extensions, qint64 maxBytes) {
    // The same list also records the calls of chooseFilePaths, while limits grows only here, so
    // their indexes can drift apart.
    asked.push_back(extensions);
    limits.push_back(maxBytes);
    if (nextPath) co_return readChosenFile(*nextPath, maxBytes);
    co_return next;
}

rt::Task<std::optional<QString>> FakeSpeech::listen(QString languageCode) {
    // Recorded before the availability check, so a refused call shows up too.
    languages << languageCode;
    if (!isAvailable) co_return std::nullopt;
    co_return nextText;
}

rt::Task<bool> FakePrinter::printPdf(QByteArray pdf, QString jobName) {
    jobs.push_back({pdf, jobName});
    co_return succeed;
}

}  // namespace tk::testing
