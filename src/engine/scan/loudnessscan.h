#pragma once

#include <QHash>
#include <QString>

#include <atomic>
#include <memory>

/// Decodes one file with FFmpeg's libraries and measures it with the scanner's LoudnessMeter.
/// Plain functions and values only, no QObject: a worker thread calls it.
namespace LoudnessScan {

/// The measuring state of one file (its meter, with the energies of its blocks), kept so that
/// an album's loudness can be worked out from the states of its files.
struct Meter;
using State = std::shared_ptr<Meter>;

struct Measurement {
    enum class Result {
        Measured,
        /// The file could not be opened or holds no audio a decoder reads.
        NotDecodable,
        /// Decoding broke off before the end of the audio.
        Partly,
        /// No block of 400 ms rose above the gates: too short or too quiet for a loudness.
        NoGatedBlock,
        /// Stopped from outside before the end.
        Stopped,
    };
    Result result = Result::NotDecodable;
    /// Why, for the log, when the file was not measured (FFmpeg's words where it gave some).
    QString why;
    double lufs = 0;
    /// The highest sample peak, or true peak when asked for; linear, 1.0 is full scale.
    double peak = 0;
    State state;
};

/// Measures path. stop is checked between packets, so a stop takes effect within the time of
/// decoding one packet.
Measurement measure(const QString& path, bool truePeak, const std::atomic<bool>* stop = nullptr);

/// How far the audio of a file decodes, without measuring it, and what FFmpeg reads of its
/// tags: what a write into the file must leave as it found.
struct Reach {
    /// Measured when the audio decodes to the end its header announces; else as measure()
    /// would say.
    Measurement::Result result = Measurement::Result::NotDecodable;
    QString why;
    /// The sample frames decoded.
    qint64 frames = 0;
    /// The file's and its audio stream's tags, keys lower case.
    QHash<QString, QString> tags;
};

/// Decodes path as measure() does, without measuring.
Reach reach(const QString& path, const std::atomic<bool>* stop = nullptr);

/// The loudness of the states taken together (an album), or nothing when no block of theirs
/// passes the gates.
bool albumLoudness(const QList<State>& states, double* lufs);

} // namespace LoudnessScan
