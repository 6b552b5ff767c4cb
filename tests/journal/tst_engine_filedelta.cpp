// The old file as pieces of the new one: whatever two files hold, rebuild() gives the old bytes
// back, and where a tag write leaves the audio as it was (moved, or with Ogg pages renumbered)
// the journal keeps little more than the tags. What fromJson() refuses, rebuild() never sees.

#include "journal/filedelta.h"

#include <QJsonDocument>
#include <QRandomGenerator>
#include <QtTest>

Q_DECLARE_METATYPE(std::function<void(QByteArray&, QByteArray&)>)

namespace {

using Make = std::function<void(QByteArray&, QByteArray&)>;

// Bytes that look like compressed audio: no run repeats, so a match is found only where the
// two files really share the bytes.
QByteArray noise(qint64 size, quint32 seed) {
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char(random.bounded(256));
    return bytes;
}

const QByteArray audio = noise(300 * 1024, 1);

// A tag block of size bytes that differs from every other one made with another seed.
QByteArray tag(qint64 size, quint32 seed) {
    return QByteArray("ID3\x04") + noise(size - 4, seed);
}

std::optional<QByteArray> rebuilt(const QList<FileDelta::Piece>& pieces, const QByteArray& after) {
    return FileDelta::rebuild(pieces, after.constData(), after.size());
}

} // namespace

