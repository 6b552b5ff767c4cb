#include "sonvel.h"

#include <QDragEnterEvent>
#include <QDropEvent>

// Filled in with the file intake.
void Sonvel::dragEnterEvent(QDragEnterEvent* event) { event->ignore(); }
void Sonvel::dropEvent(QDropEvent*) {}
void Sonvel::processRawFileList(QList<QUrl>&) { processFoundFiles(); }
void Sonvel::findFiles(const QString&) {}
void Sonvel::openDirectoryDialog() {}
void Sonvel::processFoundFiles() { setGUI_To(1, tr("No media files found...")); }
