// The run window's pending list and its list box on their own: entries keep
// their bytes, views hear of new entries once per event-loop turn, and the
// list box places, scrolls, selects and paints rows by number at any length.
#include <QApplication>
#include <QFile>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>
#include <string>
#include <vector>

#include "ui/run/pending_list.h"
#include "ui/run/pending_view.h"

using arvento::ui::PendingList;
using arvento::ui::PendingView;

namespace {

std::vector<std::string> entries(const PendingList& list)
{
    std::vector<std::string> out;
    for (int i = 0; i < list.count(); ++i)
        out.push_back(list.entry(i));
    return out;
}

void fill(PendingList& list, int count)
{
    for (int i = 0; i < count; ++i)
        list.append("/data/d" + std::to_string(i / 1000) + "/file " + std::to_string(i) + ".txt");
    list.publish();
}

} // namespace

class TestPendingList : public QObject {
    Q_OBJECT
private slots:
    void entriesKeepTheirBytes()
    {
        // Directories that come back after a subdirectory, a name with bytes
        // that are not UTF-8, a file in the root, a path without a separator.
        const std::vector<std::string> paths = {
            "/a/b/one.txt", "/a/b/two.txt", "/a/b/c/three", "/a/b/four",    std::string("/a/\xff\xfe name.bin"),
            "/root-file",   "relative.txt", "/a/b/c/",      "/a/b//double",
        };
        PendingList list;
        for (const std::string& path : paths)
            list.append(path);
        list.publish();
        QCOMPARE(entries(list), paths);
        for (int i = 0; i < list.count(); ++i)
            QCOMPARE(list.index(i).data().toString(), QFile::decodeName(QByteArray::fromStdString(paths[i])));
    }

    void viewsHearOfNewEntriesOncePerTurn()
    {
        PendingList list;
        QSignalSpy inserted(&list, &QAbstractItemModel::rowsInserted);
        for (int i = 0; i < 1000; ++i)
            list.append("/d/f" + std::to_string(i));
        // Held, and counted, but not shown yet.
        QCOMPARE(list.count(), 1000);
        QCOMPARE(list.rowCount(), 0);
        QCOMPARE(inserted.count(), 0);
        QCoreApplication::processEvents();
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(inserted.at(0).at(1).toInt(), 0);
        QCOMPARE(inserted.at(0).at(2).toInt(), 999);
        QCOMPARE(list.rowCount(), 1000);

        // publish() shows at once; the turn after it has nothing left to show.
        list.append("/d/last");
        list.publish();
        QCOMPARE(inserted.count(), 2);
        QCOMPARE(list.rowCount(), 1001);
        QCoreApplication::processEvents();
        QCOMPARE(inserted.count(), 2);
    }

    void entriesAreTakenFromTheTop()
    {
        PendingList list;
        QSignalSpy inserted(&list, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&list, &QAbstractItemModel::rowsRemoved);
        list.append("/d/a");
        list.append("/d/b");
        // An entry not shown yet is shown before it goes.
        list.removeFirst();
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(removed.count(), 1);
        QCOMPARE(entries(list), std::vector<std::string> {"/d/b"});
        QCOMPARE(list.rowCount(), 1);
        list.removeFirst();
        QVERIFY(list.empty());
        QCOMPARE(list.rowCount(), 0);
        list.removeFirst(); // nothing left: no change
        QCOMPARE(removed.count(), 2);

        // Emptied, the list takes new entries as before.
        list.append("/e/c");
        list.append("/d/a");
        list.publish();
        QCOMPARE(entries(list), (std::vector<std::string> {"/e/c", "/d/a"}));
        list.clear();
        QVERIFY(list.empty());
        QCOMPARE(list.rowCount(), 0);
    }

    void longListPlacesScrollsAndSelectsByRow()
    {
        PendingList list;
        PendingView view;
        view.setUniformItemSizes(true);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setModel(&list);
        view.resize(300, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        constexpr int kRows = 100000;
        fill(list, kRows);
        QCoreApplication::processEvents();

        const int pitch = view.sizeHintForRow(0);
        QVERIFY(pitch > 0);
        const int inView = view.viewport()->height() / pitch;
        QCOMPARE(view.verticalScrollBar()->maximum(), kRows - inView);
        QCOMPARE(view.visualRect(list.index(1)), QRect(0, pitch, view.viewport()->width(), pitch));
        QCOMPARE(view.indexAt(QPoint(5, 2 * pitch + 1)).row(), 2);
        QVERIFY(!view.indexAt(QPoint(5, -1)).isValid());

        // Keys move the current row and keep it in view.
        view.setFocus();
        view.setCurrentIndex(list.index(0));
        QTest::keyClick(&view, Qt::Key_End);
        QCOMPARE(view.currentIndex().row(), kRows - 1);
        QVERIFY(view.viewport()->rect().contains(view.visualRect(view.currentIndex())));
        QCOMPARE(view.indexAt(view.visualRect(view.currentIndex()).center()).row(), kRows - 1);
        QTest::keyClick(&view, Qt::Key_PageUp);
        QCOMPARE(view.currentIndex().row(), kRows - 1 - inView);
        QTest::keyClick(&view, Qt::Key_Up);
        QCOMPARE(view.currentIndex().row(), kRows - 2 - inView);
        QTest::keyClick(&view, Qt::Key_Home);
        QCOMPARE(view.currentIndex().row(), 0);
        QCOMPARE(view.verticalScrollBar()->value(), 0);

        // A click selects the row under it, also after scrolling.
        view.verticalScrollBar()->setValue(500);
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(10, 3 * pitch + pitch / 2));
        QCOMPARE(view.currentIndex().row(), 503);
        QVERIFY(view.selectionModel()->isSelected(list.index(503)));

        // Taking the top rows off shrinks the range by the next turn; the
        // current row moves on with the entry below it, as in any list view.
        view.verticalScrollBar()->setValue(0);
        view.setCurrentIndex(list.index(0));
        for (int i = 0; i < 10; ++i)
            list.removeFirst();
        QCoreApplication::processEvents();
        QCOMPARE(view.verticalScrollBar()->maximum(), kRows - 10 - inView);
        QCOMPARE(view.currentIndex().row(), 0);
        QCOMPARE(list.entry(0), std::string("/data/d0/file 10.txt"));
        QVERIFY(view.selectionModel()->isSelected(list.index(0)));

        // The rows in view paint (grab() runs the paint event).
        QVERIFY(!view.grab().isNull());
    }
};

QTEST_MAIN(TestPendingList)
#include "pending_list_test.moc"
