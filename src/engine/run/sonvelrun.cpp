#include "run/sonvelrun.h"

#include "cover/coverfetcher.h"
#include "gain/albumpass.h"
#include "gain/toolpool.h"
#include "gain/trackpass.h"
#include "intake/folderwalk.h"
#include "intake/mediarules.h"
#include "rename/renamefiles.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace {

MediaRules::ToolsFound toolsFound(const Core& core) {
    MediaRules::ToolsFound found;
    found.mp3gain = core.mp3GainFound;
    found.vorbisgain = core.vorbisGainFound;
    found.metaflac = core.metaflacFound;
    found.aacgain = core.aacGainFound;
    return found;
}

} // namespace

SonvelRun::SonvelRun(Core& core, QObject* parent)
    : QObject(parent)
    , core(core) {
    qRegisterMetaType<LogEntry>();
    qRegisterMetaType<PanelFigures>();
    pool = new ToolPool(this);
    track = new TrackGainPass(*this);
    album = new AlbumGainPass(*this);
    tagRenamer = new renameFiles(this);
    connect(tagRenamer, &renameFiles::signal_logEntry, this, &SonvelRun::log);
    connect(tagRenamer, &renameFiles::signal_allJobsFinished, this, [this] { setGUI_To(); });
    // Cancel in the preview ends the run as Stop does.
    connect(tagRenamer, &renameFiles::signal_renamesCancelled, this, &SonvelRun::stop);
    connect(tagRenamer, &renameFiles::signal_updateDownloadInfos, this,
            [this](QString status, QString folder, QString file, int toDo, int errors, int skipped,
                   int gained, int value, int maximum, bool download) {
                showFigures({status, folder, file, toDo, errors, skipped, gained, value, maximum,
                             download});
            });
}

SonvelRun::~SonvelRun() {
    // The passes and the renamer go with this object; nothing they still report may reach
    // the listeners of a run that is being destroyed.
    disconnect();
    delete tagRenamer;
    delete track;
    delete album;
    delete pool;
}

void SonvelRun::setCoverReview(CoverReview* review) {
    tagRenamer->setCoverReview(review);
}

void SonvelRun::setRenameReview(RenameReview* review) {
    tagRenamer->setRenameReview(review);
}

GainTools::ToolPaths SonvelRun::gainToolPaths() const {
    GainTools::ToolPaths paths;
    paths.mp3gain = core.mp3GainPath;
    paths.aacgain = core.aacGainPath;
    paths.vorbisgain = core.vorbisGainPath;
    paths.metaflac = core.metaflacPath;
    return paths;
}

std::optional<LogEntry> SonvelRun::refusal(const QString& path) const {
    const QFileInfo info(path);
    LogEntry entry;
    entry.path = path;
    if (GainRules::verdictBeforeRun(info.size())) {
        entry.kind = LogEntry::NotValid;
        return entry;
    }
    // aacgain is built on mp3gain and writes its copy the same way.
    const GainTools::Kind kind = GainTools::kindOf(path);
    if (kind == GainTools::Kind::Mp3 || kind == GainTools::Kind::Mp4) {
        const QString temporary = GainRules::mp3gainTemporaryFile(path);
        const QFileInfo copy(temporary);
        if (!temporary.isEmpty() && (copy.exists() || copy.isSymLink())) {
            entry.kind = LogEntry::TemporaryInTheWay;
            entry.target = copy.fileName();
            return entry;
        }
    }
    return std::nullopt;
}

void SonvelRun::countFile(bool gained) {
    ++core.finishedCount;
    ++core.totalFilesProcessed;
    if (gained) {
        ++core.gainedCount;
        ++core.totalFilesGained;
    }
}

void SonvelRun::fileFailed(const LogEntry& entry) {
    ++core.errorCount;
    countFile(false);
    log(entry);
}

void SonvelRun::toolNotStarted(const QString& path, const QString& program) {
    LogEntry entry;
    entry.kind = LogEntry::CannotStartTrack;
    entry.path = path;
    entry.detail = program;
    fileFailed(entry);
}

