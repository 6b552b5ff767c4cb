/*
 * Sets up translation, parses the arguments and takes one of three ways: print help, version or a
 * usage error; list or undo earlier runs; or do a run. For a run the stored settings are loaded,
 * overlaid with the options and handed over, and the run's signals are connected to the plan, the
 * progress display and the report rows before exec() starts it. Afterwards the report is written
 * and the status settled; the summary comes last because its JSON carries the final status.
 */
#include "base/catalogue.h"
#include "clioptions.h"
#include "clirun.h"
#include "gain/gaintools.h"
#include "journal/undorun.h"
#include "rename/renameplan.h"
#include "run/sonvelrun.h"
#include "scan/scanreport.h"
#include "settings/settingsstore.h"

#include <QCoreApplication>
#include <QLocale>
#include <QSettings>
#include <QSocketNotifier>
#include <QTranslator>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// SIGINT and SIGTERM are turned into a byte on this socket, read by the event loop.
int signalSocket[2] = {-1, -1};

// Runs in signal context, where only async-signal-safe calls such as write() are allowed; no Qt
// and no allocation here. The real work is done by the notifier in main().
void onSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalSocket[0], &byte, 1);
}

void print(FILE* stream, const QString& text) {
    std::fprintf(stream, "%s\n", text.toLocal8Bit().constData());
}

// The notice for an empty list goes to stderr, so stdout stays empty for a script, and the status
// is 0 all the same.
int listRuns() {
    const QList<JournalUndo::RunInfo> runs = JournalUndo::listRuns();
    if (runs.isEmpty())
        print(stderr, CliOptions::tr("No run to undo."));
    for (const JournalUndo::RunInfo& run : runs) {
        const QString state = run.undone      ? CliOptions::tr("undone")
                              : run.offered() ? CliOptions::tr("can be undone")
                                              : CliOptions::tr("older journal, cannot be undone");
        // What else the run changed, after its renames; a run that only renamed reads as
        // it always did.
        QString changed;
        // Each part brings its own leading comma, as it directly follows the word "renames": 5
        // renames and 3 gains read "5 renames, 3 gains  can be undone".
        if (run.gainedFiles > 0)
            changed += CliOptions::tr(", %1 gains").arg(run.gainedFiles);
        if (run.pictureFiles > 0)
            changed += CliOptions::tr(", %1 pictures").arg(run.pictureFiles);
        if (run.createdFiles > 0)
            changed += CliOptions::tr(", %1 covers").arg(run.createdFiles);
        const QString time = run.time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        const int renames = run.fileRenames + run.folderRenames;
        print(stdout, changed.isEmpty()
                          ? CliOptions::tr("%1  %2 renames  %3").arg(time).arg(renames).arg(state)
                          : CliOptions::tr("%1  %2 renames%3  %4")
                                .arg(time)
                                .arg(renames)
                                .arg(changed, state));
    }
    return 0;
}

// The gain tools of the settings, which take back their own changes.
JournalUndo::UndoTools undoTools() {
    // Loaded here because main() takes the undo branch before it reads the settings for a run.
    SettingsStore::Stored stored;
    QSettings settings(QStringLiteral("Tavlin"), QStringLiteral("Sonvel"));
    SettingsStore::load(stored, settings);
    const GainTools::ToolPaths tools = GainTools::pathsOf(stored.run.tools);
    return {tools.mp3gain, tools.aacgain, tools.vorbisgain, tools.metaflac};
}

