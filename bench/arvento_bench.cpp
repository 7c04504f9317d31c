// Benchmark driver for bench/run.sh: makes the fixture trees and times the real
// windows on them, one measurement per process unless said otherwise.
//
//   arvento_bench fixture status|small|big|large|home <root> [files]
//       status: <root>/src/Docs and <root>/dst/Docs, 100,000 files in 1,000
//               directories, the backup copies current (same time and size)
//       small:  <root>/src/Docs, 10,000 files (or [files]) of 4 KiB in
//               directories of 100
//       big:    <root>/src/Docs/big.bin, 1 GiB
//       large:  as status with 1,000,000 files of 10 bytes
//       home:   <root>/src/Home and <root>/dst/Home, 1,000,000 files (or
//               [files]) in a tree shaped like a home directory (see HomeTree)
//   arvento_bench status <source> <destination> <rounds> [cold]
//       The main window with one run set; after its first refresh (at show,
//       which warms up), TForm1::RefreshSetList is timed <rounds> times;
//       with "cold", each after the page cache was dropped (exit code 3
//       where it cannot be).
//       One line per round: seconds, longest gap between event-loop turns (ms),
//       the row's status code, when that gap ended (ms from the start).
//   arvento_bench listing <source> <destination>
//       Run set from the main window; timed from the run window's show to
//       Start enabled. One line: seconds, gap ms, peak RSS (KiB), entries
//       listed, when the longest gap ended (ms from the show).
//   arvento_bench run <source> <destination>
//       Run set, Start pressed once Start is enabled; timed from the run
//       window's show to the end of the pass being shown (after the flush).
//       One line: seconds, gap ms, peak RSS (KiB), entries left, overall bar,
//       the seconds the listing took of it, when the longest gap ended (ms).
//
// The gap is measured with a zero-interval timer, which fires once per turn of
// the event loop, also inside the windows' own event processing.
#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "app/application.h"
#include "support/gui_support.h"
#include "support/window_controls.h"
#include "ui/common/dialogs.h"
#include "ui/main/TForm1.h"
#include "ui/run/TForm4.h"

using Clock = std::chrono::steady_clock;
using arvento::test::controls;
using arvento::test::pendingOf;
using arvento::ui::TForm1;
using arvento::ui::TForm4;

namespace {

[[noreturn]] void die(const std::string& what)
{
    std::fprintf(stderr, "arvento_bench: %s: %s\n", what.c_str(), std::strerror(errno));
    std::exit(2);
}

double secondsBetween(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

long peakRssKiB()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// --- fixtures ------------------------------------------------------------------

void makeDirectory(const std::string& path)
{
    if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST)
        die("mkdir " + path);
}

void writeFile(const std::string& path, const char* data, std::size_t size, std::int64_t mtime)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        die("create " + path);
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0)
            die("write " + path);
        done += static_cast<std::size_t>(n);
    }
    const timespec times[2] = {{static_cast<time_t>(mtime), 0}, {static_cast<time_t>(mtime), 0}};
    if (::futimens(fd, times) != 0)
        die("futimens " + path);
    ::close(fd);
}

std::string filler(std::size_t size)
{
    std::string bytes(size, '\0');
    std::uint64_t x = 0x9E3779B97F4A7C15ull;
    for (char& c : bytes) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        c = static_cast<char>(x);
    }
    return bytes;
}

