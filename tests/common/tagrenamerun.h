#pragma once

#include "run/sonvelrun.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

/// What one renaming run gave: the log lines, the status tuples and whether it ended.
struct TagRenameOutcome {
    /// Each log entry as the command line prints it.
    QStringList log;
    /// Each figure the run showed: status, folder, file, to do, errors, skipped, gained,
    /// value, maximum, download.
    QList<QVariantList> status;
    int ends = 0;

    /// The file of every "Processing ID3-Tags..." status, in order.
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
    bool coverFallback = true;
    bool preview = false;
    /// The names the tests expect keep what only FAT and NTFS refuse (quotes, "?").
    bool portable = false;
};

/// A run without gain over files, as settings ask; waits (up to 30 s) for its end.
TagRenameOutcome runRenamer(SonvelRun& run, const QStringList& files,
                            const TagRenameSettings& settings = TagRenameSettings());
