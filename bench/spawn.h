#pragma once
// Starting a program for a benchmark with nothing of ours between the clock
// and the program: posix_spawn straight from the caller (no launcher object,
// no temporary folder or environment made after the clock starts), its
// standard output on a pipe read without blocking, its standard error to a
// file. Stopped by its own process id only.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

extern char** environ;

namespace mer::bench {

// This process's environment with `changes` made in their order:
// "NAME=value" sets NAME (a later change of a name wins), a bare "NAME"
// takes it out.
inline std::vector<std::string> environmentWith(const std::vector<std::string>& changes) {
    std::vector<std::string> out;
    for (char** e = environ; *e; ++e) out.emplace_back(*e);
    for (const std::string& c : changes) {
        const std::string name = c.substr(0, c.find('='));
        std::erase_if(out, [&](const std::string& e) { return e.compare(0, e.find('='), name) == 0 && e.find('=') == name.size(); });
        if (c.find('=') != std::string::npos) out.push_back(c);
    }
    return out;
}

// The processes started and not stopped yet (a slot each), for
// endChildrenOnSignals.
inline std::array<std::atomic<pid_t>, 16>& liveChildren() {
    static std::array<std::atomic<pid_t>, 16> pids{};
    return pids;
}

// An interrupted benchmark (Ctrl-C, a kill, its output's reader gone) ends the
// processes it started before it ends, rather than leave them running (an
// X server holding its display).
inline void endChildrenOnSignals() {
    const auto end = [](int sig) {
        for (std::atomic<pid_t>& p : liveChildren())
            if (const pid_t pid = p.load(); pid > 0) kill(pid, SIGTERM);
        std::signal(sig, SIG_DFL);
        std::raise(sig);
    };
    for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) std::signal(sig, end);
}

class Spawned {
public:
    Spawned(const Spawned&) = delete;
    Spawned& operator=(const Spawned&) = delete;
    ~Spawned() { stop(); }

    // Starts `program` with `args` in `env` ("NAME=value" each); standard
    // error goes to `errorFile`. Null when it cannot be started.
    static std::unique_ptr<Spawned> start(const std::string& program, const std::vector<std::string>& args,
                                          const std::vector<std::string>& env, const std::string& errorFile = "/dev/null") {
        int pipeFds[2];
        if (pipe2(pipeFds, O_CLOEXEC) != 0) return nullptr;
        std::vector<char*> argv{const_cast<char*>(program.c_str())}, envp;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        auto s = std::unique_ptr<Spawned>(new Spawned);
        const int rc = posix_spawn(&s->pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        close(pipeFds[1]);
        if (rc != 0) {
            close(pipeFds[0]);
            s->pid_ = -1;
            return nullptr;
        }
        for (std::atomic<pid_t>& p : liveChildren()) {
            pid_t none = 0;
            if (p.compare_exchange_strong(none, s->pid_)) break;
        }
        s->out_ = pipeFds[0];
        fcntl(s->out_, F_SETFL, fcntl(s->out_, F_GETFL) | O_NONBLOCK);
        return s;
    }

    pid_t pid() const { return pid_; }
    // The read end of its standard output (for poll).
    int output() const { return out_; }

    // The whole lines it has written since the last call, without their ends.
    std::vector<std::string> lines() {
        char chunk[4096];
        for (;;) {
            const ssize_t n = out_ >= 0 ? read(out_, chunk, sizeof chunk) : -1;
            if (n <= 0) break;
            buffered_.append(chunk, std::size_t(n));
        }
        std::vector<std::string> out;
        for (std::size_t end; (end = buffered_.find('\n')) != std::string::npos;) {
            out.push_back(buffered_.substr(0, end));
            buffered_.erase(0, end + 1);
        }
        return out;
    }

    // Whether it still runs (reaps it when it has ended).
    bool running() {
        if (pid_ < 0) return false;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            ended();
            return false;
        }
        return true;
    }

    // Asks it to end (SIGTERM), waits up to `grace`, then kills it.
    void stop(std::chrono::milliseconds grace = std::chrono::milliseconds(5000)) {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            const auto until = std::chrono::steady_clock::now() + grace;
            while (running() && std::chrono::steady_clock::now() < until) usleep(5000);
            if (pid_ > 0) {
                kill(pid_, SIGKILL);
                waitpid(pid_, nullptr, 0);
                ended();
            }
        }
        if (out_ >= 0) close(out_);
        out_ = -1;
    }

private:
    Spawned() = default;
    void ended() {
        for (std::atomic<pid_t>& p : liveChildren()) {
            pid_t mine = pid_;
            p.compare_exchange_strong(mine, 0);
        }
        pid_ = -1;
    }
    pid_t pid_ = -1;
    int out_ = -1;
    std::string buffered_;
};

}  // namespace mer::bench
