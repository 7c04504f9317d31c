// The application object names the installed desktop entry, so that docks and
// Wayland compositors put its windows under the menu entry and its icon.
#include <QFileInfo>
#include <QtTest>

#include "app/application.h"

class ApplicationTest : public QObject {
    Q_OBJECT
private slots:
    void namesTheInstalledDesktopEntry()
    {
        // The id the install gives the entry's file (cmake/install.cmake).
        QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral(ARVENTO_APP_ID));
        QVERIFY(
            QFileInfo::exists(QStringLiteral(ARVENTO_SOURCE_DIR "/resources/desktop/" ARVENTO_APP_ID ".desktop.in")));
    }
};

int main(int argc, char* argv[])
{
    arvento::app::Application app(argc, argv);
    ApplicationTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "application_test.moc"
