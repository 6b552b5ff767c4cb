// A picture an album has already is used: a folder.jpg beside its files, or a front cover in
// every one of them, is not fetched again unless asked, and --embed-covers puts the folder's
// own picture into the files without asking any service. Real MP3 files, the image search
// played by a loopback server, the pictures read back with mutagen.

#include "enginerun.h"
#include "httptestserver.h"
#include "journal/renamejournal.h"
#include "run/sonvelrun.h"
#include "tagfixtures.h"
#include "testsupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString python = QStringLiteral("/usr/bin/python3");

// Puts PICTURE into the MP3 as its front cover: python3 -c front MP3 PICTURE.
const char* const frontScript = R"(
import sys
from mutagen.id3 import ID3, APIC
tags = ID3(sys.argv[1])
tags.add(APIC(encoding=3, mime='image/jpeg', type=3, desc='', data=open(sys.argv[2], 'rb').read()))
tags.save()
)";

// For each MP3 after the picture, "yes" when its front cover is the picture byte for byte.
const char* const carriesScript = R"(
import sys
from mutagen.id3 import ID3
picture = open(sys.argv[1], 'rb').read()
for path in sys.argv[2:]:
    fronts = [f.data for f in ID3(path).getall('APIC') if f.type == 3]
    print('yes' if picture in fronts else 'no')
)";

bool python3(const char* script, const QStringList& arguments, QByteArray* output = nullptr) {
    return TagFixtures::run(
        python, QStringList{QStringLiteral("-c"), QLatin1String(script)} + arguments, output);
}

QByteArray jpeg(const QColor& colour, int side) {
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    // Past the size below which a picture counts as none.
    return bytes + QByteArray(6000, '\0');
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class TestAlbumPicture : public QObject {
    Q_OBJECT
    QTemporaryDir config;
    std::unique_ptr<HttpTestServer> server;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(config.isValid());
        useSettingsFolder(config.path());
    }

    void init() {
        server = std::make_unique<HttpTestServer>();
        QVERIFY(server->listen());
        QSettings settings(QStringLiteral("Tavlin"), QStringLiteral("Sonvel"));
        for (const char* key :
             {"CoverHosts/store", "CoverHosts/storeImages", "CoverHosts/imageSearch"})
            settings.setValue(QLatin1String(key), server->host());
        settings.sync();
        QDir(RenameJournal::folder()).removeRecursively();
    }

    void ownPictureUsed_data() {
        QTest::addColumn<QString>("picture"); // the folder's own picture; empty: none
        QTest::addColumn<int>("fronts");      // files of the two that carry a front cover
        QTest::addColumn<bool>("refetch");
        QTest::addColumn<bool>("fetched");
        QTest::newRow("folder.jpg") << "folder.jpg" << 0 << false << false;
        QTest::newRow("Folder.JPG") << "Folder.JPG" << 0 << false << false;
        QTest::newRow("cover.jpeg") << "cover.jpeg" << 0 << false << false;
        QTest::newRow("a front cover in every file") << QString() << 2 << false << false;
        QTest::newRow("a front cover in one file") << QString() << 1 << false << true;
        QTest::newRow("folder.jpg, asked to fetch again") << "folder.jpg" << 0 << true << true;
        QTest::newRow("nothing of its own") << QString() << 0 << false << true;
    }

    // The files carry the cover found (larger than their own, so it replaces theirs) or the
    // folder's own picture, which no service was asked for.
    void ownPictureUsed() {
        QFETCH(QString, picture);
        QFETCH(int, fronts);
        QFETCH(bool, refetch);
        QFETCH(bool, fetched);
        QTemporaryDir root;
        const QString folder = root.filePath("Album");
        QVERIFY(QDir().mkpath(folder));
        const QStringList files{folder + "/1.mp3", folder + "/2.mp3"};
        for (int i = 0; i < files.size(); ++i)
            QVERIFY(TagFixtures::makeMp3(files[i], {"Band", QString::number(i), "Album"},
                                         TagFixtures::Writer::V2Only));
        const QByteArray own = jpeg(Qt::darkYellow, 300);
        QVERIFY(writeFile(root.filePath("own.jpg"), own));
        for (int i = 0; i < fronts; ++i)
            QVERIFY(python3(frontScript, {files[i], root.filePath("own.jpg")}));
        if (!picture.isEmpty())
            QVERIFY(writeFile(folder + "/" + picture, own));
        const QByteArray found = jpeg(Qt::darkBlue, 400);
        server->serve("/pics/found.jpg", found);
        server->serve(EngineRun::imageSearchTarget("Album+Band"),
                      EngineRun::imageSearchPage(server->url("/pics/found.jpg")));

        RunSettings settings = EngineRun::toolSettings();
        settings.replayGainEnabled = false;
        settings.downloadCovers = settings.embedCovers = true;
        settings.searchEngine = 1;
        settings.coverFallback = false;
        settings.refetchCovers = refetch;
        SonvelRun run;
        EngineRun::Recording* seen = EngineRun::runToEnd(run, settings, {folder});
        QVERIFY(seen->ended());

        QCOMPARE(server->requests().size(), fetched ? 2 : 0);
        QCOMPARE(QFileInfo::exists(folder + "/cover.jpg"), fetched);
        QByteArray carried;
        QVERIFY(writeFile(root.filePath("expected.jpg"), fetched ? found : own));
        QVERIFY(
            python3(carriesScript, QStringList{root.filePath("expected.jpg")} + files, &carried));
        QCOMPARE(carried, QByteArray("yes\nyes\n"));
        QCOMPARE(seen->entriesOf(LogEntry::PictureFailed).size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestAlbumPicture)
#include "tst_engine_albumpicture.moc"
