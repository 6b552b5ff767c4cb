#include "gaintools.h"
#include "renamefiles.h"
#include "sonvel.h"

#include <QPixmap>
#include <QTimer>

using GainTools::Kind;
using GainTools::Outcome;

GainTools::ToolPaths Sonvel::gainToolPaths() const {
    GainTools::ToolPaths paths;
    paths.mp3gain = mp3GainPath;
    paths.aacgain = aacGainPath;
    paths.vorbisgain = vorbisGainPath;
    paths.metaflac = metaflacPath;
    return paths;
}

void Sonvel::connectGainProcessErrors() {
    // A program that cannot be started gives errorOccurred(FailedToStart) and never
    // finished(), so without these the pass would wait until Stop.
    connect(trackGainProcess, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart || !trackRunOutstanding)
            return;
        trackStartFailed = true;
        // Go on from the event loop, never from inside start().
        QTimer::singleShot(0, this, [this] { trackToolFailedToStart(); });
    });
    for (QProcess* process : {albumGainProcess, metaflacProcess}) {
        connect(process, &QProcess::errorOccurred, this,
                [this, process](QProcess::ProcessError error) {
                    if (error == QProcess::FailedToStart)
                        QTimer::singleShot(0, this,
                                           [this, process] { albumToolFailedToStart(process); });
                });
    }
    // metaflac's end goes straight to setGUI_To(); its exit status is looked at just before,
    // when the process has ended and its read channel closes.
    connect(metaflacProcess, &QProcess::readChannelFinished, this, [this] {
        if (albumRunOutstanding && metaflacProcess->state() == QProcess::NotRunning) {
            albumRunOutstanding = false;
            logAlbumToolExit(metaflacProcess);
        }
    });
}

void Sonvel::trackToolFailedToStart() {
    // Taken already by a step in between, or the run was stopped meanwhile.
    if (!trackStartFailed || !trackRunOutstanding || currentIndex == 0 ||
        trackGainProcess->state() != QProcess::NotRunning)
        return;
    processFiles_TrackGain();
}

void Sonvel::showRunningTrackFile() {
    // A new status 0 blanked the panel while a file is still being gained: show it again.
    const int finished = currentIndex - 1;
    const int total = int(fileList.size());
    ui.Foldername->setText(GainTools::folderLabel(currentFile));
    ui.Filename->setText(GainTools::cutLabel(CoreRules::bareName(currentFile)));
    updateGUIInfos(ui.Statustext->text(), ui.Foldername->text(), ui.Filename->text(),
                   total - finished, errorCount, skippedCount,
                   qMax(0, finished - skippedCount - errorCount), finished, total, false);
}

void Sonvel::processFiles_TrackGain() {
    // A fresh run: nothing of an earlier one is outstanding.
    if (currentIndex == 0) {
        trackRunOutstanding = false;
        trackStartFailed = false;
    }
    // A start request while the tool still works on a file starts nothing: that file's end
    // carries the pass on, and takes the files added meanwhile.
    if (trackRunOutstanding && trackGainProcess->state() != QProcess::NotRunning) {
        showRunningTrackFile();
        return;
    }

    if (cancelRequested) {
        trackRunOutstanding = false;
        trackStartFailed = false;
        setGUI_To(2, QString());
        resetVariables();
        return;
    }

    processOutput();

    const int total = int(fileList.size());
    if (currentIndex < total) {
        const QString entry = fileList.at(currentIndex);
        ui.Foldername->setText(GainTools::folderLabel(entry));
        ui.Filename->setText(GainTools::cutLabel(FilenameWithoutPath(currentIndex)));
        const Kind kind = GainTools::kindOf(entry);
        if (kind != Kind::None) {
            ui.FileFormatIcon->setPixmap(QPixmap(GainTools::iconFor(kind)));
            trackGainProcess->setProgram(GainTools::programFor(kind, gainToolPaths()));
            trackGainProcess->setArguments(GainTools::trackArguments(kind, targetVolume, entry));
            trackRunOutstanding = true;
            trackGainProcess->start(QIODevice::ReadWrite);
        }
    }

    updateGUIInfos(ui.Statustext->text(), ui.Foldername->text(), ui.Filename->text(),
                   total - currentIndex, errorCount, skippedCount,
                   qMax(0, currentIndex - skippedCount - errorCount), currentIndex, total, false);

    if (currentIndex < total) {
        currentFile = fileList.at(currentIndex);
        ++currentIndex;
        ++totalFilesProcessed;
        ++totalFilesGained;
        return;
    }

    // The end of the pass.
    if ((autorenameFiles || autorenameFolders || downloadCovers) && id3v2Found) {
        if (!gainOnly) {
            dropsAllowed = false;
            renamer->startRenaming(fileList, autorenameFiles, autorenameFolders, downloadCovers,
                                   folderTemplate, fileTemplate, searchEngine);
            return;
        }
        setGUI_To(2, QString());
    } else {
        setGUI_To(1, QString());
        resetVariables();
    }
    if (autoExit)
        Quit();
}

void Sonvel::processOutput() {
    // On the first step of a run nothing has run yet.
    if (!trackRunOutstanding)
        return;
    trackRunOutstanding = false;

    // Paths are placed into rich text: "a <b>.mp3" must show as it is named.
    const QString file = currentFile.toHtmlEscaped();
    auto fail = [this](const QString& line) {
        ++errorCount;
        --totalFilesGained;
        errorLog.append(line);
    };

    if (trackStartFailed) {
        trackStartFailed = false;
        fail(tr("<font color='red'>Cannot start %2</font> :: %1<br>")
                 .arg(file, trackGainProcess->program().toHtmlEscaped()));
        return;
    }

    const QString text = GainTools::outputText(trackGainProcess->readAll());
    GainTools::ToolEnd end;
    end.crashed = trackGainProcess->exitStatus() == QProcess::CrashExit;
    end.exitCode = trackGainProcess->exitCode();

    switch (GainTools::classify(text, end)) {
    case Outcome::NotValid:
        fail(tr("<font color='red'>Not a valid media file</font> :: %1<br>").arg(file));
        break;
    case Outcome::CannotRead:
        fail(tr("<font color='red'>Cannot read file</font> :: %1<br>").arg(file));
        break;
    case Outcome::CannotWrite:
        fail(tr("<font color='red'>Cannot write file</font> :: %1<br>").arg(file));
        break;
    case Outcome::Skipped:
        ++skippedCount;
        --totalFilesGained;
        if (logSkippedFiles)
            errorLog.append(
                tr("<font color='green'>File already gained -> skipped</font> :: %1<br>")
                    .arg(file));
        break;
    case Outcome::ToolFailed:
        if (end.crashed)
            fail(tr("<font color='red'>The gain tool crashed</font> :: %1<br>").arg(file));
        else
            fail(tr("<font color='red'>The gain tool failed with exit status %2</font> :: %1<br>")
                     .arg(file, QString::number(end.exitCode)));
        break;
    case Outcome::Gained:
        break;
    }
}
