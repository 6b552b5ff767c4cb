/*
 * Locates and syncs the journal folder, and keeps runs apart with flock() on files in and below
 * it. JournalLock polls a single lock file, shared or exclusive, until a deadline. RunTreeLock
 * writes a run's canonical paths into a claim file of its own and keeps that file locked, so other
 * runs can read what is taken and tell a live claim from a leftover one. Both locks hang on an
 * open descriptor, so the kernel drops them when the process dies.
 */
#include "journal/journalfiles.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// How long acquire() keeps trying a lock held elsewhere: 0 gives a single try, -1 never gives up.
std::atomic<int> lockWait{1000};

std::function<void()>& busyListener() {
    static std::function<void()> listener;
    return listener;
}

QString errnoText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

namespace JournalFiles {

QString folder() {
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME counts as unset, since it would make the folder depend on the
    // working directory.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + QStringLiteral("/Tavlin/Sonvel/journal");
}

QStringList journals() {
    const QDir dir(folder());
    QStringList paths;
    for (const QString& name :
         dir.entryList({QStringLiteral("*.jsonl")}, QDir::Files | QDir::Hidden, QDir::Name))
        paths << dir.filePath(name);
    return paths;
}

bool syncFolder(const QString& folder) {
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // EINVAL comes from file systems that cannot sync a folder, and is taken as success.
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
    // close() may change errno, which a caller may want to read after a failure.
    const int error = errno;
    ::close(fd);
    errno = error;
    return synced;
}

} // namespace JournalFiles

JournalLock::~JournalLock() {
    release();
}

void JournalLock::setWaitMilliseconds(int milliseconds) {
    lockWait = milliseconds;
}

void JournalLock::setBusyListener(std::function<void()> listener) {
    busyListener() = std::move(listener);
}

void JournalLock::release() {
    if (fd >= 0)
        ::close(fd); // closing the only descriptor of the open file lets the lock go
    fd = -1;
}

