/*
 * Tests reading and embedding of cover pictures in audio files, with mutagen and ffmpeg as outside
 * judges of the result. initTestCase makes the images and audio files in one temporary folder, has
 * mutagen tag them and records a hash of the decoded audio; the tests start from those files and
 * compare against those records. Some tests copy a file to a folder of their own first, while
 * others change the one in "kinds" in place. toolsReadTheEmbeddedCover reads what embedsEveryKind
 * leaves on disk, so those two must run in that order. The last two tests go beyond PictureTags,
 * to PictureWrite and CoverEmbedder, and check that a damaged file is refused and left byte for
 * byte as it was.
 */
#include "../scan/scanfixtures.h"
#include "cover/coverembed.h"
#include "media/picturetags.h"
#include "scan/picturewrite.h"

#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace ScanFixtures;

namespace {

// Tags files with mutagen. "full": title, artist, a front cover (the first image) and a back
// cover (the second); "fronts": two front covers, the first image, then the second.
const char* const tagScript = R"(
import sys, base64, mutagen
from mutagen import id3, mp4, apev2
from mutagen.flac import Picture
mode, first, second = sys.argv[1], open(sys.argv[2], 'rb').read(), open(sys.argv[3], 'rb').read()
def mime(data):
    return 'image/png' if data.startswith(b'\x89PNG') else 'image/jpeg'
def block(data, kind):
    p = Picture(); p.type = kind; p.mime = mime(data); p.data = data
    return p
pictures = [(first, 3, 'a'), (second, 4, 'b')] if mode == 'full' else [(first, 3, 'a'), (second, 3, 'b')]
for path in sys.argv[4:]:
    f = mutagen.File(path)
    name = type(f).__name__
    if name in ('MP3', 'WAVE', 'AIFF'):
        if f.tags is None:
            f.add_tags()
        if mode == 'full':
            f.tags.add(id3.TIT2(encoding=3, text='Sonvel Title'))
            f.tags.add(id3.TPE1(encoding=3, text='Sonvel Artist'))
        for data, kind, desc in pictures:
            f.tags.add(id3.APIC(encoding=3, mime=mime(data), type=kind, desc=desc, data=data))
        f.save(v2_version=3 if path.endswith('v23.mp3') else 4)
        continue
    if name == 'MP4':
        f['\xa9nam'] = 'Sonvel Title'; f['\xa9ART'] = 'Sonvel Artist'
        f['covr'] = [mp4.MP4Cover(d, mp4.MP4Cover.FORMAT_PNG if mime(d) == 'image/png' else mp4.MP4Cover.FORMAT_JPEG) for d, _, _ in pictures]
    elif name == 'WavPack':
        if f.tags is None:
            f.add_tags()
        f['Title'] = 'Sonvel Title'; f['Artist'] = 'Sonvel Artist'
        for data, kind, _ in pictures:
            key = 'Cover Art (Front)' if kind == 3 else 'Cover Art (Back)'
            f[key] = apev2.APEValue(b'cover.jpg\0' + data, apev2.BINARY)
    elif name == 'FLAC':
        f['title'] = 'Sonvel Title'; f['artist'] = 'Sonvel Artist'
        for data, kind, _ in pictures:
            f.add_picture(block(data, kind))
    else:
        f['title'] = 'Sonvel Title'; f['artist'] = 'Sonvel Artist'
        f['metadata_block_picture'] = [base64.b64encode(block(d, k).write()).decode() for d, k, _ in pictures]
    f.save()
)";

// What mutagen finds in each file, as JSON: title, artist, ID3v2 version, and every picture
// with its type (-1 in MP4, which has none), type, MD5 and, for FLAC pictures, the size.
const char* const readScript = R"(
import sys, json, base64, hashlib, mutagen
from mutagen.flac import Picture
def h(b): return hashlib.md5(b).hexdigest()
def flac(p): return {'type': int(p.type), 'mime': p.mime, 'md5': h(p.data), 'width': p.width, 'height': p.height, 'depth': p.depth}
out = {}
for path in sys.argv[1:]:
    f = mutagen.File(path)
    t, name = f.tags, type(f).__name__
    r = {'id3': 0, 'title': '', 'artist': '', 'pictures': []}
    if name in ('MP3', 'WAVE', 'AIFF'):
        r['id3'] = t.version[1]
        r['title'], r['artist'] = str(t.get('TIT2', '')), str(t.get('TPE1', ''))
        r['pictures'] = [{'type': int(a.type), 'mime': a.mime, 'md5': h(a.data)} for a in t.getall('APIC')]
    elif name == 'MP4':
        r['title'], r['artist'] = t.get('\xa9nam', [''])[0], t.get('\xa9ART', [''])[0]
        r['pictures'] = [{'type': -1, 'mime': {13: 'image/jpeg', 14: 'image/png'}.get(c.imageformat, ''), 'md5': h(bytes(c))} for c in t.get('covr', [])]
    elif name == 'WavPack':
        r['title'], r['artist'] = str(t.get('Title', '')), str(t.get('Artist', ''))
        for key, kind in (('Cover Art (Front)', 3), ('Cover Art (Back)', 4)):
            if key in t:
                r['pictures'].append({'type': kind, 'mime': '', 'md5': h(bytes(t[key].value).split(b'\0', 1)[1])})
    else:
        r['title'], r['artist'] = t.get('title', [''])[0], t.get('artist', [''])[0]
        r['pictures'] = [flac(p) for p in getattr(f, 'pictures', [])]
        r['pictures'] += [flac(Picture(base64.b64decode(c))) for c in t.get('metadata_block_picture', [])]
    out[path] = r
print(json.dumps(out))
)";

