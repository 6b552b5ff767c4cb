#include "resources.h"
#include "sonveltestaccess.h"

#include <QEventLoop>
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

void TestQuit::quitInsideTheConstructorTakesEffectInTheLoop()
{
    QTemporaryDir config, music;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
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

    QEventLoop loop;
    QTimer::singleShot(5000, &loop, [&] { loop.exit(7); });
    QCOMPARE(loop.exec(), 0); // ended by the application's quit, not by the guard timer
}

QTEST_MAIN(TestQuit)
#include "tst_quit.moc"