void SonvelRun::fileEnded(const QString& path, const GainRules::FileResult& result) {
    using GainRules::Verdict;
    LogEntry entry;
    entry.path = path;
    switch (result.verdict) {
    case Verdict::Gained:
        countFile(true);
        return;
    case Verdict::Skipped:
        ++core.skippedCount;
        countFile(false);
        if (core.logSkippedFiles) {
            entry.kind = LogEntry::AlreadyGained;
            log(entry);
        }
        return;
    case Verdict::NotValid:
        entry.kind = LogEntry::NotValid;
        break;
    case Verdict::CannotRead:
        entry.kind = LogEntry::CannotRead;
        break;
    case Verdict::CannotWrite:
        entry.kind = LogEntry::CannotWrite;
        break;
    case Verdict::Crashed:
        entry.kind = LogEntry::ToolCrashed;
        break;
    case Verdict::ExitStatus:
        entry.kind = LogEntry::ToolFailed;
        entry.code = result.exitCode;
        break;
    case Verdict::NoResult:
        entry.kind = LogEntry::NoResult;
        entry.detail = result.said;
        break;
    }
    fileFailed(entry);
}

void SonvelRun::stopTools(const QStringList& filesUnderWay) {
    pool->stopAll();
    for (const QString& path : filesUnderWay) {
        const GainTools::Kind kind = GainTools::kindOf(path);
        if (kind != GainTools::Kind::Mp3 && kind != GainTools::Kind::Mp4)
            continue;
        const QString temporary = GainRules::mp3gainTemporaryFile(path);
        if (!temporary.isEmpty() && QFileInfo(temporary).isFile())
            QFile::remove(temporary);
    }
}

PanelFigures SonvelRun::passFigures(const QString& file, int progress) const {
    const int total = int(core.fileList.size());
    PanelFigures figures = shown;
    // Whole names: the labels fade what does not fit.
    const QString folder = file.left(qMax<qsizetype>(0, file.lastIndexOf(QLatin1Char('/'))));
    figures.folder = folder.mid(folder.lastIndexOf(QLatin1Char('/')) + 1);
    figures.file = file.isEmpty() ? QString() : CoreRules::bareName(file);
    figures.toDo = qMax(0, total - core.finishedCount);
    figures.errors = core.errorCount;
    figures.skipped = core.skippedCount;
    figures.gained = core.gainedCount;
    figures.value = qMin(total, core.finishedCount + progress);
    figures.maximum = total;
    figures.download = false;
    return figures;
}

void SonvelRun::endGainPass() {
    if (core.autorenameFiles || core.autorenameFolders || core.downloadCovers) {
        if (!gainOnly) {
            startRenaming();
            return;
        }
        setGUI_To(2);
    } else {
        setGUI_To(1);
    }
}

void SonvelRun::showFigures(const PanelFigures& figures) {
    shown = figures;
    Q_EMIT figuresChanged(shown);
}

void SonvelRun::showStatusText(const QString& text) {
    shown.status = text;
    Q_EMIT statusTextChanged(text);
}

void SonvelRun::showKind(GainTools::Kind kind) {
    Q_EMIT kindChanged(int(kind));
}

void SonvelRun::setBusy(bool busy) {
    Q_EMIT busyChanged(busy);
}

void SonvelRun::log(const LogEntry& entry) {
    Q_EMIT logEntry(entry);
}

void SonvelRun::rebuildIndex() {
    MediaRules::rebuildIndex(core.fileList, listedFiles);
}