// Both sides of a set whose backup copies are all current: 1,000 directories
// of `files` files each, `sizeOf(i)` bytes for the i-th file, at times that
// repeat every 5,000 files.
void fixtureMirrored(const std::string& root, int files, std::size_t largest,
                     const std::function<std::size_t(int)>& sizeOf)
{
    const std::string bytes = filler(largest);
    for (const char* side : {"/src", "/dst"}) {
        makeDirectory(root + side);
        makeDirectory(root + side + "/Docs");
    }
    const char* const nameForm = files > 100 ? "/f%03d.dat" : "/f%02d.dat";
    char name[32];
    for (int d = 0; d < 1000; ++d) {
        std::snprintf(name, sizeof name, "/d%03d", d);
        const std::string sub = std::string("/Docs") + name;
        makeDirectory(root + "/src" + sub);
        makeDirectory(root + "/dst" + sub);
        for (int f = 0; f < files; ++f) {
            std::snprintf(name, sizeof name, nameForm, f);
            const int i = d * files + f;
            const std::size_t size = sizeOf(i);
            const std::int64_t mtime = 1600000000 + (i % 5000) * 2;
            writeFile(root + "/src" + sub + name, bytes.data(), size, mtime);
            writeFile(root + "/dst" + sub + name, bytes.data(), size, mtime);
        }
    }
}

// 100,000 files of up to 2,000 bytes.
void fixtureStatus(const std::string& root)
{
    fixtureMirrored(root, 100, 2000, [](int i) { return static_cast<std::size_t>(i * 37 % 2000); });
}

void fixtureSmall(const std::string& root, int files)
{
    const std::string bytes = filler(4096);
    makeDirectory(root + "/src");
    makeDirectory(root + "/src/Docs");
    char name[32];
    for (int d = 0; d < files / 100; ++d) {
        std::snprintf(name, sizeof name, files > 10000 ? "/d%03d" : "/d%02d", d);
        const std::string sub = root + "/src/Docs" + name;
        makeDirectory(sub);
        for (int f = 0; f < 100; ++f) {
            std::snprintf(name, sizeof name, "/f%02d.dat", f);
            writeFile(sub + name, bytes.data(), bytes.size(), 1600000000 + (d * 100 + f) * 2);
        }
    }
}

// 1,000,000 files of 10 bytes in 1,000 directories, on both sides, the backup
// copies current.
void fixtureLarge(const std::string& root)
{
    fixtureMirrored(root, 1000, 10, [](int) { return std::size_t {10}; });
}

// A tree shaped like a home directory, on both sides, the backup copies
// current: 1,000,000 files, directories nested up to 12 below the top, from 1
// to 5,000 entries each, names from 1 to 50 bytes (mixed case, blanks, several
// dots, some UTF-8), sizes from 0 to 4,000 bytes. The same tree every time.
class HomeTree {
public:
    HomeTree(const std::string& root, long files)
        : root_(root)
        , bytes_(filler(4000))
        , left_(files)
    {}

    void make()
    {
        for (const char* side : {"/src", "/dst"})
            makeDirectory(root_ + side);
        makeDirectory(root_ + "/src/Home");
        makeDirectory(root_ + "/dst/Home");
        // The first branch goes all the way down and ends in the largest
        // directory; the second holds a single file.
        chain("/Home/Projects", 1);
        directory("/Home/Notes", 1);
        for (int top = 0; left_ > 0; ++top)
            tree("/Home/" + name(top), 1);
    }

private:
    std::uint64_t next()
    {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return state_;
    }
    int between(int low, int high)
    {
        return low + static_cast<int>(next() % static_cast<std::uint64_t>(high - low + 1));
    }

    // A name of 1 to 50 bytes (at most 3 words of 12 and 2 blanks, 5 digits, 7 bytes of
    // extension); the index, which no word ends in, keeps names of one
    // directory apart.
    std::string name(int index)
    {
        static const char* const kWords[] = {"report",    "Photo", "IMG", "notes",  "Backup copy", "draft",
                                             "Übersicht", "data",  "a",   "résumé", "x",           "Project plan"};
        static const char* const kExtensions[] = {"", ".txt", ".jpg", ".tar.gz", ".docx", ".c", ".JPG", ".mp3"};
        std::string text;
        const int pieces = between(0, 3);
        for (int i = 0; i < pieces; ++i) {
            if (i)
                text += (next() & 1) ? " " : "_";
            text += kWords[next() % std::size(kWords)];
        }
        text += std::to_string(index);
        text += kExtensions[next() % std::size(kExtensions)];
        return text;
    }

