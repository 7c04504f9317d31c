// The run window over sources and destinations that fight back: odd entries
// and names, paths at the platform's limit, sources that change after they were
// listed, destinations that refuse new files, and a backup copy damaged behind
// the program's back. Every fault is one that holds for root too, or the test
// says what root does instead.
#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QtTest>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/files.h"
#include "ui/run/TForm4.h"
#include "ui/run/pending_list.h"
#include "status/set_status.h"
#include "support/gui_support.h"
#include "run_window_trees.h"
#include "ui/main/TForm1.h"
#include "ui/common/dialogs.h"
#include "fault_support.h"

using namespace arvento;
using namespace arvento::ui;
using namespace arvento::test;

namespace {

QString shown(const std::string& bytes)
{
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

QString sourceGone(const std::string& path)
{
    return shown("File " + path + "\r\n does not exist anymore on source ! Skipping ...");
}

// Directories below base down to a path of exactly `length` bytes, each name
// at most 200 bytes and never a lone byte at the end.
std::string deepDirectory(const std::string& base, std::size_t length)
{
    std::string path = base;
    while (path.size() < length) {
        const std::size_t left = length - path.size() - 1;
        const std::size_t name = left <= 200 ? left : std::min<std::size_t>(200, left - 2);
        path += '/' + std::string(name, 'd');
    }
    makeDirs(path);
    return path;
}

// A socket bound in the directory. The name is given relative to it, since a
// socket's path has room for little more than 100 bytes.
void makeSocket(const std::string& directory, const std::string& name)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    QVERIFY(fd >= 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::copy(name.begin(), name.end(), address.sun_path);
    char* previous = ::getcwd(nullptr, 0);
    QVERIFY(previous && ::chdir(directory.c_str()) == 0);
    const int bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    QVERIFY(::chdir(previous) == 0);
    std::free(previous);
    ::close(fd);
    QCOMPARE(bound, 0);
}

// The immutable attribute: nothing can be created in such a directory, and
// such a file cannot be replaced or removed, by root either. Cleared again on
// every way out, so the temporary tree can go.
class Immutable {
public:
    explicit Immutable(std::string path)
        : path_(std::move(path))
    {
        applied_ = set(true);
    }
    ~Immutable()
    {
        if (applied_)
            set(false);
    }
    bool applied() const { return applied_; }

private:
    bool set(bool on)
    {
        const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return ok;
    }

    std::string path_;
    bool applied_ = false;
};

} // namespace

class TestFaults : public QObject, protected test::RunWindowTrees {
    Q_OBJECT
private:
    // One set, selected, with its values loaded as the opener loads them.
    void selectSet(const std::string& destination)
    {
        env->writeSetFile(section(kRunSetId, setBody({"Docs", src, destination})));
        mainForm = std::make_unique<TForm1>(env->sets());
        mainForm->RefreshSetList();
        mainForm->SelectRow(0);
    }

    // The backup copy holds the source's bytes and has its age.
    static void verifyCopy(const std::string& source, const std::string& copy)
    {
        struct stat st {};
        QVERIFY2(::lstat(copy.c_str(), &st) == 0, copy.c_str());
        QVERIFY2(S_ISREG(st.st_mode), copy.c_str());
        QVERIFY2(readFile(copy) == readFile(source), copy.c_str());
        QCOMPARE(platform::fileAge(copy), platform::fileAge(source));
    }

    static QStringList texts()
    {
        QStringList out;
        for (const ShownMessage& m : shownMessages())
            out << m.text;
        return out;
    }

private slots:
    void init() { makeTrees(); }
    void cleanup() { endTest(); }

