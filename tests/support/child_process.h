#pragma once
// Runs a piece of a test in a child process of its own (fork), for what must
// not touch the test program: a private mount, another user. The child
// reports through a pipe: its lines become the result, and "skip: <why>"
// means the machine lacks what the piece needs.
#ifndef _WIN32
#include <functional>
#include <string>
#include <sys/mount.h>
#include <sys/wait.h>
#include <sched.h>
#include <unistd.h>

namespace arvento::test {

struct ChildReport {
    bool ran = false; // the child ended normally
    std::string output; // what it wrote
    bool skipped() const { return output.rfind("skip: ", 0) == 0; }
};

// `piece` runs in the child with a function that writes a line back.
inline ChildReport runInChild(const std::function<void(const std::function<void(const std::string&)>&)>& piece)
{
    int fds[2];
    ChildReport report;
    if (::pipe(fds) != 0)
        return report;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        const auto say = [fd = fds[1]](const std::string& line) {
            const std::string text = line + "\n";
            (void)!::write(fd, text.data(), text.size());
        };
        piece(say);
        ::_exit(0);
    }
    ::close(fds[1]);
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        report.output.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid)
        report.ran = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return report;
}

// In a child: a small tmpfs of its own mounted on the directory, seen by
// this process only. False when the machine does not allow it.
inline bool mountSmallFileSystem(const std::string& directory, const std::string& size)
{
    return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
           && ::mount("arvento-test", directory.c_str(), "tmpfs", 0, ("size=" + size + ",mode=0755").c_str()) == 0;
}

} // namespace arvento::test
#endif
