#include "macos/Runner/home_claim.h"

#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace home_claim_impl {

QByteArray pathIn(const QString& home, const char* name) {
    return QFile::encodeName(QDir(home).filePath(QString::fromLatin1(name)));
}

// Opens the pipe at `path` without following a link; -1 unless it is a pipe.
int openPipe(const QByteArray& path, int mode) {
    const int fd = ::open(path.constData(), mode | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace home_claim_impl

// The holder's end of the pipe. It keeps a writer open itself, so that the
// pipe never reads as ended when a later start closes its end.
struct HomeClaim::Listening {
    QByteArray path;
    int reader = -1;
    int writer = -1;
    std::unique_ptr<QSocketNotifier> notifier;
    std::function<void()> forward;

    ~Listening() {
        notifier.reset();
        // Gone before the lock is let go, so a later holder's pipe is never taken away.
        ::unlink(path.constData());
        if (reader >= 0) ::close(reader);
        if (writer >= 0) ::close(writer);
    }

    void take() {
        char bytes[64];
        bool asked = false;
        while (::read(reader, bytes, sizeof bytes) > 0) asked = true;
        if (asked && forward) forward();
    }
};

HomeClaim::HomeClaim(const QString& home) : home_(home) {
    using namespace home_claim_impl;
    const QByteArray lock = pathIn(home, "mervane.lock");
    // Never read: the lock is all it is for.
    lockFd_ = ::open(lock.constData(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lockFd_ < 0) {
        std::fprintf(stderr, "Mervane: cannot lock %s: %s\n", lock.constData(), std::strerror(errno));
        return;
    }
    if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(lockFd_);
        lockFd_ = -1;
        if (error == EWOULDBLOCK) {
            status_ = Status::inUse;
        } else {
            std::fprintf(stderr, "Mervane: cannot lock %s: %s\n", lock.constData(), std::strerror(error));
        }
        return;
    }
    status_ = Status::held;

    auto listening = std::make_unique<Listening>();
    listening->path = pathIn(home, "mervane.pipe");
    const char* pipe = listening->path.constData();
    // What a killed holder left is taken over; anything else of that name is
    // not a pipe of ours.
    struct stat st {};
    if (::lstat(pipe, &st) == 0 && !S_ISFIFO(st.st_mode)) ::unlink(pipe);
    if (::mkfifo(pipe, 0600) != 0 && errno != EEXIST) return;
    listening->reader = openPipe(listening->path, O_RDONLY);
    if (listening->reader < 0) return;
    listening->writer = openPipe(listening->path, O_WRONLY);
    if (listening->writer < 0) return;
    listening->notifier = std::make_unique<QSocketNotifier>(listening->reader, QSocketNotifier::Read);
    Listening* l = listening.get();
    QObject::connect(listening->notifier.get(), &QSocketNotifier::activated, [l] { l->take(); });
    listening_ = std::move(listening);
}

HomeClaim::~HomeClaim() {
    listening_.reset();
    if (lockFd_ >= 0) ::close(lockFd_);  // lets the lock go
}

void HomeClaim::onAskedForward(std::function<void()> forward) {
    if (listening_) listening_->forward = std::move(forward);
}

bool HomeClaim::askForward() const {
    const int fd = home_claim_impl::openPipe(home_claim_impl::pathIn(home_, "mervane.pipe"), O_WRONLY);
    if (fd < 0) return false;  // nobody reads it
    const bool sent = ::write(fd, "f", 1) == 1;
    ::close(fd);
    return sent;
}

int leaveToFirstCopy(const HomeClaim& claim) {
    const QByteArray home = QFile::encodeName(claim.home());
    if (claim.askForward())
        std::fprintf(stderr, "Mervane is already open on %s: its window was brought forward.\n", home.constData());
    else
        std::fprintf(stderr, "Mervane is already open on %s.\n", home.constData());
    return 0;
}
