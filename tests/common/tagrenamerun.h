#pragma once

#include "rename/renamefiles.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

/// What one renaming run gave: the log lines, the status tuples and whether it ended.
struct TagRenameOutcome {
    QStringList log;
    QList<QVariantList> status;
    int ends = 0;

    /// The Filetext of every "Processing ID3-Tags..." status, in order.
    QStringList filesRead() const;
};

/// Settings of one run, the defaults being the program's own templates.
struct TagRenameSettings {
    bool files = true;
    bool folders = false;
    bool covers = false;
    QString folderTemplate = QStringLiteral("%Artist - %Album");
    QString fileTemplate = QStringLiteral("%Artist - %Song");
    int searchEngine = 0;
};

/// Starts a run on renamer and waits (up to 30 s) for signal_allJobsFinished.
TagRenameOutcome runRenamer(renameFiles& renamer, const QStringList& files,
                            const TagRenameSettings& settings = TagRenameSettings());
