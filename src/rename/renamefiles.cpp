#include "renamefiles.h"

#include "coverdownload.h"

#include <QProcess>

// Filled in with the renamer.
renameFiles::renameFiles(QWidget* parent) : QWidget(parent)
{
    tagProcess = new QProcess(this);
    coverDownloader = new CoverDownload(this);
}

void renameFiles::startRenaming(QList<QString>&, bool, bool, bool, QString, QString, int)
{
    allDownloadsFinished();
}

void renameFiles::cancelAllOperations() { cancelled = true; }
void renameFiles::processID3Tags() {}
void renameFiles::updateDownloadInfos() {}
void renameFiles::allDownloadsFinished() { Q_EMIT signal_allJobsFinished(); }
void renameFiles::readID3Tags() {}
QString renameFiles::searchRegExp(QString, QString&) { return QString(); }
void renameFiles::executeRenameFolders() {}
