/*
 * Drives a SonvelRun without a window and records what it reports, so that tests can compare
 * phases, panel figures, log entries and the summary afterwards. runToEnd attaches a Recording
 * before it starts the run, since signals emitted earlier would be lost; the waits then look at
 * the recorded lists or at the run itself while Qt events are processed. The review helpers answer
 * the run's rename and cover questions in place of a dialog, and the remaining functions build the
 * requests, pages and pictures of the cover search.
 */
#include "enginerun.h"

#include "audiofixtures.h"
#include "testsupport.h"

#include <QBuffer>
#include <QEventLoop>
#include <QImage>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <csignal>

namespace EngineRun {

RunSettings toolSettings() {
    RunSettings settings;
    settings.tools.mp3gain = QStringLiteral("/usr/bin/mp3gain");
    settings.tools.vorbisgain = QStringLiteral("/usr/bin/vorbisgain");
    settings.tools.metaflac = QStringLiteral("/usr/bin/metaflac");
    settings.tools.aacgain = AudioFixtures::fake(QStringLiteral("aacgain"));
    // The cover services where the test's settings store points them.
    settings.coverHosts = storedCoverHosts();
    // Nothing here looks for the programs on disk; the flags simply declare them found.
    settings.tools.mp3gainFound = settings.tools.vorbisgainFound = true;
    settings.tools.metaflacFound = settings.tools.aacgainFound = true;
    settings.replayGainEnabled = true;
    settings.trackGainMode = true;
    settings.targetVolume = 89;
    // One tool at a time: the tests that check the exact order of events rely on it; the
    // parallel cases set their own number.
    settings.parallelJobs = 1;
    settings.fileTemplate = QStringLiteral("%Artist - %Song");
    settings.folderTemplate = QStringLiteral("%Artist - %Album");
    return settings;
}

void useToolForAll(RunSettings& settings, const QString& program) {
    settings.tools.mp3gain = settings.tools.vorbisgain = program;
    settings.tools.metaflac = settings.tools.aacgain = program;
    settings.tools.mp3gainFound = settings.tools.vorbisgainFound = true;
    settings.tools.metaflacFound = settings.tools.aacgainFound = true;
}

Recording::Recording(SonvelRun& run)
    : QObject(&run) {
    connect(&run, &SonvelRun::phaseChanged, this,
            [this](SonvelRun::Phase phase) { phases.append(phase); });
    connect(&run, &SonvelRun::figuresChanged, this,
            [this](const PanelFigures& f) { figures.append(f); });
    connect(&run, &SonvelRun::logEntry, this,
            [this](const LogEntry& entry) { entries.append(entry); });
    connect(&run, &SonvelRun::ended, this, [this](const RunSummary& ended) { summary = ended; });
}

QList<LogEntry::Kind> Recording::kinds() const {
    QList<LogEntry::Kind> list;
    for (const LogEntry& entry : entries)
        list.append(entry.kind);
    return list;
}

QList<LogEntry> Recording::entriesOf(LogEntry::Kind kind) const {
    QList<LogEntry> list;
    for (const LogEntry& entry : entries)
        if (entry.kind == kind)
            list.append(entry);
    return list;
}

bool Recording::sawStatus(const QString& text) const {
    for (const PanelFigures& f : figures)
        if (f.status == text)
            return true;
    return false;
}

bool Recording::waitForEnd(int timeoutMs) {
    return QTest::qWaitFor([this] { return ended(); }, timeoutMs);
}

bool Recording::waitForToolsAtWork(int timeoutMs) {
    return QTest::qWaitFor(
        [this] {
            // This searches all figures so far, not just the latest, so it stays true once a file
            // has been named, even if the panel has moved on.
            return std::any_of(figures.cbegin(), figures.cend(),
                               [](const PanelFigures& f) { return !f.file.isEmpty(); });
        },
        timeoutMs);
}

bool Recording::waitForFigures(qsizetype count, int timeoutMs) {
    return QTest::qWaitFor([this, count] { return figures.size() >= count; }, timeoutMs);
}

Recording* runToEnd(SonvelRun& run, const RunSettings& settings, const QStringList& paths,
                    int timeoutMs) {
    auto* recording = new Recording(run);
    run.setSettings(settings);
    run.start(paths);
    // The outcome of the wait is dropped: after a timeout the recording comes back all the same,
    // without a summary, so a caller that cares checks ended().
    recording->waitForEnd(timeoutMs);
    return recording;
}

} // namespace EngineRun

