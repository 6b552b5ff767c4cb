#pragma once

#include <QMetaType>
#include <QString>

/// What the status panel shows of a run at one moment: the status text, the folder and file
/// being worked on, the four counters and the bar.
struct PanelFigures {
    QString status;
    QString folder;
    QString file;
    int toDo = 0;
    int errors = 0;
    int skipped = 0;
    int gained = 0;
    int value = 0;
    int maximum = 100;
    /// The cover downloads are under way: the panel shows the download icon.
    bool download = false;
};

Q_DECLARE_METATYPE(PanelFigures)

/// What a run asks of the program around it while a folder is walked: handle what is
/// pending (Stop, the clock) and tell whether the walk goes on.
class WalkControl {
public:
    virtual ~WalkControl() = default;
    virtual bool keepGoing() = 0;
};
