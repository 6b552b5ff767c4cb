/*
 * Undoes the last run from the window and keeps the undo action in step with the journal: it is
 * enabled only when no run is under way and the journal has a last run.
 */
#include "journal/undorun.h"
#include "run/sonvelrun.h"
#include "ui/sonvel.h"

#include <QAction>
#include <QTimer>

void Sonvel::updateUndoAction() {
    // A null run counts as not running.
    const bool running = run && run->isRunning();
    undoAction->setEnabled(!running && JournalUndo::lastRun().has_value());
}

void Sonvel::undoLastRenaming() {
    if (run->isRunning())
        return;
    // The covers stay: they are files the run made, and the window leaves them to the user.
    const UndoRun::Result result = UndoRun::undoLast(false);
    for (const LogEntry& entry : result.problems)
        addToErrorlog(LogFormat::html(entry));
    // The first match wins, so problems decide the text only when a run was found and not busy.
    if (!result.found)
        ui.Statustext->setText(tr("Nothing to undo"));
    else if (result.busy)
        ui.Statustext->setText(tr("Nothing undone"));
    else if (result.problems.isEmpty())
        ui.Statustext->setText(tr("Renaming undone"));
    else
        ui.Statustext->setText(tr("Renaming partly undone"));
    showErrors();
    errorLog.clear();
    updateUndoAction();
}
