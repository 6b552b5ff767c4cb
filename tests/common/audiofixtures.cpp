/*
 * Makes short audio files for tests with the real command line encoders, and controls tools that
 * another process runs. A requested file goes through a template: sox writes a WAV, an encoder
 * turns it into the target format, and the result is kept in a temporary folder and copied for
 * each later request. The external programs are run through one function that waits for them and
 * reports their exit code. Holding tools works through a gate file and environment variables,
 * which must be set before the tool is started.
 */
#include "audiofixtures.h"

#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace AudioFixtures {

namespace {
QTemporaryDir& cacheDir() {
    static QTemporaryDir dir;
    return dir;
}

// Drops the tool's output; a tool that cannot start, crashes or runs out of time leaves -1 in code
// and so counts as failed.
bool run(const QString& program, const QStringList& arguments) {
    int code = -1;
    runTool(program, arguments, &code);
    return code == 0;
}

// The target's suffix picks the encoder, whatever its case; an unknown suffix fails without
// running anything.
bool encode(const QString& wav, const QString& target) {
    const QString suffix = QFileInfo(target).suffix().toLower();
    if (suffix == QLatin1String("mp3"))
        return run(QStringLiteral("lame"), {QStringLiteral("--quiet"), QStringLiteral("-b"),
                                            QStringLiteral("32"), wav, target});
    if (suffix == QLatin1String("ogg"))
        return run(QStringLiteral("oggenc"),
                   {QStringLiteral("-Q"), wav, QStringLiteral("-o"), target});
    if (suffix == QLatin1String("flac"))
        return run(QStringLiteral("flac"),
                   {QStringLiteral("-s"), QStringLiteral("-f"), wav, QStringLiteral("-o"), target});
    // bitexact: no encoder name atom, so the file carries no tag until a test writes one.
    if (suffix == QLatin1String("m4a") || suffix == QLatin1String("mp4"))
        return run(QStringLiteral("ffmpeg"),
                   {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin"),
                    QStringLiteral("-y"), QStringLiteral("-i"), wav, QStringLiteral("-c:a"),
                    QStringLiteral("aac"), QStringLiteral("-fflags"), QStringLiteral("+bitexact"),
                    target});
    return false;
}

// Runs make once per key and copies its result from then on. The key is also the template's file
// name, so it has to end in the suffix that encode() goes by, as "tone.flac" does.
bool copyTemplate(const QString& key, const QString& path,
                  const std::function<bool(const QString&)>& make) {
    static QHash<QString, QString> templates;
    QString source = templates.value(key);
    if (source.isEmpty()) {
        source = cacheDir().filePath(key);
        if (!make(source))
            return false;
        // Remembered only after make succeeded, so a failed template is tried again on the next
        // call.
        templates.insert(key, source);
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QFile::copy does not overwrite, so a file left from an earlier call has to go first.
    QFile::remove(path);
    if (!QFile::copy(source, path))
        return false;
    // Copies keep the template's mode; make them plain writable files.
    return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                           QFile::ReadOther);
}

bool tone(const QString& wav, const QString& seconds, const QString& rate) {
    return run(QStringLiteral("sox"),
               {QStringLiteral("-n"), QStringLiteral("-r"), rate, QStringLiteral("-c"),
                QStringLiteral("1"), QStringLiteral("-b"), QStringLiteral("16"), wav,
                QStringLiteral("synth"), seconds, QStringLiteral("sine"), QStringLiteral("440"),
                QStringLiteral("vol"), QStringLiteral("0.5")});
}
} // namespace

bool makeAudio(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    return copyTemplate(QStringLiteral("tone.") + suffix, path, [](const QString& target) {
        const QString wav = cacheDir().filePath(QStringLiteral("tone.wav"));
        // One WAV serves all formats: the first format asked for makes it, the others find it
        // there.
        return (QFile::exists(wav) || tone(wav, QStringLiteral("2"), QStringLiteral("8000"))) &&
               encode(wav, target);
    });
}

// The content is MP3 whatever the suffix of path. 60 seconds at 8 kbit/s come to about 60 kB.
bool makeLongMp3(const QString& path) {
    return copyTemplate(QStringLiteral("long.mp3"), path, [](const QString& target) {
        const QString wav = cacheDir().filePath(QStringLiteral("long.wav"));
        return tone(wav, QStringLiteral("60"), QStringLiteral("8000")) &&
               run(QStringLiteral("lame"), {QStringLiteral("--quiet"), QStringLiteral("-b"),
                                            QStringLiteral("8"), wav, target});
    });
}

bool writeText(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(text) == text.size();
}

// Returns stdout and stderr together. The exit code is -1 unless the tool ended by itself within
// 60 seconds; exitCode may be null.
QString runTool(const QString& program, const QStringList& arguments, int* exitCode) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    const bool ok = process.waitForFinished(60000);
    if (exitCode)
        *exitCode = ok && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromLocal8Bit(process.readAll());
}

QString fakesDir() {
    return testsDir() + QStringLiteral("/fakes");
}

QString fake(const QString& name) {
    return fakesDir() + QLatin1Char('/') + name;
}

// The variables belong to the whole test process and are inherited by tools started later, so two
// holds at once would overwrite each other's.
ToolHold::ToolHold(const QString& gate, const QString& realTool, const QByteArray& said)
    : gate(gate) {
    qputenv("SONVEL_FAKE_HOLD", QFile::encodeName(gate));
    if (!realTool.isEmpty())
        qputenv("SONVEL_FAKE_TOOL", QFile::encodeName(realTool));
    // The text goes into a file and only its path into the environment, which could not carry a
    // zero byte.
    if (!said.isEmpty()) {
        const QString saidFile = gate + QStringLiteral(".said");
        QFile file(saidFile);
        if (file.open(QIODevice::WriteOnly))
            file.write(said);
        qputenv("SONVEL_FAKE_SAY", QFile::encodeName(saidFile));
    }
}

// A tool already running has its own copy of the environment, so unsetting the variables does not
// reach it; the gate file does.
ToolHold::~ToolHold() {
    release();
    qunsetenv("SONVEL_FAKE_HOLD");
    qunsetenv("SONVEL_FAKE_TOOL");
    qunsetenv("SONVEL_FAKE_SAY");
}

// No list file yet means no starts; otherwise each line that is not empty is one entry.
QStringList ToolHold::started() const {
    QFile list(gate + QStringLiteral(".started"));
    if (!list.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(list.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// qWaitFor keeps processing events, so code under test in this thread can go on starting tools
// meanwhile.
bool ToolHold::waitForStarts(int count, int timeoutMs) const {
    return QTest::qWaitFor([this, count] { return started().size() >= count; }, timeoutMs);
}

// The gate opens by coming into existence, as an empty file. A second call finds it and does
// nothing, so a test may release early and leave the rest to the destructor.
void ToolHold::release() {
    QFile open(gate);
    if (!open.exists() && open.open(QIODevice::WriteOnly))
        open.close();
}

} // namespace AudioFixtures