    void oddEntriesAndNamesAreBackedUpByteExact()
    {
        // Regular files under every kind of name the file system allows.
        const std::vector<std::string> names = {
            "plain.bin",
            std::string(251, 'n') + ".txt", // 255 bytes, the longest name
            "new\nline.txt",
            "carriage\rreturn.txt",
            "back\\slash.txt",
            "\\",
            "\xff\xfe invalid \x80 UTF-8",
            "caf\xc3\xa9 ok.txt",
            "semi;colon.txt",
            "wild*card?.txt",
            "colon:and\"quote<>|.txt",
            " leading and trailing blank ",
            "empty",
            std::string(255, '\xe9'),
            "sub dir/inner.txt",
            "\xff dir/" + std::string(255, 'x'),
            std::string(255, 'D') + "/" + std::string(255, 'f'),
            "new\ndir/a.txt",
        };
        unsigned seed = 0;
        for (const std::string& name : names) {
            ++seed;
            fileAt(src + "/" + name, name == "empty" ? std::string() : binaryContent(3 * 4097 + seed, seed),
                   kNew + 2 * seed);
        }
        // What is never backed up: special files, links that lead nowhere or
        // round in circles, links to directories, hidden entries.
        QCOMPARE(::mkfifo((src + "/fifo").c_str(), 0666), 0); // a blocking open would hang the run
        makeSocket(src, "sock");
        QCOMPARE(::symlink("loop", (src + "/loop").c_str()), 0);
        QCOMPARE(::symlink("loop-b", (src + "/loop-a").c_str()), 0);
        QCOMPARE(::symlink("loop-a", (src + "/loop-b").c_str()), 0);
        QCOMPARE(::symlink("..", (src + "/sub dir/up").c_str()), 0);
        QCOMPARE(::symlink("nowhere", (src + "/dangling").c_str()), 0);
        QCOMPARE(::symlink("fifo", (src + "/link to fifo").c_str()), 0);
        fileAt(src + "/.hidden", "hidden", kNew);
        // A link to a file counts as that file.
        QCOMPARE(::symlink("plain.bin", (src + "/link.bin").c_str()), 0);

        selectSet(dst);
        auto form = openWindow();
        std::vector<std::string> expected;
        for (const std::string& name : names)
            expected.push_back(src + "/" + name);
        expected.push_back(src + "/link.bin");
        std::vector<std::string> listed = pendingEntries(*form);
        std::sort(listed.begin(), listed.end());
        std::sort(expected.begin(), expected.end());
        QCOMPARE(listed, expected);

        OverallPerFile overall(*form);
        QVERIFY(startAndWaitForPass(*form));
        QCOMPARE(texts(), QStringList());
        QCOMPARE(pendingOf(*form).count(), 0);
        QCOMPARE(runButtons(*form), QStringLiteral("--C")); // finished
        QCOMPARE(controls(*form).ProgressBar2->value(), 100);
        QCOMPARE(overall.last(), 100); // every byte listed was accounted
        for (const std::string& name : names)
            verifyCopy(src + "/" + name, bak + "/" + name);
        verifyCopy(src + "/plain.bin", bak + "/link.bin");
        // Nothing else reached the backup: no special file, no link, no
        // hidden or temporary file.
        QCOMPARE(namesIn(bak + "/sub dir"), std::vector<std::string> {"inner.txt"});
        for (const char* skipped : {"fifo", "sock", "loop", "loop-a", "loop-b", "dangling", "link to fifo", ".hidden"})
            QVERIFY2(!exists(bak + "/" + skipped), skipped);
        std::vector<std::string> top {"link.bin"};
        for (const std::string& name : names)
            top.push_back(name.substr(0, name.find('/')));
        std::sort(top.begin(), top.end());
        top.erase(std::unique(top.begin(), top.end()), top.end());
        QCOMPARE(namesIn(bak), top);
    }

    void pathsAtThePlatformsLimit()
    {
        // The run forms a backup path as the backup directory (which ends in
        // a separator), a separator and the name, so it is one byte longer
        // than the source file's path here (source parent and destination
        // have the same length).
        ensureSameLength();
        const std::size_t limit = PATH_MAX - 1; // bytes in a path, its end aside
        const std::string deep = deepDirectory(src + "/deep", limit - 3);
        fileAt(deep + "/a", "fits exactly", kNew); // a backup path of `limit` bytes
        fileAt(deep + "/ab", "one byte too long", kNew); // beyond: cannot be created
        fileAt(src + "/zz/after.txt", "the rest goes on", kNew);
        fileAt(src + "/top.txt", "first", kNew);

        selectSet(dst);
        auto form = openWindow();
        QCOMPARE(pendingEntries(*form),
                 (std::vector<std::string> {src + "/top.txt", deep + "/a", deep + "/ab", src + "/zz/after.txt"}));
        std::unique_ptr<OverallPerFile> overall = std::make_unique<OverallPerFile>(*form);
        QVERIFY(startAndWaitForPass(*form));

        // The copy that cannot be created is skipped without a message box (the run report lists it) and not
        // accounted; the run goes on to the end.
        QCOMPARE(texts(), QStringList());
        QCOMPARE(runButtons(*form), QStringLiteral("--C"));
        const std::string backupDeep = dst + deep.substr(src.size() - 5); // ".../Docs/deep/..."
        QCOMPARE(backupDeep.size(), limit - 3);
        verifyCopy(deep + "/a", backupDeep + "/a");
        verifyCopy(src + "/zz/after.txt", bak + "/zz/after.txt");
        verifyCopy(src + "/top.txt", bak + "/top.txt");
        QCOMPARE(namesIn(backupDeep), std::vector<std::string> {"a"});
        QCOMPARE(overall->last(), 66); // 50 bytes listed, 33 accounted: all but ab's 17

        // A destination a few bytes longer puts the backup directory itself
        // beyond the limit: a folder that cannot be made for its length,
        // where others can. Every file below it is skipped without a message box (the report lists it),
        // and the pass goes on.
        const std::string longer = env->dir() / "dst-longer";
        makeDirs(longer);
        clearShownMessages();
        form.reset();
        selectSet(longer);
        form = openWindow();
        overall = std::make_unique<OverallPerFile>(*form);
        QVERIFY(startAndWaitForPass(*form));
        const std::string longDirectory = longer + "/" + deep.substr(src.size() - 4) + "/";
        QVERIFY(longDirectory.size() > limit);
        QCOMPARE(texts(), QStringList());
        QCOMPARE(runButtons(*form), QStringLiteral("--C")); // finished
        verifyCopy(src + "/top.txt", longer + "/Docs/top.txt");
        verifyCopy(src + "/zz/after.txt", longer + "/Docs/zz/after.txt");
        QCOMPARE(overall->last(), 42); // 21 of 50 bytes: neither a's 12 nor ab's 17
    }

