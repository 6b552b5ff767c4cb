#include "gain/albumpass.h"

#include "gain/gaintools.h"
#include "gain/toolfiles.h"
#include "gain/toolpool.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

using GainTools::Kind;

AlbumGainPass::~AlbumGainPass() = default;

void AlbumGainPass::start(const GainPassSetup& given, const QStringList& files) {
    stop();
    setup = given;
    taken.clear();
    identities.clear();
    active = true;
    setup.pool->setLimit(setup.settings.parallelJobs);
    add(files, setup.identities);
}

void AlbumGainPass::add(const QStringList& files, const FileIdentities& given) {
    if (!active)
        return;
    keepIdentities(identities, files, given);
    // Files added after the start make groups of their own: an album under way is not
    // changed behind its tool's back.
    for (const QString& file : files) {
        if (GainTools::kindOf(file) == Kind::None) {
            Q_EMIT fileEnded({file, GainFileEnd::Outcome::Failed,
                              LogEntry(LogEntry::NotValid, file), std::nullopt});
        }
    }
    waiting +=
        GainRules::albumGroups(files, setup.settings.albumPerFolder,
                               setup.tagAlbums ? *setup.tagAlbums : QHash<QString, QString>());
    startMore();
}

void AlbumGainPass::stop() {
    if (!active)
        return;
    active = false;
    setup.pool->stopAll();
    QStringList tools;
    for (const Running& group : std::as_const(running))
        tools += group.tools.files;
    ToolFiles::removeLeftoverCopies(tools);
    running.clear();
    waiting.clear();
    copiesInUse.clear();
    taken.clear();
    identities.clear();
}

void AlbumGainPass::startMore() {
    while (active && setup.pool->hasRoom()) {
        // An album whose tool would write a temporary copy where a running tool writes its
        // own waits for that tool; the albums after it may go first.
        const auto free = std::find_if(
            waiting.begin(), waiting.end(), [this](const GainRules::AlbumGroup& group) {
                for (const QString& file : group.files) {
                    // A second name of a file taken already is not gained: its copy's name
                    // makes nobody wait.
                    const FileIdentity identity = identities.value(file);
                    if (taken.contains(identity))
                        continue;
                    if (copiesInUse.contains(ToolFiles::copyKey(file, identity)))
                        return false;
                }
                return true;
            });
        if (free == waiting.end())
            break;
        GainRules::AlbumGroup group = std::move(*free);
        waiting.erase(free);
        startGroup(group);
    }
    if (!active)
        return;
    reportProgress();
    if (running.isEmpty() && waiting.isEmpty()) {
        active = false;
        Q_EMIT finished();
    }
}

void AlbumGainPass::reportProgress() {
    GainProgress shown;
    for (const Running& group : std::as_const(running))
        shown.analysed += group.analysed;
    if (!running.isEmpty() && !running.last().group.files.isEmpty()) {
        shown.file = running.last().group.files.first();
        shown.kind = running.last().group.kind;
    }
    // metaflac tells nothing of its progress: while only its albums run, the bar turns
    // without an end.
    shown.busy = !running.isEmpty() &&
                 std::all_of(running.cbegin(), running.cend(),
                             [](const Running& r) { return r.group.kind == Kind::Flac; });
    Q_EMIT progressChanged(shown);
}

void AlbumGainPass::startGroup(GainRules::AlbumGroup group) {
    // Files that must not go to the tool fail on their own; the rest still make the album.
    QStringList kept;
    for (const QString& file : std::as_const(group.files)) {
        // A file reached twice (by its name and through a link, or by two spellings of its
        // folder) is gained once and counts once in its album. That is decided first: while
        // another album's tool replaces the file, its second name may lead nowhere.
        const FileIdentity identity = identities.value(file);
        if (!taken.take(identity)) {
            Q_EMIT fileEnded({file, GainFileEnd::Outcome::Skipped, std::nullopt, std::nullopt});
            continue;
        }
        if (std::optional<LogEntry> refused = ToolFiles::refusal(file, identity)) {
            Q_EMIT fileEnded({file, GainFileEnd::Outcome::Failed, refused, std::nullopt});
            continue;
        }
        kept.append(file);
    }
    group.files = kept;
    if (group.files.isEmpty())
        return;

    const GainTools::ToolPaths paths = GainTools::pathsOf(setup.settings.tools);
    const int id = ++nextId;
    // Links are gained through the files they point to; the tool names those.
    GainRules::AlbumGroup tools = group;
    QStringList copies;
    for (QString& file : tools.files) {
        const FileIdentity identity = identities.value(file);
        const QString copy = ToolFiles::copyKey(file, identity);
        if (!copy.isEmpty() && !copiesInUse.contains(copy)) {
            copiesInUse.insert(copy);
            copies.append(copy);
        }
        file = identity.path;
        ToolFiles::removeAbandonedCopies(file);
    }
    QList<FileIdentity> before;
    ToolFiles::Originals originals;
    for (const QString& file : std::as_const(tools.files)) {
        before.append(FileIdentity::of(file));
        originals.append(std::make_shared<const ToolFiles::Original>(file));
    }
    running.append({id, group, tools, 0, 0, {}, copies, before, originals});
    const QString program = GainTools::programFor(group.kind, paths);
    // An album some of whose files carry mp3gain's gain and others not (or another) would get
    // its gain on top of theirs: those are taken back first, then the album is gained whole.
    const QStringList uneven =
        group.kind == Kind::Mp3 ? ToolFiles::unevenlyGained(tools.files) : QStringList();
    if (uneven.isEmpty()) {
        startTool(id, program);
        return;
    }
    Q_EMIT logEntry(LogEntry(LogEntry::AlbumGainsEvened, group.folder.isEmpty()
                                                             ? QFileInfo(group.files.first()).path()
                                                             : group.folder));
    setup.pool->start(program, QStringList{QStringLiteral("-u")} + uneven,
                      [this, id, program](const ToolRunEnd& end) {
                          if (end.failedToStart || end.end.crashed || end.end.exitCode != 0)
                              groupEnded(id, end);
                          else
                              startTool(id, program);
                      });
}