    // A directory and its files on both sides.
    void directory(const std::string& sub, long files)
    {
        makeDirectory(root_ + "/src" + sub);
        makeDirectory(root_ + "/dst" + sub);
        files = std::min(files, left_);
        for (long f = 0; f < files; ++f) {
            // File indexes start above any subdirectory's.
            const std::string path = sub + "/" + name(10000 + static_cast<int>(f));
            const std::size_t size = static_cast<std::size_t>(between(0, 4000));
            const std::int64_t mtime = 1500000000 + static_cast<std::int64_t>(between(0, 100000000)) * 2;
            writeFile(root_ + "/src" + path, bytes_.data(), size, mtime);
            writeFile(root_ + "/dst" + path, bytes_.data(), size, mtime);
        }
        left_ -= files;
    }

    long fileCount()
    {
        const int kind = between(0, 99);
        if (kind < 55)
            return between(1, 10);
        if (kind < 88)
            return between(10, 200);
        if (kind < 99)
            return between(200, 1500);
        return between(1500, 4990);
    }

    void tree(const std::string& sub, int depth)
    {
        if (left_ <= 0)
            return;
        directory(sub, fileCount());
        const int subdirectories = depth >= 12 ? 0 : between(0, depth < 3 ? 6 : 2);
        for (int i = 0; i < subdirectories; ++i)
            tree(sub + "/" + name(i), depth + 1);
    }

    void chain(const std::string& sub, int depth)
    {
        if (depth == 12) {
            directory(sub, 5000);
            return;
        }
        directory(sub, between(1, 10));
        chain(sub + "/" + name(0), depth + 1);
    }

    std::string root_;
    std::string bytes_;
    std::uint64_t state_ = 0x2545F4914F6CDD1Dull;
    long left_;
};

void fixtureBig(const std::string& root)
{
    makeDirectory(root + "/src");
    makeDirectory(root + "/src/Docs");
    const std::string path = root + "/src/Docs/big.bin";
    std::string block = filler(1 << 20);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        die("create " + path);
    for (int i = 0; i < 1024; ++i) {
        std::memcpy(block.data(), &i, sizeof i); // no two blocks alike
        if (::write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size()))
            die("write " + path);
    }
    ::close(fd);
}

// --- measuring in the windows -------------------------------------------------

// Longest time between two turns of the event loop while measuring. The
// loop is looked at every 2 ms, not spun: a timer that fires at every turn
// keeps one core busy and takes it from the workers being measured.
class GapMeter {
public:
    GapMeter()
    {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(2);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
        timer_.start();
    }
    void begin()
    {
        measuring_ = true;
        closing_ = false;
        longest_ = 0;
        last_ = begun_ = Clock::now();
        longestEnd_ = last_;
    }
    // The measurement ends at the next turn, so the time until control is
    // back in the event loop counts too.
    void end() { closing_ = true; }
    bool measuring() const { return measuring_; }
    double longestMs() const { return longest_ * 1000; }
    // When the longest gap ended, in ms from the beginning.
    double longestAtMs() const { return secondsBetween(begun_, longestEnd_) * 1000; }

private:
    void tick()
    {
        const Clock::time_point now = Clock::now();
        if (measuring_) {
            if (secondsBetween(last_, now) > longest_) {
                longest_ = secondsBetween(last_, now);
                longestEnd_ = now;
            }
            if (closing_)
                measuring_ = false;
        }
        last_ = now;
    }

    QTimer timer_;
    Clock::time_point last_ {};
    Clock::time_point begun_ {};
    Clock::time_point longestEnd_ {};
    double longest_ = 0;
    bool measuring_ = false;
    bool closing_ = false;
};

void spinUntil(const std::function<bool()>& done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
}