    void sourcesThatChangeAfterListing()
    {
        fileAt(src + "/a.txt", "a", kNew);
        fileAt(src + "/gone/x.txt", "x", kNew);
        fileAt(src + "/gone/y.txt", "y", kNew);
        fileAt(src + "/noread.txt", "unreadable by mode", kNew);
        fileAt(src + "/piped.txt", "becomes a FIFO", kNew);
        fileAt(src + "/swapped.txt", "becomes a directory", kNew);
        fileAt(src + "/z.txt", "z", kNew);
        QCOMPARE(::chmod((src + "/noread.txt").c_str(), 0), 0);
        selectSet(dst);
        auto form = openWindow();
        QCOMPARE(pendingOf(*form).count(), 7);

        removeTree(src + "/gone");
        removeTree(src + "/swapped.txt");
        makeDirs(src + "/swapped.txt/inner");
        removeTree(src + "/piped.txt");
        QCOMPARE(::mkfifo((src + "/piped.txt").c_str(), 0666), 0); // opening it for reading would block
        for (int i = 0; i < 4; ++i)
            setNextAnswer(mrOk);
        OverallPerFile overall(*form);
        QVERIFY(startAndWaitForPass(*form));

        // Each one that is no longer a file is reported and passed over.
        QCOMPARE(texts(), (QStringList {sourceGone(src + "/piped.txt"), sourceGone(src + "/swapped.txt"),
                                        sourceGone(src + "/gone/x.txt"), sourceGone(src + "/gone/y.txt")}));
        QCOMPARE(runButtons(*form), QStringLiteral("--C")); // finished
        verifyCopy(src + "/a.txt", bak + "/a.txt");
        verifyCopy(src + "/z.txt", bak + "/z.txt");
        QVERIFY(!exists(bak + "/swapped.txt"));
        QVERIFY(!exists(bak + "/piped.txt"));
        QVERIFY(!exists(bak + "/gone/x.txt"));

        // A file without read permission: root reads it anyway and backs it
        // up; anyone else cannot open it, and it is skipped without a message box
        // and not accounted.
        const int fd = ::open((src + "/noread.txt").c_str(), O_RDONLY);
        const bool readable = fd >= 0;
        if (fd >= 0)
            ::close(fd);
        ::chmod((src + "/noread.txt").c_str(), 0644);
        if (readable) {
            verifyCopy(src + "/noread.txt", bak + "/noread.txt");
            QCOMPARE(overall.last(), 36); // 20 of the 55 bytes listed
        } else {
            QVERIFY(!exists(bak + "/noread.txt"));
            QCOMPARE(overall.last(), 4); // 2 of the 55 bytes listed
        }
        QCOMPARE(namesIn(bak),
                 (std::vector<std::string>(readable ? std::vector<std::string> {"a.txt", "gone", "noread.txt", "z.txt"}
                                                    : std::vector<std::string> {"a.txt", "gone", "z.txt"})));
    }

