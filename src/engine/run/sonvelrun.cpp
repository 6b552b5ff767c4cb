#include "run/sonvelrun.h"

#include "base/mediakind.h"
#include "cover/albumpicture.h"
#include "cover/coverembed.h"
#include "cover/coverfetcher.h"
#include "cover/coverreview.h"
#include "intake/folderwalk.h"
#include "intake/mediarules.h"
#include "journal/renamejournal.h"
#include "media/gaintags.h"
#include "media/id3tags.h"
#include "media/tagreader.h"
#include "rename/nametemplate.h"
#include "rename/tagrenamer.h"
#include "run/gainjob.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

QString text(const char* source) {
    // The run's status texts have always been translated in the window's context.
    return QCoreApplication::translate("Sonvel", source);
}

MediaRules::ToolsFound toolsFound(const RunSettings& settings) {
    MediaRules::ToolsFound found;
    found.mp3gain = settings.tools.mp3gainFound;
    found.vorbisgain = settings.tools.vorbisgainFound;
    found.metaflac = settings.tools.metaflacFound;
    found.aacgain = settings.tools.aacgainFound;
    // The scanner takes every kind no tool takes.
    found.scanner = true;
    return found;
}

bool renames(const RunSettings& settings) {
    return settings.renameFiles || settings.renameFolders || settings.downloadCovers;
}

/// The walk's question every few entries: the window paints and Stop gets its turn.
class RunWalkControl : public WalkControl {
public:
    explicit RunWalkControl(const bool& stopRequested)
        : stopRequested(stopRequested) {}
    bool keepGoing() override {
        QCoreApplication::processEvents();
        return !stopRequested;
    }

private:
    const bool& stopRequested;
};

} // namespace

SonvelRun::SonvelRun(QObject* parent)
    : QObject(parent) {
    qRegisterMetaType<LogEntry>();
    qRegisterMetaType<PanelFigures>();
    qRegisterMetaType<RunSummary>();
    qRegisterMetaType<GainFileEnd>();
    qRegisterMetaType<JobProgress>();

    renamer = new TagRenamer(this);
    connect(renamer, &TagRenamer::logEntry, this, &SonvelRun::log);
    connect(renamer, &TagRenamer::figuresChanged, this, &SonvelRun::showFigures);
    connect(renamer, &TagRenamer::albumFound, this, &SonvelRun::albumFound);
    connect(renamer, &TagRenamer::reviewStarted, this, [this] { moveTo(Phase::ReviewingRenames); });
    connect(renamer, &TagRenamer::tagsDone, this, &SonvelRun::advance);
    // Cancel in the preview ends the run as Stop does.
    connect(renamer, &TagRenamer::cancelled, this, &SonvelRun::stop);
    connect(renamer, &TagRenamer::foldersDone, this, &SonvelRun::advance);
    // Files renamed before the gain (the preview first) are gained under their new names.
    connect(renamer, &TagRenamer::folderRenamed, this, [this] { tally.countFolderRenamed(); });
    connect(renamer, &TagRenamer::fileRenamed, this,
            [this](const QString& from, const QString& to) {
                tally.countFileRenamed();
                const qsizetype at = files.indexOf(from);
                if (at >= 0) {
                    files[at] = to;
                    listed.remove(from);
                    listed.insert(to);
                    albumFiles.clear();
                }
            });

    coverRelay = new QObject(this);
}

SonvelRun::~SonvelRun() {
    // The jobs go with this object; nothing they still report may reach the listeners of a
    // run that is being destroyed.
    disconnect();
    // A review still open must not answer a run that is gone.
    closeCoverReview();
    // Each waits for its job: the tools finish the file they are on.
    delete gainThread;
    delete embedThread;
    delete coverThread;
    delete coverJob;
    delete renamer;
}

void SonvelRun::setRenameReview(RenameReview* review) {
    renamer->setRenameReview(review);
}

bool SonvelRun::acceptsDrops() const {
    // A run that is stopping takes nothing more, and is not over yet to take a new run.
    return !isRunning() ||
           ((current == Phase::Walking || current == Phase::Gaining) && !stopRequested);
}

