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

    // The application's own loop, as main() runs it; the guard ends it with 7 if nothing else does.
    QTimer::singleShot(5000, [] { QCoreApplication::exit(7); });
    QCOMPARE(QApplication::exec(), 0);
}

QTEST_MAIN(TestQuit)
#include "tst_quit.moc"
