#include "gain/albumpass.h"

#include "gain/gaintools.h"
#include "gain/toolpool.h"
#include "run/sonvelrun.h"

#include <QRegularExpression>

#include <algorithm>

using GainTools::Kind;

AlbumGainPass::AlbumGainPass(SonvelRun& run)
    : QObject(&run)
    , run(run) {}

AlbumGainPass::~AlbumGainPass() = default;

QStringList AlbumGainPass::filesUnderWay() const {
    QStringList files;
    for (const Running& group : running)
        files += group.group.files;
    return files;
}

void AlbumGainPass::closeTools() {
    run.stopTools(filesUnderWay());
    running.clear();
    waiting.clear();
    grouped = 0;
}

void AlbumGainPass::showFigures() {
    int analysed = 0;
    for (const Running& group : running)
        analysed += group.analysed;
    const QString shown = running.isEmpty() || running.last().group.files.isEmpty()
                              ? QString()
                              : running.last().group.files.first();
    run.showFigures(run.passFigures(shown, analysed));
}

void AlbumGainPass::processFiles_AlbumGain() {
    Core& core = run.core;
    ToolPool& pool = *run.tools();
    // A fresh run: nothing of an earlier one is left.
    if (core.currentIndex == 0 && running.isEmpty()) {
        waiting.clear();
        grouped = 0;
    }
    if (core.cancelRequested) {
        closeTools();
        run.setGUI_To(2);
        return;
    }

    // Files listed since the last look (the start, or a drop during the pass) make groups of
    // their own: an album under way is not changed behind its tool's back.
    if (grouped < core.fileList.size()) {
        const QStringList added = core.fileList.mid(grouped);
        grouped = int(core.fileList.size());
        for (const QString& file : added) {
            if (GainTools::kindOf(file) == Kind::None) {
                LogEntry entry;
                entry.kind = LogEntry::NotValid;
                entry.path = file;
                run.fileFailed(entry);
            }
        }
        waiting += GainRules::albumGroups(added, core.albumPerFolder);
    }
    core.currentIndex = grouped;

    pool.setLimit(core.parallelJobs);
    while (pool.hasRoom() && !waiting.isEmpty())
        startGroup(waiting.takeFirst());

    showFigures();
    if (running.isEmpty() && waiting.isEmpty())
        run.endGainPass();
}

void AlbumGainPass::startGroup(GainRules::AlbumGroup group) {
    // Files that must not go to the tool fail on their own; the rest still make the album.
    QStringList kept;
    for (const QString& file : std::as_const(group.files)) {
        if (const std::optional<LogEntry> refused = run.refusal(file))
            run.fileFailed(*refused);
        else
            kept.append(file);
    }
    group.files = kept;
    if (group.files.isEmpty())
        return;

    run.showKind(group.kind);
    const int id = ++nextId;
    running.append({id, group, 0});
    run.tools()->start(
        GainTools::programFor(group.kind, run.gainToolPaths()), GainRules::groupArguments(group),
        [this, id](const ToolRunEnd& end) { groupEnded(id, end); },
        [this, id](const QByteArray& output) { progress(id, output); });
}

void AlbumGainPass::progress(int id, const QByteArray& output) {
    auto group =
        std::find_if(running.begin(), running.end(), [id](const Running& r) { return r.id == id; });
    if (group == running.end())
        return;
    // mp3gain and aacgain number the files they analyse: "[2/5] 95% of 123 bytes analyzed".
    // The bar moves on by the files passed; the counts wait for the tool's own results.
    static const QRegularExpression numbered(QStringLiteral("\\[(\\d+)/(\\d+)\\] 9\\d%"));
    const QString text = GainTools::outputText(output.right(4096));
    int passed = group->analysed;
    QRegularExpressionMatchIterator it = numbered.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        passed = qMax(passed, match.captured(1).toInt());
    }
    passed = qMin(passed, int(group->group.files.size()) - 1);
    if (passed != group->analysed) {
        group->analysed = passed;
        showFigures();
    }
}

void AlbumGainPass::groupEnded(int id, const ToolRunEnd& end) {
    auto found =
        std::find_if(running.begin(), running.end(), [id](const Running& r) { return r.id == id; });
    if (found == running.end())
        return;
    const GainRules::AlbumGroup group = found->group;
    running.erase(found);

    if (end.failedToStart) {
        // Each file of the album is named, as a track run that cannot start names it.
        for (const QString& file : group.files)
            run.toolNotStarted(file, end.program);
    } else {
        if (end.end.crashed || end.end.exitCode != 0) {
            LogEntry entry;
            entry.kind = end.end.crashed ? LogEntry::AlbumToolCrashed : LogEntry::AlbumToolExit;
            entry.detail = end.program;
            entry.code = end.end.exitCode;
            run.log(entry);
        }
        const QList<GainRules::FileResult> results =
            GainRules::albumResults(group, GainTools::outputText(end.output), end.end);
        for (qsizetype i = 0; i < group.files.size(); ++i)
            run.fileEnded(group.files.at(i), results.at(i));
    }
    processFiles_AlbumGain();
}

void AlbumGainPass::processAlbumGain_Coverdownload() {
    run.endGainPass();
}
