#pragma once

#include "sonveltestaccess.h"

#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QVariantHash>

#include <memory>

/// Helpers for tests that drive whole runs of the main window over real files.
namespace AudioRun {

/// Points the per-user settings store at a fresh temporary folder; call first in initTestCase.
void useTemporarySettings();

/// A main window with no command-line paths, set up through its settings file for track
/// gain with the real tools; settings are written over those defaults first.
std::unique_ptr<Sonvel> makeWindow(const QVariantHash& settings = QVariantHash());

/// Waits until the run under way has ended (Stop disabled, no modal dialog left open).
bool waitForRunEnd(Sonvel& window, int timeoutMs = 60000);

/// Hands paths to the intake as the command line or a drop would.
void intake(Sonvel& window, const QStringList& paths);

/// Closes every modal dialog that opens while it lives, keeping the text of error logs.
class DialogCloser : public QObject {
public:
    DialogCloser();
    /// Plain text of each error log dialog closed so far, in order.
    QStringList logs;
    /// Rich text of the same dialogs.
    QStringList logsHtml;
    int dialogs = 0;

private:
    void poll();
    QTimer timer;
};

} // namespace AudioRun
