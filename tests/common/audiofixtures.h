#pragma once

#include <QString>
#include <QStringList>

/// Short real audio files for the gain tests, made with sox and the encoders at test time.
/// Each kind is encoded once per test executable and copied from then on.
namespace AudioFixtures {

/// Writes a short tone (about 2 s) as MP3, Ogg Vorbis, FLAC or AAC in MP4 (.m4a/.mp4), after
/// path's extension.
/// Missing folders are created. Returns false when an encoder failed.
bool makeAudio(const QString& path);

/// A cheap MP3 of about a minute (8 kHz, 8 kbit/s): mp3gain prints its "[N/M] 9x% of ...
/// bytes analyzed" lines only for files of about 50 s and more.
bool makeLongMp3(const QString& path);

/// Writes text to path (creating folders); for stand-in files and broken media files.
bool writeText(const QString& path, const QByteArray& text);

/// Runs program to its end and returns what it printed (both channels).
QString runTool(const QString& program, const QStringList& arguments, int* exitCode = nullptr);

/// The folder of the stand-in tools.
QString fakesDir();
/// Path of one stand-in tool under fakesDir().
QString fake(const QString& name);

/// Holds the runs of the stand-in tools textgain and held at a gate while it lives
/// (SONVEL_FAKE_HOLD): each run writes down its arguments as it reaches the gate and waits
/// until release(). held then runs realTool, after printing said. A test acts while the tools
/// are surely at work, then releases them. The destructor releases them too.
class ToolHold {
public:
    /// gate is a path the hold may create, and its ".started" and ".said" beside it.
    explicit ToolHold(const QString& gate, const QString& realTool = QString(),
                      const QByteArray& said = QByteArray());
    ~ToolHold();
    ToolHold(const ToolHold&) = delete;
    ToolHold& operator=(const ToolHold&) = delete;

    /// The arguments of each run that has reached the hold, one a run, in the order they came.
    QStringList started() const;
    /// Waits until count runs have reached the hold; false when they did not within timeoutMs.
    bool waitForStarts(int count = 1, int timeoutMs = 30000) const;
    /// Lets every run held, and every run still to come, go on.
    void release();

private:
    QString gate;
};

} // namespace AudioFixtures