class TestFileDelta : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each case makes the old and the new file; shared is how much of the old one the new one
    // holds unchanged (the audio), and own at most what the delta may keep of its own then.
    void rebuildsTheOldFile_data() {
        QTest::addColumn<Make>("make");
        QTest::addColumn<qint64>("most"); // the most own bytes allowed

        QTest::newRow("identical") << Make([](QByteArray& before, QByteArray& after) {
            before = after = tag(2000, 2) + audio;
        }) << qint64(0);
        QTest::newRow("head grows before the audio")
            << Make([](QByteArray& before, QByteArray& after) {
                   before = tag(2000, 2) + audio;
                   after = tag(6000, 3) + audio;
               })
            << qint64(2000 + audio.size() / 20);
        QTest::newRow("head shrinks") << Make([](QByteArray& before, QByteArray& after) {
            before = tag(9000, 2) + audio;
            after = tag(1500, 3) + audio;
        }) << qint64(9000 + audio.size() / 20);
        QTest::newRow("tail tag appended") << Make([](QByteArray& before, QByteArray& after) {
            before = audio;
            after = audio + QByteArray("APETAGEX") + noise(3000, 4);
        }) << qint64(audio.size() / 20);
        QTest::newRow("both ends changed") << Make([](QByteArray& before, QByteArray& after) {
            before = tag(3000, 2) + audio + QByteArray("TAG") + noise(125, 5);
            after = tag(12000, 3) + audio + QByteArray("TAG") + noise(125, 6);
        }) << qint64(3000 + 128 + audio.size() / 20);
        QTest::newRow("tag moved from the head to the tail")
            << Make([](QByteArray& before, QByteArray& after) {
                   const QByteArray block = tag(5000, 2);
                   before = block + audio;
                   after = audio + block;
               })
            << qint64(5000 + audio.size() / 20);
        QTest::newRow("digital silence, head grown and a tail added")
            << Make([](QByteArray& before, QByteArray& after) {
                   const QByteArray silence(300 * 1024, '\0');
                   before = tag(2000, 2) + silence;
                   after = tag(7000, 3) + silence + noise(128, 4);
               })
            << qint64(2000 + 300 * 1024 / 20);
        // Ogg: a longer comment header renumbers every page after it, so each page of about
        // 4 KB has its sequence number and checksum changed, and its place moved.
        QTest::newRow("Ogg pages renumbered over 1 MB")
            << Make([](QByteArray& before, QByteArray& after) {
                   const QByteArray pages = noise(1024 * 1024, 7);
                   QByteArray renumbered = pages;
                   for (qint64 page = 0; page < renumbered.size(); page += 4096) {
                       for (int i = 18; i < 26; ++i)
                           renumbered[page + i] = char(renumbered[page + i] ^ 0x5a);
                   }
                   before = tag(3000, 2) + pages;
                   after = tag(3500, 3) + renumbered;
               })
            << qint64(3000 + 1024 * 1024 / 20);
        QTest::newRow("completely different") << Make([](QByteArray& before, QByteArray& after) {
            before = noise(200 * 1024, 8);
            after = noise(250 * 1024, 9);
        }) << qint64(200 * 1024);
        QTest::newRow("empty before") << Make([](QByteArray& before, QByteArray& after) {
            before.clear();
            after = audio;
        }) << qint64(0);
        QTest::newRow("empty after") << Make([](QByteArray& before, QByteArray& after) {
            before = tag(100, 2) + audio;
            after.clear();
        }) << qint64(100 + audio.size());
        QTest::newRow("both empty")
            << Make([](QByteArray& before, QByteArray& after) { before = after = QByteArray(); })
            << qint64(0);
    }
    void rebuildsTheOldFile() {
        QFETCH(Make, make);
        QFETCH(qint64, most);
        QByteArray before;
        QByteArray after;
        make(before, after);

        const QList<FileDelta::Piece> pieces =
            FileDelta::between(before.constData(), before.size(), after.constData(), after.size());
        const std::optional<QByteArray> old = rebuilt(pieces, after);
        QVERIFY(old);
        QVERIFY(*old == before);
        QVERIFY2(FileDelta::ownBytes(pieces) <= most,
                 qPrintable(QStringLiteral("%1 own bytes").arg(FileDelta::ownBytes(pieces))));

        // Through the journal's text and back: the same pieces, the same old file.
        const QByteArray text = QJsonDocument(FileDelta::toJson(pieces)).toJson();
        const std::optional<QList<FileDelta::Piece>> read =
            FileDelta::fromJson(QJsonDocument::fromJson(text).array());
        QVERIFY(read);
        QCOMPARE(read->size(), pieces.size());
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            QCOMPARE(read->at(i).from, pieces.at(i).from);
            QCOMPARE(read->at(i).length, pieces.at(i).length);
            QCOMPARE(read->at(i).bytes, pieces.at(i).bytes);
        }
        const std::optional<QByteArray> again = rebuilt(*read, after);
        QVERIFY(again);
        QVERIFY(*again == before);
    }

    // What toJson() never writes is refused; pieces that reach outside the new file (a journal
    // edited by hand, or one of another file) give nothing rather than a crash or wrong bytes.
    void refusesWhatItNeverWrote_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("parses"); // fromJson() takes it; rebuild() must still refuse

        QTest::newRow("not an array") << QByteArray(R"({"from": 0})") << false;
        QTest::newRow("a number") << QByteArray("[5]") << false;
        QTest::newRow("bad base64") << QByteArray(R"(["!!!!"])") << false;
        QTest::newRow("base64 with a space") << QByteArray(R"(["QUJD RA=="])") << false;
        QTest::newRow("negative start") << QByteArray("[[-1, 4]]") << false;
        QTest::newRow("negative length") << QByteArray("[[0, -4]]") << false;
        QTest::newRow("one number") << QByteArray("[[0]]") << false;
        QTest::newRow("three numbers") << QByteArray("[[0, 1, 2]]") << false;
        QTest::newRow("a text for a number") << QByteArray(R"([["0", 4]])") << false;
        QTest::newRow("a fraction") << QByteArray("[[0.5, 4]]") << false;
        QTest::newRow("beyond any file") << QByteArray("[[1e300, 4]]") << false;
        QTest::newRow("past the end") << QByteArray("[[0, 11]]") << true;
        QTest::newRow("starts past the end") << QByteArray("[[11, 0]]") << true;
        QTest::newRow("huge length") << QByteArray("[[0, 9000000000000000]]") << true;
        QTest::newRow("huge start") << QByteArray("[[9000000000000000, 9000000000000000]]") << true;
        QTest::newRow("fine, then past the end")
            << QByteArray(R"(["QUJD", [0, 10], [5, 6]])") << true;
    }
    void refusesWhatItNeverWrote() {
        QFETCH(QByteArray, json);
        QFETCH(bool, parses);
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(json, &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        const QJsonValue value =
            document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
        const std::optional<QList<FileDelta::Piece>> pieces = FileDelta::fromJson(value);
        QCOMPARE(bool(pieces), parses);
        if (pieces)
            QVERIFY(!rebuilt(*pieces, QByteArray("0123456789")));
    }

    // The pieces that do fit give exactly their bytes: own bytes and copies in order.
    void piecesInOrder() {
        const std::optional<QList<FileDelta::Piece>> pieces =
            FileDelta::fromJson(QJsonDocument::fromJson(R"(["QUJD", [2, 3], "", [0, 1]])").array());
        QVERIFY(pieces);
        QCOMPARE(FileDelta::ownBytes(*pieces), qint64(3));
        QCOMPARE(rebuilt(*pieces, QByteArray("0123456789")).value_or("nothing"),
                 QByteArray("ABC2340"));
    }
};

QTEST_GUILESS_MAIN(TestFileDelta)
#include "tst_engine_filedelta.moc"