std::string setFileFor(const std::string& source, const std::string& destination, bool run)
{
    return "[{B3E1C2A0-0000-4000-8000-000000000001}]\r\nsetname=Bench\r\nsource=" + source
           + "\r\nsub=yes\r\nfilter=*.*\r\ndestination=" + destination + "\r\n"
           + (run ? "date=01/02/2025 10:00:00\r\n" : "");
}

// The main window, shown, with its first refresh done.
void showMainWindow(TForm1& form)
{
    form.show();
    spinUntil([&] {
        return arvento::test::controls(form).ListView1->topLevelItemCount() == 1 && form.RowImageIndex(0) >= 0
               && !form.Refreshing();
    });
}

// Empties the page cache (root, with the kernel's switch writable); false
// where that cannot be done.
bool dropPageCache()
{
    ::sync();
    const int fd = ::open("/proc/sys/vm/drop_caches", O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool done = ::write(fd, "3\n", 2) == 2;
    ::close(fd);
    return done;
}

int benchStatus(const std::string& source, const std::string& destination, int rounds, bool cold)
{
    arvento::test::GuiEnvironment env;
    env.writeSetFile(setFileFor(source, destination, true));
    GapMeter gaps;
    TForm1 form(env.sets());
    showMainWindow(form);
    for (int round = 0; round < rounds; ++round) {
        if (cold && !dropPageCache()) {
            std::fprintf(stderr, "arvento_bench: the page cache cannot be dropped here\n");
            return 3;
        }
        double seconds = 0;
        bool done = false;
        QTimer::singleShot(0, &form, [&] {
            gaps.begin();
            const Clock::time_point start = Clock::now();
            form.RefreshSetList();
            seconds = secondsBetween(start, Clock::now());
            gaps.end();
            done = true;
        });
        spinUntil([&] { return done && !gaps.measuring(); });
        std::printf("%.6f %.3f %d %.1f\n", seconds, gaps.longestMs(), form.RowImageIndex(0), gaps.longestAtMs());
        std::fflush(stdout);
    }
    return 0;
}

// Follows the run window that Run set opens: when it is shown, when Start
// becomes enabled, and (after Start) when the window says the pass has ended.
class RunWatcher : public QObject {
public:
    RunWatcher(GapMeter& gaps, bool pressStart)
        : gaps_(gaps)
        , pressStart_(pressStart)
    {}

    Clock::time_point shown {}, listed {}, ended {};
    int entries = -1;
    int overall = -1;
    bool finished = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && !form_) {
            if (auto* form = qobject_cast<TForm4*>(watched)) {
                form_ = form;
                shown = Clock::now();
                gaps_.begin();
                QObject::connect(form, &TForm4::passEnded, form, [this, form] {
                    if (!startPressed_ || finished)
                        return;
                    ended = Clock::now();
                    entries = pendingOf(*form).count();
                    overall = controls(*form).ProgressBar2->value();
                    finish(form);
                });
            }
        } else if (event->type() == QEvent::EnabledChange && form_) {
            if (watched == controls(*form_).Button4 && controls(*form_).Button4->isEnabled() && !started_) {
                listed = Clock::now();
                entries = pendingOf(*form_).count();
                started_ = true;
                TForm4* form = form_;
                if (pressStart_) {
                    QTimer::singleShot(0, form, [this, form] {
                        startPressed_ = true;
                        controls(*form).Button4->click();
                    });
                } else {
                    finish(form);
                }
            }
        }
        return false;
    }

private:
    void finish(TForm4* form)
    {
        finished = true;
        gaps_.end();
        // Closed once Close is usable again (it is disabled while the listing runs).
        auto* timer = new QTimer(form);
        QObject::connect(timer, &QTimer::timeout, form, [form, timer] {
            if (controls(*form).Button3->isEnabled()) {
                timer->stop();
                controls(*form).Button3->click();
            }
        });
        timer->start(1);
    }

    GapMeter& gaps_;
    bool pressStart_;
    // Guarded: the main window re-checks its row after the run window is gone.
    QPointer<TForm4> form_;
    bool started_ = false;
    bool startPressed_ = false;
};

