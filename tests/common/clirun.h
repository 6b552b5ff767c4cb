#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

/// The journals in the journal folder (of the settings folder in use), by file name.
QStringList journalFiles();

/// What one run of the real sonvel-cli gave.
struct CliResult {
    int exitCode = -1; ///< -1 when it crashed or did not end within a minute
    QString out;
    QString err;
};

/// The environment sonvel-cli runs in for a test: the test's settings folder as the
/// configuration home (where QSettings keeps the file), a UTF-8 locale, and the rest of this
/// process's environment (the journal folder among it).
QProcessEnvironment cliEnvironment(const QString& configFolder);

/// Runs sonvel-cli with arguments to its end.
CliResult runCli(const QStringList& arguments, const QProcessEnvironment& environment);
