#pragma once

#include "gain/albumpass.h"
#include "gain/toolpool.h"
#include "gain/trackpass.h"
#include "run/sonvelrun.h"
#include "ui/sonvel.h"

#include <QProcess>

/// The tests' door into the main window's run state and form.
struct SonvelTestAccess {
    static Core& core(Sonvel& w) { return w; }
    static Ui_SonvelClass& ui(Sonvel& w) { return w.ui; }
    static QString& errorLog(Sonvel& w) { return w.errorLog; }
    static bool& gainOnly(Sonvel& w) { return w.run->gainOnly; }
    static SonvelRun& run(Sonvel& w) { return *w.run; }
    static QAction* stopAction(Sonvel& w) { return w.stopAction; }
    static QAction* configureAction(Sonvel& w) { return w.configureAction; }
    static QAction* aboutAction(Sonvel& w) { return w.aboutAction; }
    static QAction* exitAction(Sonvel& w) { return w.exitAction; }
    /// The process of one slot of the tool pool; with one job, slot 0 runs every tool.
    static QProcess* tool(Sonvel& w, int slot = 0) { return w.run->tools()->process(slot); }
    static QProcess* trackGainProcess(Sonvel& w) { return tool(w); }
    static QProcess* albumGainProcess(Sonvel& w) { return tool(w); }
    /// How many tools of the pool are running now.
    static int runningTools(Sonvel& w) {
        int count = 0;
        for (int slot = 0; slot < 16; ++slot)
            count += tool(w, slot)->state() != QProcess::NotRunning ? 1 : 0;
        return count;
    }
    static QAction* undoAction(Sonvel& w) { return w.undoAction; }
    static renameFiles* renamer(Sonvel& w) { return w.run->renamer(); }
    static QTimer* elapsedTimer(Sonvel& w) { return w.elapsedTimer; }
    static bool quitPending(Sonvel& w) { return w.quitPending; }

    static void setGUI_To(Sonvel& w, int status, const QString& message = QString()) {
        w.setGUI_To(status, message);
    }
    static void updateGUIInfos(Sonvel& w, const QString& s, const QString& f, const QString& n,
                               int todo, int err, int skip, int gained, int value, int max,
                               bool download) {
        w.updateGUIInfos(s, f, n, todo, err, skip, gained, value, max, download);
    }
    static void processRawFileList(Sonvel& w, QList<QUrl> urls) { w.processRawFileList(urls); }
    static void findFiles(Sonvel& w, const QString& folder) { w.findFiles(folder); }
    static void processFoundFiles(Sonvel& w) { w.processFoundFiles(); }
    static void cancelOperation(Sonvel& w) { w.cancelOperation(); }
    static void addToErrorlog(Sonvel& w, const QString& line) { w.addToErrorlog(line); }
    static void showPreferencesDialog(Sonvel& w) { w.showPreferencesDialog(); }
    static void saveSettings(Sonvel& w) { w.saveSettings(); }
    static void loadSettings(Sonvel& w) { w.loadSettings(); }
    static QString aboutText(Sonvel& w) { return w.aboutText(); }
    static QString donateText(Sonvel& w) { return w.donateText(); }
    static void processFiles_TrackGain(Sonvel& w) { w.processFiles_TrackGain(); }
    static void processFiles_AlbumGain(Sonvel& w) { w.processFiles_AlbumGain(); }
    static void processOutput_AlbumGain(Sonvel& w) { w.processOutput_AlbumGain(); }
    static void processAlbumGain_Coverdownload(Sonvel& w) { w.processAlbumGain_Coverdownload(); }

    // settings
    static QStringList& defaultToolPaths() { return Sonvel::defaultToolPaths(); }

    // intake and gain
    static void openDirectoryDialog(Sonvel& w) { w.openDirectoryDialog(); }
};
