#pragma once

#include <QString>

struct LogEntry;

namespace LogFormat {
/// The entry as the window's error log shows it: its text HTML-escaped, the message coloured
/// by its severity (red, green, bold), one line ending in <br>.
QString html(const LogEntry& entry);
} // namespace LogFormat