void SonvelRun::start(const QStringList& paths) {
    // File system paths, made into file URLs: a "#" or "?" in a name stays part of the path
    // instead of starting a fragment or a query.
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls.append(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
    processRawFileList(urls);
}

bool SonvelRun::walkGoesOn() {
    if (walkControl)
        return walkControl->keepGoing();
    QCoreApplication::processEvents();
    return !core.cancelRequested;
}

void SonvelRun::processRawFileList(QList<QUrl>& urls) {
    core.cancelRequested = false;
    noMediaFound = false;
    rebuildIndex();
    const MediaRules::ToolsFound found = toolsFound(core);
    for (const QUrl& url : urls) {
        // Stop pressed just now: a folder walk would clear the request and run to its end.
        if (!walkGoesOn() || core.cancelRequested) {
            setGUI_To(2);
            core.resetVariables();
            return;
        }
        // A URL that is not a local file gives an empty path, which must not turn into the
        // current folder.
        const QString local = url.toLocalFile();
        if (!local.isEmpty()) {
            const QFileInfo info(local);
            const QString path = info.absoluteFilePath();
            if (info.isDir()) {
                if (!findFiles(path))
                    return;
            } else if (info.isFile() && MediaRules::isMediaFile(path, found)) {
                // Only a regular file (or a link to one) goes to a tool; a pipe or a device
                // named like a song is no song.
                MediaRules::appendNew(core.fileList, listedFiles, path);
            }
        }
        if (core.cancelRequested) {
            setGUI_To(2);
            core.resetVariables();
            return;
        }
    }
    processFoundFiles();
}

bool SonvelRun::findFiles(const QString& folder) {
    // A walk that starts a run shows it; one that joins a pass leaves the pass's status.
    if (!running)
        setGUI_To(0, QCoreApplication::translate("Sonvel", "Scanning directories..."));
    core.cancelRequested = false;

    FolderWalk walk(core.fileList, listedFiles, toolsFound(core));
    connect(&walk, &FolderWalk::listed, this,
            [this](int count) { Q_EMIT toDoChanged(count - core.currentIndex); });
    struct Control : WalkControl {
        SonvelRun& run;
        explicit Control(SonvelRun& run)
            : run(run) {}
        bool keepGoing() override { return run.walkGoesOn(); }
    } control(*this);
    const bool walked = walk.walk(folder, control);
    core.unnamedEntries += walk.unnamedEntries();
    if (!walked) {
        setGUI_To(2);
        core.resetVariables();
        return false;
    }
    return true;
}

void SonvelRun::logUnnamedEntries() {
    for (const QString& name : std::as_const(core.unnamedEntries)) {
        LogEntry entry;
        entry.kind = LogEntry::UnnamedEntry;
        entry.path = name;
        ++core.errorCount;
        log(entry);
    }
    core.unnamedEntries.clear();
}

void SonvelRun::processFoundFiles() {
    if (core.fileList.isEmpty()) {
        logUnnamedEntries();
        noMediaFound = true;
        setGUI_To(1, QCoreApplication::translate("Sonvel", "No media files found..."));
        core.resetVariables();
        return;
    }
    if (core.replayGainEnabled) {
        setGUI_To(0);
        logUnnamedEntries();
        if (core.trackGainMode)
            track->processFiles_TrackGain();
        else
            album->processFiles_AlbumGain();
        return;
    }
    logUnnamedEntries();
    album->processAlbumGain_Coverdownload();
}

void SonvelRun::startRenaming() {
    // Files given directly with ReplayGain off reach the renamer without any step before it
    // having started the run's display: start it here, so that Stop is offered.
    if (!running)
        setGUI_To(0, QCoreApplication::translate("renameFiles", "Processing ID3-Tags..."));
    core.dropsAllowed = false;
    tagRenamer->coverSettings.fallback = core.coverFallback;
    tagRenamer->startRenaming(core.fileList, core.autorenameFiles, core.autorenameFolders,
                              core.downloadCovers, core.folderTemplate, core.fileTemplate,
                              core.searchEngine, core.previewRenames);
}

void SonvelRun::setGUI_To(int status, const QString& message) {
    if (status == 0) {
        running = true;
        core.runStartTime = QDateTime::currentDateTime();
        QString text = message;
        if (text.isEmpty())
            text = core.trackGainMode
                       ? QCoreApplication::translate("Sonvel", "TrackGain in process...")
                       : QCoreApplication::translate("Sonvel", "AlbumGain in process...");
        Q_EMIT statusChanged(0, text);
        showFigures({text, QString(), QString(), 0, 0, 0, 0, 0, 100, false});
        return;
    }
    if (status != 1 && status != 2)
        return;

    running = false;
    QString text = message;
    if (text.isEmpty()) {
        if (core.cancelRequested)
            text = QCoreApplication::translate("Sonvel", "Operation aborted...");
        else if (core.replayGainEnabled)
            text = core.trackGainMode
                       ? QCoreApplication::translate("Sonvel", "TrackGain finished!")
                       : QCoreApplication::translate("Sonvel", "AlbumGain finished!");
        else
            text = QCoreApplication::translate("Sonvel", "Operation finished!");
    }
    shown.status = text;
    shown.folder.clear();
    shown.file.clear();
    Q_EMIT statusChanged(status, text);
    core.resetVariables();

    if (status == 2) {
        setBusy(false);
        showFigures({text, QString(), QString(), 0, 0, 0, 0, 0, 100, false});
        // A running tool is killed here; its end is not counted.
        track->stopTools();
        album->closeTools();
    }

    if (!core.cancelRequested && core.autoExit)
        requestQuit();
}

void SonvelRun::stop() {
    core.cancelRequested = true;
    tagRenamer->cancelAllOperations();
    track->stopTools();
    album->closeTools();
    setGUI_To(2);
}
