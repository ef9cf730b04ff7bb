// Runs a program in a folder with a chosen environment and reads its standard streams.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// POSIX leaves the declaration of environ to the program; the constructor walks it up to its
// closing null pointer.
extern char** environ;

namespace quervel::testing {

// The constructor starts the program, and from then on pump is what moves bytes from the two pipes
// into out_ and err_. It runs inside the wait methods, so out() and err() show just what had been
// read by the last wait.
class ChildProcess {
public:
    // The test's own environment without its QUERVEL_ variables, plus `env` ("NAME=value").
    ChildProcess(const std::string& program, const std::vector<std::string>& args, const std::vector<std::string>& env,
                 const std::filesystem::path& cwd) {
        int out[2], err[2];
        // With O_CLOEXEC the pipe ends vanish at execve, and the program keeps just the copies
        // made by dup2 as 1 and 2. Without it the program would also hold the read ends.
        if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return;
        std::vector<std::string> environment;
        for (char** e = environ; *e != nullptr; ++e)
            if (!std::string_view(*e).starts_with("QUERVEL_")) environment.emplace_back(*e);
        // Added after the filter, so `env` can set QUERVEL_ variables of its own.
        environment.insert(environment.end(), env.begin(), env.end());
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        // These pointers borrow from `environment`, so it must be complete by now: a later push
        // could move the strings.
        for (auto& e : environment) envp.push_back(e.data());
        envp.push_back(nullptr);
        // Strings and arrays are built before the fork. Between fork and exec the child of a
        // threaded process should make async-signal-safe calls only, and allocating memory is not
        // one.
        const std::string dir = cwd.string();

        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], 1);
            ::dup2(err[1], 2);
            // The folder changes before the exec, so a relative program path is looked up from
            // `cwd`. A failure of either step shows up as exit code 127.
            if (::chdir(dir.c_str()) != 0) ::_exit(127);
            ::execve(program.c_str(), argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(out[1]);
        ::close(err[1]);
        out_fd_ = out[0];
        err_fd_ = err[0];
    }
    ~ChildProcess() {
        // A set status_ means the process was already reaped and its number may belong to another
        // one, so it must not be killed.
        if (pid_ > 0 && !status_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_fd_ >= 0) ::close(out_fd_);
        if (err_fd_ >= 0) ::close(err_fd_);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    void signal(int number) const { ::kill(pid_, number); }
    pid_t pid() const { return pid_; }

    // The first whole line of standard output that starts with `prefix`.
    std::optional<std::string> wait_for_line(std::string_view prefix, std::chrono::milliseconds timeout) {
        return wait_for_line_in(out_, prefix, timeout);
    }
    // The same on standard error.
    std::optional<std::string> wait_for_error_line(std::string_view prefix, std::chrono::milliseconds timeout) {
        return wait_for_line_in(err_, prefix, timeout);
    }

    // The exit code once the program has ended (-1 when it did not end in time, or was killed).
    int wait_exit(std::chrono::milliseconds timeout = std::chrono::milliseconds(60'000)) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        // A second call after the end skips the loop and gives the same code again.
        while (!status_) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                status_ = status;
                break;
            }
            if (std::chrono::steady_clock::now() >= end) return -1;
            // Reading while waiting matters: a program that fills a pipe blocks on its write and
            // would never end.
            pump(std::chrono::milliseconds(20));
        }
        // Output written just before the end may still sit in the pipes.
        while (pump(std::chrono::milliseconds(0))) {
        }
        return WIFEXITED(*status_) ? WEXITSTATUS(*status_) : -1;
    }

    const std::string& out() const { return out_; }
    const std::string& err() const { return err_; }

private:
    // `text` refers to out_ or err_, which pump extends during the loop. Each scan starts at the
    // beginning, so a repeated call finds the same line again.
    std::optional<std::string> wait_for_line_in(const std::string& text, std::string_view prefix,
                                                std::chrono::milliseconds timeout) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            size_t start = 0;
            for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1) {
                std::string_view line(text.data() + start, nl - start);
                // Copied because the view would dangle once pump appends to the text.
                if (line.starts_with(prefix)) return std::string(line);
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !pump(left)) return std::nullopt;
        }
    }

    // Reads what is waiting on either stream; false when both have ended or nothing came in time.
    bool pump(std::chrono::milliseconds timeout) {
        // poll skips negative descriptors and leaves their revents at 0, so an ended stream can
        // stay in the array.
        pollfd fds[2] = {{out_fd_, POLLIN, 0}, {err_fd_, POLLIN, 0}};
        if (out_fd_ < 0 && err_fd_ < 0) return false;
        if (::poll(fds, 2, static_cast<int>(timeout.count())) <= 0) return false;
        bool got = false;
        for (auto [fd, text] : {std::pair{&out_fd_, &out_}, std::pair{&err_fd_, &err_}}) {
            pollfd& p = fds[fd == &out_fd_ ? 0 : 1];
            // revents can also hold POLLHUP, which poll reports unasked; the read then returns 0
            // and the stream is closed.
            if (*fd < 0 || p.revents == 0) continue;
            char buf[4096];
            const ssize_t n = ::read(*fd, buf, sizeof buf);
            if (n > 0) {
                text->append(buf, static_cast<size_t>(n));
                got = true;
            } else {
                ::close(*fd);
                *fd = -1;
            }
        }
        // One ended stream still counts as progress while the other is open.
        return got || out_fd_ >= 0 || err_fd_ >= 0;
    }

    pid_t pid_ = -1;
    int out_fd_ = -1, err_fd_ = -1;
    std::string out_, err_;
    std::optional<int> status_;
};

}  // namespace quervel::testing
