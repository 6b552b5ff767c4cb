#pragma once

#include <QObject>
#include <QString>

class QProcess;
class SonvelRun;

/// The album pass: the files of the first file's kind go to the album tool in one run; its
/// progress output advances the count, and its end hands the album to the renamer.
class AlbumGainPass : public QObject {
    Q_OBJECT
public:
    explicit AlbumGainPass(SonvelRun& run);
    ~AlbumGainPass() override;

    QProcess* albumProcess() const { return albumGainProcess; }
    QProcess* flacProcess() const { return metaflacProcess; }
    /// The last chunk of the tool's output taken into account.
    QString& passText() { return albumPassText; }

    void processFiles_AlbumGain();
    void processOutput_AlbumGain();
    void processAlbumGain_Coverdownload();
    /// Ends both tools; their finished handlers run inside this call.
    void closeTools();

private:
    void albumToolFailedToStart(QProcess* process);
    void logAlbumToolExit(QProcess* process);

    SonvelRun& run;
    QProcess* albumGainProcess = nullptr;
    QProcess* metaflacProcess = nullptr;
    QString albumPassText;
    // An album tool run under way (albumGainProcess or metaflacProcess), and the number of
    // files it was given.
    bool albumRunOutstanding = false;
    int albumSize = 0;
};