// Lower-case hex, the same form as Python's hexdigest(), so the result compares directly with the
// md5 values from readScript.
QByteArray md5(const QByteArray& data) {
    return QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex();
}

// A file that cannot be opened and an empty file both give an empty array, so a caller that must
// tell them apart has to ask for existence as well, as refusals does.
QByteArray contentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Draws one frame of a plain colour with ffmpeg's lavfi source; the extension of the path picks
// JPEG or PNG. -nostdin keeps ffmpeg from reading the test's own input, and -y lets it overwrite.
bool makeImage(const QString& path, const QString& colour, const QSize& size) {
    return ran(
        QStringLiteral("ffmpeg"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin"),
         QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("color=c=%1:s=%2x%3").arg(colour).arg(size.width()).arg(size.height()),
         QStringLiteral("-frames:v"), QStringLiteral("1"), path});
}

// Runs readScript once over all the paths and returns an object keyed by path, spelled exactly as
// passed in. Output that is not a JSON object gives an empty one, so later look-ups yield empty
// strings and no pictures, and the comparisons of the callers fail there.
QJsonObject readWithMutagen(const QStringList& paths) {
    const QString text =
        run(QStringLiteral("/usr/bin/python3"),
            QStringList{QStringLiteral("-c"), QString::fromLatin1(readScript)} + paths);
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// Callers pass bare names such as a.flac as well as full paths.
MediaKind::Kind kindOf(const QString& path) {
    return MediaKind::of(path);
}

} // namespace

// Qt Test runs the private slots in the order they are declared and calls a slot ending in _data
// first, to fill the rows of the test with the same name. The members are set once in initTestCase
// and only read after that; what the tests share beyond them is the files in m_dir.
class TestPictureTags : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before the first test and runs none of the tests when it fails, so they
    // can rely on the fixtures being there.
    void initTestCase();
    void imageHeaders_data();
    void imageHeaders();
    void readsWhatAToolPutIn_data();
    void readsWhatAToolPutIn();
    void embedsEveryKind_data();
    void embedsEveryKind();
    // Keep this after embedsEveryKind: it opens the files in "embedded" that the other test wrote,
    // and finds nothing when run alone.
    void toolsReadTheEmbeddedCover();
    void largestOfSeveralFronts_data();
    void largestOfSeveralFronts();
    void untaggedFiles_data();
    void untaggedFiles();
    void largePicture_data();
    void largePicture();
    void refusals_data();
    void refusals();
    void writeChecksTheCopy_data();
    void writeChecksTheCopy();
    void embedderLogsEveryRefusal();

private:
    // Only joins the names. The folder is not created, so a test that writes to a new one calls
    // mkpath first.
    QString path(const QString& folder, const QString& name) const {
        return m_dir.filePath(folder + QLatin1Char('/') + name);
    }

    // Removed with all its contents when the test object is destroyed.
    QTemporaryDir m_dir;
    // File names inside "kinds". Each serves as row name, as key into m_audio and, through its
    // extension, as the choice of format.
    QStringList m_kinds;
    // 40x30 JPEG front, 20x10 JPEG back, 48x36 JPEG and 64x48 PNG to embed, and a cover of
    // 500x500 as the services give.
    QByteArray m_front, m_back, m_jpeg, m_png, m_cover;
    /// The decoded audio of each kind before anything was embedded.
    QHash<QString, QString> m_audio;
};

