// Faults that need a process of their own. The program killed (SIGKILL) while
// it works: in the middle of copying a large file, and while a command writes
// the set file. And a destination whose file system fills up during a copy.
// A child process runs the real windows offscreen (this test program started
// again with "--child"); the test kills it, or reads its report, and looks at
// what is on the disk.
#include <QApplication>
#include <QPushButton>
#include <QProgressBar>
#include <QtTest>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <random>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "fault_support.h"
#include "platform/copy_files.h"
#include "platform/files.h"
#include "run/copy_step.h"
#include "ui/run/TForm4.h"
#include "ui/run/pending_list.h"
#include "sets/profile_file.h"
#include "status/set_status.h"
#include "support/gui_support.h"
#include "support/held_file.h"
#include "run_window_trees.h"
#include "ui/main/TForm1.h"
#include "ui/editor/TForm2.h"
#include "ui/common/dialogs.h"

extern char** environ;

using namespace arvento;
using namespace arvento::ui;
using namespace arvento::test;

namespace {

const std::string kSetId = "E0000000-0000-0000-0000-0000000000FF";
constexpr std::size_t kLargeFile = 24u << 20;

void say(const std::string& line)
{
    const std::string text = line + "\n";
    (void)!::write(STDOUT_FILENO, text.data(), text.size());
}

int rowOf(const TForm1& main, const std::string& id)
{
    for (int i = 0; !main.SetIdAt(i).empty(); ++i)
        if (main.SetIdAt(i) == id)
            return i;
    return -1;
}

// --- the child -----------------------------------------------------------

// A run window whose list is complete.
bool listedRunWindow(QWidget* w)
{
    auto* form = qobject_cast<TForm4*>(w);
    return form && listed(form);
}

// Runs the set through the main window. The parent holds the copy in one of
// its reads and kills this process there; a run that ends says so.
int childCopy(const SetFileLocation& sets)
{
    TForm1 main(sets);
    main.RefreshSetList();
    main.SelectRow(0);
    OnNextModalWhen(listedRunWindow, [](QWidget* w) {
        auto* form = qobject_cast<TForm4*>(w);
        startAndWaitForPass(*form);
        controls(*form).Button3->click();
    });
    main.ListView1DblClick();
    say("finished");
    return 3;
}

// Repeats one command that writes the set file, for ever.
int childCommand(const SetFileLocation& sets, const std::string& command)
{
    TForm1 main(sets);
    main.RefreshSetList();
    say("ready");
    for (int round = 0;; ++round) {
        const int row = rowOf(main, kSetId);
        if (command == "edit") {
            // The editor's OK: erase the section and write its five keys.
            main.SelectRow(row);
            TForm2 editor(&main, EditorRequest {EditorMode::Edit, main.SelectedSetId(), main.SelectedCaption(), sets,
                                                [&main] { main.FormActivate(); }});
            editor.show(); // takes note of the set being edited
            controls(editor).Edit1->setText(controls(editor).Edit1->text() == QStringLiteral("Alpha")
                                                ? QStringLiteral("Beta")
                                                : QStringLiteral("Alpha"));
            editor.Button3Click();
        } else if (command == "remove") {
            // Remove set, confirmed; then the set is put back as it was.
            if (row >= 0) {
                main.SelectRow(row);
                setNextAnswer(mrYes);
                main.Removetask1Click();
            }
            ProfileFile file(sets.path());
            for (const char* key : {"setname", "source", "sub", "filter", "destination", "date"})
                file.WriteString(kSetId, key, key == std::string("setname") ? "Target" : std::string(key) + " value");
            file.flush();
            main.RefreshSetList();
        } else if (command == "stamp") {
            // Start in the run window stamps the date; a marker in between
            // makes every stamp a change.
            {
                ProfileFile file(sets.path());
                file.WriteString(kSetId, "date", "marker");
                file.flush();
            }
            main.SelectRow(row);
            const RunRequest request {ReadSet(ProfileFile(sets.path()), kSetId), main.SelectedCaption(),
                                      main.frameGeometry().topLeft(), sets};
            TForm4 form(&main, request);
            form.FormActivate();
            waitForListing(form);
            // Start as such: the source holds no file, so the button stays disabled.
            QSignalSpy ended(&form, &TForm4::passEnded);
            form.Button4Click();
            ended.wait(kRunWindowWait);
        }
    }
}

// A destination on a small file system of its own (a private mount of a
// 1 MiB tmpfs, seen by this process only) with an old backup copy; the source
// grows after the listing, so the free-space check passes and the copy runs
// out of room part-way. Reports what the window showed and what the
// destination holds, since nobody else can see it.
bool mountSmallFileSystem(const std::string& destination)
{
    // Before any thread exists: a new mount namespace needs a process of one thread.
    return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
           && ::mount("arvento-test", destination.c_str(), "tmpfs", 0, "size=1m,mode=0755") == 0;
}

int childFullDisk(const SetFileLocation& sets, const std::string& destination)
{
    const std::string sourceDir = ReadSet(ProfileFile(sets.path()), kSetId).source;
    const std::string backup = destination + "/Docs";
    fileAt(backup + "/big.bin", "the previous good backup copy", kOld);

    TForm1 main(sets);
    main.RefreshSetList();
    main.SelectRow(0);
    OnNextModalWhen(listedRunWindow, [sourceDir](QWidget* w) {
        auto* form = qobject_cast<TForm4*>(w);
        const std::string source = sourceDir + "/big.bin";
        fileAt(source, binaryContent(4u << 20, 5), kNew);
        setNextAnswer(mrOk); // the error box
        if (!startAndWaitForPass(*form))
            say("the pass did not end");
        for (const ShownMessage& m : shownMessages()) {
            std::string text = m.text.toStdString();
            for (std::size_t at; (at = text.find_first_of("\r\n")) != std::string::npos;)
                text.replace(at, 1, " ");
            say("message " + text);
        }
        say("listed " + std::to_string(pendingOf(*form).count()));
        say(std::string("buttons ") + (controls(*form).Button4->isEnabled() ? "S" : "-")
            + (controls(*form).Button1->isEnabled() ? "P" : "-") + (controls(*form).Button3->isEnabled() ? "C" : "-"));
        controls(*form).Button3->click();
    });
    main.ListView1DblClick();
    say("old " + readFile(backup + "/big.bin"));
    std::string names;
    for (const std::string& name : namesIn(backup))
        names += name + " ";
    say("names " + names);
    say("done");
    return 0;
}

int childMain(int argc, char** argv)
{
    // Never outlive the test, nor hang if it forgets this child.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::alarm(120);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (argc < 5)
        return 2;
    const std::string mode = argv[2];
    if (mode == "full" && !mountSmallFileSystem(argv[4])) {
        say(std::string("unsupported: ") + std::strerror(errno));
        return 4;
    }
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    answerMessageBoxesFromTheQueue(); // an unexpected message box does not wait
    const SetFileLocation sets(argv[3]);
    if (mode == "copy")
        return childCopy(sets);
    if (mode == "full")
        return childFullDisk(sets, argv[4]);
    return childCommand(sets, argv[4]);
}

// --- the parent's side -----------------------------------------------------

class Child {
public:
    explicit Child(const std::vector<std::string>& args)
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        const std::string exe = QCoreApplication::applicationFilePath().toStdString();
        std::vector<std::string> all {exe, "--child"};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (::posix_spawn(&pid_, exe.c_str(), &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        out_ = fds[0];
    }
    ~Child()
    {
        kill();
        if (out_ >= 0)
            ::close(out_);
    }
    bool started() const { return pid_ > 0; }
    int output() const { return out_; }

    // The next line the child writes; empty when it ended or took too long.
    std::string readLine(int timeoutMs = 60000)
    {
        std::string line;
        for (;;) {
            pollfd p {out_, POLLIN, 0};
            if (::poll(&p, 1, timeoutMs) <= 0)
                return {};
            char c;
            if (::read(out_, &c, 1) != 1)
                return {};
            if (c == '\n')
                return line;
            line += c;
        }
    }

    // SIGKILL, and the child reaped. True when it died of that signal (and
    // not earlier of something else).
    bool kill()
    {
        if (pid_ <= 0)
            return false;
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
};

// Watches a directory for files being created, closed after writing, and
// renamed into place.
class DirectoryWatch {
public:
    explicit DirectoryWatch(const std::string& dir)
    {
        fd_ = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (fd_ >= 0)
            ::inotify_add_watch(fd_, dir.c_str(), IN_CREATE | IN_CLOSE_WRITE | IN_MOVED_TO);
    }
    ~DirectoryWatch()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool ok() const { return fd_ >= 0; }

    // Waits for an event of the mask on a name for which `wanted` holds.
    bool waitFor(std::uint32_t mask, const std::function<bool(const std::string&)>& wanted, int timeoutMs)
    {
        alignas(inotify_event) char buffer[8192];
        for (;;) {
            pollfd p {fd_, POLLIN, 0};
            if (::poll(&p, 1, timeoutMs) <= 0)
                return false;
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                if ((e->mask & mask) && e->len > 0 && wanted(e->name))
                    return true;
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        }
    }

private:
    int fd_ = -1;
};

} // namespace

class TestProcessFaults : public QObject, protected test::RunWindowTrees {
    Q_OBJECT
private:
    // Names in the set file's directory other than the set file and the
    // settings store: what a killed write left behind.
    std::vector<std::string> strays() const
    {
        std::vector<std::string> out;
        for (const std::string& name : namesIn(env->dir().path()))
            if (name != "arvento.ini" && name != "config" && name != "src" && name != "dst")
                out.push_back(name);
        return out;
    }

private slots:
    void init() { makeTrees(); }
    void cleanup()
    {
        QCOMPARE(pendingAnswers(), 0);
        removeTrees();
    }

