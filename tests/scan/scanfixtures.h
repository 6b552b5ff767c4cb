#pragma once

// What the scanner's tests share: signals made with sox, encoded by the real encoders, and
// the independent readers the results are checked against (ffmpeg's ebur128 filter, loudgain,
// mutagen, ffmpeg's decoder for the audio hash).

#include "audiofixtures.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <functional>
#include <thread>
#include <vector>

namespace ScanFixtures {

inline QString run(const QString& program, const QStringList& arguments, int* code = nullptr) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start();
    process.waitForFinished(60000);
    if (code)
        *code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromUtf8(process.readAll());
}

inline bool ran(const QString& program, const QStringList& arguments) {
    int code = -1;
    run(program, arguments, &code);
    return code == 0;
}

/// A WAV made by sox: rate, channels, bits, then the effect chain ("synth 3 pinknoise vol 0.3").
inline bool makeWav(const QString& wav, int rate, int channels, int bits, const QString& effects) {
    QDir().mkpath(QFileInfo(wav).absolutePath());
    return ran(QStringLiteral("sox"),
               QStringList{QStringLiteral("-n"), QStringLiteral("-r"), QString::number(rate),
                           QStringLiteral("-b"), QString::number(bits), QStringLiteral("-c"),
                           QString::number(channels), wav} +
                   effects.split(QLatin1Char(' ')));
}

/// Encodes wav into target by its name: .mp3 (lame), .ogg (oggenc; ".oga.ogg" Ogg FLAC),
/// .flac, .opus, .m4a (AAC; ".alac.m4a" ALAC), .wav, .aiff, .wv. Six channels become 5.1.
inline bool encode(const QString& wav, const QString& target) {
    QDir().mkpath(QFileInfo(target).absolutePath());
    const QString name = QFileInfo(target).fileName().toLower();
    const QStringList ff{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin"),
                         QStringLiteral("-y"), QStringLiteral("-i"),    wav};
    if (name.endsWith(QLatin1String(".mp3")))
        return ran(QStringLiteral("lame"), {QStringLiteral("--quiet"), wav, target});
    if (name.endsWith(QLatin1String(".oga.ogg")))
        return ran(QStringLiteral("flac"),
                   {QStringLiteral("-s"), QStringLiteral("-f"), QStringLiteral("--ogg"), wav,
                    QStringLiteral("-o"), target});
    if (name.endsWith(QLatin1String(".ogg")))
        return ran(QStringLiteral("oggenc"),
                   {QStringLiteral("-Q"), wav, QStringLiteral("-o"), target});
    if (name.endsWith(QLatin1String(".opus")))
        return ran(QStringLiteral("opusenc"), {QStringLiteral("--quiet"), wav, target});
    if (name.endsWith(QLatin1String(".alac.m4a")))
        return ran(QStringLiteral("ffmpeg"),
                   ff + QStringList{QStringLiteral("-c:a"), QStringLiteral("alac"), target});
    if (name.endsWith(QLatin1String(".m4a")))
        return ran(QStringLiteral("ffmpeg"),
                   ff + QStringList{QStringLiteral("-c:a"), QStringLiteral("aac"), target});
    // ffmpeg takes a third of a second to start; flac and sox do these at once.
    if (name.endsWith(QLatin1String(".flac")))
        return ran(QStringLiteral("flac"),
                   {QStringLiteral("-s"), QStringLiteral("-f"), wav, QStringLiteral("-o"), target});
    if (name.endsWith(QLatin1String(".wav")) || name.endsWith(QLatin1String(".aiff")))
        return ran(QStringLiteral("sox"), {wav, target});
    if (name.endsWith(QLatin1String(".wv")))
        return ran(QStringLiteral("wavpack"),
                   {QStringLiteral("-q"), QStringLiteral("-y"), wav, QStringLiteral("-o"), target});
    return false;
}

/// A signal made and encoded at once (the WAV beside target is removed).
inline bool makeAudio(const QString& target,
                      const QString& effects = QStringLiteral("synth 3 pinknoise vol 0.3"),
                      int rate = 44100, int channels = 2, int bits = 16) {
    const QString wav = target + QStringLiteral(".src.wav");
    const bool made = makeWav(wav, rate, channels, bits, effects) && encode(wav, target);
    QFile::remove(wav);
    return made && QFileInfo::exists(target);
}

