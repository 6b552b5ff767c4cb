/*
 * Makes tagged audio by running outside programs, and turns folder trees into lists and maps that
 * a test can compare before and after a run. The MP3s of makeMp3 and makeManyMp3 start from one
 * generated tone that sourceDir keeps for the whole process, while makeTagged gets its audio from
 * AudioFixtures. Most tools go through run, which folds a failed start, a timeout, a crash and a
 * bad exit code into one false; makeManyMp3 drives its own process because it has to feed standard
 * input. snapshot joins the results of folders and fileHashes.
 */
#include "tagfixtures.h"

#include "audiofixtures.h"
#include "testsupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace TagFixtures {

namespace {

// One WAV and one untagged MP3 per test executable, encoded once.
const QTemporaryDir& sourceDir() {
    static QTemporaryDir dir;
    static bool made = false;
    if (!made) {
        // Set before the tools run, so a failed sox or lame is not tried again. Their results are
        // not looked at here: the missing file makes the later copy or encoding fail instead.
        made = true;
        const QString wav = dir.filePath(QStringLiteral("tone.wav"));
        run(QStringLiteral("sox"),
            {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
             QStringLiteral("-c"), QStringLiteral("2"), wav, QStringLiteral("synth"),
             QStringLiteral("1"), QStringLiteral("sine"), QStringLiteral("440")});
        run(QStringLiteral("lame"),
            {QStringLiteral("--quiet"), wav, dir.filePath(QStringLiteral("plain.mp3"))});
    }
    return dir;
}

// Drops the option together with its empty value; an option left alone would swallow the next
// argument, which may be the path.
void addOption(QStringList& args, const char* option, const QString& value) {
    if (!value.isEmpty())
        args << QLatin1String(option) << value;
}

} // namespace

bool run(const QString& program, const QStringList& arguments, QByteArray* output) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    // Error output is merged in, so output also holds what a failing tool complained about.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start();
    // Also false when the program could not be started. On this path output keeps what the caller
    // had in it.
    if (!process.waitForFinished(60000))
        return false;
    if (output)
        *output = process.readAll();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool makeTagged(const QString& path, const QString& tool, const QStringList& arguments) {
    if (!AudioFixtures::makeAudio(path))
        return false;
    if (tool.isEmpty())
        return true;
    if (tool == QLatin1String("mutagen"))
        return tagWithMutagen(path, arguments);
    return run(tool, arguments + QStringList{path});
}

bool makeMp3(const QString& path, const Tags& tags, Writer writer) {
    const QTemporaryDir& source = sourceDir();
    // This writer tags while encoding, so it starts from the WAV and not from the finished MP3.
    if (writer == Writer::Utf16) {
        QStringList args{QStringLiteral("--quiet"), QStringLiteral("--id3v2-only"),
                         QStringLiteral("--id3v2-utf16")};
        addOption(args, "--ta", tags.artist);
        addOption(args, "--tt", tags.title);
        addOption(args, "--tl", tags.album);
        addOption(args, "--ty", tags.year);
        addOption(args, "--tn", tags.track);
        addOption(args, "--tg", tags.genre);
        args << source.filePath(QStringLiteral("tone.wav")) << path;
        return run(QStringLiteral("lame"), args);
    }
    // QFile::copy does not overwrite, so path must not exist yet for the writers below.
    if (!QFile::copy(source.filePath(QStringLiteral("plain.mp3")), path))
        return false;
    // The copy takes over the source's permissions; this fixes them at 0644, so that the tagging
    // tool can write to it.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                    QFile::ReadOther);
    if (writer == Writer::None)
        return true;
    QStringList args;
    if (writer == Writer::V2Only)
        args << QStringLiteral("-2");
    else if (writer == Writer::V1Only)
        args << QStringLiteral("-1");
    addOption(args, "-a", tags.artist);
    addOption(args, "-t", tags.title);
    addOption(args, "-A", tags.album);
    addOption(args, "-y", tags.year);
    addOption(args, "-T", tags.track);
    // -g takes a genre of the ID3v1 list (name or number); --TCON writes any text.
    if (writer == Writer::V2Only)
        addOption(args, "--TCON", tags.genre);
    else
        addOption(args, "-g", tags.genre);
    args << path;
    return run(QStringLiteral("id3v2"), args);
}

bool tagWithMutagen(const QString& path, const QStringList& items) {
    // The python3 on PATH may be one without mutagen; Debian's has it.
    return run(QStringLiteral("/usr/bin/python3"),
               QStringList{testsDir() + QStringLiteral("/common/mutagentag.py"), path} + items);
}