// Works in stages, each needing the files of the one before: images and untagged audio, then the
// mutagen tags, then the audio hashes. Inside a stage the jobs touch separate files and so can run
// side by side. The results are read straight after parallel(), which therefore must not return
// before its jobs have ended.
void TestPictureTags::initTestCase() {
    QVERIFY(m_dir.isValid());
    // The ending v23.mp3 matters: tagScript saves ID3v2.3 for a path that ends so and v2.4 for the
    // other ID3 files, and toolsReadTheEmbeddedCover expects the same split.
    m_kinds = {QStringLiteral("v23.mp3"), QStringLiteral("v24.mp3"),    QStringLiteral("a.flac"),
               QStringLiteral("a.ogg"),   QStringLiteral("a.oga.ogg"),  QStringLiteral("a.opus"),
               QStringLiteral("aac.m4a"), QStringLiteral("a.alac.m4a"), QStringLiteral("a.wav"),
               QStringLiteral("a.aiff"),  QStringLiteral("a.wv")};
    // These never go through tagScript, so they stay without pictures for untaggedFiles.
    const QStringList bare{QStringLiteral("bare.mp3"), QStringLiteral("bare.m4a"),
                           QStringLiteral("bare.wv"), QStringLiteral("bare.opus")};
    const QStringList fronts{QStringLiteral("fronts.mp3"), QStringLiteral("fronts.flac"),
                             QStringLiteral("fronts.opus")};
    QList<std::function<void()>> jobs;
    const QString images = m_dir.filePath(QStringLiteral("images"));
    QDir().mkpath(images);
    jobs << [&] {
        makeImage(images + QStringLiteral("/front.jpg"), QStringLiteral("red"), {40, 30});
    } << [&] {
        makeImage(images + QStringLiteral("/back.jpg"), QStringLiteral("blue"), {20, 10});
    } << [&] {
        makeImage(images + QStringLiteral("/new.jpg"), QStringLiteral("yellow"), {48, 36});
    } << [&] {
        makeImage(images + QStringLiteral("/new.png"), QStringLiteral("green"), {64, 48});
    } << [&] {
        makeImage(images + QStringLiteral("/cover.jpg"), QStringLiteral("red"), {500, 500});
    };
    // The name is captured by value because the loop variable is gone by the time the job runs.
    for (const QString& name : m_kinds + bare + fronts)
        jobs << [this, name] {
            makeAudio(m_dir.filePath(QStringLiteral("kinds/") + name),
                      QStringLiteral("synth 0.5 pinknoise vol 0.3"));
        };
    parallel(jobs);
    m_front = contentsOf(images + QStringLiteral("/front.jpg"));
    m_back = contentsOf(images + QStringLiteral("/back.jpg"));
    m_jpeg = contentsOf(images + QStringLiteral("/new.jpg"));
    m_png = contentsOf(images + QStringLiteral("/new.png"));
    m_cover = contentsOf(images + QStringLiteral("/cover.jpg"));
    // The results of makeImage are dropped in the jobs above, so a failed ffmpeg run shows up
    // here, as an image with no bytes.
    QVERIFY(!m_front.isEmpty() && !m_back.isEmpty() && !m_jpeg.isEmpty() && !m_png.isEmpty() &&
            !m_cover.isEmpty());

    QStringList full, several;
    for (const QString& name : std::as_const(m_kinds))
        full << path(QStringLiteral("kinds"), name);
    for (const QString& name : fronts)
        several << path(QStringLiteral("kinds"), name);
    const QString python = QStringLiteral("/usr/bin/python3");
    const QString script = QString::fromLatin1(tagScript);
    // Starts as a failure, so that the check below passes only when the run has really reported 0.
    int code = -1;
    QString text;
    jobs = {[&] {
                text = run(python,
                           QStringList{QStringLiteral("-c"), script, QStringLiteral("full"),
                                       images + QStringLiteral("/front.jpg"),
                                       images + QStringLiteral("/back.jpg")} +
                               full,
                           &code);
            },
            [&] {
                // Both pictures get type 3 here, the 40x30 JPEG first and the 64x48 PNG second.
                // The larger one is thus not the first, and a reader that simply takes the first
                // front cover is found out.
                ran(python, QStringList{QStringLiteral("-c"), script, QStringLiteral("fronts"),
                                        images + QStringLiteral("/front.jpg"),
                                        images + QStringLiteral("/new.png")} +
                                several);
            }};
    parallel(jobs);
    QVERIFY2(code == 0, qPrintable(text));

    // Sized in advance, so that each job writes to an element of its own and none makes the list
    // grow while others use it.
    QList<QString> hashes(m_kinds.size());
    jobs.clear();
    for (qsizetype i = 0; i < m_kinds.size(); ++i)
        jobs << [this, i, &hashes] {
            hashes[i] = audioMd5(path(QStringLiteral("kinds"), m_kinds.at(i)));
        };
    parallel(jobs);
    // The hash table is filled here, on one thread, because inserting into a QHash from several
    // jobs at once is not allowed.
    for (qsizetype i = 0; i < m_kinds.size(); ++i) {
        // An empty hash must stop the run: a later decode that also failed would compare equal to
        // it and pass.
        QVERIFY(!hashes.at(i).isEmpty());
        m_audio.insert(m_kinds.at(i), hashes.at(i));
    }
}

// The type and size come from the bytes; ffmpeg made them, so Qt is not checked against
// itself.
void TestPictureTags::imageHeaders_data() {
    // Holds a key into the table that imageHeaders builds, not a path or the bytes.
    QTest::addColumn<QString>("image");
    QTest::addColumn<QString>("mimeType");
    QTest::addColumn<QSize>("size");
    QTest::newRow("jpeg") << "front"
                          << "image/jpeg" << QSize(40, 30);
    QTest::newRow("png") << "png"
                         << "image/png" << QSize(64, 48);
    // Four bytes are enough to recognise a JPEG but end before the frame header that holds the
    // dimensions. The type is therefore still told, while the size is QSize(), which is invalid
    // (-1 by -1) and not 0 by 0.
    QTest::newRow("jpeg cut after its start") << "cut"
                                              << "image/jpeg" << QSize();
    // The bytes begin with GIF8 but do not go on to GIF87a or GIF89a, so a check of the first four
    // letters alone would wrongly report a type.
    QTest::newRow("no image") << "text"
                              << "" << QSize();
    QTest::newRow("nothing") << "empty"
                             << "" << QSize();
}

void TestPictureTags::imageHeaders() {
    QFETCH(QString, image);
    QFETCH(QString, mimeType);
    QFETCH(QSize, size);
    const QHash<QString, QByteArray> images{{QStringLiteral("front"), m_front},
                                            {QStringLiteral("png"), m_png},
                                            {QStringLiteral("cut"), m_front.left(4)},
                                            {QStringLiteral("text"), QByteArray("GIF8 not")},
                                            {QStringLiteral("empty"), QByteArray()}};
    // An unknown key gives an empty array here, so a misspelt row would quietly test the empty
    // case.
    const QByteArray data = images.value(image);
    QCOMPARE(PictureTags::mimeTypeOf(data), mimeType);
    QCOMPARE(PictureTags::imageSize(data), size);
}

void TestPictureTags::readsWhatAToolPutIn_data() {
    QTest::addColumn<QString>("name");
    for (const QString& name : std::as_const(m_kinds))
        QTest::newRow(qPrintable(name)) << name;
}

