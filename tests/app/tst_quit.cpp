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
    void quitInsideTheConstructorTakesEffectInTheLoop();
};

void TestQuit::quitInsideTheConstructorTakesEffectInTheLoop() {
    QTemporaryDir config, music;
    useSettingsFolder(config.path());
    sonvelInitResources();
    {
        QSettings settings("Tavlin", "Sonvel");
        settings.setValue("isAutoExit", true);
    }
    // Automatic exit, and a folder without media: the run ends inside the constructor.
    Sonvel w(QStringList{"sonvel", music.path()});
    QCOMPARE(A::ui(w).Statustext->text(), QString("No media files found..."));
    QVERIFY(A::quitPending(w));
    QVERIFY(QFile::exists(config.path() + "/Tavlin/Sonvel.conf"));

    // The application's own loop, as main() runs it. The quit asked for is the first thing the
    // loop handles; the guard only keeps a lost quit from hanging the suite, ending with 7.
    QTimer::singleShot(120000, [] { QCoreApplication::exit(7); });
    QCOMPARE(QApplication::exec(), 0);
}

QTEST_MAIN(TestQuit)
#include "tst_quit.moc"