int benchRunWindow(const std::string& source, const std::string& destination, bool pressStart)
{
    arvento::test::GuiEnvironment env;
    env.writeSetFile(setFileFor(source, destination, false));
    GapMeter gaps;
    TForm1 form(env.sets());
    showMainWindow(form);
    form.SelectRow(0);

    RunWatcher watcher(gaps, pressStart);
    qApp->installEventFilter(&watcher);
    bool done = false;
    QTimer::singleShot(0, &form, [&] {
        form.ListView1DblClick(); // Run set: opens the run window modally
        done = true;
    });
    spinUntil([&] { return done && !gaps.measuring(); });
    qApp->removeEventFilter(&watcher);

    if (!watcher.finished) {
        std::fprintf(stderr, "arvento_bench: the run window did not finish\n");
        return 1;
    }
    if (!arvento::test::shownMessages().empty()) {
        std::fprintf(stderr, "arvento_bench: a message box was shown: %s\n",
                     qPrintable(arvento::test::shownMessages().front().text));
        return 1;
    }
    if (pressStart)
        std::printf("%.6f %.3f %ld %d %d %.6f %.1f\n", secondsBetween(watcher.shown, watcher.ended), gaps.longestMs(),
                    peakRssKiB(), watcher.entries, watcher.overall, secondsBetween(watcher.shown, watcher.listed),
                    gaps.longestAtMs());
    else
        std::printf("%.6f %.3f %ld %d %.1f\n", secondsBetween(watcher.shown, watcher.listed), gaps.longestMs(),
                    peakRssKiB(), watcher.entries, gaps.longestAtMs());
    return 0;
}

int usage()
{
    std::fprintf(stderr, "usage: arvento_bench fixture status|small|big|large|home <root>\n"
                         "       arvento_bench fixture small <root> <files>\n"
                         "       arvento_bench status <source> <destination> <rounds> [cold]\n"
                         "       arvento_bench listing|run <source> <destination>\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return usage();
    const std::string mode = argv[1];
    if (mode == "fixture") {
        if (argc != 4 && argc != 5)
            return usage();
        const std::string kind = argv[2];
        if (kind == "status")
            fixtureStatus(argv[3]);
        else if (kind == "small")
            fixtureSmall(argv[3], argc > 4 ? std::atoi(argv[4]) : 10000);
        else if (kind == "large")
            fixtureLarge(argv[3]);
        else if (kind == "home")
            HomeTree(argv[3], argc > 4 ? std::atol(argv[4]) : 1000000).make();
        else if (kind == "big")
            fixtureBig(argv[3]);
        else
            return usage();
        return 0;
    }
    if (argc < 4)
        return usage();
    const std::string source = argv[2];
    const std::string destination = argv[3];

    arvento::app::Application app(argc, argv);
    // QApplication takes on the user's locale; the figures go out in C's form.
    std::setlocale(LC_NUMERIC, "C");
    // A run that hangs (a box nobody answers) must not hang the whole benchmark.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] {
        std::fprintf(stderr, "arvento_bench: gave up after 30 minutes\n");
        std::_Exit(1);
    });
    // A pass over a million files takes minutes on a busy machine.
    watchdog.start(30 * 60 * 1000);

    if (mode == "status") {
        const int rounds = argc > 4 ? std::atoi(argv[4]) : 1;
        const bool cold = argc > 5 && std::strcmp(argv[5], "cold") == 0;
        return benchStatus(source, destination, std::max(rounds, 1), cold);
    }
    if (mode == "listing")
        return benchRunWindow(source, destination, false);
    if (mode == "run")
        return benchRunWindow(source, destination, true);
    return usage();
}