void AlbumGainPass::startTool(int id, const QString& program) {
    const auto group =
        std::find_if(running.begin(), running.end(), [id](const Running& r) { return r.id == id; });
    if (!active || group == running.end())
        return;
    // What the files are as the tool starts (after any evening out): a file the tool replaces
    // is changed by it.
    group->before.clear();
    for (const QString& file : std::as_const(group->tools.files))
        group->before.append(FileIdentity::of(file));
    setup.pool->start(
        program, GainRules::groupArguments(group->tools),
        [this, id](const ToolRunEnd& end) { groupEnded(id, end); },
        [this, id](const QByteArray& output) { progress(id, output); });
}

void AlbumGainPass::progress(int id, const QByteArray& output) {
    auto group =
        std::find_if(running.begin(), running.end(), [id](const Running& r) { return r.id == id; });
    if (group == running.end())
        return;
    // mp3gain and aacgain number the files they analyse: "[2/5] 95% of 123 bytes analyzed";
    // vorbisgain ends each file's analysis with "100% - name". The bar moves on by the files
    // passed; the counts wait for the tool's own results. Only what arrived since the last
    // look is read (with a little of the old, for a line cut in two), so a long album costs
    // no more than its output.
    static const QRegularExpression numbered(QStringLiteral("\\[(\\d+)/(\\d+)\\] 9\\d%"));
    static const QRegularExpression oggDone(QStringLiteral("100% - ([^\\r\\n]+)[\\r\\n]"));
    const qsizetype from = qMax<qsizetype>(0, group->scanned - 1024);
    const QString text = GainTools::outputText(output.mid(from));
    int passed = group->analysed;
    if (group->group.kind == Kind::Ogg) {
        // Each file shows 100% twice: a file counts once, by its name.
        QRegularExpressionMatchIterator it = oggDone.globalMatch(text);
        while (it.hasNext())
            group->oggAnalysed.insert(it.next().captured(1));
        passed = int(group->oggAnalysed.size());
    } else {
        QRegularExpressionMatchIterator it = numbered.globalMatch(text);
        while (it.hasNext())
            passed = qMax(passed, it.next().captured(1).toInt());
    }
    group->scanned = output.size();
    passed = qMin(passed, int(group->group.files.size()) - 1);
    if (passed != group->analysed) {
        group->analysed = passed;
        reportProgress();
    }
}

void AlbumGainPass::groupEnded(int id, const ToolRunEnd& end) {
    auto found =
        std::find_if(running.begin(), running.end(), [id](const Running& r) { return r.id == id; });
    if (found == running.end())
        return;
    const GainRules::AlbumGroup group = found->group;
    const GainRules::AlbumGroup tools = found->tools;
    QList<bool> replaced;
    for (qsizetype i = 0; i < tools.files.size(); ++i) {
        replaced.append(ToolFiles::replacedSince(found->before.value(i), tools.files.at(i)));
        // What a stop leaves is kept as what a run's end leaves.
        if (i < found->originals.size())
            found->originals.at(i)->giveTo(tools.files.at(i));
    }
    for (const QString& copy : std::as_const(found->copies))
        copiesInUse.remove(copy);
    running.erase(found);
    // The tool may have replaced its files: a name of one dropped from now on is looked at
    // after the replacement and must still be known as taken.
    for (const QString& file : tools.files)
        taken.keepReplaced(file);

    if (end.failedToStart) {
        // Each file of the album is named, as a track run that cannot start names it.
        for (const QString& file : group.files)
            Q_EMIT fileEnded(GainRules::notStarted(file, end.program));
    } else {
        if (end.end.crashed || end.end.exitCode != 0) {
            Q_EMIT logEntry(
                LogEntry(end.end.crashed ? LogEntry::AlbumToolCrashed : LogEntry::AlbumToolExit,
                         QString(), QString(), end.program, end.end.exitCode));
        }
        const QList<GainRules::FileResult> results =
            GainRules::albumResults(tools, GainTools::outputText(end.output), end.end, replaced);
        for (qsizetype i = 0; i < group.files.size(); ++i)
            Q_EMIT fileEnded(GainRules::fileEnd(group.files.at(i), results.at(i), true));
    }
    startMore();
}
