#pragma once
// A file-size limit for this process makes writes fail part-way, also for
// root: the write past the limit returns EFBIG (SIGXFSZ is ignored meanwhile).
#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>

namespace arvento::test {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_ {};
    void (*oldHandler_)(int) = SIG_DFL;
};

} // namespace arvento::test
#endif
