#pragma once

#include "base/mediakind.h"

#include <QMetaType>
#include <QString>

/// What the status panel shows of a run at one moment: the status text, the folder and file
/// being worked on, the four counters and the bar.
struct PanelFigures {
    QString status;
    QString folder;
    QString file;
    /// The kind of the file worked on; None shows the plain audio icon.
    MediaKind::Kind kind = MediaKind::Kind::None;
    int toDo = 0;
    int errors = 0;
    int skipped = 0;
    int gained = 0;
    /// The bar: value of maximum; a maximum of 0 shows an empty bar.
    int value = 0;
    int maximum = 100;
    /// The bar turns without an end: the tool tells nothing of its progress (metaflac).
    bool busy = false;
    /// The cover downloads are under way: the panel shows the download icon.
    bool download = false;
};

Q_DECLARE_METATYPE(PanelFigures)
