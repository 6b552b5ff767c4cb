#include "run/sonvelrun.h"

#include "base/mediakind.h"
#include "cover/albumpicture.h"
#include "cover/coverembed.h"
#include "cover/coverfetcher.h"
#include "gain/albumpass.h"
#include "gain/gaintools.h"
#include "gain/toolfiles.h"
#include "gain/toolpool.h"
#include "gain/trackpass.h"
#include "intake/mediarules.h"
#include "intake/walkjob.h"
#include "journal/renamejournal.h"
#include "rename/folderrenamer.h"
#include "rename/id3tags.h"
#include "rename/nametemplate.h"
#include "rename/tagreader.h"
#include "rename/tagrenamer.h"
#include "scan/gaintags.h"
#include "scan/scanpass.h"
#include "scan/scanrules.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <sys/stat.h>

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
    qRegisterMetaType<GainProgress>();
    qRegisterMetaType<JobProgress>();
    pool = new ToolPool(this);

    coverEmbedder = new CoverEmbedder(this);
    connect(coverEmbedder, &CoverEmbedder::logEntry, this, &SonvelRun::log);
    connect(coverEmbedder, &CoverEmbedder::progressChanged, this, [this](int done, int total) {
        PanelFigures figures;
        figures.status =
            QCoreApplication::translate("CoverDownload", "Putting the covers into the files...");
        figures.value = done;
        figures.maximum = total;
        figures.toDo = total - done;
        showFigures(figures);
    });
    connect(coverEmbedder, &CoverEmbedder::fileEmbedded, this,
            [this] { tally.countCoverEmbedded(); });
    connect(coverEmbedder, &CoverEmbedder::finished, this, [this] {
        if (current == Phase::EmbeddingCovers)
            advance();
    });

    coverFetcher = new CoverFetcher(this);
    connect(coverFetcher, &CoverFetcher::logEntry, this, &SonvelRun::log);
    connect(coverFetcher, &CoverFetcher::progressChanged, this, &SonvelRun::showCoverFigures);
    connect(coverFetcher, &CoverFetcher::coverSaved, this, &SonvelRun::journalCover);
    connect(coverFetcher, &CoverFetcher::coverSaved, this, [this] { tally.countCoverSaved(); });
    connect(coverFetcher, &CoverFetcher::reviewStarted, this, [this] {
        if (current == Phase::FetchingCovers)
            moveTo(Phase::ReviewingCovers);
    });
    connect(coverFetcher, &CoverFetcher::finished, this, [this] {
        if (current == Phase::FetchingCovers || current == Phase::ReviewingCovers)
            advance();
    });
}

SonvelRun::~SonvelRun() {
    // The jobs go with this object; nothing they still report may reach the listeners of a
    // run that is being destroyed.
    disconnect();
    for (JobSlot* slot : {&walking, &tagging, &folderRenames}) {
        if (slot->thread)
            slot->thread->stopAndWait();
        delete slot->relay;
    }
    for (PassJob& job : passes) {
        job.pass->stop();
        delete job.pass;
    }
    delete coverEmbedder;
    delete coverFetcher;
    delete pool;
}

void SonvelRun::setCoverReview(CoverReview* review) {
    coverFetcher->setReview(review);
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
    return !isRunning() || current == Phase::Walking || current == Phase::Gaining;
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
    files.clear();
    listed.clear();
    identities.clear();
    unnamed.clear();
    tooLong.clear();
    pendingPaths = paths;
    tally.reset(run.logSkippedFiles);
    lastProgress = GainProgress();
    // The journal file is made by its first record: a run that changes nothing leaves none.
    journal = std::make_shared<RenameJournal>();
    toolRecords.clear();
    journalBroken = false;
    albumFolders.clear();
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
            addToPasses(added);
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
    } else if (current == Phase::Gaining && std::exchange(advanceAfterWalk, false)) {
        // The passes had run out of files: the drop's files are a pass of their own now.
        startNextPass();
    }
}

