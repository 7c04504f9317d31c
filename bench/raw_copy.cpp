// The baseline of the large-file run: a bare loop of 4097-byte reads and
// writes (the copy step's chunk size) from one file to a new one, then the
// destination's file system flushed, as the run window flushes at the end of a
// pass. Usage: raw_copy <source file> <new file>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: raw_copy <source file> <new file>\n");
        return 2;
    }
    const int in = ::open(argv[1], O_RDONLY | O_CLOEXEC);
    const int out = ::open(argv[2], O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (in < 0 || out < 0) {
        std::fprintf(stderr, "raw_copy: %s\n", std::strerror(errno));
        return 1;
    }
    char buffer[4097];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0 || ::write(out, buffer, static_cast<size_t>(n)) != n) {
            std::fprintf(stderr, "raw_copy: %s\n", std::strerror(errno));
            return 1;
        }
    }
    ::close(in);
    if (::syncfs(out) != 0 || ::close(out) != 0) {
        std::fprintf(stderr, "raw_copy: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
}