// mutagen put a 40x30 front and a 20x10 back cover in; the front is found, with its size.
void TestPictureTags::readsWhatAToolPutIn() {
    QFETCH(QString, name);
    // PictureTags takes the path as a C string in the encoding of the file system. The array must
    // stay alive as long as constData() is in use, hence the named variable.
    const QByteArray file = QFile::encodeName(path(QStringLiteral("kinds"), name));
    const std::optional<PictureTags::Picture> front =
        PictureTags::frontCover(file.constData(), kindOf(name));
    QVERIFY(front);
    QVERIFY(front->data == m_front);
    QCOMPARE(front->mimeType, QStringLiteral("image/jpeg"));
    // In the FLAC and Ogg files the picture block itself says 0x0, since tagScript sets no width
    // or height, so 40x30 has to come from the image bytes.
    QCOMPARE(front->size, QSize(40, 30));
    QVERIFY(PictureTags::carries(file.constData(), kindOf(name), m_front));
    // The back cover is in the file as well, yet carries must deny it: it asks about the front
    // cover, not about any picture in the tag.
    QVERIFY(!PictureTags::carries(file.constData(), kindOf(name), m_back));
}

void TestPictureTags::embedsEveryKind_data() {
    // The same rows, one for each name in m_kinds.
    readsWhatAToolPutIn_data();
}

// A JPEG replaces the tool's front cover, then a PNG replaces the JPEG; what the tools find
// afterwards is checked by toolsReadTheEmbeddedCover.
void TestPictureTags::embedsEveryKind() {
    QFETCH(QString, name);
    const QString target = path(QStringLiteral("embedded"), name);
    // QFile::copy neither creates folders nor overwrites, so the folder comes first and each row
    // needs a target name of its own.
    QDir().mkpath(QFileInfo(target).absolutePath());
    QVERIFY(QFile::copy(path(QStringLiteral("kinds"), name), target));
    const QByteArray file = QFile::encodeName(target);
    const MediaKind::Kind kind = kindOf(name);

    QVERIFY(
        PictureTags::applyTo(file.constData(), kind, {m_jpeg, QStringLiteral("image/jpeg"), {}}));
    QVERIFY(PictureTags::carries(file.constData(), kind, m_jpeg));
    // Shows that the old front cover was replaced; one that was merely joined by the new picture
    // would still be in the file.
    QVERIFY(!PictureTags::carries(file.constData(), kind, m_front));
    // The type is told from the bytes, not from what the caller says.
    QVERIFY(
        PictureTags::applyTo(file.constData(), kind, {m_png, QStringLiteral("image/jpeg"), {}}));
    QVERIFY(PictureTags::carries(file.constData(), kind, m_png));
    QVERIFY(!PictureTags::carries(file.constData(), kind, m_jpeg));
    const std::optional<PictureTags::Picture> front =
        PictureTags::frontCover(file.constData(), kind);
    QVERIFY(front);
    // The small images all differ in size (40x30, 20x10, 48x36 and 64x48), so the size alone tells
    // which picture was found.
    QCOMPARE(front->size, QSize(64, 48));
    QCOMPARE(front->mimeType, QStringLiteral("image/png"));
}

// After embedsEveryKind every file holds the PNG as its one front cover, beside the back cover
// and the title and artist a tool wrote, in its ID3v2 version, and decodes as it did.
void TestPictureTags::toolsReadTheEmbeddedCover() {
    // Collects what mutagen and the decoder find in each file into a few lines of text and
    // compares them with lines built from what initTestCase put in and embedsEveryKind changed.
    QStringList paths;
    for (const QString& name : std::as_const(m_kinds))
        paths << path(QStringLiteral("embedded"), name);
    // One job runs mutagen over all the files, and the others decode one file each into their own
    // element of hashes. Nothing is written to the files here, so the jobs may read the same file
    // at once.
    QJsonObject tags;
    QList<QString> hashes(m_kinds.size());
    QList<std::function<void()>> jobs{[&] { tags = readWithMutagen(paths); }};
    for (qsizetype i = 0; i < m_kinds.size(); ++i)
        jobs << [&, i] { hashes[i] = audioMd5(paths.at(i)); };
    parallel(jobs);

    // One line per finding, so that a failure shows the file and all that differs.
    const auto picture = [](const QJsonObject& found) {
        // Gives, for example, the MD5, then "image/png 64x48x24" for a FLAC picture, and just the
        // MD5 and "image/png" for one in an ID3 tag. For WavPack the type is empty and the line
        // ends in the space, which the expected text has too.
        QString line = found.value(QStringLiteral("md5")).toString() + QLatin1Char(' ') +
                       found.value(QStringLiteral("mime")).toString();
        if (found.contains(QStringLiteral("width"))) // FLAC pictures tell size and depth
            line += QStringLiteral(" %1x%2x%3")
                        .arg(found.value(QStringLiteral("width")).toInt())
                        .arg(found.value(QStringLiteral("height")).toInt())
                        .arg(found.value(QStringLiteral("depth")).toInt());
        return line;
    };
    for (qsizetype i = 0; i < m_kinds.size(); ++i) {
        const QString& name = m_kinds.at(i);
        const MediaKind::Kind kind = kindOf(name);
        const QJsonObject file = tags.value(paths.at(i)).toObject();
        // MP4 has no types: the front cover is the first picture, the back cover the next.
        const bool mp4 = kind == MediaKind::Kind::Mp4;
        QStringList fronts, others;
        const QJsonArray pictures = file.value(QStringLiteral("pictures")).toArray();
        for (qsizetype at = 0; at < pictures.size(); ++at) {
            const QJsonObject found = pictures.at(at).toObject();
            const int type = found.value(QStringLiteral("type")).toInt();
            // An MP4 picture has type -1 in the JSON, so its position decides instead. A second
            // picture of type 3 in another format would land in fronts and make that line longer
            // than expected.
            if (mp4 ? at == 0 : type == 3)
                fronts << picture(found);
            else
                others << picture(found) + QStringLiteral(" type %1").arg(type);
        }
        // The entries must stay in the same order as those in expected below, as the two lists are
        // joined and compared as text.
        const QStringList actual{
            name,
            QStringLiteral("audio ") + hashes.at(i),
            file.value(QStringLiteral("title")).toString(),
            file.value(QStringLiteral("artist")).toString(),
            QStringLiteral("ID3v2.%1").arg(file.value(QStringLiteral("id3")).toInt()),
            QStringLiteral("fronts: ") + fronts.join(QStringLiteral(", ")),
            QStringLiteral("others: ") + others.join(QStringLiteral(", "))};

        // The kinds tagged with ID3 frames. For the rest readScript leaves id3 at 0, which gives
        // the line "ID3v2.0" on both sides.
        const bool id3 = kind == MediaKind::Kind::Mp3 || kind == MediaKind::Kind::Wav ||
                         kind == MediaKind::Kind::Aiff;
        // In these the picture is a FLAC picture block, either in the file itself or as base64 in
        // a comment, and such a block has fields for width, height and colour depth.
        const bool flacPicture = kind == MediaKind::Kind::Flac || kind == MediaKind::Kind::Ogg ||
                                 kind == MediaKind::Kind::Opus;
        // APE keeps a file name, not a type.
        const QString png =
            kind == MediaKind::Kind::WavPack ? QString() : QStringLiteral("image/png");
        const QString jpeg = png.isEmpty() ? QString() : QStringLiteral("image/jpeg");
        // 24 is the depth of an RGB image with 8 bits a channel. Embedding has to fill in these
        // fields from the PNG, since embedsEveryKind passes no size.
        const QString expectedFront = QString::fromLatin1(md5(m_png)) + QLatin1Char(' ') + png +
                                      (flacPicture ? QStringLiteral(" 64x48x24") : QString());
        // mutagen wrote the back cover with no size.
        const QString expectedBack = QString::fromLatin1(md5(m_back)) + QLatin1Char(' ') + jpeg +
                                     (flacPicture ? QStringLiteral(" 0x0x0") : QString()) +
                                     QStringLiteral(" type %1").arg(mp4 ? -1 : 4);
        const QStringList expected{name,
                                   QStringLiteral("audio ") + m_audio.value(name),
                                   QStringLiteral("Sonvel Title"),
                                   QStringLiteral("Sonvel Artist"),
                                   QStringLiteral("ID3v2.%1")
                                       .arg(name == QLatin1String("v23.mp3") ? 3
                                            : id3                            ? 4
                                                                             : 0),
                                   QStringLiteral("fronts: ") + expectedFront,
                                   QStringLiteral("others: ") + expectedBack};
        QCOMPARE(actual.join(QLatin1Char('\n')), expected.join(QLatin1Char('\n')));
    }
}

