/*
 * Tests the rules that turn a stored value into one the program can use, by calling them directly
 * without a window. The tool checks get paths into a temporary folder that initTestCase fills once
 * with files, a folder and links. The number rules get values read from small INI files, and also
 * variants of the types the program itself stores. The current date and the number of cores can be
 * passed in, which makes those results independent of the day and the machine.
 */
#include "settings/settingsrules.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace SettingsRules;

class tst_SettingsRules : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir;
    // An empty name has to stay an empty path. Passing it to filePath would yield the temporary
    // folder itself, and the rows for an unset tool would test a folder instead.
    QString at(const QString& name) const {
        return name.isEmpty() ? QString() : dir.filePath(name);
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(dir.isValid());
        // A failing QVERIFY in here returns from the lambda alone, but it still marks initTestCase
        // as failed, so no test function runs on incomplete files.
        auto make = [this](const QString& name, QFile::Permissions permissions) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("#!/bin/sh\n");
            file.close();
            QVERIFY(file.setPermissions(permissions));
        };
        make(QStringLiteral("tool"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        make(QStringLiteral("plain"), QFile::ReadOwner | QFile::WriteOwner);
        make(QStringLiteral("fallback"), QFile::ReadOwner | QFile::ExeOwner);
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("tool")), dir.filePath("link")));
        // The target is never created, so the link exists while the file behind it does not.
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone")), dir.filePath("dangling")));
    }

    // One tool's check: which path stays and whether the tool then counts as there.
    void checkOneTool_data() {
        QTest::addColumn<QString>("configured");
        QTest::addColumn<QString>("fallback");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("found");
        QTest::newRow("existing tool kept") << "tool"
                                            << "fallback"
                                            << "tool" << true;
        QTest::newRow("non-executable file counts") << "plain"
                                                    << "fallback"
                                                    << "plain" << true;
        QTest::newRow("link to a tool kept") << "link"
                                             << "fallback"
                                             << "link" << true;
        QTest::newRow("vanished, fallback there") << "gone"
                                                  << "fallback"
                                                  << "fallback" << true;
        // The fallback replaces the configured path even though it is missing too, so gone2 is
        // reported with found false.
        QTest::newRow("vanished, fallback missing too") << "gone"
                                                        << "gone2"
                                                        << "gone2" << false;
        QTest::newRow("empty (tag tool)") << ""
                                          << "fallback"
                                          << "fallback" << true;
        QTest::newRow("empty, fallback missing") << ""
                                                 << "gone2"
                                                 << "gone2" << false;
        // A path that exists but names a folder is treated like a vanished one; the next row shows
        // the same for the fallback.
        QTest::newRow("folder is no tool") << "folder"
                                           << "fallback"
                                           << "fallback" << true;
        QTest::newRow("folder as fallback") << "gone"
                                            << "folder"
                                            << "folder" << false;
        QTest::newRow("dangling link") << "dangling"
                                       << "fallback"
                                       << "fallback" << true;
    }
    void checkOneTool() {
        QFETCH(QString, configured);
        QFETCH(QString, fallback);
        QFETCH(QString, path);
        QFETCH(bool, found);
        // The lists run in parallel, one configured path and one fallback per tool, and the result
        // keeps that order. A single entry in each tests one tool on its own.
        const QList<ToolCheck> tools = checkTools({at(configured)}, {at(fallback)});
        QCOMPARE(tools.size(), 1);
        QCOMPARE(tools.first().path, at(path));
        QCOMPARE(tools.first().found, found);
    }

    // Only the four gain tools decide whether the start may go on without the dialog.
    void gainToolsFound_data() {
        QTest::addColumn<QString>("present"); // one letter per tool: m a v f i
        QTest::addColumn<bool>("any");
        QTest::newRow("none") << "" << false;
        // The fifth tool is found here, yet the answer is no, as it does not count as a gain tool.
        QTest::newRow("only the tag tool") << "i" << false;
        QTest::newRow("mp3gain") << "m" << true;
        QTest::newRow("aacgain") << "a" << true;
        QTest::newRow("vorbisgain") << "v" << true;
        QTest::newRow("metaflac") << "f" << true;
        QTest::newRow("all") << "mavfi" << true;
    }
    void gainToolsFound() {
        QFETCH(QString, present);
        QFETCH(bool, any);
        // The position of a letter is the index of its tool in the result, and there must be
        // ToolCount of them. For the row with i alone, four paths point to gone and the last to
        // tool, so found is true at index 4 only.
        const QString letters = QStringLiteral("mavfi");
        QStringList configured;
        QStringList fallbacks;
        for (const QChar letter : letters) {
            configured << at(present.contains(letter) ? QStringLiteral("tool")
                                                      : QStringLiteral("gone"));
            // Has to be missing; an existing fallback would make every absent tool count as found.
            fallbacks << at(QStringLiteral("gone2"));
        }
        const QList<ToolCheck> tools = checkTools(configured, fallbacks);
        QCOMPARE(tools.size(), int(ToolCount));
        for (int i = 0; i < ToolCount; ++i)
            QCOMPARE(tools.at(i).found, present.contains(letters.at(i)));
        QCOMPARE(anyGainToolFound(tools), any);
    }

    // The numbers as a hand-edited INI file hands them over: text, read through QSettings.
    void storedNumbers_data() {
        QTest::addColumn<QByteArray>("stored"); // the value as written in the file; "" = no key
        QTest::addColumn<int>("volume");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("jobs"); // with 6 cores
        // Each text is judged by three rules. A volume outside 80 to 99 becomes 89, a count that
        // is negative or no int becomes 0, and jobs are held within 1 to 16, with the core count
        // of 6 used when there is no whole number. So 79 gives 89, 79 and 16.
        QTest::newRow("missing") << QByteArray() << 89 << 0 << 6;
        QTest::newRow("in range") << QByteArray("92") << 92 << 92 << 16;
        QTest::newRow("lowest") << QByteArray("80") << 80 << 80 << 16;
        QTest::newRow("highest") << QByteArray("99") << 99 << 99 << 16;
        QTest::newRow("below") << QByteArray("79") << 89 << 79 << 16;
        QTest::newRow("above") << QByteArray("100") << 89 << 100 << 16;
        QTest::newRow("text") << QByteArray("abc") << 89 << 0 << 6;
        QTest::newRow("empty") << QByteArray("\"\"") << 89 << 0 << 6;
        QTest::newRow("negative") << QByteArray("-5") << 89 << 0 << 1;
        QTest::newRow("huge") << QByteArray("500") << 89 << 500 << 16;
        // Too large for an int but still a number: the count falls back to 0, while jobs are cut
        // to 16 rather than set to the core count.
        QTest::newRow("past int") << QByteArray("99999999999999") << 89 << 0 << 16;
        QTest::newRow("int max") << QByteArray("2147483647") << 89 << 2147483647 << 16;
        QTest::newRow("decimal") << QByteArray("89.5") << 89 << 0 << 6;
        QTest::newRow("zero") << QByteArray("0") << 89 << 0 << 1;
        QTest::newRow("three") << QByteArray("3") << 89 << 3 << 3;
        // The quotes keep the blanks in the value; the number is read despite them.
        QTest::newRow("blanks") << QByteArray("\" 85 \"") << 85 << 85 << 16;
    }
    void storedNumbers() {
        QFETCH(QByteArray, stored);
        QFETCH(int, volume);
        QFETCH(int, count);
        QFETCH(int, jobs);
        // A file of its own per row: QSettings keeps what it read of a file for as long as the
        // file's time stamp, to the second, stays the same.
        const QString ini =
            dir.filePath(QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".ini"));
        // QSettings looks for keys without a group in the General section.
        QByteArray text = "[General]\n";
        if (!stored.isEmpty()) {
            for (const char* key : {volumeKey, filesGainedKey, parallelJobsKey})
                text += QByteArray(key) + '=' + stored + '\n';
        }
        QFile file(ini);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        file.close();
        QSettings settings(ini, QSettings::IniFormat);
        QCOMPARE(targetVolume(settings.value(volumeKey)), volume);
        QCOMPARE(statisticsCount(settings.value(filesGainedKey)), count);
        QCOMPARE(parallelJobs(settings.value(parallelJobsKey), 6), jobs);
    }

    void storedValuesOfOtherTypes() {
        // As the program itself stores them.
        QCOMPARE(targetVolume(QVariant(85)), 85);
        QCOMPARE(statisticsCount(QVariant(qlonglong(1) << 40)), 0);
        // A missing value takes the number of cores, held to the same range: 40 gives 16 and 0
        // gives 1.
        QCOMPARE(parallelJobs(QVariant(), 40), 16);
        QCOMPARE(parallelJobs(QVariant(), 0), 1);
        QCOMPARE(parallelJobs(QVariant()), qBound(1, QThread::idealThreadCount(), 16));
        QCOMPARE(albumPerFolder(QVariant()), true);
        QCOMPARE(albumPerFolder(QVariant(false)), false);
        QCOMPARE(albumPerFolder(QVariant(QStringLiteral("false"))), false);
        QCOMPARE(albumPerFolder(QVariant(QStringLiteral("true"))), true);

        const QDate today(2024, 5, 17);
        QCOMPARE(installDate(QVariant(QDate(2020, 1, 2)), today), QDate(2020, 1, 2));
        QCOMPARE(installDate(QVariant(QStringLiteral("2020-01-02")), today), QDate(2020, 1, 2));
        QCOMPARE(installDate(QVariant(QStringLiteral("abc")), today), today);
        QCOMPARE(installDate(QVariant(), today), today);
        QCOMPARE(installDate(QVariant(QStringLiteral("2020-02-30")), today), today);
        // A date after today means a wrong clock or a wrong file: the count of days since
        // would be negative.
        QCOMPARE(installDate(QVariant(QDate(2030, 1, 1)), today), today);
    }

    // The inner block destroys the writing object, which puts the date into the file before a
    // second object asks for it. The date lies before the day passed in, so the rule returns it
    // unchanged.
    void installDateRoundTripsThroughTheStore() {
        const QString ini = dir.filePath(QStringLiteral("date.ini"));
        {
            QSettings settings(ini, QSettings::IniFormat);
            settings.setValue(installDateKey, QDate(2021, 3, 4));
        }
        QSettings settings(ini, QSettings::IniFormat);
        QCOMPARE(installDate(settings.value(installDateKey), QDate(2024, 1, 1)), QDate(2021, 3, 4));
    }
};

// Starts a QCoreApplication only, which is enough without widgets, so the test needs no display.
QTEST_GUILESS_MAIN(tst_SettingsRules)
#include "tst_settingsrules.moc"