QStringList makeManyMp3(const QString& root, int count, int perFolder) {
    // The child process reads this file by its path, which works because the source folder lives
    // until the test program exits.
    const QString source = sourceDir().filePath(QStringLiteral("plain.mp3"));
    QStringList paths;
    QByteArray list;
    for (int i = 0; i < count; ++i) {
        // With perFolder 2, files 0 and 1 go to "album 1" and file 2 to "album 2". perFolder must
        // be above zero. The script repeats this formula from its line number, so both must change
        // together.
        const int album = i / perFolder + 1;
        const QString folder = QStringLiteral("%1/album %2").arg(root).arg(album);
        // Only the first file of each folder creates it.
        if (i % perFolder == 0 && !QDir().mkpath(folder))
            return {};
        // The number runs on across folders and is padded to five digits: file 12 is "00012.mp3".
        const QString path =
            QStringLiteral("%1/%2.mp3").arg(folder).arg(i, 5, 10, QLatin1Char('0'));
        paths << path;
        // Every path ends in a newline, so the script's split leaves one empty piece at the end,
        // which its [:-1] drops. The paths stay raw bytes in the file system's encoding on both
        // sides.
        list += QFile::encodeName(path) + '\n';
    }
    // One interpreter copies and tags the lot: a process per file, or QFile::copy, would take
    // longer than the run tested.
    const char* script = "import shutil, sys\n"
                         "from mutagen.id3 import ID3, TPE1, TALB, TIT2, TRCK\n"
                         "for n, line in enumerate(sys.stdin.buffer.read().split(b'\\n')[:-1]):\n"
                         "    shutil.copyfile(sys.argv[2], line)\n"
                         "    album = n // int(sys.argv[1]) + 1\n"
                         "    tag = ID3()\n"
                         "    tag.add(TPE1(encoding=3, text='Band %d' % album))\n"
                         "    tag.add(TALB(encoding=3, text='Album %d' % album))\n"
                         "    tag.add(TIT2(encoding=3, text='Song %d' % n))\n"
                         "    tag.add(TRCK(encoding=3, text=str(n % int(sys.argv[1]) + 1)))\n"
                         "    tag.save(line)\n";
    QProcess python;
    python.setProgram(QStringLiteral("/usr/bin/python3"));
    python.setArguments(
        {QStringLiteral("-c"), QString::fromLatin1(script), QString::number(perFolder), source});
    // A Python traceback goes straight to the test's own error output, as the caller only sees an
    // empty list.
    python.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    python.start();
    python.write(list);
    // The script reads to the end of its input, so without this it would wait until the time
    // limit.
    python.closeWriteChannel();
    if (!python.waitForFinished(60000) || python.exitStatus() != QProcess::NormalExit ||
        python.exitCode() != 0)
        return {};
    return paths;
}

QMap<QString, QByteArray> fileHashes(const QString& root) {
    QMap<QString, QByteArray> hashes;
    const QDir base(root);
    // Hidden and System are needed to list dot files and special entries such as broken links, so
    // that a change to them shows up too.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        QCryptographicHash hash(QCryptographicHash::Sha1);
        // A file that cannot be opened still gets an entry, with the hash of no data.
        if (file.open(QIODevice::ReadOnly))
            hash.addData(&file);
        hashes.insert(base.relativeFilePath(path), hash.result().toHex());
    }
    return hashes;
}

QStringList folders(const QString& root) {
    QStringList list;
    const QDir base(root);
    QDirIterator it(root, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        list << base.relativeFilePath(it.next());
    // The iterator promises no order; sorting makes two lists comparable.
    list.sort();
    return list;
}

QStringList tree(const QString& root) {
    QStringList entries;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << QDir(root).relativeFilePath(it.next());
    entries.sort();
    return entries;
}

QStringList snapshot(const QString& root) {
    // Folders are listed on their own because an empty one would leave no trace among the file
    // hashes. Both parts come in sorted order, so equal trees give equal lists.
    QStringList state = folders(root);
    const QMap<QString, QByteArray> hashes = fileHashes(root);
    for (auto it = hashes.begin(); it != hashes.end(); ++it)
        state << it.key() + QLatin1Char(' ') + QString::fromLatin1(it.value().toHex());
    return state;
}

// An empty result does not tell an empty file from an unreadable one.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace TagFixtures