int undoLastRun() {
    // Covers the run saved are removed too, while they are what the run saved.
    const UndoRun::Result result = UndoRun::undoLast(true, undoTools());
    // Having nothing to undo is no failure: the status is 0.
    if (!result.found) {
        print(stderr, CliOptions::tr("No run to undo."));
        return 0;
    }
    // problems may also hold entries that are not failures. They are printed but not counted, so
    // they leave the status at 0.
    int failures = 0;
    for (const LogEntry& entry : result.problems) {
        if (entry.isFailure())
            ++failures;
        print(stderr, CliRun::printable(LogFormat::plain(entry)));
    }
    print(stdout, CliOptions::tr("Undone: %1  Not undone: %2").arg(result.undone).arg(failures));
    return failures > 0 ? 1 : 0;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("sonvel-cli"));

    // Installed before the arguments are parsed, so that texts made from then on can be
    // translated. Qt does not take ownership, so the translator has to live as long as main().
    QTranslator translator;
    loadSonvelCatalogue(translator, QLocale::system().name());
    QCoreApplication::installTranslator(&translator);

    const CliOptions options = CliOptions::parse(QCoreApplication::arguments());
    switch (options.action) {
    case CliOptions::Action::Help:
    case CliOptions::Action::Version:
        print(stdout, options.message.trimmed());
        return 0;
    case CliOptions::Action::UsageError:
        print(stderr, QStringLiteral("sonvel-cli: ") + CliRun::printable(options.message));
        print(stderr, CliOptions::tr("Try 'sonvel-cli --help'."));
        return CliRun::Usage;
    case CliOptions::Action::Run:
        break;
    }
    // Handled before the settings are loaded and checked by applyTo(), so an undo is not refused
    // because a run would have nothing to do.
    if (options.undo)
        return options.list ? listRuns() : undoLastRun();

    SettingsStore::Stored stored;
    {
        // Read, never written: the window owns the settings file.
        QSettings settings(QStringLiteral("Tavlin"), QStringLiteral("Sonvel"));
        // A false result is only reported; the run goes on, and applyTo() below decides whether
        // there is anything to do.
        if (!SettingsStore::load(stored, settings))
            print(stderr, QStringLiteral("sonvel-cli: ") +
                              QCoreApplication::translate("Sonvel", "No replay gain tools found!"));
    }
    // A reference, so applyTo() changes stored.run itself; setSettings() must come after it to
    // hand over the merged values.
    RunSettings& settings = stored.run;
    QString why;
    if (!options.applyTo(settings, &why)) {
        print(stderr, QStringLiteral("sonvel-cli: ") + CliRun::printable(why));
        return CliRun::Usage;
    }

    // The tools have no mode that measures every kind without writing: the scanner stands in.
    if (settings.measureOnly && settings.gainMethod == RunSettings::GainMethod::Tools &&
        !options.quiet)
        print(stderr, CliOptions::tr("The dry run measures with Sonvel's scanner; the gain tools "
                                     "measure a little differently."));
    // Declared before cli, which keeps a reference to it, so that it is destroyed after cli.
    SonvelRun run;
    run.setSettings(settings);
    // With both --dry-run and --preview the dry run wins and nothing is asked.
    CliPlan plan(options.dryRun ? CliPlan::Mode::DryRun : CliPlan::Mode::Ask, options.json);
    if (options.dryRun || options.preview) {
        // The plan is printed and answered at once, on the terminal, while the run waits.
        run.setRenamesReviewed(true);
        QObject::connect(&run, &SonvelRun::renameReviewRequested,
                         [&run, &plan](const QList<PlannedRename>& asked) {
                             // The list arrives const, so a copy is reviewed; the entries that a
                             // dry run unticks go back to the run in that copy.
                             QList<PlannedRename> answer = asked;
                             const bool accepted = plan.reviewRenames(answer);
                             run.answerRenameReview(answer, accepted);
                         });
    }
    CliRun cli(run, options.quiet);
    // Every file's end, for the loudness report; a dry run prints what it would write.
    QList<GainFileEnd> reportRows;
    if (!options.reportPath.isEmpty())
        QObject::connect(&run, &SonvelRun::gainFileEnded,
                         [&reportRows](const GainFileEnd& end) { reportRows.append(end); });
    if (settings.measureOnly)
        QObject::connect(&run, &SonvelRun::gainFileEnded,
                         [&plan](const GainFileEnd& end) { plan.measured(end); });

    // The handlers are installed only once the socket pair exists, since onSignal() writes to it;
    // if that fails, the signals keep their default action. Close-on-exec keeps the sockets out of
    // the programs the run starts.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalSocket) == 0) {
        auto* notifier = new QSocketNotifier(signalSocket[1], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &app, [&cli] {
            char byte = 0;
            // One byte is taken per activation. A second signal brings another byte, and
            // interrupt() ignores the repeat.
            [[maybe_unused]] const ssize_t got = ::read(signalSocket[1], &byte, 1);
            cli.interrupt();
        });
        struct sigaction action = {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        // Lets system calls that a signal breaks into resume where they can, instead of failing
        // with EINTR.
        action.sa_flags = SA_RESTART;
        sigaction(SIGINT, &action, nullptr);
        sigaction(SIGTERM, &action, nullptr);
    }

    // Each later step raises the status only from Success, so 130 for an interrupted run or 2 for
    // no media is not overwritten by a plain failure.
    int status = cli.exec(options.paths);
    // The report is written after an interrupted run too, with the rows gathered until then.
    if (!options.reportPath.isEmpty()) {
        QString why;
        if (!ScanReport::save(options.reportPath, reportRows, &why, options.dryRun)) {
            print(stderr,
                  QStringLiteral("sonvel-cli: ") +
                      CliRun::printable(CliOptions::tr("The report could not be written to %1: %2")
                                            .arg(options.reportPath, why)));
            if (status == CliRun::Success)
                status = CliRun::Failures;
        }
    }
    // A plan that cannot be done as it stands is a failure, though nothing was tried.
    if (options.dryRun && plan.conflicts > 0 && status == CliRun::Success)
        status = CliRun::Failures;
    // Said only when renaming was on and no plan came up for review. It stays unsaid after an
    // interruption or without media, where the missing plan has another cause.
    if (options.dryRun && !plan.shown && !cli.result().noMediaFound &&
        status != CliRun::Interrupted && (settings.renameFiles || settings.renameFolders))
        print(stderr, CliOptions::tr("Nothing would be renamed."));
    // A no to the question gives status 1, so that a script can tell it from a run that was
    // carried out.
    if (plan.declined) {
        print(stderr, CliOptions::tr("Cancelled: nothing was changed."));
        if (status == CliRun::Success)
            status = CliRun::Failures;
    }
    cli.printSummary(status, options.dryRun ? &plan : nullptr, options.json);
    return status;
}