SonvelRun::Phase SonvelRun::nextPhase(Phase phase, const RunSettings& settings, bool gainOnly) {
    const bool renaming = renames(settings) && !gainOnly;
    // With the preview asked for, the plan is shown before anything is changed: the person
    // sees it at once instead of after the whole gain, and Cancel leaves every file as it
    // was. The files are then gained under the names chosen.
    const bool reviewFirst =
        renaming && settings.previewRenames && (settings.renameFiles || settings.renameFolders);
    switch (phase) {
    case Phase::Idle:
    case Phase::Ended:
        return Phase::Walking;
    case Phase::Walking:
        if (reviewFirst)
            return Phase::ReadingTags;
        if (settings.replayGainEnabled)
            return Phase::Gaining;
        return renaming ? Phase::ReadingTags : Phase::Ended;
    case Phase::Gaining:
        if (!reviewFirst)
            return renaming ? Phase::ReadingTags : Phase::Ended;
        [[fallthrough]];
    case Phase::ReadingTags:
    case Phase::ReviewingRenames:
        if (reviewFirst && phase != Phase::Gaining && settings.replayGainEnabled)
            return Phase::Gaining;
        if (settings.downloadCovers)
            return Phase::FetchingCovers;
        [[fallthrough]];
    case Phase::FetchingCovers:
    case Phase::ReviewingCovers:
        // The covers go into the files once the review has settled which they are.
        if (phase != Phase::ReadingTags && phase != Phase::ReviewingRenames &&
            phase != Phase::Gaining && settings.embedCovers)
            return Phase::EmbeddingCovers;
        [[fallthrough]];
    case Phase::EmbeddingCovers:
        return settings.renameFolders ? Phase::RenamingFolders : Phase::Ended;
    case Phase::RenamingFolders:
        return Phase::Ended;
    }
    return Phase::Ended;
}

void SonvelRun::advance() {
    if (!isRunning())
        return;
    moveTo(nextPhase(current, run, gainOnly));
}

void SonvelRun::moveTo(Phase phase) {
    if (phase == Phase::Ended) {
        // Straight from the walk or the gain to the end: a run that only gains keeps its
        // figures on the panel.
        end(false, QString(),
            (current == Phase::Walking || current == Phase::Gaining) && !renames(run));
        return;
    }
    current = phase;
    Q_EMIT phaseChanged(phase);
    // A listener may have stopped the run: its job is not started then.
    if (current != phase)
        return;
    switch (phase) {
    case Phase::Idle:
    case Phase::Walking:
    case Phase::ReviewingRenames:
    case Phase::ReviewingCovers:
        // The walk is started by start(); the reviews are steps of their jobs.
        return;
    case Phase::Gaining:
        startGain();
        return;
    case Phase::ReadingTags:
        startTags();
        return;
    case Phase::FetchingCovers:
        startCovers();
        return;
    case Phase::EmbeddingCovers:
        startEmbedding();
        return;
    case Phase::RenamingFolders:
        renamer->renameFolders();
        return;
    case Phase::Ended:
        return;
    }
}