/// Integrated loudness as ffmpeg's own ebur128 filter measures it.
inline double ffmpegLufs(const QString& path) {
    const QString text =
        run(QStringLiteral("ffmpeg"),
            {QStringLiteral("-hide_banner"), QStringLiteral("-nostats"), QStringLiteral("-nostdin"),
             QStringLiteral("-i"), path, QStringLiteral("-af"), QStringLiteral("ebur128"),
             QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
    static const QRegularExpression integrated(QStringLiteral("I:\\s+(-?[0-9.]+) LUFS"));
    double lufs = 0;
    for (auto it = integrated.globalMatch(text); it.hasNext();)
        lufs = it.next().captured(1).toDouble(); // the summary comes last
    return lufs;
}

/// The gains loudgain reports (-O table): the track's and, with album, the album's.
struct LoudgainResult {
    QHash<QString, double> trackGain;
    double albumGain = 0;
};
inline LoudgainResult loudgain(const QStringList& files, bool album) {
    QStringList arguments{QStringLiteral("-q"), QStringLiteral("-O")};
    if (album)
        arguments << QStringLiteral("-a");
    const QString text = run(QStringLiteral("loudgain"), arguments + files);
    LoudgainResult result;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QStringList cells = line.split(QLatin1Char('\t'));
        if (cells.size() < 9 || !cells.at(8).endsWith(QLatin1String(" dB")))
            continue;
        const double gain = cells.at(8).chopped(3).toDouble();
        if (cells.at(0) == QLatin1String("Album"))
            result.albumGain = gain;
        else
            result.trackGain.insert(cells.at(0), gain);
    }
    return result;
}

/// Every tag mutagen finds in path, key lower case without the container's prefix
/// ("txxx:", "----:com.apple.itunes:"), values joined by "; "; "id3version" = "3" or "4".
inline QHash<QString, QString> mutagenTags(const QString& path) {
    static const char* script = R"(
import sys, mutagen
f = mutagen.File(sys.argv[1])
tags = f.tags if f is not None else None
if tags is not None:
    version = getattr(tags, 'version', None)
    if isinstance(version, tuple):
        print('id3version\t%d' % version[1])
    for key in tags.keys():
        value = tags[key]
        if isinstance(value, list):
            text = '; '.join(v.decode('utf-8', 'replace') if isinstance(v, bytes) else str(v) for v in value)
        elif hasattr(value, 'text'):
            text = '; '.join(str(t) for t in value.text)
        else:
            text = str(value)
        k = key.lower()
        for prefix in ('txxx:', '----:com.apple.itunes:'):
            if k.startswith(prefix):
                k = k[len(prefix):]
        print('%s\t%s' % (k, text.replace('\n', ' ')))
)";
    const QString text = run(QStringLiteral("/usr/bin/python3"),
                             {QStringLiteral("-c"), QString::fromLatin1(script), path});
    QHash<QString, QString> tags;
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        if (tab > 0)
            tags.insert(line.left(tab), line.mid(tab + 1));
    }
    return tags;
}

/// MD5 of the decoded audio of path, by ffmpeg.
inline QString audioMd5(const QString& path) {
    return run(QStringLiteral("ffmpeg"),
               {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin"),
                QStringLiteral("-i"), path, QStringLiteral("-map"), QStringLiteral("0:a"),
                QStringLiteral("-f"), QStringLiteral("md5"), QStringLiteral("-")})
        .trimmed();
}

inline QByteArray fileMd5(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5).toHex();
}

/// Cuts path to its first half: a file that breaks off half-way.
inline bool truncateToHalf(const QString& path) {
    QFile file(path);
    return file.resize(file.size() / 2);
}

inline quint32 bigEndian(const QByteArray& bytes, qsizetype at, int size) {
    quint32 value = 0;
    for (int i = 0; i < size; ++i)
        value = (value << 8) | uchar(bytes.at(at + i));
    return value;
}

