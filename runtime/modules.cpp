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

namespace rt {

namespace modules_impl {

// Only these folders are searched: a module is code, so its place is fixed
// by the build and the program, never taken from outside.
QStringList moduleFolders() {
    QStringList out;
#ifdef MER_MODULE_DIR
    out << QStringLiteral(MER_MODULE_DIR);
#endif
    if (QCoreApplication::instance()) {
        const QString app = QCoreApplication::applicationDirPath();
        out << app << app + QStringLiteral("/modules");
    }
    return out;
}

std::unique_ptr<QLibrary> load(const char* name) {
    const QString file = QStringLiteral("libmer_%1.so").arg(QLatin1String(name));
    for (const QString& folder : moduleFolders()) {
        const QString path = QDir(folder).filePath(file);
        if (!QFile::exists(path)) continue;
        auto lib = std::make_unique<QLibrary>(path);
        if (lib->load()) return lib;
    }
    return nullptr;
}

}  // namespace modules_impl

void* moduleFunction(const char* name, const char* symbol) {
    static QMutex lock;
    static std::map<std::string, std::unique_ptr<QLibrary>> loaded;  // a miss is kept as null
    const QMutexLocker hold(&lock);
    auto it = loaded.find(name);
    if (it == loaded.end()) it = loaded.emplace(name, modules_impl::load(name)).first;
    if (!it->second) return nullptr;
    return reinterpret_cast<void*>(it->second->resolve(symbol));
}

}  // namespace rt
