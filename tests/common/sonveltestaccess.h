/*
 * Gives tests direct reach into a window's form, actions, state and settings through static
 * functions that forward to its members. Functions returning a reference hand out the live member,
 * so writing through it changes the window itself, while those returning a value give a copy. The
 * struct holds no state of its own.
 */
#pragma once

#include "run/sonvelrun.h"
#include "ui/sonvel.h"

/// The tests' door into the main window: its form, its actions, its error log, and the
/// settings file it holds.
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

    // settings
    static SettingsStore::Stored& stored(Sonvel& w) { return w.stored; }
    static void saveSettings(Sonvel& w) { w.saveSettings(); }
    static void loadSettings(Sonvel& w) { w.loadSettings(); }
    static void showPreferencesDialog(Sonvel& w) { w.showPreferencesDialog(); }
    // Takes no window because the list is reached through the class.
    static QStringList& defaultToolPaths() { return Sonvel::defaultToolPaths(); }
};