    void killedWhileCopyingALargeFile_data()
    {
        QTest::addColumn<double>("fraction");
        QTest::newRow("first chunks") << 0.001;
        QTest::newRow("half way") << 0.5;
        QTest::newRow("last chunks") << 0.999;
    }
    void killedWhileCopyingALargeFile()
    {
        QFETCH(double, fraction);
        const std::string content = binaryContent(kLargeFile, 3);
        const std::string oldCopy = "the previous good backup copy";
        fileAt(src + "/big.bin", content, kNew);
        fileAt(bak + "/big.bin", oldCopy, kOld);
        env->writeSetFile(section(kSetId, setBody({"Docs", src, dst, "yes", "*.*", "earlier"})));

        // Killed while the copy is in hand: held in the read that follows
        // the first `threshold` bytes, one chunk per read.
        const auto threshold = static_cast<long long>(fraction * kLargeFile);
        const long long chunksRead = (threshold + kCopyChunk - 1) / kCopyChunk;
        const long long written = chunksRead * static_cast<long long>(kCopyChunk);
        QVERIFY(written >= threshold && written < static_cast<long long>(kLargeFile));
        {
            HeldFile held(src + "/big.bin", HeldFile::Access::Read, chunksRead + 1);
            if (!held.ok())
                QSKIP("a file's reading cannot be held here (fanotify needs CAP_SYS_ADMIN)");
            Child child({"copy", env->setFile(), "-"});
            QVERIFY(child.started());
            QVERIFY2(QTest::qWaitFor([&] { return held.holding(); }, 60000), child.readLine(0).c_str());
            QVERIFY(child.kill());
        }

        // The old copy is untouched; the half-made copy lies beside it under
        // a hidden name of its own; the date stamp had reached the disk.
        QCOMPARE(readFile(bak + "/big.bin"), oldCopy);
        QCOMPARE(mtimeOf(bak + "/big.bin"), kOld);
        const std::vector<std::string> names = namesIn(bak);
        QCOMPARE(names.size(), std::size_t(2));
        QVERIFY(platform::isCopyLeftoverName(names[0]));
        // It holds what was read, less the chunks gathered for the next write.
        const auto leftover = static_cast<long long>(platform::fileSize(bak + "/" + names[0]));
        QVERIFY(leftover <= written);
        QVERIFY(leftover >= written - static_cast<long long>(kCopyChunk * kChunksPerWrite));
        QVERIFY(ProfileFile(env->setFile()).ReadString(kSetId, "date", "earlier") != "earlier");

        // The next run: the set is not current; it copies the file whole and
        // clears the leftover.
        TForm1 main(env->sets());
        main.FormActivate();
        QCOMPARE(main.RowImageIndex(0), int(NotCurrent));
        main.SelectRow(0);
        onNextRunWindowStartAndClose();
        main.ListView1DblClick();
        QVERIFY(shownMessages().empty());
        QVERIFY(readFile(bak + "/big.bin") == content);
        QCOMPARE(platform::fileAge(bak + "/big.bin"), platform::fileAge(src + "/big.bin"));
        QCOMPARE(namesIn(bak), std::vector<std::string> {"big.bin"});
        QCOMPARE(main.RowImageIndex(0), int(Current));
    }

