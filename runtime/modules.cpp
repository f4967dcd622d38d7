/*
 * Finds a module's shared library in a short list of folders, loads it with QLibrary and asks its
 * entry function for a table. moduleTable keeps each name's answer, found or not, under one lock,
 * so later calls skip the disk; moduleInstalled only checks the same folders for the file.
 */
#include "runtime/modules.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QMutex>
#include <QString>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace rt {

namespace modules_impl {

// Only these folders are searched: a module is code, so its place is fixed
// by the build and the program, never taken from outside.
QStringList moduleFolders() {
    QStringList out;
#ifdef MER_MODULE_DIR
    out << QStringLiteral(MER_MODULE_DIR);
#endif
    // Qt needs the application object to tell the program's folder; a miss from a call made before
    // it exists is kept by moduleTable.
    if (QCoreApplication::instance()) {
        const QString app = QCoreApplication::applicationDirPath();
        out << app << app + QStringLiteral("/modules");
    }
    return out;
}

QString fileOf(const char* name) { return QStringLiteral("libmer_%1.so").arg(QLatin1String(name)); }

std::unique_ptr<QLibrary> load(const char* name) {
    for (const QString& folder : moduleFolders()) {
        const QString path = QDir(folder).filePath(fileOf(name));
        if (!QFile::exists(path)) continue;
        auto lib = std::make_unique<QLibrary>(path);
        // A file that does not load is passed over for the next folder's.
        if (lib->load()) return lib;
    }
    return nullptr;
}

}  // namespace modules_impl

const void* moduleTable(const char* name) {
    using Entry = const void* (*)();
    static QMutex lock;
    static std::map<std::string, const void*> tables;  // a miss is kept as null
    static std::vector<std::unique_ptr<QLibrary>> loaded;
    // Held through the load and the entry call, so an entry must not call moduleTable itself:
    // QMutex is not recursive.
    const QMutexLocker hold(&lock);
    if (const auto it = tables.find(name); it != tables.end()) return it->second;
    const void* table = nullptr;
    if (auto lib = modules_impl::load(name)) {
        // "net" gives "mer_net_module", which the module exports as extern "C" to keep the name
        // unmangled.
        const QByteArray entry = QByteArrayLiteral("mer_") + name + QByteArrayLiteral("_module");
        if (const auto get = reinterpret_cast<Entry>(lib->resolve(entry.constData()))) table = get();
        loaded.push_back(std::move(lib));
    }
    tables.emplace(name, table);
    return table;
}

bool moduleInstalled(const char* name) {
    for (const QString& folder : modules_impl::moduleFolders())
        if (QFile::exists(QDir(folder).filePath(modules_impl::fileOf(name)))) return true;
    return false;
}

}  // namespace rt
