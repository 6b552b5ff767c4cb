#pragma once

#include "cover/coverreview.h"
#include "rename/renameplan.h"
#include "run/sonvelrun.h"
#include "settings/runsettings.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

/// Helpers for tests that drive whole runs of the engine, without a window.
namespace EngineRun {

/// Settings for a track-gain run with the real tools (aacgain is the stand-in under
/// tests/fakes), one job, nothing renamed or fetched.
RunSettings toolSettings();

/// Sets every tool path (and its found flag) to program.
void useToolForAll(RunSettings& settings, const QString& program);

/// Everything a run told, in order.
class Recording : public QObject {
public:
    explicit Recording(SonvelRun& run);

    QList<SonvelRun::Phase> phases;
    QList<PanelFigures> figures;
    QList<LogEntry> entries;
    std::optional<RunSummary> summary;

    bool ended() const { return summary.has_value(); }
    /// The kinds of the entries, in order.
    QList<LogEntry::Kind> kinds() const;
    /// The entries of kind.
    QList<LogEntry> entriesOf(LogEntry::Kind kind) const;
    bool sawStatus(const QString& text) const;
    /// Waits (up to timeoutMs) for the run's end; false when it did not come.
    bool waitForEnd(int timeoutMs = 60000);
    /// Waits (up to timeoutMs) until the gain job has its tools at work: the panel names a
    /// file under way, which the job reports once it has started the tools it has room for.
    /// Its tools (run.gainJob()->tools()) may be looked at then, while they are held.
    bool waitForToolsAtWork(int timeoutMs = 30000);
    /// Waits (up to timeoutMs) until count figures have come in all.
    bool waitForFigures(qsizetype count, int timeoutMs = 30000);
};

/// Runs paths with settings to their end (up to timeoutMs) and returns what the run told.
/// The recording lives as long as run does.
Recording* runToEnd(SonvelRun& run, const RunSettings& settings, const QStringList& paths,
                    int timeoutMs = 60000);

} // namespace EngineRun

namespace EngineRun {

/// Waits (up to timeoutMs) until run is in phase; false when it ended or timed out first.
/// The walk runs on a thread of its own: start() returns before it is done.
bool waitForPhase(SonvelRun& run, SonvelRun::Phase phase, int timeoutMs = 20000);
/// Runs to its end a run that was started some other way (up to timeoutMs): false when it
/// did not end.
bool waitForEnd(SonvelRun& run, int timeoutMs = 60000);
/// Whether the process pid has ended and been reaped (no such process any more).
bool processGone(qint64 pid);

} // namespace EngineRun

/// Entries are equal when kind and every field are.
bool operator==(const LogEntry& a, const LogEntry& b);
/// For QCOMPARE: the kind's number and the plain text of the entry.
char* toString(const LogEntry& entry);

namespace EngineRun {

/// A real 300 x 300 JPEG, padded after its end marker past the image search's size floor.
QByteArray coverPicture();
/// The request target of the image search page for the cleaned search words ("Album+Band").
QByteArray imageSearchTarget(const QByteArray& cleaned);
/// An image search page naming the given picture the way its script does.
QByteArray imageSearchPage(const QString& pictureUrl);

/// Keeps a review open while the events already posted are handled: an event loop of its own,
/// as a modal dialog runs it. (QTest::qWait would also delete every object whose deletion is
/// pending, which no dialog does.)
void holdOpen();

/// Answers run's rename reviews at once, as answer does (it may untick entries; false is
/// Cancel), the way the window's preview answers them later.
void answerRenameReviews(SonvelRun& run, std::function<bool(QList<PlannedRename>&)> answer);

/// The reviews a person would give: each counts when it was shown and may do something then
/// (press Stop, say); the renames are taken as planned and every cover kept (the answer Done).
struct Reviews : CoverReview {
    std::function<void()> onRenames;
    std::function<void()> onCovers;
    int renamesShown = 0;
    int coversShown = 0;
    /// The rename review is answered as soon as it is shown; without, the run waits for an
    /// answer that never comes (until it is stopped).
    bool answerRenames = true;
    /// Reviews run's planned renames.
    void reviewRenamesOf(SonvelRun& run);
    void openReview(const CoverReviewRequest& request, Answer answer) override;
    void updateReview(const CoverReviewRequest&) override {}
    void closeReview() override {}
};

} // namespace EngineRun