void TestPictureTags::largestOfSeveralFronts_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("mp3") << "fronts.mp3";
    QTest::newRow("flac") << "fronts.flac";
    QTest::newRow("opus") << "fronts.opus";
}

// Two front covers, the larger second: frontCover takes the larger, carries holds for
// neither, and applyTo leaves one.
void TestPictureTags::largestOfSeveralFronts() {
    // Works on the file in "kinds" itself, which no other test uses. The reads have to come before
    // applyTo, which leaves only one picture.
    QFETCH(QString, name);
    const QByteArray file = QFile::encodeName(path(QStringLiteral("kinds"), name));
    const MediaKind::Kind kind = kindOf(name);
    const std::optional<PictureTags::Picture> front =
        PictureTags::frontCover(file.constData(), kind);
    QVERIFY(front);
    QVERIFY(front->data == m_png);
    QCOMPARE(front->size, QSize(64, 48));
    // The PNG is the very picture frontCover returned, but a second front cover beside it is
    // enough for carries to say no, so the file still counts as one to be written.
    QVERIFY(!PictureTags::carries(file.constData(), kind, m_png));
    QVERIFY(!PictureTags::carries(file.constData(), kind, m_front));

    // No type is given, so it has to be told from the bytes.
    QVERIFY(PictureTags::applyTo(file.constData(), kind, {m_jpeg, QString(), {}}));
    QVERIFY(PictureTags::carries(file.constData(), kind, m_jpeg));
    // Turns the encoded name back into a QString; the same expression is used for the look-up
    // below, as the JSON is keyed by the path that was passed.
    const QJsonObject tags = readWithMutagen({QString::fromLocal8Bit(file)});
    const QJsonArray pictures = tags.value(QString::fromLocal8Bit(file))
                                    .toObject()
                                    .value(QStringLiteral("pictures"))
                                    .toArray();
    QCOMPARE(pictures.size(), 1);
    QCOMPARE(pictures.at(0).toObject().value(QStringLiteral("md5")).toString().toLatin1(),
             md5(m_jpeg));
}

