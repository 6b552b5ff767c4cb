/*
 * Drives one SonvelRun with replay gain off and records what it signals into a TagRenameOutcome.
 * runRenamer turns each figure into a list of fixed order, and filesRead later picks from those
 * lists by position, so the two must change together.
 */
#include "tagrenamerun.h"

#include "testsupport.h"

#include "base/logentry.h"

#include <QSignalSpy>

// Positions 0 and 2 are the status and the file in the lists runRenamer builds. A file shown in
// several such figures is named as often.
QStringList TagRenameOutcome::filesRead() const {
    QStringList names;
    for (const QVariantList& s : status) {
        if (s.at(0).toString() == QLatin1String("Processing ID3-Tags...") &&
            !s.at(2).toString().isEmpty())
            names << s.at(2).toString();
    }
    return names;
}

TagRenameOutcome runRenamer(SonvelRun& run, const QStringList& files,
                            const TagRenameSettings& given) {
    TagRenameOutcome outcome;
    RunSettings settings;
    settings.replayGainEnabled = false;
    settings.renameFiles = given.files;
    settings.renameFolders = given.folders;
    settings.downloadCovers = given.covers;
    settings.folderTemplate = given.folderTemplate;
    settings.fileTemplate = given.fileTemplate;
    settings.searchEngine = given.searchEngine;
    settings.coverFallback = given.coverFallback;
    settings.previewRenames = given.preview;
    // The cover services where the test's settings store points them.
    settings.coverHosts = storedCoverHosts();
    settings.portableNames = given.portable;
    // Every kind is listed, whichever tools this machine has.
    settings.tools.mp3gainFound = settings.tools.aacgainFound = true;
    settings.tools.vorbisgainFound = settings.tools.metaflacFound = true;
    run.setSettings(settings);

    // Its end cuts both connections, whose lambdas hold a reference to the local outcome, so a run
    // used again later cannot write to it.
    QObject context;
    QObject::connect(&run, &SonvelRun::logEntry, &context,
                     [&outcome](const LogEntry& entry) { outcome.log << LogFormat::plain(entry); });
    QObject::connect(&run, &SonvelRun::figuresChanged, &context, [&outcome](const PanelFigures& f) {
        outcome.status << QVariantList{f.status,  f.folder, f.file,  f.toDo,    f.errors,
                                       f.skipped, f.gained, f.value, f.maximum, f.download};
    });
    // Made before start(), so that an end signalled during that call is counted. Waiting
    // regardless would then sit out the 30 seconds for a second signal.
    QSignalSpy endSpy(&run, &SonvelRun::ended);
    run.start(files);
    if (endSpy.isEmpty())
        endSpy.wait(30000);
    // Stays 0 when the run did not end in time.
    outcome.ends = int(endSpy.count());
    return outcome;
}
