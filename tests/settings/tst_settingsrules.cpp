#include "settings/settingsrules.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace SettingsRules;

class tst_SettingsRules : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir;
    QString at(const QString& name) const {
        return name.isEmpty() ? QString() : dir.filePath(name);
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(dir.isValid());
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
        QTest::newRow("vanished, fallback missing too") << "gone"
                                                        << "gone2"
                                                        << "gone2" << false;
        QTest::newRow("empty (tag tool)") << ""
                                          << "fallback"
                                          << "fallback" << true;
        QTest::newRow("empty, fallback missing") << ""
                                                 << "gone2"
                                                 << "gone2" << false;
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
        const QString letters = QStringLiteral("mavfi");
        QStringList configured;
        QStringList fallbacks;
        for (const QChar letter : letters) {
            configured << at(present.contains(letter) ? QStringLiteral("tool")
                                                      : QStringLiteral("gone"));
            fallbacks << at(QStringLiteral("gone2"));
        }
        const QList<ToolCheck> tools = checkTools(configured, fallbacks);
        QCOMPARE(tools.size(), int(ToolCount));
        for (int i = 0; i < ToolCount; ++i)
            QCOMPARE(tools.at(i).found, present.contains(letters.at(i)));
        QCOMPARE(anyGainToolFound(tools), any);
    }
};

QTEST_GUILESS_MAIN(tst_SettingsRules)
#include "tst_settingsrules.moc"
