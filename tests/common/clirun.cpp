/*
 * Starts sonvel-cli as a separate process for tests, in an environment that points it at the
 * test's settings folder, and lists the rename journals left on disk.
 */
#include "clirun.h"

#include "journal/renamejournal.h"

#include <QDir>
#include <QProcess>

QProcessEnvironment cliEnvironment(const QString& configFolder) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configFolder);
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    return env;
}

CliResult runCli(const QStringList& arguments, const QProcessEnvironment& environment) {
    QProcess cli;
    cli.setProcessEnvironment(environment);
    cli.start(QStringLiteral(SONVEL_CLI), arguments);
    CliResult result;
    // A tool that cannot start or overruns the minute leaves the defaults: exit code -1 and empty
    // texts.
    if (!cli.waitForFinished(60000))
        return result;
    result.exitCode = cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1;
    result.out = QString::fromUtf8(cli.readAllStandardOutput());
    result.err = QString::fromUtf8(cli.readAllStandardError());
    return result;
}

QStringList journalFiles() {
    return QDir(RenameJournal::folder()).entryList({QStringLiteral("*.jsonl")}, QDir::Files);
}
