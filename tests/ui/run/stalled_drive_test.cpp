// The windows over a destination that stops answering: a real FUSE file
// system (tests/support/stall_fs.c) holds every write, or every look-up,
// until the test lets it go. While a write is held the run window keeps
// processing events and shows what the worker got to, Stop is taken, and
// after a while Close is offered with the path it waits for; once the drive
// answers again, the pass ends with exact copies. While a look-up is held the
// main window's refresh keeps the window's events going, shows itself busy,
// and can be closed, leaving the stuck walk behind. The same file system
// also stands in for a share that reports no size, onto which a run is not
// refused. Skipped where FUSE cannot be used.
#include <QGroupBox>
#include <QLabel>
#include <QTreeWidget>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "support/gui_support.h"
#include "support/run_window.h"
#include "support/set_files.h"
#include "support/temp_dir.h"
#include "support/window_controls.h"
#include "ui/main/TForm1.h"
#include "ui/run/TForm4.h"

using namespace arvento;
using namespace arvento::test;
using namespace arvento::ui;

namespace {

bool isMountPoint(const std::string& path)
{
    struct stat here {};
    struct stat above {};
    return ::stat(path.c_str(), &here) == 0 && ::stat((path + "/..").c_str(), &above) == 0
           && here.st_dev != above.st_dev;
}

} // namespace

class TestStalledDrive : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<GuiEnvironment> env;
    std::string backing, mount, control, src;
    QProcess fs;

    void unmount()
    {
        if (isMountPoint(mount))
            QProcess::execute(QStringLiteral("fusermount3"), {QStringLiteral("-u"), QString::fromStdString(mount)});
        fs.waitForFinished(5000);
    }

    // The set "Docs" from the source onto the mounted drive.
    RunRequest requestOntoTheMount() const
    {
        RunRequest request;
        request.set.id = kRunSetId;
        request.set.name = "Docs";
        request.set.source = src;
        request.set.destination = mount;
        request.set.filter = "*.*";
        request.set.sub = "yes";
        request.caption = QStringLiteral("Docs");
        request.setFile = env->sets();
        return request;
    }

