// The engine's floors: ARCHITECTURE.md gives the order of the engine's folders, bottom to top,
// and a file in src/engine includes headers of its own folder and of the folders below it,
// never of one above. The command line (src/cli) includes the engine's folders and its own
// headers, nothing of the window.

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

namespace {

// ---------------------------------------------------------------------------------------
// EXPECTED FAILURES: includes that point up today and are being mended on their own
// branches. Each entry is "folder -> the folder above it that it includes". Empty this list
// as they are mended: an entry that no longer happens fails the test as much as a new
// offence does. Add nothing to it.
const QStringList knownOffences{};
// ---------------------------------------------------------------------------------------

/// The floors from the indented line "a < b < c" of the section "## The engine's floors".
QStringList floorsFrom(const QString& architecture) {
    const qsizetype section = architecture.indexOf(QLatin1String("\n## The engine's floors"));
    if (section < 0)
        return {};
    static const QRegularExpression line(QStringLiteral(R"(\n {4}(\w+(?: < \w+)+) *\n)"));
    const QRegularExpressionMatch match = line.match(architecture, section);
    if (!match.hasMatch())
        return {};
    return match.captured(1).split(QLatin1String(" < "));
}

struct Include {
    QString file; ///< relative to the tree checked
    QString include;
};

/// Every #include "..." of the C++ files under root/folder, file by file.
QList<Include> includesUnder(const QString& root, const QString& folder) {
    static const QRegularExpression directive(QStringLiteral(R"re(^\s*#\s*include\s*"([^"]+)")re"),
                                              QRegularExpression::MultilineOption);
    QList<Include> found;
    QDirIterator it(root + QLatin1Char('/') + folder, {"*.cpp", "*.h"}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        QRegularExpressionMatchIterator m = directive.globalMatch(text);
        while (m.hasNext())
            found.append({path.mid(root.size() + 1), m.next().captured(1)});
    }
    std::sort(found.begin(), found.end(), [](const Include& a, const Include& b) {
        return a.file < b.file || (a.file == b.file && a.include < b.include);
    });
    return found;
}

/// The folder an include names; a header of the file's own folder ("clirun.h") names none.
QString folderOf(const QString& include) {
    const qsizetype slash = include.indexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : include.left(slash);
}

struct Offence {
    QString pair; ///< "from -> to"
    QString said; ///< the file, its include and why
};

/// What breaks the floors in the tree under root (root/engine/<folder>, root/cli).
QList<Offence> offencesIn(const QString& root, const QStringList& floors) {
    QList<Offence> found;
    for (const Include& in : includesUnder(root, QStringLiteral("engine"))) {
        const QString own = in.file.section(QLatin1Char('/'), 1, 1);
        const QString to = folderOf(in.include);
        const QString said =
            in.file + QLatin1String(": #include \"") + in.include + QLatin1String("\"");
        if (!floors.contains(own))
            found.append({own + QLatin1String(" -> ") + to,
                          said + QLatin1String(" (its folder is none of the floors)")});
        else if (to.isEmpty() || to == own)
            continue;
        else if (!floors.contains(to))
            found.append({own + QLatin1String(" -> ") + to,
                          said + QLatin1String(" (no floor of the engine)")});
        else if (floors.indexOf(to) > floors.indexOf(own))
            found.append({own + QLatin1String(" -> ") + to, said + QLatin1String(" (") + to +
                                                                QLatin1String(" is above ") + own +
                                                                QLatin1Char(')')});
    }
    for (const Include& in : includesUnder(root, QStringLiteral("cli"))) {
        const QString to = folderOf(in.include);
        if (!to.isEmpty() && !floors.contains(to))
            found.append({QLatin1String("cli -> ") + to,
                          in.file + QLatin1String(": #include \"") + in.include +
                              QLatin1String("\" (the command line sees the engine alone)")});
    }
    return found;
}

QString readText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool writeText(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

const QString sources = QStringLiteral(SONVEL_TESTS_DIR "/../src");

} // namespace

class TestFloors : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void orderFromTheArchitecture();
    void namesEachIncludeThatPointsUp();
    void engineKeepsItsFloors();
};

void TestFloors::orderFromTheArchitecture() {
    const QStringList floors = floorsFrom(readText(SONVEL_TESTS_DIR "/../ARCHITECTURE.md"));
    QVERIFY2(floors.size() > 2, "ARCHITECTURE.md gives no line \"base < ... < run\" under "
                                "\"## The engine's floors\"");
    QCOMPARE(floors.first(), QStringLiteral("base"));
    QCOMPARE(floors.last(), QStringLiteral("run"));
    QCOMPARE(QSet<QString>(floors.begin(), floors.end()).size(), floors.size());
    // Every folder of the engine stands on a floor.
    const QStringList folders =
        QDir(sources + "/engine").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& folder : folders)
        QVERIFY2(floors.contains(folder), qPrintable(folder + " is not in ARCHITECTURE.md"));

    QCOMPARE(floorsFrom("# x\n\n## The engine's floors\n\nSome words.\n\n    a < b < c\n\nmore\n"),
             (QStringList{"a", "b", "c"}));
    QCOMPARE(floorsFrom("## Other\n\n    a < b\n"), QStringList());
}

void TestFloors::namesEachIncludeThatPointsUp() {
    QTemporaryDir tree;
    const QString root = tree.path();
    const QList<std::pair<QString, QByteArray>> files{
        {"engine/low/a.h", "#include \"low/b.h\"\n#include <QString>\n"},
        {"engine/low/b.cpp", "#include \"b.h\"\n  #  include \"high/c.h\"\n"},
        {"engine/mid/m.cpp", "#include \"low/a.h\"\n#include \"ui/window.h\"\n"},
        {"engine/high/c.h", "#include \"mid/m.h\"\n// #include \"nowhere/x.h\" is a comment\n"},
        {"engine/loose/l.cpp", "#include \"low/a.h\"\n"},
        {"cli/main.cpp",
         "#include \"own.h\"\n#include \"high/c.h\"\n#include \"ui/mainwindow.h\"\n"},
    };
    for (const auto& [path, text] : files)
        QVERIFY(writeText(root + '/' + path, text));

    QStringList said;
    for (const Offence& offence : offencesIn(root, {"low", "mid", "high"}))
        said << offence.pair + " | " + offence.said;
    QCOMPARE(said, (QStringList{
                       "loose -> low | engine/loose/l.cpp: #include \"low/a.h\" (its folder is "
                       "none of the floors)",
                       "low -> high | engine/low/b.cpp: #include \"high/c.h\" (high is above low)",
                       "mid -> ui | engine/mid/m.cpp: #include \"ui/window.h\" (no floor of the "
                       "engine)",
                       "cli -> ui | cli/main.cpp: #include \"ui/mainwindow.h\" (the command line "
                       "sees the engine alone)",
                   }));
}

void TestFloors::engineKeepsItsFloors() {
    const QStringList floors = floorsFrom(readText(SONVEL_TESTS_DIR "/../ARCHITECTURE.md"));
    QVERIFY(!floors.isEmpty());
    QStringList unexpected;
    QSet<QString> seen;
    for (const Offence& offence : offencesIn(sources, floors)) {
        seen.insert(offence.pair);
        if (!knownOffences.contains(offence.pair))
            unexpected << offence.said;
    }
    QStringList mended;
    for (const QString& pair : knownOffences) {
        if (!seen.contains(pair))
            mended << pair;
    }
    QVERIFY2(unexpected.isEmpty(),
             qPrintable("Includes that break the floors:\n" + unexpected.join('\n')));
    QVERIFY2(mended.isEmpty(),
             qPrintable("Mended, take them out of knownOffences: " + mended.join(", ")));
}

QTEST_GUILESS_MAIN(TestFloors)
#include "tst_engine_floors.moc"