namespace EngineRun {

bool waitForEnd(SonvelRun& run, int timeoutMs) {
    return QTest::qWaitFor([&run] { return !run.isRunning(); }, timeoutMs);
}

bool processGone(qint64 pid) {
    // Signal 0 delivers nothing and only tests whether the process can be signalled. ESRCH means
    // no such process, while a process that has exited but was not reaped still counts as present.
    // Pids of 0 and below address process groups, so they are turned down first.
    return pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

} // namespace EngineRun

// This stands outside EngineRun, in LogEntry's own namespace, so that QCOMPARE finds it by
// argument-dependent lookup.
bool operator==(const LogEntry& a, const LogEntry& b) {
    return a.kind == b.kind && a.path == b.path && a.target == b.target && a.detail == b.detail &&
           a.code == b.code;
}

char* toString(const LogEntry& entry) {
    return QTest::toString(QStringLiteral("kind %1 [%2|%3|%4|%5]: %6")
                               .arg(int(entry.kind))
                               .arg(entry.path, entry.target, entry.detail)
                               .arg(entry.code)
                               .arg(LogFormat::plain(entry)));
}

namespace EngineRun {

QByteArray coverPicture() {
    QImage image(300, 300, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    // Decoders stop at the JPEG end marker, so the zeros behind it leave the picture readable. An
    // encoding of 2000 bytes gets 4000 zeros; one above 6000 gets none, as qMax keeps the count
    // from going negative.
    bytes.append(QByteArray(qMax(0, 6000 - int(bytes.size())), '\0'));
    return bytes;
}

QByteArray imageSearchTarget(const QByteArray& cleaned) {
    return "/images?as_q=" + cleaned +
           "&safe=images&as_st=y&tbs=isch:1,isz:ex,iszw:300,iszh:300,ift:jpg";
}

QByteArray imageSearchPage(const QString& pictureUrl) {
    // The doubled backslashes put the characters \x3d and \x26 into the page as they stand, the
    // script escapes for = and &.
    return "<html><script>var d=[\"/imgres?imgurl\\x3d" + pictureUrl.toLatin1() +
           "\\x26imgrefurl\\x3dhttp://x/\",];</script></html>\n";
}

bool waitForPhase(SonvelRun& run, SonvelRun::Phase phase, int timeoutMs) {
    // Ended also stops the wait, so a run that finishes early fails at once instead of using up
    // the timeout; the check after it tells the two outcomes apart.
    const bool reached = QTest::qWaitFor(
        [&] { return run.phase() == phase || run.phase() == SonvelRun::Phase::Ended; }, timeoutMs);
    return reached && run.phase() == phase;
}

void holdOpen() {
    QEventLoop loop;
    // The quit has to come from inside the loop: called directly before exec() it would have no
    // effect, and the loop would not end.
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
}

void answerRenameReviews(SonvelRun& run, std::function<bool(QList<PlannedRename>&)> answer) {
    run.setRenamesReviewed(true);
    QObject::connect(&run, &SonvelRun::renameReviewRequested, &run,
                     [&run, answer](const QList<PlannedRename>& plan) {
                         // The signal hands over a const plan, so answer edits a copy, and that
                         // copy goes back to the run with the verdict, on Cancel too.
                         QList<PlannedRename> answered = plan;
                         const bool accepted = answer(answered);
                         run.answerRenameReview(answered, accepted);
                     });
}

void Reviews::reviewRenamesOf(SonvelRun& run) {
    run.setRenamesReviewed(true);
    // The connection ends with run, not with this object, so the Reviews must stay alive as long
    // as run can ask for a review.
    QObject::connect(&run, &SonvelRun::renameReviewRequested, &run,
                     [this, &run](const QList<PlannedRename>& plan) {
                         ++renamesShown;
                         if (onRenames)
                             onRenames();
                         if (answerRenames)
                             run.answerRenameReview(plan, true);
                     });
}

void Reviews::openReview(const CoverReviewRequest&, Answer answer) {
    ++coversShown;
    if (onCovers)
        onCovers();
    // The answer is given before openReview returns, so no review stays open for updateReview or
    // closeReview to act on.
    answer(CoverReviewAnswer{CoverReviewAnswer::Step::Done, QString()});
}

} // namespace EngineRun
