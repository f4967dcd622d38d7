#pragma once
// One copy of the program per home folder. The first start claims the folder
// for its whole run: it holds a lock on "mervane.lock" there (the system lets
// it go when the process ends, however it ends) and listens on the named pipe
// "mervane.pipe" beside it. A later start on the same folder finds the lock
// taken, asks the first through the pipe to bring its window forward, and
// opens nothing: two copies would write one store and each other's files.
#include <QString>
#include <functional>
#include <memory>

class HomeClaim {
public:
    enum class Status {
        held,     // this process holds the folder
        inUse,    // another process holds it
        unknown,  // the lock could not be made (a folder that cannot be written): nobody holds it
    };

    // Claims `home`, an existing folder.
    explicit HomeClaim(const QString& home);
    ~HomeClaim();
    HomeClaim(const HomeClaim&) = delete;
    HomeClaim& operator=(const HomeClaim&) = delete;

    Status status() const { return status_; }
    const QString& home() const { return home_; }

    // While held: `forward` runs on this thread (in its event loop) each time
    // a later start asks for the window.
    void onAskedForward(std::function<void()> forward);

    // While in use: asks the holder for its window. False when it cannot be
    // asked (it does not listen).
    bool askForward() const;

private:
    struct Listening;
    QString home_;
    Status status_ = Status::unknown;
    int lockFd_ = -1;
    std::unique_ptr<Listening> listening_;
};

// The start of a program whose home is in use: asks the first copy for its
// window and says so on the error output. The program's exit code.
int leaveToFirstCopy(const HomeClaim& claim);
