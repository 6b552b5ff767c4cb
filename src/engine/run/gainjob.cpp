#include "run/gainjob.h"

#include "base/mediakind.h"
#include "gain/albumpass.h"
#include "gain/gainrules.h"
#include "gain/gaintools.h"
#include "gain/toolpool.h"
#include "gain/trackpass.h"
#include "intake/mediarules.h"
#include "journal/renamejournal.h"
#include "media/gaintags.h"
#include "media/id3tags.h"
#include "media/tagreader.h"
#include "rename/nametemplate.h"
#include "scan/scanpass.h"
#include "scan/scanrules.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QMutexLocker>
#include <QProcess>

#include <algorithm>
#include <sys/stat.h>

namespace {

/// Takes metaflac's REPLAYGAIN_REFERENCE_LOUDNESS out of path again. metaflac does it in
/// place and keeps the other comments in their order and spelling, so that its own
/// --remove-replay-gain gives the file back its very bytes at undo; TagLib, the way left
/// when metaflac cannot, would sort them.
void dropReferenceLoudness(const QString& metaflac, const QString& path) {
    const std::optional<QHash<QString, QStringList>> fields = GainTags::replayGainFields(path);
    if (!fields || !fields->contains(QStringLiteral("REPLAYGAIN_REFERENCE_LOUDNESS")))
        return;
    QProcess tool;
    tool.setProgram(metaflac);
    tool.setArguments({QStringLiteral("--remove-tag=REPLAYGAIN_REFERENCE_LOUDNESS"),
                       QStringLiteral("--preserve-modtime"), path});
    tool.setStandardInputFile(QProcess::nullDevice());
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start();
    if (tool.waitForFinished(60000) && tool.exitStatus() == QProcess::NormalExit &&
        tool.exitCode() == 0)
        return;
    tool.kill();
    tool.waitForFinished(2000);
    GainTags::dropReferenceLoudness(path);
}

/// Which kinds a tool found here takes: the intake's rule without the scanner.
MediaRules::ToolsFound toolsOf(const RunSettings& settings) {
    MediaRules::ToolsFound found;
    found.mp3gain = settings.tools.mp3gainFound;
    found.vorbisgain = settings.tools.vorbisgainFound;
    found.metaflac = settings.tools.metaflacFound;
    found.aacgain = settings.tools.aacgainFound;
    found.scanner = false;
    return found;
}

/// The name a tool changes a file through: a link's target, resolved once in the walk.
QString toolPathOf(const QString& path, const FileIdentity& identity) {
    return identity.known && !identity.path.isEmpty() ? identity.path : path;
}

} // namespace

bool GainJobDrops::add(const QStringList& more, const FileIdentities& known) {
    const QMutexLocker locker(&mutex);
    if (closed || !job)
        return false;
    const bool first = files.isEmpty();
    files += more;
    identities.insert(known);
    // The job is there as long as the door is open: it closes it before it ends.
    if (first)
        QMetaObject::invokeMethod(
            job, [job = job] { job->takeDrops(); }, Qt::QueuedConnection);
    return true;
}

GainJob::GainJob(const GainJobSetup& given)
    : setup(given)
    , inbox(std::make_shared<GainJobDrops>())
    , journalBroken(given.journalBroken) {
    qRegisterMetaType<GainFileEnd>();
    qRegisterMetaType<JobProgress>();
    qRegisterMetaType<LogEntry>();
    inbox->job = this;
}

GainJob::~GainJob() {
    {
        const QMutexLocker locker(&inbox->mutex);
        inbox->closed = true;
        inbox->job = nullptr;
    }
    // A job that goes without having ended lets its tools finish their files too.
    for (PassJob& job : passes)
        job.pass->stop();
}

void GainJob::start() {
    // Made here, on the job's thread: the tools' processes and the scanner's results are
    // handled by its event loop.
    pool = new ToolPool(this);
    for (const QString& path : std::as_const(setup.givenBefore)) {
        const FileIdentity identity = setup.identities.value(path);
        given.take(identity);
        // A tool may have replaced it: a name of it walked since leads to the new file.
        given.keepReplaced(toolPathOf(path, identity));
    }
    total = int(setup.files.size());
    QStringList toolFiles, scanFiles;
    splitForPasses(setup.files, toolFiles, scanFiles);
    if (!standIns.isEmpty()) {
        // Said once a run: which kinds no gain tool takes here.
        QStringList kinds = standIns.values();
        kinds.sort();
        Q_EMIT logEntry(LogEntry(LogEntry::ScannerStandsIn, QString(), QString(),
                                 kinds.join(QStringLiteral(", "))));
    }
    if (!toolFiles.isEmpty())
        addPassJob(false, toolFiles);
    if (!scanFiles.isEmpty())
        addPassJob(true, scanFiles);
    showProgress(GainProgress());
    reportSkippedBefore();
    startNextPass();
}

void GainJob::stopping() {
    if (over)
        return;
    {
        const QMutexLocker locker(&inbox->mutex);
        inbox->closed = true;
    }
    // Each returns when its tools have finished the file (or album) they are on.
    for (PassJob& job : passes)
        job.pass->stop();
    finish(true);
}

void GainJob::finish(bool stopped) {
    over = true;
    Q_EMIT ended(stopped);
}