void SonvelRun::start(const QStringList& paths, bool onlyGain) {
    // File system paths, made into file URLs: a "#" or "?" in a name stays part of the path
    // instead of starting a fragment or a query.
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls.append(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
    startUrls(urls, onlyGain);
}

void SonvelRun::startUrls(const QList<QUrl>& urls, bool onlyGain) {
    QStringList paths;
    for (const QUrl& url : urls) {
        // A URL that is not a local file gives an empty path, which must not turn into the
        // current folder.
        const QString local = url.toLocalFile();
        if (!local.isEmpty())
            paths.append(QFileInfo(local).absoluteFilePath());
    }

    if (isRunning()) {
        if (stopRequested)
            return;
        if (current == Phase::Walking || current == Phase::Gaining)
            paths = claimTrees(paths);
        if (current == Phase::Walking) {
            pendingPaths += paths;
        } else if (current == Phase::Gaining) {
            // A drop during the gain joins it. The walk handles events: an end of the gain job
            // that comes meanwhile waits until the drop has been handed on.
            const qsizetype known = files.size();
            ++droppingIn;
            const bool walked = walk(paths);
            --droppingIn;
            if (walked) {
                const QStringList added = files.mid(known);
                tally.setTotal(int(files.size()));
                if (!added.isEmpty())
                    joinGain(added);
            }
            if (droppingIn == 0 && gainEndWaits) {
                gainEndWaits = false;
                gainEnded(gainEndStopped);
            }
        }
        return;
    }

    run = next;
    gainOnly = onlyGain;
    stopRequested = false;
    files.clear();
    listed.clear();
    identities.clear();
    unnamed.clear();
    tooLong.clear();
    pendingPaths = paths;
    tally.reset(run.logSkippedFiles);
    lastProgress = JobProgress();
    lateDrops.clear();
    gainEndWaits = false;
    // The journal file is made by its first record: a run that changes nothing leaves none.
    journal = std::make_shared<RenameJournal>();
    journalBroken = false;
    albumFolders.clear();
    makeCoverJob();
    trees.release();
    treesBusy = false;
    clock.start();
    moveTo(Phase::Walking);
    if (!paths.isEmpty()) {
        pendingPaths = claimTrees(paths);
        if (pendingPaths.isEmpty()) {
            treesBusy = true;
            end(false, text("Operation aborted..."));
            return;
        }
    }
    if (current != Phase::Walking)
        return;
    PanelFigures figures;
    figures.status = text("Scanning directories...");
    figures.maximum = 0;
    showFigures(figures);

    while (!pendingPaths.isEmpty()) {
        const QStringList batch = pendingPaths;
        pendingPaths.clear();
        if (!walk(batch))
            return;
    }
    if (stopRequested || current != Phase::Walking)
        return;

    for (const QString& name : std::as_const(unnamed)) {
        tally.countFailedFile();
        log(LogEntry(LogEntry::UnnamedEntry, name));
    }
    unnamed.clear();
    for (const QString& name : std::as_const(tooLong)) {
        tally.countFailedFile();
        log(LogEntry(LogEntry::PathTooLong, name));
    }
    tooLong.clear();
    if (files.isEmpty()) {
        end(false, text("No media files found..."), true);
        return;
    }
    tally.setTotal(int(files.size()));
    advance();
}

bool SonvelRun::walk(const QStringList& paths) {
    const MediaRules::ToolsFound found = toolsFound(run);
    RunWalkControl control(stopRequested);
    const bool showCount = current == Phase::Walking;
    // Written down before anything in them changes: undo refuses what lies outside.
    QStringList given;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (info.isDir() || (info.isFile() && MediaRules::isMediaFile(path, found)))
            given.append(path);
    }
    if (!journalBroken && !journal->recordGiven(given))
        journalFailed();
    for (const QString& path : paths) {
        if (!control.keepGoing())
            return false;
        const QFileInfo info(path);
        if (info.isDir()) {
            FolderWalk folderWalk(files, listed, found);
            if (showCount) {
                connect(&folderWalk, &FolderWalk::listed, this, [this](int count) {
                    PanelFigures figures;
                    figures.status = text("Scanning directories...");
                    figures.toDo = count;
                    figures.maximum = 0;
                    showFigures(figures);
                });
            }
            const bool walked = folderWalk.walk(path, control);
            unnamed += folderWalk.unnamedEntries();
            tooLong += folderWalk.tooLong();
            identities.insert(folderWalk.identities());
            if (!walked)
                return false;
        } else if (info.isFile() && MediaRules::isMediaFile(path, found)) {
            // Only a regular file (or a link to one) goes to a tool; a pipe or a device
            // named like a song is no song.
            if (MediaRules::appendNew(files, listed, path))
                identities.insert(path, FileIdentity::of(path));
        }
        if (stopRequested)
            return false;
    }
    return true;
}

void SonvelRun::startGain() {
    startGainJob(files, QStringList());
}

void SonvelRun::startGainJob(const QStringList& list, const QStringList& givenBefore) {
    GainJobSetup setup;
    setup.settings = run;
    setup.files = list;
    setup.identities = identities;
    setup.journal = journal;
    setup.journalBroken = journalBroken;
    setup.givenBefore = givenBefore;
    gain = new GainJob(setup);
    drops = gain->drops();
    endedBefore = tally.finished();
    scanning = false;
    connect(gain, &GainJob::fileEnded, this, &SonvelRun::fileEnded);
    connect(gain, &Job::logEntry, this, [this](const LogEntry& entry) {
        // The job has said the journal failed: the run writes nothing more into it.
        if (entry.kind == LogEntry::JournalWriteFailed)
            journalBroken = true;
        if (!stopRequested)
            log(entry);
    });
    connect(gain, &Job::progressed, this, &SonvelRun::showGainProgress);
    connect(gain, &GainJob::passStarted, this, [this](bool scanner) { scanning = scanner; });
    connect(gain, &Job::ended, this, &SonvelRun::gainEnded);
    showGainProgress(JobProgress());
    gainThread = new JobThread(gain, this);
}

