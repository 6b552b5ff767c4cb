/*
 * Refreshes a temporary copy of each translation file against the program's sources, then checks
 * the entries that result. The data function supplies one file name per row, so the same check
 * runs separately for Czech and German. The refreshed XML is flattened into a list of messages,
 * and each message lands in at most one of two failure lists. The catalogues in the source tree
 * are only read.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

struct Message {
    QString context;
    QString source;
    QString translation;
    bool finished = false;
};

// The context name comes before its messages in the XML, so it is remembered and stamped on each
// one. A file that cannot be opened gives an empty list, which the caller's minimum size check
// turns into a failure.
QList<Message> readCatalogue(const QString& path) {
    QList<Message> messages;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return messages;
    QXmlStreamReader xml(&file);
    QString context;
    Message current;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const auto name = xml.name();
        if (name == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (name == QLatin1String("message")) {
            current = Message();
            current.context = context;
        } else if (name == QLatin1String("source")) {
            current.source = xml.readElementText();
        } else if (name == QLatin1String("translation")) {
            const QString type = xml.attributes().value(QLatin1String("type")).toString();
            current.translation = xml.readElementText();
            // An entry marked "unfinished" has a non-empty type, so it fails here even if it
            // already carries text.
            current.finished = type.isEmpty() && !current.translation.isEmpty();
            if (type != QLatin1String("vanished") && type != QLatin1String("obsolete"))
                messages.append(current);
        }
    }
    return messages;
}

// Sorted because a translation may reorder its markers: "%1 of %2" and "%2: %1" both give {%1,
// %2}. Repeats are kept, so using %1 twice differs from using it once.
QStringList placeholders(const QString& text) {
    QStringList found;
    static const QRegularExpression marker(QStringLiteral("%(\\d+)"));
    auto it = marker.globalMatch(text);
    while (it.hasNext())
        found << it.next().captured(0);
    found.sort();
    return found;
}

} // namespace

/// Every text of the program has a finished Czech and German translation, and no translation
/// loses or invents a placeholder.
class TestCatalogues : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void catalogue_data();
    void catalogue();
};

void TestCatalogues::catalogue_data() {
    QTest::addColumn<QString>("file");
    QTest::newRow("Czech") << "translation_cs.ts";
    QTest::newRow("German") << "translation_de.ts";
}

void TestCatalogues::catalogue() {
    QFETCH(QString, file);
    const QString source = QStringLiteral(SONVEL_SOURCE_DIR);
    QTemporaryDir work;
    const QString copy = work.filePath(file);
    QVERIFY(QFile::copy(source + "/resources/Translations/" + file, copy));
    // The copy inherits the original's permissions, and lupdate must be able to write to it even
    // when the source tree is read-only.
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);

    // lupdate over the sources, into a copy: new texts show up as unfinished.
    QProcess lupdate;
    lupdate.setProgram(QStringLiteral(SONVEL_LUPDATE));
    lupdate.setArguments({"-silent", "-no-obsolete", "-locations", "none", source + "/src",
                          source + "/forms", "-ts", copy});
    lupdate.setProcessChannelMode(QProcess::MergedChannels);
    lupdate.start();
    QVERIFY(lupdate.waitForFinished(120000));
    QVERIFY2(lupdate.exitCode() == 0, lupdate.readAll().constData());

    const QList<Message> messages = readCatalogue(copy);
    // Without this floor, an empty or unreadable catalogue would pass, as the loop would find
    // nothing to complain about.
    QVERIFY(messages.size() > 50);
    QStringList unfinished, mismatched;
    for (const Message& m : messages) {
        if (!m.finished)
            unfinished << m.context + ": " + m.source;
        else if (placeholders(m.source) != placeholders(m.translation))
            mismatched << m.context + ": " + m.source + " -> " + m.translation;
    }
    // Checked after the loop, so a failure names every untranslated text at once.
    QVERIFY2(unfinished.isEmpty(), qPrintable("without translation:\n" + unfinished.join('\n')));
    QVERIFY2(mismatched.isEmpty(), qPrintable("placeholders differ:\n" + mismatched.join('\n')));
}

QTEST_GUILESS_MAIN(TestCatalogues)
#include "tst_catalogues.moc"
