#include "run/sonvelrun.h"

#include "base/mediakind.h"
#include "cover/albumpicture.h"
#include "cover/coverembed.h"
#include "cover/coverfetcher.h"
#include "cover/coverreview.h"
#include "intake/mediarules.h"
#include "intake/walkjob.h"
#include "journal/renamejournal.h"
#include "media/gaintags.h"
#include "media/id3tags.h"
#include "media/tagreader.h"
#include "rename/folderrenamer.h"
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

} // namespace

SonvelRun::SonvelRun(QObject* parent)
    : QObject(parent) {
    qRegisterMetaType<LogEntry>();
    qRegisterMetaType<PanelFigures>();
    qRegisterMetaType<RunSummary>();
    qRegisterMetaType<GainFileEnd>();
    qRegisterMetaType<JobProgress>();
}

SonvelRun::~SonvelRun() {
    // The jobs go with this object; nothing they still report may reach the listeners of a
    // run that is being destroyed.
    disconnect();
    // A review still open must not answer a run that is gone.
    closeCoverReview();
    for (JobSlot* slot : {&walking, &tagging, &folderRenames, &covering}) {
        if (slot->thread)
            slot->thread->stopAndWait();
        delete slot->relay;
    }
    // Each waits for its job: the tools finish the file they are on.
    delete gainThread;
    delete embedThread;
    delete coverJob;
}

void SonvelRun::answerRenameReview(const QList<PlannedRename>& plan, bool accepted) {
    if (current != Phase::ReviewingRenames || !tagging.thread)
        return;
    // Cancel in the preview ends the run as Stop does.
    if (!accepted) {
        stop();
        return;
    }
    static_cast<TagRenamer*>(tagging.thread->job())->answerReview(plan);
}

QObject* SonvelRun::prepare(JobSlot& slot) {
    retire(slot);
    slot.relay = new QObject(this);
    return slot.relay;
}

void SonvelRun::launch(JobSlot& slot, Job* job) {
    slot.thread = new JobThread(job, slot.relay);
}

void SonvelRun::retire(JobSlot& slot) {
    if (!slot.relay)
        return;
    QObject* relay = std::exchange(slot.relay, nullptr);
    JobThread* thread = std::exchange(slot.thread, nullptr);
    if (thread) {
        thread->stopAndWait();
        // What the job told before it ended is queued to the relay: delivered now, in order,
        // so that a stopped run still counts and logs what was done before the stop.
        QCoreApplication::sendPostedEvents(relay, QEvent::MetaCall);
        thread->job()->disconnect(relay);
    }
    // Later: this may run in one of the relay's own deliveries.
    relay->deleteLater();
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
    if (current == Phase::Gaining && walking.thread) {
        advanceAfterWalk = true;
        return;
    }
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
        renameFolders();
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
        // A drop during the pass joins it; one while a walk is under way is walked after it.
        if (current == Phase::Walking || (current == Phase::Gaining && walking.thread))
            pendingPaths += paths;
        else if (current == Phase::Gaining && !paths.isEmpty())
            startWalk(paths);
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
    plannedFolders.clear();
    advanceAfterWalk = false;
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

    const QStringList batch = std::exchange(pendingPaths, QStringList());
    startWalk(batch);
}

void SonvelRun::startWalk(const QStringList& paths) {
    const MediaRules::ToolsFound found = toolsFound(run);
    // Written down before anything in them changes: undo refuses what lies outside.
    QStringList named;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (info.isDir() || (info.isFile() && MediaRules::isMediaFile(path, found)))
            named.append(path);
    }
    if (!journalBroken && !journal->recordGiven(named))
        journalFailed();
    QObject* relay = prepare(walking);
    auto* job = new WalkJob(paths, found, listed);
    job->setHook(walkHook);
    connect(job, &WalkJob::progressed, relay, [this](const JobProgress& progress) {
        // A drop walked during the gain leaves the gain's figures alone.
        if (current == Phase::Walking)
            showJobProgress(progress);
    });
    connect(job, &WalkJob::walked, relay, [this](const WalkFound& found) { walked(found); });
    connect(job, &WalkJob::ended, relay, [this](bool stopped) {
        if (!stopped)
            walkEnded();
    });
    launch(walking, job);
}

void SonvelRun::walked(const WalkFound& found) {
    if (!isRunning())
        return;
    QStringList added;
    for (const QString& path : found.files) {
        if (MediaRules::appendNew(files, listed, path))
            added.append(path);
    }
    identities.insert(found.identities);
    unnamed += found.unnamed;
    tooLong += found.tooLong;
    if (current == Phase::Gaining) {
        tally.setTotal(int(files.size()));
        if (!added.isEmpty())
            joinGain(added);
    }
}

void SonvelRun::walkEnded() {
    if (!isRunning())
        return;
    retire(walking);
    if (!pendingPaths.isEmpty()) {
        const QStringList batch = std::exchange(pendingPaths, QStringList());
        startWalk(batch);
        return;
    }
    if (current == Phase::Walking) {
        finishWalking();
    } else if (current == Phase::Gaining && std::exchange(gainEndWaits, false)) {
        // The gain job ended while the drop was walked: its files are a job of their own now.
        gainEnded(gainEndStopped);
    } else if (current == Phase::Gaining && std::exchange(advanceAfterWalk, false)) {
        advance();
    }
}

