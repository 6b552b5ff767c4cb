/*
 * Takes back the last run and tells the outcome in the status text and, where there were problems,
 * in the log dialog. The Undo action is set again afterwards.
 */
#include "gain/gaintools.h"
#include "journal/undorun.h"
#include "run/sonvelrun.h"
#include "ui/loghtml.h"
#include "ui/mainwindow.h"

#include <QAction>
#include <QTimer>

void Sonvel::updateUndoAction() {
    const bool running = run && run->isRunning();
    undoAction->setEnabled(!running && JournalUndo::lastRun().has_value());
}

void Sonvel::undoLastRenaming() {
    if (run->isRunning())
        return;
    // The covers the run saved go too, while they are what it saved.
    const GainTools::ToolPaths tools = GainTools::pathsOf(stored.run.tools);
    const UndoRun::Result result =
        UndoRun::undoLast(true, {tools.mp3gain, tools.aacgain, tools.vorbisgain, tools.metaflac});
    for (const LogEntry& entry : result.problems)
        addToErrorlog(LogFormat::html(entry));
    // Finding nothing and being busy are tested first, so an empty problem list alone never reads
    // as "Run undone".
    if (!result.found)
        ui.Statustext->setText(tr("Nothing to undo"));
    else if (result.busy)
        ui.Statustext->setText(tr("Nothing undone"));
    else if (result.problems.isEmpty())
        ui.Statustext->setText(tr("Run undone"));
    else
        ui.Statustext->setText(tr("Run partly undone"));
    showErrors();
    // The log is shared with the next run, which must start with an empty one.
    errorLog.clear();
    updateUndoAction();
}