void TestPictureTags::untaggedFiles_data() {
    QTest::addColumn<QString>("name");
    for (const char* name : {"bare.mp3", "bare.m4a", "bare.wv", "bare.opus"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// A file with no tag, or no picture, has no front cover and takes one.
void TestPictureTags::untaggedFiles() {
    QFETCH(QString, name);
    const QByteArray file = QFile::encodeName(path(QStringLiteral("kinds"), name));
    const MediaKind::Kind kind = kindOf(name);
    // These two checks must come first, because applyTo below changes the file in place.
    QVERIFY(!PictureTags::frontCover(file.constData(), kind));
    QVERIFY(!PictureTags::carries(file.constData(), kind, m_jpeg));
    QVERIFY(PictureTags::applyTo(file.constData(), kind, {m_jpeg, QString(), {}}));
    QVERIFY(PictureTags::carries(file.constData(), kind, m_jpeg));
    const QJsonArray pictures = readWithMutagen({QString::fromLocal8Bit(file)})
                                    .value(QString::fromLocal8Bit(file))
                                    .toObject()
                                    .value(QStringLiteral("pictures"))
                                    .toArray();
    // Counted by mutagen, so a picture added twice would show even where carries is content.
    QCOMPARE(pictures.size(), 1);
    QCOMPARE(pictures.at(0).toObject().value(QStringLiteral("md5")).toString().toLatin1(),
             md5(m_jpeg));
}

void TestPictureTags::largePicture_data() {
    QTest::addColumn<QString>("name");
    // faststart.m4a is no fixture: the test makes it from aac.m4a.
    for (const char* name : {"a.ogg", "a.opus", "a.oga.ogg", "a.flac", "aac.m4a", "faststart.m4a"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// A picture of many Ogg pages (a 300 KB scan, as cover services hand out) takes the place of
// the small one, and the audio after it still decodes as it did.
void TestPictureTags::largePicture() {
    QFETCH(QString, name);
    const QString target = path(QStringLiteral("large"), name);
    QDir().mkpath(QFileInfo(target).absolutePath());
    // With the movie header before the audio, the grown header moves the audio and TagLib must
    // move the chunk offsets with it; ffmpeg puts it after the audio unless told otherwise.
    const bool faststart = name.startsWith(QLatin1String("faststart"));
    const QString source =
        path(QStringLiteral("kinds"), faststart ? QStringLiteral("aac.m4a") : name);
    // Mapping only 0:a drops the cover pictures, which ffmpeg treats as video streams, and -c copy
    // keeps the audio packets as they are. The hash recorded for aac.m4a therefore still applies
    // to this file.
    if (faststart)
        QVERIFY(ran(QStringLiteral("ffmpeg"),
                    {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin"),
                     QStringLiteral("-i"), source, QStringLiteral("-map"), QStringLiteral("0:a"),
                     QStringLiteral("-c"), QStringLiteral("copy"), QStringLiteral("-movflags"),
                     QStringLiteral("+faststart"), target}));
    else
        QVERIFY(QFile::copy(source, target));
    // Begins with a real JPEG, so the type can still be told from the first bytes.
    QByteArray large = m_jpeg;
    // The product wraps at 32 bits, so the numbers jump about: 0, 2654435761, then 1013904226 for
    // i = 2. Each adds at most seven base-36 digits until 307200 bytes are reached. In base64 that
    // is about 409600 characters, and as an Ogg page holds at most 65025 bytes, the comment spans
    // at least seven pages.
    for (int i = 0; large.size() < 300 * 1024; ++i)
        large += QByteArray::number(i * 2654435761u, 36);
    const QByteArray file = QFile::encodeName(target);
    const MediaKind::Kind kind = kindOf(name);
    QVERIFY(PictureTags::applyTo(file.constData(), kind, {large, QString(), {}}));
    QVERIFY(PictureTags::carries(file.constData(), kind, large));
    QString audio;
    QJsonObject tags;
    // Both jobs only read the file, so they can run at the same time.
    parallel({[&] { audio = audioMd5(target); }, [&] { tags = readWithMutagen({target}); }});
    // The recorded hash belongs to the source: for faststart.m4a that is aac.m4a, for the others
    // the name is the same.
    QCOMPARE(audio, m_audio.value(QFileInfo(source).fileName()));
    QStringList found;
    for (const QJsonValue picture :
         tags.value(target).toObject().value(QStringLiteral("pictures")).toArray())
        found << picture.toObject().value(QStringLiteral("md5")).toString();
    QVERIFY2(found.contains(QString::fromLatin1(md5(large))), qPrintable(found.join(u' ')));
    if (!faststart) // ffmpeg leaves the pictures out
        QVERIFY(found.contains(QString::fromLatin1(md5(m_back))));
}

void TestPictureTags::refusals_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<bool>("audio"); // a real audio file, which must stay as it was
    QTest::newRow("empty picture") << "v24.mp3"
                                   << "empty" << true;
    QTest::newRow("no type to tell") << "a.flac"
                                     << "unknown" << true;
    // The covr atom has type codes for JPEG and PNG but none for WebP.
    QTest::newRow("webp into mp4") << "aac.m4a"
                                   << "webp" << true;
    // The length of a FLAC metadata block has 24 bits, so it is at most 16777215 bytes. The
    // padding added for this row is 1 << 24 = 16777216 bytes, one too many even without the JPEG
    // before it.
    QTest::newRow("over a FLAC block") << "a.flac"
                                       << "huge" << true;
    // This row and the next three have an audio extension over plain text, so the kind is known
    // but the content cannot be parsed.
    QTest::newRow("text named mp3") << "text.mp3"
                                    << "jpeg" << false;
    QTest::newRow("text named flac") << "text.flac"
                                     << "jpeg" << false;
    QTest::newRow("text named m4a") << "text.m4a"
                                    << "jpeg" << false;
    QTest::newRow("text named opus") << "text.opus"
                                     << "jpeg" << false;
    // No file is made for this row; applyTo must fail without creating one.
    QTest::newRow("missing") << "missing.wv"
                             << "jpeg" << false;
    QTest::newRow("no kind") << "a.txt"
                             << "jpeg" << false;
}

void TestPictureTags::refusals() {
    QFETCH(QString, name);
    QFETCH(QString, picture);
    QFETCH(bool, audio);
    const QString target = path(QStringLiteral("refused"), name);
    QDir().mkpath(QFileInfo(target).absolutePath());
    // a.flac stands in two rows, and QFile::copy fails when the target is already there.
    QFile::remove(target);
    if (audio)
        QVERIFY(QFile::copy(path(QStringLiteral("kinds"), name), target));
    else if (!name.startsWith(QLatin1String("missing")))
        QVERIFY(AudioFixtures::writeText(target, "not audio at all\n"));
    const QByteArray before = contentsOf(target);
    // The rows change only what they are about: "huge" keeps the JPEG start, so that its size is
    // the sole reason to refuse. The WebP bytes are passed with their length, 4 + 4 + 8 = 16,
    // because the literal contains zero bytes at which it would otherwise end.
    PictureTags::Picture given{m_jpeg, QStringLiteral("image/jpeg"), {}};
    if (picture == QLatin1String("empty"))
        given.data.clear();
    else if (picture == QLatin1String("unknown"))
        given = {QByteArray("not an image"), QString(), {}};
    else if (picture == QLatin1String("webp"))
        given = {QByteArray("RIFF\x10\0\0\0WEBPVP8 ", 16), QString(), {}};
    else if (picture == QLatin1String("huge"))
        given.data.append(QByteArray(1 << 24, '\0'));

    const QByteArray file = QFile::encodeName(target);
    const MediaKind::Kind kind = MediaKind::of(target);
    QVERIFY(!PictureTags::applyTo(file.constData(), kind, given));
    QVERIFY(contentsOf(target) == before);
    // The contents alone cannot show this: a missing file and a newly created empty one both read
    // as empty.
    QCOMPARE(QFileInfo::exists(target), !name.startsWith(QLatin1String("missing")));
    // Left out for the real audio files, which still hold the front cover from mutagen.
    if (!audio) {
        QVERIFY(!PictureTags::frontCover(file.constData(), kind));
        QVERIFY(!PictureTags::carries(file.constData(), kind, m_jpeg));
    }
}

namespace {

/// Sets the size of the MP4 file's top-level moov atom to 0, which readers take to mean "to
/// the end of the file"; false when it has none.
bool zeroMoovSize(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    const QByteArray bytes = file.readAll();
    // Walks the top-level atoms. Each starts with its size, four bytes with the highest first and
    // counting the 8-byte header, then a four-letter type: 00 00 00 1C is 28, so the next atom
    // starts 28 bytes on. The uchar casts keep bytes above 127 from turning negative.
    for (qsizetype at = 0; at + 8 <= bytes.size();) {
        const quint32 size = quint32(uchar(bytes.at(at))) << 24 |
                             quint32(uchar(bytes.at(at + 1))) << 16 |
                             quint32(uchar(bytes.at(at + 2))) << 8 | uchar(bytes.at(at + 3));
        if (bytes.mid(at + 4, 4) == "moov")
            return file.seek(at) && file.write(QByteArray(4, '\0')) == 4;
        // A size below 8 cannot be stepped over: 0 means up to the end and 1 announces a 64-bit
        // size. Stopping here also guarantees that the loop moves forward.
        if (size < 8)
            return false;
        at += size;
    }
    return false;
}

/// A 3 s file with five tags written by ffmpeg, then damaged: "cut" to a tenth of its size,
/// "moov" (zeroMoovSize), "comments" (a comment count far beyond its block).
bool makeDamaged(const QString& path, const QString& damage) {
    // The source sits beside the target under a longer name and is removed as soon as ffmpeg is
    // done, before its result is looked at, so that a failure leaves no stray file in the folder.
    const QString wav = path + QStringLiteral(".src.wav");
    if (!makeWav(wav, 44100, 2, 16, QStringLiteral("synth 3 pinknoise vol 0.3")))
        return false;
    QStringList arguments{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin"),
                          QStringLiteral("-y"), QStringLiteral("-i"),    wav};
    for (const char* tag : {"title=Sonvel Title", "artist=Sonvel Artist", "album=Sonvel Album",
                            "date=1997", "track=3"})
        arguments << QStringLiteral("-metadata") << QLatin1String(tag);
    // ffmpeg writes ID3v2 tags to AIFF only when asked to; without this the file would lose most
    // of the tags.
    if (path.endsWith(QLatin1String(".aiff")))
        arguments << QStringLiteral("-write_id3v2") << QStringLiteral("1");
    const bool made = ran(QStringLiteral("ffmpeg"), arguments << path);
    QFile::remove(wav);
    if (!made)
        return false;
    // Only the end is lost, so the header still promises the full 3 s. At 44100 Hz, two channels
    // and 16 bits that is 529200 bytes of sound, of which about a tenth, some 0.3 s, remains.
    if (damage == QLatin1String("cut")) {
        QFile file(path);
        return file.resize(file.size() / 10);
    }
    if (damage == QLatin1String("moov"))
        return zeroMoovSize(path);
    // Reached for "comments", and for any other word not handled above.
    return damageComments(path, QStringLiteral("many"));
}

} // namespace

void TestPictureTags::writeChecksTheCopy_data() {
    // An empty damage marks a file that must be written; with any other value it must be refused.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("damage");
    for (const QString& name : std::as_const(m_kinds))
        QTest::newRow(qPrintable(name)) << name << QString();
    QTest::newRow("AIFF cut to a tenth") << "cut.aiff"
                                         << "cut";
    // Within the slack a header's length is given, so only the written copy tells.
    QTest::newRow("AIFF of half a second cut to a tenth") << "a.aiff"
                                                          << "short";
    QTest::newRow("MP3 cut to a tenth") << "cut.mp3"
                                        << "cut";
    QTest::newRow("M4A whose moov size is 0") << "moov.m4a"
                                              << "moov";
    QTest::newRow("FLAC whose comment count lies") << "comments.flac"
                                                   << "comments";
}

// A picture goes into a file only where the written copy decodes as far as the file did and
// keeps the tags ffmpeg reads in it; a file the scanner would refuse is not written at all.
void TestPictureTags::writeChecksTheCopy() {
    QFETCH(QString, name);
    QFETCH(QString, damage);
    const QString target = path(QStringLiteral("written"), name);
    QDir().mkpath(QFileInfo(target).absolutePath());
    // a.aiff is used by two rows, once whole and once cut short, and the copy would fail on the
    // file the first one left.
    QFile::remove(target);
    if (damage.isEmpty() || damage == QLatin1String("short"))
        QVERIFY(QFile::copy(path(QStringLiteral("kinds"), name), target));
    else
        QVERIFY(makeDamaged(target, damage));
    if (damage == QLatin1String("short")) {
        QFile file(target);
        QVERIFY(file.resize(file.size() / 10));
    }
    // Taken after the damage is done, so the comparison is with the damaged file and not with its
    // source.
    const QByteArray before = contentsOf(target);
    const QString audioBefore = audioMd5(target);

    const TagWrite::Result result = PictureWrite::write(target, {m_cover, QString(), {}}, nullptr);
    const QByteArray file = QFile::encodeName(target);
    const MediaKind::Kind kind = kindOf(name);
    // Holds both ways: the whole files must be written and the damaged ones must not.
    QCOMPARE(result.written, damage.isEmpty());
    if (!damage.isEmpty()) {
        QVERIFY(!result.why.isEmpty());
        QVERIFY(contentsOf(target) == before);
        // Looks for temporary copies left behind after a refusal. Their names start with a dot and
        // so are hidden on Unix; without QDir::Hidden the list would be empty whatever is there,
        // and the check would prove nothing.
        QCOMPARE(QDir(QFileInfo(target).absolutePath())
                     .entryList(QDir::Files | QDir::Hidden)
                     .filter(QStringLiteral(".sonvel-")),
                 QStringList());
        return;
    }
    QVERIFY(PictureTags::carries(file.constData(), kind, m_cover));
    // Compared with the hash taken just before the write, so the sound must decode the same from
    // the new file.
    QCOMPARE(audioMd5(target), audioBefore);
    const QJsonObject tags = readWithMutagen({target}).value(target).toObject();
    QCOMPARE(tags.value(QStringLiteral("title")).toString(), QStringLiteral("Sonvel Title"));
    QCOMPARE(tags.value(QStringLiteral("artist")).toString(), QStringLiteral("Sonvel Artist"));
}

// The embedder writes through the same checks: each refused file has its line, the others none.
void TestPictureTags::embedderLogsEveryRefusal() {
    // Puts one whole file and two damaged ones in a folder with a cover, so that a refusal is seen
    // not to stop the rest.
    const QString folder = m_dir.filePath(QStringLiteral("album"));
    QDir().mkpath(folder);
    const QString good = folder + QStringLiteral("/good.mp3");
    const QString cut = folder + QStringLiteral("/cut.aiff");
    const QString moov = folder + QStringLiteral("/moov.m4a");
    QVERIFY(QFile::copy(path(QStringLiteral("kinds"), QStringLiteral("v24.mp3")), good));
    parallel({[&] { makeDamaged(cut, QStringLiteral("cut")); },
              [&] { makeDamaged(moov, QStringLiteral("moov")); }});
    const QString cover = folder + QStringLiteral("/cover.jpg");
    QVERIFY(QFile::copy(m_dir.filePath(QStringLiteral("images/cover.jpg")), cover));
    const QByteArray cutBefore = contentsOf(cut);
    const QByteArray moovBefore = contentsOf(moov);

    // One cover, meant for three files.
    CoverEmbedder embedder({{cover, {good, cut, moov}}}, 2, nullptr);
    QList<LogEntry> log;
    // Connected before start(), so that no line is missed. With this as context, signals sent from
    // another thread are delivered in the test's own thread, and the list needs no lock.
    connect(&embedder, &CoverEmbedder::logEntry, this, [&log](const LogEntry& e) { log << e; });
    QSignalSpy ended(&embedder, &CoverEmbedder::ended);
    QSignalSpy progress(&embedder, &CoverEmbedder::progressed);
    embedder.start();
    // Runs the event loop until the signal comes, and fails after 60 seconds without it.
    QVERIFY(ended.wait(60000));

    QCOMPARE(ended.count(), 1);
    QCOMPARE(ended.first().at(0).toBool(), false);
    // Refused files count as done as well: progress reaches 3 of 3 although only one file was
    // written.
    QCOMPARE(progress.last().at(0).value<JobProgress>().done, 3);
    QCOMPARE(progress.last().at(0).value<JobProgress>().total, 3);
    QStringList failed;
    for (const LogEntry& entry : std::as_const(log)) {
        QCOMPARE(entry.kind, LogEntry::PictureFailed);
        QVERIFY(!entry.detail.isEmpty());
        failed << entry.path;
    }
    // The lines may come in any order. After sorting, cut.aiff stands before moov.m4a, as in the
    // expected list. The whole file is not in it, so it was not logged.
    failed.sort();
    QCOMPARE(failed, (QStringList{cut, moov}));
    QVERIFY(contentsOf(cut) == cutBefore);
    QVERIFY(contentsOf(moov) == moovBefore);
    // The whole file did get the cover, although the two others in the same run were refused.
    QVERIFY(PictureTags::carries(QFile::encodeName(good).constData(), MediaKind::Kind::Mp3,
                                 contentsOf(cover)));
}

// Starts the tests with a QCoreApplication, which needs no display but still provides the event
// loop that QSignalSpy::wait depends on. The moc include after it is needed because the Q_OBJECT
// class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestPictureTags)
#include "tst_engine_picturetags.moc"
