// Intake of a large tree against find(1) over the same tree: the duplicate check must keep
// the scan linear. Prints both times and their ratio.
#include "benchsupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>

namespace {
void touch(const QString& path) {
    QFile(path).open(QIODevice::WriteOnly);
}

qint64 timeFind(const QString& root, int* found) {
    QElapsedTimer clock;
    clock.start();
    QProcess find;
    // The same entries the intake takes: hidden folders are not entered.
    find.start(QStringLiteral("find"),
               {root, "-path", "*/.*", "-prune", "-o", "-iname", "*.mp3", "-print"});
    find.waitForFinished(-1);
    *found = int(find.readAllStandardOutput().count('\n'));
    return clock.nsecsElapsed();
}
} // namespace

int main(int argc, char** argv) {
    BenchSupport::preferOffscreen();
    QApplication app(argc, argv);
    QTemporaryDir settings;
    BenchSupport::useSettingsFolder(settings);

    const int folders = 5000, perFolder = 20;
    QTemporaryDir tmp;
    const QString root = tmp.filePath(QStringLiteral("tree"));
    for (int d = 0; d < folders; ++d) {
        const QString dir = QStringLiteral("%1/artist%2/album%3").arg(root).arg(d / 50).arg(d);
        QDir().mkpath(dir);
        for (int f = 0; f < perFolder; ++f)
            touch(QStringLiteral("%1/track %2.mp3").arg(dir).arg(f));
        touch(dir + QStringLiteral("/cover.jpg"));
        if (d % 100 == 0) {
            QDir().mkpath(dir + QStringLiteral("/.hidden"));
            for (int f = 0; f < 10; ++f)
                touch(QStringLiteral("%1/.hidden/h%2.mp3").arg(dir).arg(f));
        }
    }

    Sonvel window(QStringList{QStringLiteral("sonvel")});
    Core& core = SonvelTestAccess::core(window);
    core.mp3GainFound = true;

    int findCount = 0;
    timeFind(root, &findCount); // warm the caches for both
    const qint64 findNs = timeFind(root, &findCount);

    QElapsedTimer clock;
    clock.start();
    SonvelTestAccess::findFiles(window, root);
    const qint64 intakeNs = clock.nsecsElapsed();
    const int listed = int(core.fileList.size());
    SonvelTestAccess::cancelOperation(window);

    std::printf("intake of %d files in %d folders: %.1f ms (%d listed)\n", folders * perFolder,
                folders, intakeNs / 1e6, listed);
    std::printf("find over the same tree:        %.1f ms (%d listed)\n", findNs / 1e6, findCount);
    std::printf("ratio intake/find: %.2f (goal: within 3)\n", double(intakeNs) / double(findNs));
    return listed == findCount ? 0 : 1;
}
