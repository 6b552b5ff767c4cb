#include "scan/scanreport.h"

#include <QSaveFile>

namespace ScanReport {

namespace {

QString escaped(const QString& path) {
    QString text;
    text.reserve(path.size());
    for (const QChar c : path) {
        switch (c.unicode()) {
        case '\\':
            text += QLatin1String("\\\\");
            break;
        case '\t':
            text += QLatin1String("\\t");
            break;
        case '\n':
            text += QLatin1String("\\n");
            break;
        case '\r':
            text += QLatin1String("\\r");
            break;
        default:
            text += c;
        }
    }
    return text;
}

QString result(GainFileEnd::Outcome outcome) {
    switch (outcome) {
    case GainFileEnd::Outcome::Gained:
        return QStringLiteral("gained");
    case GainFileEnd::Outcome::Skipped:
        return QStringLiteral("skipped");
    case GainFileEnd::Outcome::Failed:
        break;
    }
    return QStringLiteral("failed");
}

} // namespace

QByteArray table(const QList<GainFileEnd>& ends) {
    QString text = QStringLiteral("path\tloudness (LUFS)\tpeak\ttrack gain (dB)\talbum gain "
                                  "(dB)\ttrack clipping\talbum clipping\tresult\n");
    const auto yesNo = [](bool yes) { return yes ? QStringLiteral("yes") : QStringLiteral("no"); };
    for (const GainFileEnd& end : ends) {
        QStringList row{escaped(end.path)};
        if (end.loudness) {
            const GainFileEnd::Loudness& l = *end.loudness;
            row << QString::asprintf("%.2f", l.lufs) << QString::asprintf("%.6f", l.peak)
                << QString::asprintf("%.2f", l.trackGain)
                << (l.albumGain ? QString::asprintf("%.2f", *l.albumGain) : QString())
                << yesNo(l.lowered) << (l.albumGain ? yesNo(l.albumLowered) : QString());
        } else if (end.toolGain) {
            // What the gain tool said it applied, in the column of its mode.
            const QString gain = QString::asprintf("%.2f", end.toolGain->db);
            row << QString() << QString() << (end.toolGain->album ? QString() : gain)
                << (end.toolGain->album ? gain : QString()) << QString() << QString();
        } else {
            row << QString() << QString() << QString() << QString() << QString() << QString();
        }
        row << result(end.outcome);
        text += row.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    return text.toUtf8();
}

bool save(const QString& path, const QList<GainFileEnd>& ends, QString* why) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(table(ends)) < 0 || !file.commit()) {
        if (why)
            *why = file.errorString();
        return false;
    }
    return true;
}

} // namespace ScanReport
