#pragma once

#include "run/sonvelrun.h"
#include "settings/settingsstore.h"
#include "ui/mainwindow.h"

/// The tests' door into the main window: its form, its actions, its error log, the painting
/// of the run's figures, and the settings file it holds.
struct SonvelTestAccess {
    static Ui_SonvelClass& ui(Sonvel& w) { return w.ui; }
    static QString& errorLog(Sonvel& w) { return w.errorLog; }
    static QAction* stopAction(Sonvel& w) { return w.stopAction; }
    static QAction* configureAction(Sonvel& w) { return w.configureAction; }
    static QAction* aboutAction(Sonvel& w) { return w.aboutAction; }
    static QAction* exitAction(Sonvel& w) { return w.exitAction; }
    static QAction* undoAction(Sonvel& w) { return w.undoAction; }
    // A copy of the moment; ask again after the event loop has run.
    static bool quitPending(Sonvel& w) { return w.quitPending; }
    static QString aboutText(Sonvel& w) { return w.aboutText(); }
    static QString donateText(Sonvel& w) { return w.donateText(); }

    // status display
    /// Gives the window figures as the run reports them.
    static void takeFigures(Sonvel& w, const PanelFigures& f) { w.takeFigures(f); }
    /// Paints the pending figures now instead of on the window's next tick.
    static void paintFiguresNow(Sonvel& w) { w.paintFigures(); }
    /// Gives the window figures and paints them at once.
    static void showFigures(Sonvel& w, const PanelFigures& f) {
        w.takeFigures(f);
        w.paintFigures();
    }
    /// The tick that paints what came since the last paint.
    static QTimer* paintTick(Sonvel& w) { return w.paintTimer; }

    // settings
    static SettingsStore::Stored& stored(Sonvel& w) { return w.stored; }
    static void saveSettings(Sonvel& w) { w.saveSettings(); }
    static void loadSettings(Sonvel& w) { w.loadSettings(); }
    static void showPreferencesDialog(Sonvel& w) { w.showPreferencesDialog(); }
    /// Where each tool is looked for when its configured path is missing (the settings'
    /// table, which the window reads through).
    static QStringList& defaultToolPaths() { return SettingsStore::defaultToolPaths(); }
};