void SonvelRun::joinGain(const QStringList& list) {
    FileIdentities known;
    for (const QString& path : list)
        known.insert(path, identities.value(path));
    if (!drops || !drops->add(list, known))
        lateDrops += list;
    // The panel counts them at once; the job shows them as it takes them.
    showGainProgress(lastProgress);
}

void SonvelRun::gainEnded(bool stopped) {
    if (droppingIn > 0) {
        gainEndWaits = true;
        gainEndStopped = stopped;
        return;
    }
    // The job's thread ends right after it; it is waited for here.
    delete gainThread;
    gainThread = nullptr;
    gain = nullptr;
    drops.reset();
    if (!isRunning())
        return;
    if (stopped || stopRequested) {
        end(true);
        return;
    }
    if (!lateDrops.isEmpty() && current == Phase::Gaining) {
        const QStringList list = lateDrops;
        lateDrops.clear();
        QStringList before = files;
        for (const QString& path : list)
            before.removeOne(path);
        startGainJob(list, before);
        return;
    }
    if (current == Phase::Gaining)
        advance();
}

void SonvelRun::startTags() {
    PanelFigures figures;
    figures.status = QCoreApplication::translate("renameFiles", "Processing ID3-Tags...");
    figures.maximum = int(files.size());
    figures.toDo = int(files.size());
    showFigures(figures);
    if (!isRunning())
        return;
    renamer->setJournal(journal);
    renamer->start(run, files);
}

void SonvelRun::makeCoverJob() {
    endCoverJob();
    if (!run.downloadCovers || gainOnly)
        return;
    // Made without a parent: its thread takes it when the covers start.
    coverJob = new CoverFetcher();
    connect(coverJob, &CoverFetcher::logEntry, coverRelay,
            [this](const LogEntry& entry) { log(entry); });
    connect(coverJob, &CoverFetcher::progressChanged, coverRelay,
            [this](const CoverProgress& progress) {
                if (current == Phase::FetchingCovers)
                    showCoverFigures(progress);
            });
    // Each cover saved is written down, even one that came as the run was stopped.
    connect(coverJob, &CoverFetcher::coverSaved, coverRelay,
            [this](const QString& path, const QByteArray& content) {
                renamer->journalCover(path, content);
                tally.countCoverSaved();
            });
    connect(coverJob, &CoverFetcher::reviewRequested, coverRelay,
            [this](const CoverReviewRequest& request) { coverReviewRequested(request); });
    connect(coverJob, &CoverFetcher::reviewChanged, coverRelay,
            [this](const CoverReviewRequest& request) {
                if (coverReviewOpen && current == Phase::ReviewingCovers)
                    coverReview->updateReview(request);
            });
    connect(coverJob, &CoverFetcher::reviewClosed, coverRelay, [this] { closeCoverReview(); });
    connect(coverJob, &CoverFetcher::ended, coverRelay, [this] {
        if (current != Phase::FetchingCovers && current != Phase::ReviewingCovers)
            return;
        closeCoverReview();
        advance();
    });
    connect(this, &SonvelRun::coverReviewAnswered, coverJob, &CoverFetcher::answerReview);
}

void SonvelRun::startCovers() {
    if (!coverJob) {
        advance();
        return;
    }
    CoverSettings settings;
    settings.service = run.searchEngine;
    settings.fallback = run.coverFallback;
    settings.size = run.coverSize;
    settings.hosts = run.coverHosts;
    settings.review = coverReview != nullptr;
    coverJob->setSettings(settings);
    coverJob->setClock(coverClock);
    // The fetch and its requests live on a thread of their own from here.
    coverThread = new JobThread(coverJob, this);
    coverJob = nullptr;
}

void SonvelRun::endCoverJob() {
    if (coverThread) {
        coverThread->stopAndWait();
        // What the fetch said before it ended is taken in now: the covers it saved are written
        // down before the journal closes, and nothing of it comes after the run's end.
        QCoreApplication::sendPostedEvents(coverRelay, QEvent::MetaCall);
        delete coverThread;
        coverThread = nullptr;
    }
    delete coverJob;
    coverJob = nullptr;
    closeCoverReview();
}