void SonvelRun::finishWalking() {
    for (const QString& name : std::as_const(unnamed)) {
        LogEntry entry;
        entry.kind = LogEntry::UnnamedEntry;
        entry.path = name;
        tally.countFailedFile();
        log(entry);
    }
    unnamed.clear();
    for (const QString& name : std::as_const(tooLong)) {
        LogEntry entry;
        entry.kind = LogEntry::PathTooLong;
        entry.path = name;
        tally.countFailedFile();
        log(entry);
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

QString SonvelRun::gainStatus() const {
    for (const PassJob& job : passes) {
        if (job.started && !job.done && job.scanner)
            return text("Scanning loudness...");
    }
    return run.trackGainMode ? text("TrackGain in process...") : text("AlbumGain in process...");
}

void SonvelRun::clearPasses() {
    for (PassJob& job : passes) {
        // An earlier run's pass may be reporting its end right now.
        job.pass->stop();
        job.pass->disconnect(this);
        job.pass->deleteLater();
    }
    passes.clear();
}

void SonvelRun::splitForPasses(const QStringList& list, QStringList& toolFiles,
                               QStringList& scanFiles) {
    // A run that only measures has the scanner measure every file: no tool ever writes.
    const bool scanner = run.gainMethod == RunSettings::GainMethod::Scanner || run.measureOnly;
    // Which kinds a tool found here takes: the intake's rule without the scanner.
    MediaRules::ToolsFound tools = toolsFound(run);
    tools.scanner = false;
    // A file reached under two names (a link beside it, two spellings of its folder) goes to
    // a pass once: gained twice, its album would count it twice, and with two jobs two tools
    // would work on it at once. It goes under its own name where a link names it too, under
    // the first name otherwise; the second name counts as done. Decided from the identities
    // the walk fixed, before anything of the name is read: a tool may be replacing the file.
    ToolFiles::Taken ownNames;
    for (const QString& path : list) {
        const FileIdentity identity = identities.value(path);
        if (!identity.link)
            ownNames.take(identity);
    }
    const bool albumMode = !run.trackGainMode;
    QStringList fresh;
    for (const QString& path : list) {
        const FileIdentity identity = identities.value(path);
        if ((identity.link && ownNames.contains(identity)) || !given.take(identity)) {
            GainFileEnd end;
            end.path = path;
            end.outcome = GainFileEnd::Outcome::Skipped;
            skippedBefore.append(end);
            continue;
        }
        fresh.append(path);
    }
    if (albumMode && run.albumsByTags)
        keepTagAlbums(fresh);
    // Which way each file goes: to the scanner (MediaKind::Kind::None here), or to the tool of
    // its kind. An Ogg file that holds no Vorbis (Ogg FLAC, Opus) is no file for vorbisgain.
    QHash<QString, MediaKind::Kind> route;
    for (const QString& path : std::as_const(fresh)) {
        const MediaKind::Kind kind = MediaKind::of(path);
        const bool tool = !scanner && MediaRules::isMediaFile(path, tools) &&
                          (kind != MediaKind::Kind::Ogg || MediaKind::oggHoldsVorbis(path));
        route.insert(path, tool ? kind : MediaKind::Kind::None);
    }
    // An album whose files need two ways (two tools, or a tool and the scanner) goes to the
    // scanner whole: no tool shares an album with another, and each would give its part a
    // gain of its own.
    if (albumMode && !scanner) {
        for (const ScanRules::Album& album : ScanRules::albums(
                 fresh, run.albumPerFolder, tagAlbums ? *tagAlbums : QHash<QString, QString>())) {
            const MediaKind::Kind first = route.value(album.files.first());
            const bool mixed =
                std::any_of(album.files.begin(), album.files.end(),
                            [&](const QString& path) { return route.value(path) != first; });
            if (!mixed)
                continue;
            for (const QString& path : album.files)
                route.insert(path, MediaKind::Kind::None);
            LogEntry entry;
            entry.kind = LogEntry::MixedAlbumScanned;
            entry.path = album.folder;
            log(entry);
        }
    }
    QStringList flac;
    QStringList mine;
    for (const QString& path : std::as_const(fresh)) {
        const MediaKind::Kind kind = route.value(path);
        if (kind == MediaKind::Kind::None) {
            scanFiles.append(path);
            if (!scanner && !MediaRules::isMediaFile(path, tools))
                standIns.insert(QFileInfo(path).suffix().toLower());
            continue;
        }
        // The tools write a new copy and rename it over the file (mp3gain and vorbisgain
        // always, metaflac when the padding is short): the other names of a file with more
        // than one would keep the old content. Such a file is left as it is.
        struct stat info = {};
        if (::stat(QFile::encodeName(path).constData(), &info) == 0 && info.st_nlink > 1) {
            GainFileEnd end;
            end.path = path;
            end.outcome = GainFileEnd::Outcome::Failed;
            LogEntry entry;
            entry.kind = LogEntry::ScanCannotWrite;
            entry.path = path;
            entry.detail = QStringLiteral("it has %1 hard links, which the tool's new copy "
                                          "would part")
                               .arg(info.st_nlink);
            end.entry = entry;
            skippedBefore.append(end);
            continue;
        }
        mine.append(path);
        if (kind == MediaKind::Kind::Flac)
            flac.append(path);
    }
    // metaflac measures a FLAC file again on every run: one that carries its gain (an album
    // all of whose files carry their album gain) is skipped without it, as vorbisgain skips.
    QSet<QString> carried;
    if (albumMode) {
        for (const GainRules::AlbumGroup& group : GainRules::albumGroups(
                 flac, run.albumPerFolder, tagAlbums ? *tagAlbums : QHash<QString, QString>())) {
            const bool all =
                std::all_of(group.files.begin(), group.files.end(), [](const QString& path) {
                    return GainTags::flacCarriesReplayGain(path, true);
                });
            if (all)
                carried += QSet<QString>(group.files.begin(), group.files.end());
        }
    } else {
        for (const QString& path : std::as_const(flac)) {
            if (GainTags::flacCarriesReplayGain(path, false))
                carried.insert(path);
        }
    }
    // The tools' files keep the run's order.
    for (const QString& path : std::as_const(mine)) {
        if (!carried.contains(path)) {
            toolFiles.append(path);
            continue;
        }
        GainFileEnd end;
        end.path = path;
        end.outcome = GainFileEnd::Outcome::Skipped;
        skippedBefore.append(end);
    }
}

void SonvelRun::keepTagAlbums(const QStringList& list) {
    // Filled in place: a pass under way looks up the files dropped on it later here too.
    if (!tagAlbums)
        tagAlbums = std::make_shared<QHash<QString, QString>>();
    // Each album folder's files are keyed together: a file lacking a tag takes its album from
    // the others.
    QHash<QString, QStringList> folders;
    QStringList order;
    for (const QString& path : list) {
        const QString folder = GainRules::albumFolderOf(path);
        if (!folders.contains(folder))
            order.append(folder);
        folders[folder].append(path);
    }
    for (const QString& folder : std::as_const(order)) {
        const QStringList paths = folders.value(folder);
        QList<ID3Tags> tags;
        tags.reserve(paths.size());
        for (const QString& path : paths)
            tags.append(TagReader::readTags(path).value_or(ID3Tags()));
        const QStringList keys = NameTemplate::tagAlbumKeys(tags);
        for (qsizetype i = 0; i < paths.size(); ++i)
            tagAlbums->insert(paths.at(i), keys.at(i));
    }
}

void SonvelRun::addPassJob(bool scanner, const QStringList& list) {
    PassJob job;
    job.scanner = scanner;
    job.files = list;
    if (scanner)
        job.pass = new ScanPass(this);
    else if (run.trackGainMode)
        job.pass = new TrackGainPass(this);
    else
        job.pass = new AlbumGainPass(this);
    GainPass* pass = job.pass;
    connect(pass, &GainPass::fileEnded, this, &SonvelRun::fileEnded);
    connect(pass, &GainPass::logEntry, this, &SonvelRun::log);
    connect(pass, &GainPass::progressChanged, this, &SonvelRun::showGainProgress);
    connect(pass, &GainPass::finished, this, [this, pass] {
        for (PassJob& other : passes) {
            if (other.pass == pass)
                other.done = true;
        }
        startNextPass();
    });
    passes.append(job);
}

void SonvelRun::addToPasses(const QStringList& list) {
    QStringList toolFiles, scanFiles;
    splitForPasses(list, toolFiles, scanFiles);
    reportSkippedBefore();
    for (const bool scanner : {false, true}) {
        const QStringList& part = scanner ? scanFiles : toolFiles;
        if (part.isEmpty())
            continue;
        auto job = std::find_if(passes.begin(), passes.end(), [scanner](const PassJob& j) {
            return j.scanner == scanner && !j.done;
        });
        if (job == passes.end())
            addPassJob(scanner, part);
        else if (job->started)
            job->pass->add(scanner ? part : journalTools(part), identities);
        else
            job->files += part;
    }
}

void SonvelRun::reportSkippedBefore() {
    const QList<GainFileEnd> ends = skippedBefore;
    skippedBefore.clear();
    for (const GainFileEnd& end : ends)
        fileEnded(end);
}

void SonvelRun::startNextPass() {
    if (current != Phase::Gaining)
        return;
    for (PassJob& job : passes) {
        if (job.done)
            continue;
        if (!job.started) {
            job.started = true;
            const QStringList list = job.scanner ? job.files : journalTools(job.files);
            GainPassSetup setup{run, pool, journal, identities};
            setup.tagAlbums = tagAlbums;
            job.pass->start(setup, list);
        }
        return;
    }
    advance();
}

void SonvelRun::startGain() {
    clearPasses();
    standIns.clear();
    given.clear();
    tagAlbums.reset();
    QStringList toolFiles, scanFiles;
    splitForPasses(files, toolFiles, scanFiles);
    if (!standIns.isEmpty()) {
        // Said once a run: which kinds no gain tool takes here.
        QStringList kinds = standIns.values();
        kinds.sort();
        LogEntry entry;
        entry.kind = LogEntry::ScannerStandsIn;
        entry.detail = kinds.join(QStringLiteral(", "));
        log(entry);
    }
    if (!toolFiles.isEmpty())
        addPassJob(false, toolFiles);
    if (!scanFiles.isEmpty())
        addPassJob(true, scanFiles);
    showGainProgress(GainProgress());
    reportSkippedBefore();
    startNextPass();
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
    // A cover.jpg the run saved: undo takes it away with the run's renames.
    if (!isRunning() || !journal || journalBroken)
        return;
    if (!journal->recordCreated(path, content))
        journalFailed();
}

void SonvelRun::startCovers() {
    coverFetcher->start({run.searchEngine, run.coverFallback, run.coverSize});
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
    coverEmbedder->start(list, run.parallelJobs, journal);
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
    coverFetcher->addAlbum(album);
}

QStringList SonvelRun::claimTrees(const QStringList& paths) {
    QList<QPair<QString, QString>> busy;
    // Claims that cannot be written leave the run to the lock each file takes as it is
    // written.
    if (!trees.claim(paths, &busy))
        return paths;
    QStringList free = paths;
    for (const auto& [path, other] : std::as_const(busy)) {
        LogEntry entry;
        entry.kind = LogEntry::RunTreeBusy;
        entry.path = path;
        entry.target = other;
        log(entry);
        free.removeAll(path);
    }
    return free;
}

void SonvelRun::log(const LogEntry& entry) {
    tally.noteEntry(entry);
    Q_EMIT logEntry(entry);
}

QStringList SonvelRun::journalTools(const QStringList& list) {
    QList<RenameJournal::ToolChange> changes;
    for (const QString& path : list) {
        const MediaKind::Kind kind = GainTools::kindOf(path);
        // vorbisgain and metaflac replace the ReplayGain comments: undo puts these back.
        QJsonObject tags;
        if (kind == MediaKind::Kind::Ogg || kind == MediaKind::Kind::Flac) {
            const QHash<QString, QStringList> fields =
                GainTags::replayGainFields(path).value_or(QHash<QString, QStringList>());
            for (auto field = fields.cbegin(); field != fields.cend(); ++field)
                tags.insert(field.key(), QJsonArray::fromStringList(field.value()));
        }
        const QString tool = kind == MediaKind::Kind::Mp3   ? QStringLiteral("mp3gain")
                             : kind == MediaKind::Kind::Mp4 ? QStringLiteral("aacgain")
                             : kind == MediaKind::Kind::Ogg ? QStringLiteral("vorbisgain")
                                                            : QStringLiteral("metaflac");
        // The tool is given a link's target: that is the file it changes, and the one undo
        // takes back.
        const FileIdentity identity = identities.value(path);
        const QString target = identity.known && !identity.path.isEmpty() ? identity.path : path;
        changes.append({target, tool, tags, path});
    }
    const int first = journalBroken ? 0 : journal->recordTools(changes);
    if (first != 0) {
        for (qsizetype i = 0; i < list.size(); ++i)
            toolRecords.insert(list.at(i), first + int(i));
        return list;
    }
    if (!journalBroken && !list.isEmpty())
        journalFailed();
    // Not written down, so not gained: undo could not take them back.
    for (const QString& path : list) {
        GainFileEnd end;
        end.path = path;
        end.outcome = GainFileEnd::Outcome::Failed;
        LogEntry entry;
        entry.kind = LogEntry::CannotWrite;
        entry.path = path;
        end.entry = entry;
        skippedBefore.append(end);
    }
    if (!skippedBefore.isEmpty())
        QMetaObject::invokeMethod(this, &SonvelRun::reportSkippedBefore, Qt::QueuedConnection);
    return {};
}

void SonvelRun::journalFailed() {
    journalBroken = true;
    log(journal->failureEntry());
}

void SonvelRun::fileEnded(const GainFileEnd& fileEnd) {
    if (fileEnd.outcome == GainFileEnd::Outcome::Gained) {
        const auto record = toolRecords.constFind(fileEnd.path);
        const FileIdentity identity = identities.value(fileEnd.path);
        const QString target =
            identity.known && !identity.path.isEmpty() ? identity.path : fileEnd.path;
        // metaflac writes a reference level that GStreamer's players take for a level in dB
        // and then drop the gain: taken out before the tool's end is written down, so undo
        // finds the file as the run left it.
        if (record != toolRecords.constEnd() && MediaKind::of(target) == MediaKind::Kind::Flac)
            GainTags::dropReferenceLoudness(target);
        if (record != toolRecords.constEnd() && !journal->recordToolDone(*record, target))
            journalFailed();
    }
    Q_EMIT gainFileEnded(fileEnd);
    if (std::optional<LogEntry> entry = tally.count(fileEnd))
        log(*entry);
    showGainProgress(lastProgress);
}

void SonvelRun::showGainProgress(const GainProgress& progress) {
    lastProgress = progress;
    showFigures(tally.gainFigures(gainStatus(), progress));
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
    if (!isRunning())
        return;
    end(true);
}

void SonvelRun::end(bool stopped, const QString& status, bool keepFigures) {
    if (!isRunning())
        return;
    current = Phase::Ended;
    // Every job still under way is ended here; nothing it did after this is counted.
    for (PassJob& job : passes)
        job.pass->stop();
    // The walk and the tag walk end between two files, the folder renames between two
    // folders: waited for here, so that nothing is renamed after the stop and the journal is
    // closed after the last rename.
    for (JobSlot* slot : {&walking, &tagging, &folderRenames})
        retire(*slot);
    coverFetcher->stop();
    coverEmbedder->stop();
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