private slots:
    void init()
    {
#ifndef ARVENTO_STALL_FS
        QSKIP("stall_fs was not built (no libfuse3)");
#else
        if (::access("/dev/fuse", R_OK | W_OK) != 0)
            QSKIP("no /dev/fuse here");
        env = std::make_unique<GuiEnvironment>();
        backing = env->dir() / "backing";
        mount = env->dir() / "mount";
        control = env->dir() / "control";
        src = env->dir() / "src/Docs";
        for (const std::string& d : {backing, mount, control, src})
            makeDirs(d);
        fs.start(QStringLiteral(ARVENTO_STALL_FS), {QString::fromStdString(backing), QString::fromStdString(mount),
                                                    QString::fromStdString(control), QStringLiteral("-f")});
        if (!QTest::qWaitFor([&] { return isMountPoint(mount); }, 10000))
            QSKIP("stall_fs could not mount here");
#endif
    }
    void cleanup()
    {
        ::unlink((control + "/hold-write").c_str());
        ::unlink((control + "/hold-lookup").c_str());
        ::unlink((control + "/no-size").c_str());
        unmount();
        env.reset();
    }

    void theWindowAnswersWhileAWriteIsHeldAndFinishesWhenReleased()
    {
        // Files large enough that a pass cannot be over before the hold is seen.
        std::vector<std::string> names = {"a.bin", "b.bin", "c.bin", "d.bin"};
        for (std::size_t i = 0; i < names.size(); ++i)
            writeFile(src + "/" + names[i], std::string(300000 + i, static_cast<char>('a' + i)));
        env->writeSetFile(setSection(kRunSetId, SetKeys("Docs", src, mount)));

        TForm4 form(nullptr, requestOntoTheMount());
        form.show();
        QTRY_VERIFY_WITH_TIMEOUT(form.property("listed").toBool(), 20000);
        const auto& c = controls(form);
        QCOMPARE(c.Label12->text(), QStringLiteral("4"));

        // The drive stops answering writes; Start.
        writeFile(control + "/hold-write", "");
        QSignalSpy ended(&form, &TForm4::passEnded);
        c.Button4->click();
        QTRY_VERIFY_WITH_TIMEOUT(exists(control + "/held"), 20000);

        // The window goes on: a timer of its own fires, and it shows the file
        // the worker is on, the Stop button enabled, Close not.
        bool ticked = false;
        QTimer::singleShot(20, &form, [&] { ticked = true; });
        QTRY_VERIFY_WITH_TIMEOUT(ticked, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(c.Label4->text(), QString::fromStdString(src + "/a.bin"), 5000);
        QVERIFY(c.Button1->isEnabled());
        QVERIFY(!c.Button3->isEnabled());
        QCOMPARE(ended.count(), 0);

        // Stop is taken at once, though the file in hand cannot finish.
        c.Button1->click();
        QVERIFY(!c.Button1->isEnabled());
        QVERIFY(c.Button4->isEnabled());
        // After a while without progress the window says what it waits for,
        // and may be closed.
        auto* waiting = form.findChild<QLabel*>(QStringLiteral("WaitingLabel"));
        QVERIFY(waiting);
        QTRY_VERIFY_WITH_TIMEOUT(c.Button3->isEnabled(), 20000);
        QVERIFY(waiting->isVisible());
        QVERIFY(waiting->toolTip().startsWith(QStringLiteral("Waiting for the drive: ")));
        QVERIFY(waiting->toolTip().contains(QStringLiteral("a.bin")));
        QCOMPARE(ended.count(), 0);

        // The drive answers again: the file in hand is finished, then the pass
        // stops as asked; Start again does the rest.
        ::unlink((control + "/hold-write").c_str());
        QVERIFY(ended.wait(30000));
        QVERIFY(!waiting->isVisible());
        QCOMPARE(readFile(backing + "/Docs/a.bin"), readFile(src + "/a.bin"));
        QCOMPARE(c.Label12->text(), QStringLiteral("3"));
        c.Button4->click();
        QVERIFY(ended.wait(30000));
        QCOMPARE(c.Label12->text(), QStringLiteral("0"));
        for (const std::string& name : names)
            QCOMPARE(readFile(backing + "/Docs/" + name), readFile(src + "/" + name));
        QCOMPARE(shownMessages().size(), std::size_t {0});
        c.Button3->click();
    }
    void theMainWindowAnswersWhileItsStatusWalkWaitsForTheDrive()
    {
        writeFile(src + "/a.txt", "alpha");
        env->writeSetFile(setSection(kRunSetId, SetKeys("Docs", src, mount, "yes", "*.*", "01/02/2003")));
        TForm1 form(env->sets());
        const auto& c = controls(form);
        writeFile(control + "/hold-lookup", "");
        // The checks run while the refresh waits for its walk, from the
        // window's own event loop.
        bool sawBusy = false;
        QTimer probe;
        QObject::connect(&probe, &QTimer::timeout, &form, [&] {
            if (!exists(control + "/held"))
                return;
            sawBusy = c.GroupBox1->title() == QStringLiteral("Sets - Calculating ...") && !c.ListView1->isEnabled()
                      && c.BitBtn1->isHidden();
            ::unlink((control + "/hold-lookup").c_str());
            probe.stop();
        });
        probe.start(10);
        form.FormActivate();
        QVERIFY(sawBusy);
        QCOMPARE(c.GroupBox1->title(), QStringLiteral("Sets"));
        QVERIFY(c.ListView1->isEnabled());
        QCOMPARE(form.RowImageIndex(0), 2); // not current: a.txt has no copy
        QVERIFY(!form.WorkLeftBehind());
    }

    void closingTheMainWindowLeavesAStuckWalkBehind()
    {
        writeFile(src + "/a.txt", "alpha");
        env->writeSetFile(setSection(kRunSetId, SetKeys("Docs", src, mount, "yes", "*.*", "01/02/2003")));
        TForm1 form(env->sets());
        form.show();
        writeFile(control + "/hold-lookup", "");
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, &form, [&] {
            if (exists(control + "/held")) {
                closer.stop();
                form.close();
            }
        });
        closer.start(10);
        form.FormActivate(); // returns once the window closes
        QVERIFY(!form.isVisible());
        QVERIFY(form.WorkLeftBehind());
        // The drive answers at last: the walk ends on its own.
        ::unlink((control + "/hold-lookup").c_str());
        QTRY_VERIFY_WITH_TIMEOUT(!form.WorkLeftBehind(), 20000);
    }
    void aDestinationThatReportsNoSizeIsNotRefused()
    {
        writeFile(src + "/a.txt", "six b.");
        env->writeSetFile(setSection(kRunSetId, SetKeys("Docs", src, mount)));
        // A share that gives no size: 0 blocks in all, 0 free.
        writeFile(control + "/no-size", "");
        TForm4 form(nullptr, requestOntoTheMount());
        form.show();
        QTRY_VERIFY_WITH_TIMEOUT(form.property("listed").toBool(), 20000);
        QSignalSpy ended(&form, &TForm4::passEnded);
        controls(form).Button4->click();
        QVERIFY(ended.wait(30000));
        QCOMPARE(shownMessages().size(), std::size_t {0});
        QCOMPARE(readFile(backing + "/Docs/a.txt"), std::string("six b."));
        controls(form).Button3->click();
    }
};

QTEST_MAIN(TestStalledDrive)
#include "stalled_drive_test.moc"
