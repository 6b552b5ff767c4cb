#include "journal/journalfiles.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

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
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
    const int error = errno;
    ::close(fd);
    errno = error;
    return synced;
}

} // namespace JournalFiles

JournalLock::~JournalLock() {
    release();
}

int JournalLock::waitMilliseconds() {
    return lockWait;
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
    const int opened = ::open(lockName.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (opened < 0) {
        error = QStringLiteral("Cannot open the journal lock %1: %2")
                    .arg(QFile::decodeName(lockName), errnoText(errno));
        return false;
    }
    const int operation = (mode == Mode::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB;
    const QDeadlineTimer deadline(lockWait.load());
    for (;;) {
        if (::flock(opened, operation) == 0) {
            fd = opened;
            return true;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            error = QStringLiteral("Cannot lock the journal folder %1: %2")
                        .arg(folderPath, errnoText(errno));
            ::close(opened);
            return false;
        }
        if (deadline.hasExpired())
            break;
        if (const std::function<void()>& listener = busyListener())
            listener();
        QThread::msleep(20);
    }
    ::close(opened);
    wasBusy = true;
    error = QStringLiteral("Another undo or a renaming run is under way");
    return false;
}
