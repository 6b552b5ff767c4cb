#include "coverdownload.h"

// Filled in with the cover downloader.
CoverDownload::CoverDownload(QWidget* parent) : QWidget(parent) {}

void CoverDownload::addDownloadJob(QString, QString, QString, int) {}

void CoverDownload::startDownloads() { Q_EMIT signal_allDownloadsFinished(); }
