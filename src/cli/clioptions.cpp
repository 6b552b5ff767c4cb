#include "cli/clioptions.h"

#include "base/appinfo.h"
#include "settings/settingsrules.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

namespace {

// The cover services the program knows, by index.
constexpr int coverServices = 5;

} // namespace

CliOptions CliOptions::parse(const QStringList& arguments) {
    CliOptions options;
    QCommandLineParser parser;
    parser.setApplicationDescription(
        tr("Brings the loudness of music files to one level with ReplayGain, then renames them "
           "and their album folders from their tags and fetches cover art, as dropping them "
           "on the Sonvel window does. The defaults come from Sonvel's settings."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  tr("Shows this help."));
    const QCommandLineOption version(QStringLiteral("version"), tr("Shows the version."));
    const QCommandLineOption track(QStringLiteral("track"), tr("Gains every file on its own."));
    const QCommandLineOption album(QStringLiteral("album"), tr("Gains the files as albums."));
    const QCommandLineOption volume(QStringLiteral("volume"),
                                    tr("Target volume in dB, 80 to 99 (89 is the standard)."),
                                    QStringLiteral("DB"));
    const QCommandLineOption noGain(QStringLiteral("no-gain"), tr("Does not gain the files."));
    const QCommandLineOption method(QStringLiteral("method"),
                                    tr("How the loudness is set: \"tools\" (the gain tools, which "
                                       "change MP3 audio) or \"scan\" (Sonvel's scanner, "
                                       "ReplayGain 2.0 tags)."),
                                    QStringLiteral("tools|scan"));
    const QCommandLineOption report(QStringLiteral("report"),
                                    tr("Writes a tab-separated table of every file's loudness, "
                                       "peak, gains and result to FILE."),
                                    QStringLiteral("FILE"));
    const QCommandLineOption renameFiles(QStringLiteral("rename-files"),
                                         tr("Renames the files from their tags."));
    const QCommandLineOption renameFolders(QStringLiteral("rename-folders"),
                                           tr("Renames the album folders from the tags."));
    const QCommandLineOption covers(QStringLiteral("covers"),
                                    tr("Fetches a cover.jpg for each album folder."));
    const QCommandLineOption noRenameFiles(QStringLiteral("no-rename-files"),
                                           tr("Does not rename the files, whatever the settings "
                                              "say."));
    const QCommandLineOption noRenameFolders(QStringLiteral("no-rename-folders"),
                                             tr("Does not rename the album folders, whatever the "
                                                "settings say."));
    const QCommandLineOption noCovers(QStringLiteral("no-covers"),
                                      tr("Fetches no covers, whatever the settings say."));
    const QCommandLineOption embedCovers(QStringLiteral("embed-covers"),
                                         tr("Fetches the covers and puts each into its album's "
                                            "files too."));
    const QCommandLineOption fileTemplate(QStringLiteral("file-template"),
                                          tr("Template of the new file names."),
                                          QStringLiteral("TEXT"));
    const QCommandLineOption folderTemplate(QStringLiteral("folder-template"),
                                            tr("Template of the new folder names."),
                                            QStringLiteral("TEXT"));
    const QCommandLineOption service(QStringLiteral("service"),
                                     tr("The cover service, by its number in the preferences "
                                        "(counting from 0)."),
                                     QStringLiteral("N"));
    const QCommandLineOption jobs(QStringLiteral("jobs"),
                                  tr("How many gain tools run at once, 1 to 16."),
                                  QStringLiteral("N"));
    const QCommandLineOption logSkipped(QStringLiteral("log-skipped"),
                                        tr("Also logs the files that were gained already."));
    const QCommandLineOption quiet({QStringLiteral("q"), QStringLiteral("quiet")},
                                   tr("Shows no progress, and only the failures of the log."));
    const QCommandLineOption undo(QStringLiteral("undo"),
                                  tr("Undoes the renames of the last run that renamed anything, "
                                     "and removes the covers it saved that are unchanged."));
    const QCommandLineOption list(QStringLiteral("list"),
                                  tr("With --undo: lists the runs that can be undone."));
    const QCommandLineOption dryRun(
        QStringLiteral("dry-run"),
        tr("Prints the renames a run would do, one \"old -> new\" line each, and changes "
           "nothing: no gain, no covers, no rename, no journal. Renames as --rename-files, "
           "--rename-folders and the settings ask."));
    parser.addOptions({help,
                       version,
                       track,
                       album,
                       volume,
                       noGain,
                       method,
                       report,
                       renameFiles,
                       renameFolders,
                       covers,
                       noRenameFiles,
                       noRenameFolders,
                       noCovers,
                       embedCovers,
                       fileTemplate,
                       folderTemplate,
                       service,
                       jobs,
                       logSkipped,
                       quiet,
                       undo,
                       list,
                       dryRun});
    // The scanner's choices.
    const QCommandLineOption clipping(
        QStringLiteral("clipping"),
        tr("When the scanner lowers a gain so that the peak does not clip: \"off\", "
           "\"positive\" (positive gains only, the standard) or \"always\"."),
        QStringLiteral("off|positive|always"));
    const QCommandLineOption maxPeak(QStringLiteral("max-peak"),
                                     tr("The highest peak the clipping prevention lets through, "
                                        "-30 to 0 dB (dBTP with true peaks; the standard is 0 "
                                        "dBFS, or -1 dBTP)."),
                                     QStringLiteral("DB"));
    const QCommandLineOption opusGain(
        QStringLiteral("opus-gain"),
        tr("Where the scanner puts an Opus file's gain: \"r128\" (R128_* tags, the standard), "
           "\"replaygain\" (REPLAYGAIN_* tags as well) or \"header\" (the header's output "
           "gain, which every player applies)."),
        QStringLiteral("r128|replaygain|header"));
    const QCommandLineOption id3Version(QStringLiteral("id3v2"),
                                        tr("The ID3v2 version the scanner writes: \"keep\" "
                                           "(the file's own, the standard), \"2.3\" or \"2.4\"."),
                                        QStringLiteral("keep|2.3|2.4"));
    parser.addOptions({clipping, maxPeak, opusGain, id3Version});
    parser.addPositionalArgument(QStringLiteral("PATH"), tr("Folders and files to work on."),
                                 QStringLiteral("PATH..."));

    auto usageError = [&](const QString& why) {
        options.action = Action::UsageError;
        options.message = why;
        return options;
    };

    // The window's switch reads as seven short options here; say what does its job.
    if (arguments.mid(1).contains(QStringLiteral("-GainOnly")))
        return usageError(tr("-GainOnly is the window's switch; here --no-rename-files "
                             "--no-rename-folders --no-covers gain only."));
    if (!parser.parse(arguments))
        return usageError(parser.errorText());
    if (parser.isSet(help)) {
        options.action = Action::Help;
        options.message = parser.helpText();
        return options;
    }
    if (parser.isSet(version)) {
        options.action = Action::Version;
        options.message = AppInfo::versionString();
        return options;
    }
    if (parser.isSet(track) && parser.isSet(album))
        return usageError(tr("--track and --album exclude each other."));
    if (parser.isSet(track))
        options.trackMode = true;
    if (parser.isSet(album))
        options.trackMode = false;
    if (parser.isSet(volume)) {
        bool ok = false;
        const int value = parser.value(volume).toInt(&ok);
        if (!ok || value < 80 || value > 99)
            return usageError(tr("--volume takes a whole number from 80 to 99."));
        options.volume = value;
    }
    if (parser.isSet(method)) {
        const QString value = parser.value(method);
        if (value == QLatin1String("tools"))
            options.method = RunSettings::GainMethod::Tools;
        else if (value == QLatin1String("scan"))
            options.method = RunSettings::GainMethod::Scanner;
        else
            return usageError(tr("--method takes \"tools\" or \"scan\"."));
    }
    if (parser.isSet(report))
        options.reportPath = parser.value(report);
    if (parser.isSet(service)) {
        bool ok = false;
        const int value = parser.value(service).toInt(&ok);
        if (!ok || value < 0 || value >= coverServices)
            return usageError(tr("--service takes a number from 0 to %1.").arg(coverServices - 1));
        options.service = value;
    }
    if (parser.isSet(jobs)) {
        bool ok = false;
        const int value = parser.value(jobs).toInt(&ok);
        if (!ok || value < 1 || value > 16)
            return usageError(tr("--jobs takes a whole number from 1 to 16."));
        options.jobs = value;
    }
    if (parser.isSet(clipping)) {
        const QString value = parser.value(clipping);
        if (value == QLatin1String("off"))
            options.clipping = RunSettings::Clipping::Off;
        else if (value == QLatin1String("positive"))
            options.clipping = RunSettings::Clipping::PositiveGains;
        else if (value == QLatin1String("always"))
            options.clipping = RunSettings::Clipping::Always;
        else
            return usageError(tr("--clipping takes \"off\", \"positive\" or \"always\"."));
    }
    if (parser.isSet(maxPeak)) {
        options.maxPeak = SettingsRules::maxPeak(parser.value(maxPeak));
        if (!options.maxPeak)
            return usageError(tr("--max-peak takes a number of dB from -30 to 0."));
    }
    if (parser.isSet(opusGain)) {
        const QString value = parser.value(opusGain);
        if (value == QLatin1String("r128"))
            options.opusGain = RunSettings::OpusGain::R128;
        else if (value == QLatin1String("replaygain"))
            options.opusGain = RunSettings::OpusGain::R128AndReplayGain;
        else if (value == QLatin1String("header"))
            options.opusGain = RunSettings::OpusGain::HeaderGain;
        else
            return usageError(tr("--opus-gain takes \"r128\", \"replaygain\" or \"header\"."));
    }
    if (parser.isSet(id3Version)) {
        const QString value = parser.value(id3Version);
        if (value == QLatin1String("keep"))
            options.id3Version = RunSettings::Id3Version::Keep;
        else if (value == QLatin1String("2.3"))
            options.id3Version = RunSettings::Id3Version::V23;
        else if (value == QLatin1String("2.4"))
            options.id3Version = RunSettings::Id3Version::V24;
        else
            return usageError(tr("--id3v2 takes \"keep\", \"2.3\" or \"2.4\"."));
    }
    if (parser.isSet(fileTemplate))
        options.fileTemplate = parser.value(fileTemplate);
    if (parser.isSet(folderTemplate))
        options.folderTemplate = parser.value(folderTemplate);
    options.noGain = parser.isSet(noGain);
    options.renameFiles = parser.isSet(renameFiles);
    options.renameFolders = parser.isSet(renameFolders);
    options.covers = parser.isSet(covers);
    options.noRenameFiles = parser.isSet(noRenameFiles);
    options.noRenameFolders = parser.isSet(noRenameFolders);
    options.noCovers = parser.isSet(noCovers);
    options.embedCovers = parser.isSet(embedCovers);
    if ((options.renameFiles && options.noRenameFiles) ||
        (options.renameFolders && options.noRenameFolders) ||
        ((options.covers || options.embedCovers) && options.noCovers))
        return usageError(tr("An option and its --no- twin exclude each other."));
    options.logSkipped = parser.isSet(logSkipped);
    options.quiet = parser.isSet(quiet);
    options.undo = parser.isSet(undo);
    options.list = parser.isSet(list);
    options.dryRun = parser.isSet(dryRun);
    options.paths = parser.positionalArguments();
    if (options.list && !options.undo)
        return usageError(tr("--list goes with --undo."));
    if (options.undo && options.dryRun)
        return usageError(tr("--dry-run does not go with --undo."));
    if (options.undo) {
        if (!options.paths.isEmpty())
            return usageError(tr("--undo takes no paths: it undoes the last run."));
        return options;
    }
    if (options.paths.isEmpty())
        return usageError(tr("Name at least one folder or file."));
    return options;
}

bool CliOptions::applyTo(RunSettings& settings, QString* why) const {
    // What there is to do comes first, then whether the paths are there.
    const auto pathsExist = [this, why] {
        for (const QString& path : std::as_const(paths)) {
            // A link to nothing is no file either.
            if (!QFileInfo::exists(path)) {
                if (why)
                    *why = tr("no such file or folder: %1").arg(path);
                return false;
            }
        }
        return true;
    };
    if (trackMode)
        settings.trackGainMode = *trackMode;
    if (volume)
        settings.targetVolume = *volume;
    if (noGain)
        settings.replayGainEnabled = false;
    if (method)
        settings.gainMethod = *method;
    if (clipping)
        settings.clipping = *clipping;
    if (maxPeak)
        settings.maxPeak = maxPeak;
    if (opusGain)
        settings.opusGain = *opusGain;
    if (id3Version)
        settings.id3Version = *id3Version;
    if (renameFiles)
        settings.renameFiles = true;
    if (renameFolders)
        settings.renameFolders = true;
    if (covers)
        settings.downloadCovers = true;
    if (noRenameFiles)
        settings.renameFiles = false;
    if (noRenameFolders)
        settings.renameFolders = false;
    if (noCovers) {
        settings.downloadCovers = false;
        settings.embedCovers = false;
    }
    if (embedCovers) {
        settings.downloadCovers = true;
        settings.embedCovers = true;
    }
    if (fileTemplate)
        settings.fileTemplate = *fileTemplate;
    if (folderTemplate)
        settings.folderTemplate = *folderTemplate;
    if (service)
        settings.searchEngine = *service;
    if (jobs)
        settings.parallelJobs = *jobs;
    if (logSkipped)
        settings.logSkippedFiles = true;
    if (dryRun) {
        // Only the plan: nothing is gained, fetched or written.
        settings.replayGainEnabled = false;
        settings.downloadCovers = false;
        settings.previewRenames = true;
        if (!settings.renameFiles && !settings.renameFolders) {
            if (why)
                *why = tr("--dry-run shows renames: add --rename-files or --rename-folders.");
            return false;
        }
        return pathsExist();
    }
    // The window's dialog never lets a run go without a job; here the user is told.
    if (!settings.replayGainEnabled && !settings.renameFiles && !settings.renameFolders &&
        !settings.downloadCovers) {
        if (why)
            *why = tr("--no-gain leaves nothing to do: add --rename-files, --rename-folders or "
                      "--covers.");
        return false;
    }
    return pathsExist();
}