void SonvelRun::coverReviewRequested(const CoverReviewRequest& request) {
    if (current != Phase::FetchingCovers || !coverReview)
        return;
    moveTo(Phase::ReviewingCovers);
    // A listener may have stopped the run as the review began: nothing is shown then.
    if (current != Phase::ReviewingCovers)
        return;
    coverReviewOpen = true;
    coverReview->openReview(request,
                            [this](const CoverReviewAnswer& answer) { answerCoverReview(answer); });
}

void SonvelRun::answerCoverReview(const CoverReviewAnswer& answer) {
    if (current != Phase::ReviewingCovers || !coverReviewOpen)
        return;
    if (answer.step == CoverReviewAnswer::Step::Done)
        coverReviewOpen = false;
    Q_EMIT coverReviewAnswered(answer);
}

void SonvelRun::closeCoverReview() {
    if (!coverReviewOpen)
        return;
    coverReviewOpen = false;
    coverReview->closeReview();
}

const QStringList& SonvelRun::filesOfAlbum(const QString& folder) {
    if (albumFiles.isEmpty() && !files.isEmpty()) {
        // Each file counts for its folder and the folder above it: an album's files are those
        // in its folder and in its disc folders ("CD 1").
        for (const QString& path : std::as_const(files)) {
            const QString at = QFileInfo(path).absolutePath();
            albumFiles[at].append(path);
            albumFiles[QFileInfo(at).absolutePath()].append(path);
        }
    }
    static const QStringList none;
    const auto found = albumFiles.constFind(folder);
    return found == albumFiles.constEnd() ? none : *found;
}

void SonvelRun::startEmbedding() {
    // Each album's files: those in its folder and in its disc folders ("CD 1").
    const QSet<QString> albums(albumFolders.begin(), albumFolders.end());
    QHash<QString, QStringList> filesOf;
    for (const QString& path : std::as_const(files)) {
        const QString folder = QFileInfo(path).absolutePath();
        if (albums.contains(folder)) {
            filesOf[folder].append(path);
            continue;
        }
        const QString above = QFileInfo(folder).absolutePath();
        if (albums.contains(above))
            filesOf[above].append(path);
    }
    QList<EmbedAlbum> list;
    for (const QString& folder : std::as_const(albumFolders)) {
        // The cover saved, or the folder's own picture (a folder.jpg) when it had one.
        const QString picture = AlbumPicture::folderPicture(folder);
        if (filesOf.contains(folder) && !picture.isEmpty())
            list.append({picture, filesOf.value(folder)});
    }
    auto* embedder = new CoverEmbedder(list, run.parallelJobs, journal);
    // After Stop nothing the embedding still reports is counted, as before its end.
    connect(embedder, &Job::logEntry, this, [this](const LogEntry& entry) {
        if (!stopRequested)
            log(entry);
    });
    connect(embedder, &Job::progressed, this, [this](const JobProgress& progress) {
        if (stopRequested)
            return;
        PanelFigures figures;
        figures.status =
            QCoreApplication::translate("CoverDownload", "Putting the covers into the files...");
        figures.value = progress.done;
        figures.maximum = progress.total;
        figures.toDo = progress.total - progress.done;
        showFigures(figures);
    });
    connect(embedder, &CoverEmbedder::fileEmbedded, this, [this] {
        if (!stopRequested)
            tally.countCoverEmbedded();
    });
    connect(embedder, &Job::ended, this, &SonvelRun::embedEnded);
    embedThread = new JobThread(embedder, this);
}

void SonvelRun::embedEnded(bool stopped) {
    delete embedThread;
    embedThread = nullptr;
    if (!isRunning())
        return;
    if (stopped || stopRequested)
        end(true);
    else if (current == Phase::EmbeddingCovers)
        advance();
}

void SonvelRun::albumFound(const QString& folder, const ID3Tags& tags) {
    albumFolders.append(folder);
    // A compilation is searched by its album artist ("Various Artists"), not one track's.
    const QString artist = NameTemplate::albumArtistOf(tags);
    CoverAlbum album;
    album.folder = folder;
    album.artist = artist;
    album.album = tags.album;
    album.displayName = QStringLiteral("%1 - %2").arg(artist, tags.album);
    // A picture the album has already is not fetched again unless asked.
    if (run.downloadCovers && !run.refetchCovers)
        album.hasPicture = !AlbumPicture::folderPicture(folder).isEmpty() ||
                           AlbumPicture::filesCarryFront(filesOfAlbum(folder));
    if (coverJob)
        coverJob->addAlbum(album);
}

