/*
 * Turns the per-file outcomes of a scan into one tab-separated text and stores it on disk. table()
 * makes each row from an escaped path, six cells of figures and a result word, and save() hands
 * those bytes to a QSaveFile. The helpers hold no state, so the text depends only on the list and
 * the measureOnly flag.
 */
#include "scan/scanreport.h"

#include <QSaveFile>

namespace ScanReport {

namespace {

// The backslash is escaped along with the control characters so that the text stays unambiguous: a
// tab in a name becomes \t, while a backslash followed by the letter t becomes \\t.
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
            // Other control characters (an escape sequence in a name) would act on the
            // terminal or the spreadsheet that shows the table.
            if (c.unicode() < 0x20 || (c.unicode() >= 0x7f && c.unicode() < 0xa0))
                text += QString::asprintf("\\x%02x", unsigned(c.unicode()));
            else
                text += c;
        }
    }
    return text;
}

QString result(GainFileEnd::Outcome outcome, bool measureOnly) {
    switch (outcome) {
    case GainFileEnd::Outcome::Gained:
        return measureOnly ? QStringLiteral("would gain") : QStringLiteral("gained");
    case GainFileEnd::Outcome::Skipped:
        return QStringLiteral("skipped");
    // Leaves the switch for the final return, so a value outside the enumerators would read as
    // failed too.
    case GainFileEnd::Outcome::Failed:
        break;
    }
    return QStringLiteral("failed");
}

} // namespace

QByteArray table(const QList<GainFileEnd>& ends, bool measureOnly) {
    QString text = QStringLiteral("path\tloudness (LUFS)\tpeak\ttrack gain (dB)\talbum gain "
                                  "(dB)\ttrack clipping\talbum clipping\tresult\n");
    const auto yesNo = [](bool yes) { return yes ? QStringLiteral("yes") : QStringLiteral("no"); };
    for (const GainFileEnd& end : ends) {
        // Each branch below must add exactly six cells, or the result slips out of the eighth
        // column that the header line gives it.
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
        row << result(end.outcome, measureOnly);
        text += row.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    return text.toUtf8();
}

bool save(const QString& path, const QList<GainFileEnd>& ends, QString* why, bool measureOnly) {
    QSaveFile file(path);
    // The chain stops at the first step that fails. Until commit() succeeds, a report already at
    // path keeps its old content.
    if (!file.open(QIODevice::WriteOnly) || file.write(table(ends, measureOnly)) < 0 ||
        !file.commit()) {
        if (why)
            *why = file.errorString();
        return false;
    }
    return true;
}

} // namespace ScanReport
