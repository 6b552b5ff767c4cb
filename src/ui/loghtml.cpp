/*
 * Turns a log entry into a line of rich text: text() supplies message, severity and optional
 * subject, and the severity picks the markup.
 */
#include "ui/loghtml.h"

#include "base/logentry.h"

namespace LogFormat {

QString html(const LogEntry& entry) {
    const Text said = text(entry);
    // Escaped before the tags are added, or they would be escaped too.
    const QString message = said.message.toHtmlEscaped();
    QString line;
    switch (said.severity) {
    case Severity::Error:
        line = QLatin1String("<font color='red'>") + message + QLatin1String("</font>");
        break;
    case Severity::Note:
        line = QLatin1String("<font color='green'>") + message + QLatin1String("</font>");
        break;
    case Severity::Warning:
        line = QLatin1String("<b>") + message + QLatin1String("</b>");
        break;
    case Severity::Plain:
        line = message;
        break;
    }
    // The subject stays outside the message's markup.
    if (said.subject)
        line += QLatin1String(" :: ") + said.subject->toHtmlEscaped();
    return line + QLatin1String("<br>");
}

} // namespace LogFormat
