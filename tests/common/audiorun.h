#pragma once

#include "sonveltestaccess.h"

#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantHash>

#include <functional>
#include <memory>

class QDialog;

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

/// Acts on each modal dialog that opens while it lives, from inside the dialog's own event
/// loop: the dialog's Show is seen as it happens and the act is posted, so it runs as soon as
/// exec() loops, however fast or slow the machine. A dialog the act leaves open is rejected.
class DialogWatch : public QObject {
public:
    explicit DialogWatch(std::function<void(QDialog&)> act);
    ~DialogWatch() override;
    /// Dialogs acted on so far.
    int dialogs = 0;

protected:
    /// Asked as a modal dialog shows whether to act on it; every one is acted on by default.
    virtual bool wants(QDialog&) { return true; }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void(QDialog&)> act;
};

/// Closes every modal dialog that opens while it lives, keeping the text of error logs.
class DialogCloser : public DialogWatch {
public:
    DialogCloser();
    /// Plain text of each error log dialog closed so far, in order.
    QStringList logs;
    /// Rich text of the same dialogs.
    QStringList logsHtml;
};

} // namespace AudioRun