bool JournalLock::acquire(Mode mode) {
    // A lock already held is dropped first, so going from Shared to Exclusive leaves a moment in
    // which another process can get in.
    release();
    wasBusy = false;
    error.clear();
    const QString folderPath = JournalFiles::folder();
    if (!QFileInfo::exists(folderPath)) {
        if (!QDir().mkpath(folderPath)) {
            error = QStringLiteral("Cannot make the journal folder %1").arg(folderPath);
            return false;
        }
        // The new folder's own entry must survive a power cut as well.
        JournalFiles::syncFolder(QFileInfo(folderPath).absolutePath());
    }
    // Hidden, so that it is never taken for a journal, nor counted among the kept runs.
    const QByteArray lockName = QFile::encodeName(folderPath + QStringLiteral("/.lock"));
    // O_CLOEXEC matters for the lock: a program started meanwhile would inherit the descriptor and
    // keep the lock after release().
    const int opened = ::open(lockName.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (opened < 0) {
        error = QStringLiteral("Cannot open the journal lock %1: %2")
                    .arg(QFile::decodeName(lockName), errnoText(errno));
        return false;
    }
    // LOCK_NB makes flock() return at once, which leaves the waiting, the deadline and the
    // listener to the loop below.
    const int operation = (mode == Mode::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB;
    const QDeadlineTimer deadline(lockWait.load());
    for (;;) {
        if (::flock(opened, operation) == 0) {
            fd = opened;
            return true;
        }
        // Held by another or interrupted by a signal: both are tried again, other errors end the
        // attempt.
        if (errno != EWOULDBLOCK && errno != EINTR) {
            error = QStringLiteral("Cannot lock the journal folder %1: %2")
                        .arg(folderPath, errnoText(errno));
            ::close(opened);
            return false;
        }
        if (deadline.hasExpired())
            break;
        // Called before each nap, so with the default 1000 ms and naps of 20 ms up to about 50
        // times per acquire().
        if (const std::function<void()>& listener = busyListener())
            listener();
        QThread::msleep(20);
    }
    ::close(opened);
    // Set only on this path, so a caller can tell a lock held elsewhere from a real error.
    wasBusy = true;
    error = QStringLiteral("Another undo or a renaming run is under way");
    return false;
}

namespace {

// The canonical form of path: links resolved, or, for a path that is not there, the cleaned
// absolute path.
QString canonical(const QString& path) {
    const QString resolved = QFileInfo(path).canonicalFilePath();
    return resolved.isEmpty() ? QDir::cleanPath(QFileInfo(path).absoluteFilePath()) : resolved;
}

// The paths written in the claim file open as fd, one a line.
QStringList claimedIn(int fd) {
    QByteArray bytes;
    char buffer[4096];
    // One pread() may give only part of the file, so reading goes on from at until nothing more
    // comes.
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(fd, buffer, sizeof buffer, at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        bytes.append(buffer, int(got));
        at += got;
    }
    QStringList paths;
    for (const QByteArray& line : bytes.split('\n'))
        if (!line.isEmpty())
            paths.append(QFile::decodeName(line));
    return paths;
}

} // namespace

RunTreeLock::~RunTreeLock() {
    release();
}

bool RunTreeLock::within(const QString& path, const QString& root) {
    if (path == root)
        return true;
    // The slash keeps /music2 from counting as within /music; a root of "/" has it already.
    const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    return path.startsWith(prefix);
}

void RunTreeLock::release() {
    // Unlinked while still locked, so no other run finds an abandoned claim here.
    if (fd >= 0) {
        ::unlink(fileName.constData());
        ::close(fd);
    }
    fd = -1;
    fileName.clear();
    roots.clear();
}

// Adds to this run's claim the paths that clash with no other live run. A clash is no failure: the
// path goes to busy, which must not be null then, and the result is still true. Further calls
// extend the claim until release().
bool RunTreeLock::claim(const QStringList& paths, QList<QPair<QString, QString>>* busy) {
    error.clear();
    const QString folderPath = JournalFiles::folder() + QStringLiteral("/runs");
    if (!QFileInfo::exists(folderPath) && !QDir().mkpath(folderPath)) {
        error = QStringLiteral("Cannot make the folder %1").arg(folderPath);
        return false;
    }
    const QByteArray folderName = QFile::encodeName(folderPath);
    // The claims are read and written under one lock, so two runs starting at once see each
    // other's; it is held for no longer than that.
    const QByteArray guardName = folderName + "/.lock";
    const int guard = ::open(guardName.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (guard < 0) {
        error = QStringLiteral("Cannot open %1: %2")
                    .arg(QFile::decodeName(guardName), errnoText(errno));
        return false;
    }
    while (::flock(guard, LOCK_EX) != 0 && errno == EINTR) {
    }
    // Closes the guard, and so frees its lock, on every return below.
    struct Guard {
        int fd;
        ~Guard() { ::close(fd); }
    } held{guard};

    QStringList others;
    const QDir dir(folderPath);
    for (const QString& entry : dir.entryList({QStringLiteral("*.run")}, QDir::Files)) {
        const QByteArray name = QFile::encodeName(dir.filePath(entry));
        // Skips this object's own claim: flock() treats a second open of the file as a rival even
        // within one process, so it would look like another run's.
        if (name == fileName)
            continue;
        const int other = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
        if (other < 0)
            continue;
        // A live run holds its claim file exclusively, so a shared lock is granted here only once
        // that run has let go or died.
        if (::flock(other, LOCK_SH | LOCK_NB) == 0)
            ::unlink(name.constData()); // its run is gone
        else
            others += claimedIn(other);
        ::close(other);
    }

    // Starts from the roots already held, because the file is rewritten whole below.
    QStringList wanted = roots;
    for (const QString& path : paths) {
        const QString root = canonical(path);
        const auto clash =
            std::find_if(others.cbegin(), others.cend(), [&root](const QString& other) {
                // Tested both ways: if another run holds /m/a, both /m/a/b and /m clash with it.
                return within(root, other) || within(other, root);
            });
        if (clash != others.cend())
            busy->append({path, *clash});
        else if (!wanted.contains(root))
            wanted.append(root);
    }
    if (fd < 0) {
        // The number sets apart several claims of one process: if 4711-0.run exists, 4711-1.run is
        // tried.
        for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
            const QByteArray name = folderName + "/" + QByteArray::number(::getpid()) + "-" +
                                    QByteArray::number(attempt) + ".run";
            // Until it is locked, the new file looks like a dead run's claim; the guard held here
            // keeps other runs from scanning in between.
            const int made = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (made < 0 && errno == EEXIST)
                continue;
            if (made < 0)
                break;
            ::flock(made, LOCK_EX);
            fd = made;
            fileName = name;
        }
        if (fd < 0) {
            error = QStringLiteral("Cannot claim the run's folders in %1: %2")
                        .arg(folderPath, errnoText(errno));
            return false;
        }
    }
    QByteArray lines;
    for (const QString& root : std::as_const(wanted))
        lines += QFile::encodeName(root) + '\n';
    if (::ftruncate(fd, 0) != 0 ||
        ::pwrite(fd, lines.constData(), size_t(lines.size()), 0) != ssize_t(lines.size())) {
        error = QStringLiteral("Cannot claim the run's folders in %1: %2")
                    .arg(folderPath, errnoText(errno));
        return false;
    }
    // Set only after the write succeeded, so a failed call leaves roots as they were.
    roots = wanted;
    return true;
}