void SonvelRun::finishWalking() {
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

void SonvelRun::showJobProgress(const JobProgress& progress) {
    PanelFigures figures;
    if (current == Phase::Walking) {
        figures.status = text("Scanning directories...");
        figures.toDo = int(files.size()) + progress.done;
        figures.maximum = 0;
        showFigures(figures);
        return;
    }
    // The tag walk's texts keep the translation context they have always had. MP3 files
    // carry ID3 tags; the other kinds are told of in words that fit them. The panel keeps
    // the plain audio icon while the tags are read.
    figures.status = progress.kind == MediaKind::Kind::Mp3
                         ? QCoreApplication::translate("renameFiles", "Processing ID3-Tags...")
                         : QCoreApplication::translate("renameFiles", "Reading tags...");
    figures.folder =
        progress.folder.mid(progress.folder.lastIndexOf(QLatin1Char('/')) + 1).left(30);
    figures.file = progress.file;
    figures.toDo = progress.total - progress.done;
    figures.skipped = progress.skipped;
    figures.value = progress.done;
    figures.maximum = progress.total;
    showFigures(figures);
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
    if (walking.thread && isRunning() && !stopped && !stopRequested) {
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
    QObject* relay = prepare(tagging);
    auto* job = new TagRenamer(run, files, journal, renamesReviewed && run.previewRenames);
    job->setHook(tagHook);
    // A stopped run still logs and counts what the tag walk did before the stop; the rest of
    // what it tells belongs to a run under way.
    connect(job, &TagRenamer::logEntry, relay, [this](const LogEntry& entry) { log(entry); });
    connect(job, &TagRenamer::fileRenamed, relay, [this](const QString& from, const QString& to) {
        tally.countFileRenamed();
        // Files renamed before the gain (the preview first) are gained under their new names.
        const qsizetype at = files.indexOf(from);
        if (at >= 0) {
            files[at] = to;
            listed.remove(from);
            listed.insert(to);
            albumFiles.clear();
        }
    });
    connect(job, &TagRenamer::progressed, relay, [this](const JobProgress& progress) {
        if (isRunning())
            showJobProgress(progress);
    });
    connect(job, &TagRenamer::albumFound, relay,
            [this](const QString& folder, const ID3Tags& tags) {
                if (isRunning())
                    albumFound(folder, tags);
            });
    connect(job, &TagRenamer::reviewRequested, relay, [this](const QList<PlannedRename>& plan) {
        if (current != Phase::ReadingTags)
            return;
        moveTo(Phase::ReviewingRenames);
        // A listener may have stopped the run as the review began: nothing to show then.
        if (current == Phase::ReviewingRenames)
            Q_EMIT renameReviewRequested(plan);
    });
    connect(job, &TagRenamer::foldersPlanned, relay,
            [this](const QHash<QString, QString>& folders) { plannedFolders = folders; });
    connect(job, &TagRenamer::ended, relay, [this](bool stopped) {
        if (!stopped && (current == Phase::ReadingTags || current == Phase::ReviewingRenames))
            advance();
    });
    launch(tagging, job);
}

void SonvelRun::renameFolders() {
    const QHash<QString, QString> folders = std::exchange(plannedFolders, {});
    if (folders.isEmpty()) {
        advance();
        return;
    }
    QObject* relay = prepare(folderRenames);
    auto* job = new FolderRenamer(folders, journal);
    job->setHook(folderHook);
    connect(job, &FolderRenamer::logEntry, relay, [this](const LogEntry& entry) { log(entry); });
    connect(job, &FolderRenamer::folderRenamed, relay, [this] { tally.countFolderRenamed(); });
    connect(job, &FolderRenamer::ended, relay, [this](bool stopped) {
        if (!stopped && current == Phase::RenamingFolders)
            advance();
    });
    launch(folderRenames, job);
}

void SonvelRun::journalCover(const QString& path, const QByteArray& content) {
    // A cover.jpg the run saved: undo takes it away with the run's renames. One saved as the
    // run was stopped is written down too, as the run takes in what the fetch said.
    if (!journal || journalBroken)
        return;
    if (!journal->recordCreated(path, content))
        journalFailed();
}

void SonvelRun::makeCoverJob() {
    endCoverJob();
    if (!run.downloadCovers || gainOnly)
        return;
    // Made without a parent: its thread takes it when the covers start.
    QObject* coverRelay = prepare(covering);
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
                journalCover(path, content);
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
    launch(covering, std::exchange(coverJob, nullptr));
}

void SonvelRun::endCoverJob() {
    // What the fetch said before it ended is taken in now: the covers it saved are written down
    // before the journal closes, and nothing of it comes after the run's end.
    retire(covering);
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
    // on threads of their own have ended by now, but for the walk, the tag walk and the folder
    // renames: they end between two files (or folders) and are waited for here, so that
    // nothing is renamed after the stop and the journal is closed after the last rename.
    endCoverJob();
    delete gainThread;
    gainThread = nullptr;
    gain = nullptr;
    drops.reset();
    delete embedThread;
    embedThread = nullptr;
    for (JobSlot* slot : {&walking, &tagging, &folderRenames})
        retire(*slot);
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
