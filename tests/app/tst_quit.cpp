#include "sonveltestaccess.h"
#include "testsupport.h"
#include "ui/resources.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using A = SonvelTestAccess;

// Its own executable: once the application has been told to quit, no later event loop runs.
class TestQuit : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void quitAtTheEndOfARunStartedInTheConstructor();
};

void TestQuit::quitAtTheEndOfARunStartedInTheConstructor() {
    QTemporaryDir config, music;
    useSettingsFolder(config.path());
    sonvelInitResources();
    {
        QSettings settings("Tavlin", "Sonvel");
        settings.setValue("isAutoExit", true);
    }
    // Automatic exit, and a folder without media: the run, started inside the constructor,
    // ends in the application's own loop, as main() runs it, and its quit ends that loop.
    // The guard only keeps a lost quit from hanging the suite, ending with 7.
    Sonvel w(QStringList{"sonvel", music.path()});
    QTimer::singleShot(120000, [] { QCoreApplication::exit(7); });
    QCOMPARE(QApplication::exec(), 0);
    QCOMPARE(A::ui(w).Statustext->text(), QString("No media files found..."));
    QVERIFY(QFile::exists(config.path() + "/Tavlin/Sonvel.conf"));
}

QTEST_MAIN(TestQuit)
#include "tst_quit.moc"