    void aDestinationThatFillsUpDuringACopy()
    {
        // Listed small, it grows to more than the destination's file system
        // holds before Start, so the free-space check passes and the copy
        // fails part-way with a full disk.
        fileAt(src + "/big.bin", "small", kNew);
        fileAt(src + "/z.txt", "z", kNew);
        env->writeSetFile(section(kSetId, setBody({"Docs", src, dst, "yes", "*.*", "earlier"})));
        Child child({"full", env->setFile(), dst});
        QVERIFY(child.started());
        std::vector<std::string> report;
        for (std::string line; (line = child.readLine()) != "done";) {
            if (line.rfind("unsupported", 0) == 0)
                QSKIP(qPrintable(QStringLiteral("no private small file system here: ") + QString::fromStdString(line)));
            QVERIFY2(!line.empty(), "the child ended without its report");
            report.push_back(line);
        }
        // The error box, the entry still listed at the top, halted; the old
        // copy untouched and no temporary file taking up the room.
        const std::vector<std::string> expected = {
            "message Unable to write to " + bak + "/big.bin: No space left on device.",
            "listed 2",
            "buttons -PC",
            "old the previous good backup copy",
            "names big.bin ",
        };
        QCOMPARE(report, expected);
    }

    void killedWhileACommandWritesTheSetFile_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("editor OK") << QStringLiteral("edit");
        QTest::newRow("Remove set") << QStringLiteral("remove");
        QTest::newRow("date stamp") << QStringLiteral("stamp");
    }
    void killedWhileACommandWritesTheSetFile()
    {
        QFETCH(QString, command);
        const std::string cmd = command.toStdString();

        // Many sets with long values, so that a write takes a while; the set
        // the command works on is the last.
        std::string others;
        for (int i = 0; i < 40; ++i) {
            char id[37];
            std::snprintf(id, sizeof id, "E0000000-0000-0000-0000-%012d", i);
            others += section(id, setBody({"Set " + std::to_string(i), "/nonexistent/" + std::string(1500, 's'),
                                           "/nonexistent/" + std::string(500, 'd'), "yes", "*.*", "01/02/2003"}));
        }
        makeDirs(src + "/empty");
        const std::string targetBody
            = cmd == "remove" ? "setname=Target\r\nsource=source value\r\nsub=sub value\r\nfilter=filter value\r\n"
                                "destination=destination value\r\ndate=date value\r\n"
                              : setBody({"Target", src + "/empty", dst, "yes", "*.*", "earlier"});
        const std::string initial = others + section(kSetId, targetBody);
        env->writeSetFile(initial);

        // What the file may hold after a kill: the content before a command
        // or after one, whole.
        const auto complete = [&](const std::string& file) -> bool {
            if (file == initial)
                return true;
            if (cmd == "edit") {
                for (const char* name : {"Alpha", "Beta"})
                    if (file == others + section(kSetId, setBody({name, src + "/empty", dst})))
                        return true;
                return false;
            }
            if (cmd == "remove")
                return file == others;
            // stamp: the set's last line is its date, "marker" or a date text.
            const std::string head = others + section(kSetId, setBody({"Target", src + "/empty", dst})) + "date=";
            if (file.size() <= head.size() + 2 || file.compare(0, head.size(), head) != 0 || !file.ends_with("\r\n"))
                return false;
            const std::string value = file.substr(head.size(), file.size() - head.size() - 2);
            return value.find_first_of("\r\n") == std::string::npos;
        };

        // Killed at random moments, and at once when the new file is created,
        // when it has been written, and when it has been renamed into place.
        enum Moment { Random, Created, Written, Renamed };
        const struct {
            Moment moment;
            int rounds;
        } plan[] = {{Random, 16}, {Created, 6}, {Written, 4}, {Renamed, 4}};
        std::mt19937 random(std::random_device {}());
        int kills = 0, changed = 0, interrupted = 0;
        for (const auto& step : plan) {
            for (int round = 0; round < step.rounds; ++round) {
                const std::string before = env->readSetFile();
                DirectoryWatch watch(env->dir().path());
                QVERIFY(watch.ok());
                Child child({"command", env->setFile(), cmd});
                QVERIFY(child.started());
                QCOMPARE(child.readLine(), std::string("ready"));
                const auto notSetFile = [](const std::string& name) { return name != "arvento.ini"; };
                const auto setFile = [](const std::string& name) { return name == "arvento.ini"; };
                switch (step.moment) {
                case Random:
                    QTest::qSleep(std::uniform_int_distribution<int>(0, 60)(random));
                    break;
                case Created:
                    QVERIFY(watch.waitFor(IN_CREATE, notSetFile, 30000));
                    break;
                case Written:
                    QVERIFY(watch.waitFor(IN_CLOSE_WRITE, notSetFile, 30000));
                    break;
                case Renamed:
                    QVERIFY(watch.waitFor(IN_MOVED_TO, setFile, 30000));
                    break;
                }
                QVERIFY(child.kill());
                ++kills;

                const std::string after = env->readSetFile();
                QVERIFY2(complete(after), qPrintable(QStringLiteral("moment %1, round %2: the set file holds %3 bytes")
                                                         .arg(int(step.moment))
                                                         .arg(round)
                                                         .arg(after.size())));
                changed += after != before;
                // A write cut short leaves its temporary file, never a mix.
                const std::vector<std::string> left = strays();
                interrupted += !left.empty();
                for (const std::string& name : left)
                    removeTree(env->dir() / name);
            }
        }
        qInfo("%s: %d kills, %d after the file had changed, %d cut a write short", cmd.c_str(), kills, changed,
              interrupted);
    }
};

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "--child") == 0)
        return childMain(argc, argv);
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestProcessFaults test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "run_window_process_faults_test.moc"