bool GainJob::takeDrops() {
    QStringList list;
    {
        const QMutexLocker locker(&inbox->mutex);
        list.swap(inbox->files);
        for (auto it = inbox->identities.cbegin(); it != inbox->identities.cend(); ++it)
            setup.identities.insert(it.key(), it.value());
        inbox->identities.clear();
    }
    if (over || list.isEmpty())
        return false;
    total += int(list.size());
    addToPasses(list);
    return true;
}

void GainJob::splitForPasses(const QStringList& list, QStringList& toolFiles,
                             QStringList& scanFiles) {
    const RunSettings& run = setup.settings;
    const FileIdentities& identities = setup.identities;
    // A run that only measures has the scanner measure every file: no tool ever writes.
    const bool scanner = run.gainMethod == RunSettings::GainMethod::Scanner || run.measureOnly;
    const MediaRules::ToolsFound tools = toolsOf(run);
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
            Q_EMIT logEntry(LogEntry(LogEntry::MixedAlbumScanned, album.folder));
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
            end.entry = LogEntry(LogEntry::ScanCannotWrite, path, QString(),
                                 QStringLiteral("it has %1 hard links, which the tool's new "
                                                "copy would part")
                                     .arg(info.st_nlink));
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

void GainJob::keepTagAlbums(const QStringList& list) {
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

void GainJob::addPassJob(bool scanner, const QStringList& list) {
    PassJob job;
    job.scanner = scanner;
    job.files = list;
    if (scanner)
        job.pass = new ScanPass(this);
    else if (setup.settings.trackGainMode)
        job.pass = new TrackGainPass(this);
    else
        job.pass = new AlbumGainPass(this);
    GainPass* pass = job.pass;
    connect(pass, &GainPass::fileEnded, this, &GainJob::passFileEnded);
    connect(pass, &GainPass::logEntry, this, &GainJob::logEntry);
    connect(pass, &GainPass::progressChanged, this, &GainJob::showProgress);
    connect(pass, &GainPass::finished, this, [this, pass] {
        for (PassJob& other : passes) {
            if (other.pass == pass)
                other.done = true;
        }
        startNextPass();
    });
    passes.append(job);
}

void GainJob::addToPasses(const QStringList& list) {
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
            job->pass->add(scanner ? part : journalTools(part), setup.identities);
        else
            job->files += part;
    }
}

void GainJob::reportSkippedBefore() {
    const QList<GainFileEnd> ends = skippedBefore;
    skippedBefore.clear();
    for (const GainFileEnd& end : ends)
        passFileEnded(end);
}

void GainJob::startNextPass() {
    if (over)
        return;
    for (PassJob& job : passes) {
        if (job.done)
            continue;
        if (!job.started) {
            job.started = true;
            const QStringList list = job.scanner ? job.files : journalTools(job.files);
            GainPassSetup passSetup{setup.settings, pool, setup.journal, setup.identities};
            passSetup.tagAlbums = tagAlbums;
            Q_EMIT passStarted(job.scanner);
            job.pass->start(passSetup, list);
        }
        return;
    }
    // Every pass is through: files dropped meanwhile go on, else the door closes and the job
    // ends.
    {
        const QMutexLocker locker(&inbox->mutex);
        if (inbox->files.isEmpty())
            inbox->closed = true;
    }
    if (takeDrops()) {
        startNextPass();
        return;
    }
    if (!skippedBefore.isEmpty()) {
        // Files the journal could not write down are reported from the event loop first.
        return;
    }
    finish(false);
}

QStringList GainJob::journalTools(const QStringList& list) {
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
        changes.append({toolPathOf(path, setup.identities.value(path)), tool, tags, path});
    }
    const int first = journalBroken ? 0 : setup.journal->recordTools(changes);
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
        end.entry = LogEntry(LogEntry::CannotWrite, path);
        skippedBefore.append(end);
    }
    if (!skippedBefore.isEmpty())
        QMetaObject::invokeMethod(
            this,
            [this] {
                reportSkippedBefore();
                // A pass given nothing may have ended already.
                startNextPass();
            },
            Qt::QueuedConnection);
    return {};
}

void GainJob::journalFailed() {
    journalBroken = true;
    Q_EMIT logEntry(setup.journal->failureEntry());
}

void GainJob::passFileEnded(const GainFileEnd& fileEnd) {
    if (over)
        return;
    if (fileEnd.outcome == GainFileEnd::Outcome::Gained) {
        const auto record = toolRecords.constFind(fileEnd.path);
        const QString target = toolPathOf(fileEnd.path, setup.identities.value(fileEnd.path));
        // metaflac writes a reference level that GStreamer's players take for a level in dB
        // and then drop the gain: taken out before the tool's end is written down, so undo
        // finds the file as the run left it.
        if (record != toolRecords.constEnd() && MediaKind::of(target) == MediaKind::Kind::Flac)
            dropReferenceLoudness(GainTools::pathsOf(setup.settings.tools).metaflac, target);
        if (record != toolRecords.constEnd() && !setup.journal->recordToolDone(*record, target))
            journalFailed();
    }
    ++reported;
    Q_EMIT fileEnded(fileEnd);
    showProgress(lastProgress);
}

void GainJob::showProgress(const GainProgress& progress) {
    if (over)
        return;
    lastProgress = progress;
    JobProgress shown;
    shown.file = progress.file;
    shown.folder = progress.file.isEmpty() ? QString() : QFileInfo(progress.file).path();
    shown.kind = progress.kind;
    // The bar moves on by the files past their analysis before their results are counted.
    shown.done = reported + progress.analysed;
    shown.total = total;
    shown.busy = progress.busy;
    Q_EMIT progressed(shown);
}