    void aDestinationThatRefusesNewFiles()
    {
        // An immutable destination: nothing can be created in it, also by
        // root. A backup folder that cannot be made there halts the pass with
        // its message (other folders could not be made either).
        {
            Immutable probe(env->dir().path());
            if (!probe.applied())
                QSKIP("the immutable attribute cannot be set here (file system or missing capability)");
        }
        fileAt(src + "/a.txt", "new a", kNew);
        fileAt(src + "/b.txt", "new b", kNew);
        selectSet(dst);
        {
            auto form = openWindow();
            Immutable frozen(dst);
            setNextAnswer(mrOk);
            QVERIFY(startAndWaitForPass(*form));
            QCOMPARE(texts(), QStringList {shown("I can't create directory :" + bak + "/\r\nProcess aborted !")});
            QCOMPARE(pendingOf(*form).count(), 2);
            QCOMPARE(runButtons(*form), QStringLiteral("-PC")); // halted
        }
        QVERIFY(!exists(bak));

        // A backup folder that takes no new file: the older copy, which may
        // be written, is written over in place; a new copy cannot be made
        // and is skipped without a message box; the run report lists it.
        clearShownMessages();
        fileAt(bak + "/a.txt", "old a", kOld);
        {
            auto form = openWindow();
            Immutable frozen(bak);
            OverallPerFile overall(*form);
            QVERIFY(startAndWaitForPass(*form));
            QCOMPARE(texts(), QStringList());
            QCOMPARE(runButtons(*form), QStringLiteral("--C")); // finished
            QCOMPARE(overall.last(), 50); // a's 5 of the 10 bytes listed
        }
        verifyCopy(src + "/a.txt", bak + "/a.txt");
        QCOMPARE(namesIn(bak), std::vector<std::string> {"a.txt"});
    }

    void anImmutableOlderCopyIsSkippedLikeAReadOnlyOne()
    {
        // A backup copy that cannot be written, by root either: kept as it
        // is, without a message box and without accounting (the run report lists it), and the run goes on.
        fileAt(src + "/a.txt", "new a", kNew);
        fileAt(src + "/b.txt", "new b", kNew);
        fileAt(bak + "/a.txt", "old a", kOld);
        Immutable frozen(bak + "/a.txt");
        if (!frozen.applied())
            QSKIP("the immutable attribute cannot be set here (file system or missing capability)");
        selectSet(dst);
        auto form = openWindow();
        OverallPerFile overall(*form);
        QVERIFY(startAndWaitForPass(*form));
        QCOMPARE(texts(), QStringList());
        QCOMPARE(runButtons(*form), QStringLiteral("--C"));
        QCOMPARE(readFile(bak + "/a.txt"), std::string("old a"));
        QCOMPARE(mtimeOf(bak + "/a.txt"), kOld);
        verifyCopy(src + "/b.txt", bak + "/b.txt");
        QCOMPARE(overall.last(), 50); // b's 5 of the 10 bytes listed
        QCOMPARE(namesIn(bak), (std::vector<std::string> {"a.txt", "b.txt"}));
    }

    void aTruncatedCopyShowsNotCurrentAndIsRepaired()
    {
        const std::string content = binaryContent(100000, 7);
        fileAt(src + "/data.bin", content, kNew);
        fileAt(src + "/other.txt", "untouched", kNew);
        env->writeSetFile(section(kRunSetId, setBody({"Docs", src, dst, "yes", "*.*", "earlier"})));
        mainForm = std::make_unique<TForm1>(env->sets());
        mainForm->FormActivate();
        QCOMPARE(mainForm->RowImageIndex(0), int(NotCurrent));
        mainForm->SelectRow(0);
        onNextRunWindowStartAndClose();
        mainForm->ListView1DblClick();
        QCOMPARE(mainForm->RowImageIndex(0), int(Current));
        verifyCopy(src + "/data.bin", bak + "/data.bin");

        // Damaged behind the program's back: shorter, same time.
        QCOMPARE(::truncate((bak + "/data.bin").c_str(), 4097), 0);
        setMtime(bak + "/data.bin", kNew);
        QCOMPARE(platform::fileAge(bak + "/data.bin"), platform::fileAge(src + "/data.bin"));
        const std::int64_t otherTime = mtimeOf(bak + "/other.txt");
        mainForm->FormActivate();
        QCOMPARE(mainForm->RowImageIndex(0), int(NotCurrent));

        // The next run copies it again without asking.
        mainForm->SelectRow(0);
        onNextRunWindowStartAndClose();
        mainForm->ListView1DblClick();
        QCOMPARE(texts(), QStringList());
        verifyCopy(src + "/data.bin", bak + "/data.bin");
        QCOMPARE(mtimeOf(bak + "/other.txt"), otherTime);
        QCOMPARE(mainForm->RowImageIndex(0), int(Current));
        QCOMPARE(namesIn(bak), (std::vector<std::string> {"data.bin", "other.txt"}));
    }

private:
    // The source parent ("<dir>/src/") and the destination with its
    // separator ("<dir>/dst/") have the same length, so a backup path is as
    // long as its source path plus the doubled separator.
    void ensureSameLength() const { QCOMPARE((env->dir() / "src/").size(), (dst + "/").size()); }
};

QTEST_MAIN(TestFaults)
#include "run_window_faults_test.moc"
