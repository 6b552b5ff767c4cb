#include "tagrenamerun.h"

#include <QSignalSpy>

QStringList TagRenameOutcome::filesRead() const {
    QStringList names;
    for (const QVariantList& s : status) {
        if (s.at(0).toString() == QLatin1String("Processing ID3-Tags..."))
            names << s.at(2).toString();
    }
    return names;
}

TagRenameOutcome runRenamer(renameFiles& renamer, const QStringList& files,
                            const TagRenameSettings& settings) {
    QSignalSpy logSpy(&renamer, &renameFiles::signal_addToErrorlog);
    QSignalSpy statusSpy(&renamer, &renameFiles::signal_updateDownloadInfos);
    QSignalSpy endSpy(&renamer, &renameFiles::signal_allJobsFinished);
    QList<QString> list = files;
    renamer.startRenaming(list, settings.files, settings.folders, settings.covers,
                          settings.folderTemplate, settings.fileTemplate, settings.searchEngine);
    if (endSpy.isEmpty())
        endSpy.wait(30000);

    TagRenameOutcome outcome;
    for (const QVariantList& args : logSpy)
        outcome.log << args.at(0).toString();
    for (const QVariantList& args : statusSpy)
        outcome.status << args;
    outcome.ends = int(endSpy.count());
    return outcome;
}