QStringList SonvelRun::claimTrees(const QStringList& paths) {
    QList<QPair<QString, QString>> busy;
    // Claims that cannot be written leave the run to the lock each file takes as it is
    // written.
    if (!trees.claim(paths, &busy))
        return paths;
    QStringList free = paths;
    for (const auto& [path, other] : std::as_const(busy)) {
        log(LogEntry(LogEntry::RunTreeBusy, path, other));
        free.removeAll(path);
    }
    return free;
}

void SonvelRun::log(const LogEntry& entry) {
    tally.noteEntry(entry);
    Q_EMIT logEntry(entry);
}

void SonvelRun::journalFailed() {
    journalBroken = true;
    log(journal->failureEntry());
}

void SonvelRun::fileEnded(const GainFileEnd& fileEnd) {
    // After Stop nothing the job still reports is counted, as before its end.
    if (!isRunning() || stopRequested)
        return;
    Q_EMIT gainFileEnded(fileEnd);
    if (std::optional<LogEntry> entry = tally.count(fileEnd))
        log(*entry);
}

void SonvelRun::showGainProgress(const JobProgress& progress) {
    if (!isRunning() || stopRequested)
        return;
    lastProgress = progress;
    const QString status = scanning            ? text("Scanning loudness...")
                           : run.trackGainMode ? text("TrackGain in process...")
                                               : text("AlbumGain in process...");
    showFigures(tally.gainFigures(status, progress, endedBefore));
}

void SonvelRun::showFigures(const PanelFigures& figures) {
    Q_EMIT figuresChanged(figures);
}

void SonvelRun::showCoverFigures(const CoverProgress& progress) {
    PanelFigures figures;
    figures.status = QCoreApplication::translate("renameFiles", "Downloading Cover Artwork...");
    figures.folder = progress.album;
    figures.toDo = progress.toDo;
    figures.errors = progress.notFound;
    figures.skipped = progress.alreadyPresent;
    figures.value = progress.done;
    figures.maximum = progress.total;
    figures.download = true;
    showFigures(figures);
}

void SonvelRun::stop() {
    if (!isRunning() || stopRequested)
        return;
    stopRequested = true;
    // The gain job and the embedding end on their threads: their tools and workers finish the
    // file they are on, and the run ends when they say so, while the window goes on.
    if (gainThread || embedThread) {
        if (gainThread)
            gainThread->stop();
        if (embedThread)
            embedThread->stop();
        return;
    }
    end(true);
}

void SonvelRun::end(bool stopped, const QString& status, bool keepFigures) {
    if (!isRunning())
        return;
    current = Phase::Ended;
    // Every job still under way is ended here; nothing it did after this is counted. The jobs
    // on threads of their own have ended by now.
    endCoverJob();
    delete gainThread;
    gainThread = nullptr;
    gain = nullptr;
    drops.reset();
    delete embedThread;
    embedThread = nullptr;
    renamer->stop();
    // Everything the run changed is written down: an undo may read the journal now.
    if (journal)
        journal->close();
    trees.release();

    if (const std::optional<LogEntry> lowered = tally.loweredEntry())
        log(*lowered);
    RunSummary summary = tally.summary();
    summary.stopped = stopped;
    summary.noMediaFound = !stopped && files.isEmpty() && !treesBusy;
    summary.elapsedMs = elapsedMs();
    summary.keepFigures = keepFigures && !stopped;
    summary.measureOnly = run.measureOnly;
    summary.status = status;
    if (summary.status.isEmpty()) {
        if (stopped)
            summary.status = text("Operation aborted...");
        else if (run.replayGainEnabled)
            summary.status =
                run.trackGainMode ? text("TrackGain finished!") : text("AlbumGain finished!");
        else
            summary.status = text("Operation finished!");
    }
    Q_EMIT phaseChanged(Phase::Ended);
    Q_EMIT ended(summary);
    if (!stopped && run.autoExit)
        Q_EMIT quitRequested();
}