inline void putBigEndian(QByteArray* bytes, qsizetype at, quint32 value) {
    for (int i = 3; i >= 0; --i, value >>= 8)
        (*bytes)[at + i] = char(value & 0xff);
}

/// Damages a real file's header in one of the ways met in the wild: "nolast" clears the FLAC
/// last-block flag, so the audio is read as further blocks; "noise" keeps the FLAC blocks and
/// puts noise in place of the frames; "comm" makes the AIFF COMM chunk claim the rest of
/// the file; "ssnd" makes the SSND chunk claim no samples.
inline bool damageHeader(const QString& path, const QString& damage) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = file.readAll();
    file.close();
    if (path.endsWith(QLatin1String(".flac"))) {
        qsizetype at = 4;
        qsizetype lastBlock = -1;
        while (lastBlock < 0 && at + 4 <= bytes.size()) {
            if (uchar(bytes.at(at)) & 0x80)
                lastBlock = at;
            at += 4 + bigEndian(bytes, at + 1, 3);
        }
        if (lastBlock < 0 || at >= bytes.size())
            return false;
        if (damage == QLatin1String("nolast"))
            bytes[lastBlock] = char(uchar(bytes.at(lastBlock)) & 0x7f);
        else {
            // No byte 0xff, so no frame's sync code turns up by chance.
            QRandomGenerator noise(7);
            for (qsizetype i = at; i < bytes.size(); ++i)
                bytes[i] = char(noise.bounded(0xff));
        }
    } else {
        // FORM header, then chunks of an id and a 32-bit size.
        for (qsizetype at = 12; at + 8 <= bytes.size();) {
            const QByteArray id = bytes.mid(at, 4);
            const quint32 size = bigEndian(bytes, at + 4, 4);
            if (id == "COMM" && damage == QLatin1String("comm"))
                putBigEndian(&bytes, at + 4, quint32(bytes.size() - at));
            if (id == "SSND" && damage == QLatin1String("ssnd"))
                putBigEndian(&bytes, at + 4, 8); // its offset and block size, no samples
            at += 8 + size + (size & 1);
        }
    }
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

/// Makes the Vorbis comment block of the FLAC file at path lie: "more" claims one comment more
/// than it holds, "many" a thousand more, "long" gives its last comment a length past the
/// block's end. false when the file has no such block.
inline bool damageComments(const QString& path, const QString& damage) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    const auto little = [&bytes](qsizetype at) {
        return quint32(uchar(bytes.at(at))) | quint32(uchar(bytes.at(at + 1))) << 8 |
               quint32(uchar(bytes.at(at + 2))) << 16 | quint32(uchar(bytes.at(at + 3))) << 24;
    };
    const auto putLittle = [&bytes](qsizetype at, quint32 value) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = char((value >> (8 * i)) & 0xff);
    };
    qsizetype at = bytes.indexOf("fLaC") + 4;
    for (bool last = false; !last && at + 4 <= bytes.size();) {
        last = uchar(bytes.at(at)) & 0x80;
        const qsizetype length = qsizetype(uchar(bytes.at(at + 1))) << 16 |
                                 qsizetype(uchar(bytes.at(at + 2))) << 8 | uchar(bytes.at(at + 3));
        if ((uchar(bytes.at(at)) & 0x7f) == 4) {
            const qsizetype count = at + 8 + little(at + 4);
            const quint32 comments = little(count);
            if (damage == QLatin1String("long")) {
                qsizetype entry = count + 4;
                for (quint32 i = 1; i < comments; ++i)
                    entry += 4 + little(entry);
                putLittle(entry, little(entry) + 40);
            } else {
                putLittle(count, comments + (damage == QLatin1String("many") ? 1000 : 1));
            }
            return file.seek(0) && file.write(bytes) == bytes.size();
        }
        at += 4 + length;
    }
    return false;
}

/// Runs the jobs side by side and waits for them all: the tools that make and measure the
/// fixtures take most of a test's time, one core each.
inline void parallel(const QList<std::function<void()>>& jobs) {
    std::vector<std::thread> threads;
    for (const std::function<void()>& job : jobs)
        threads.emplace_back(job);
    for (std::thread& thread : threads)
        thread.join();
}

} // namespace ScanFixtures
