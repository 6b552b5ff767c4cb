/*
 * Turns the command line into a CliOptions with parse() and lays that over a RunSettings with
 * applyTo(). parse() neither prints nor exits: help, version and usage errors come back in action
 * and message, and a choice that was not given stays empty or false. applyTo() expects settings
 * that already hold the defaults, overwrites what the command line asked for, and sets the rename
 * preview and the kept folders whatever was given. It then judges the merged result. Checks of one
 * argument, or of two that clash, therefore sit in parse(); checks that depend on the stored
 * settings sit in applyTo().
 */
#include "clioptions.h"

#include "base/appinfo.h"
#include "rename/nametemplate.h"
#include "settings/settingsrules.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

namespace {

// The cover services the program knows, by index, with the names --service takes.
struct ServiceName {
    // Written in lower case without spaces, because serviceOf() brings what the user typed to that
    // form before it compares; an entry in any other form would not be found.
    const char* name;
    int service;
};
// Two names may share an index: "musicbrainz" and "coverartarchive" both give 2, so six entries
// cover the indexes 0 to 4.
constexpr ServiceName serviceNames[] = {
    {"amazon", 0},          {"google", 1}, {"musicbrainz", 2},
    {"coverartarchive", 2}, {"itunes", 3}, {"deezer", 4},
};
// Counts the distinct indexes above, not the entries, and is kept by hand. serviceOf() takes
// numbers below it and the --service refusal prints it less one, so a new service needs this
// raised together with its table entry.
constexpr int coverServices = 5;

// A template's placeholders the program does not know, as the refusal names them.
bool templateKnown(const QString& text, bool forFolder, const QString& option, QString* why) {
    // forFolder is handed on to both NameTemplate calls, so the refusal lists the placeholders of
    // the same kind of template that was checked.
    const QStringList unknown = NameTemplate::unknownPlaceholders(text, forFolder);
    if (unknown.isEmpty())
        return true;
    // A null why asks for the verdict alone. The three texts go in through one arg() call, which
    // fills all the markers in a single pass: a "%1" inside the user's placeholder is printed as
    // it stands and not filled in again.
    if (why)
        *why = CliOptions::tr("%1 holds an unknown placeholder: %2. Known: %3.")
                   .arg(option, unknown.join(QStringLiteral(", ")),
                        NameTemplate::knownPlaceholders(NameTemplate::Placeholders::translated(),
                                                        forFolder)
                            .join(QStringLiteral(", ")));
    return false;
}

} // namespace

// Gives the index of a service named by number or by name, or -1 when there is none. "3" gives 3,
// "5" gives -1, and "Cover Art Archive" becomes "coverartarchive" and gives 2.
int CliOptions::serviceOf(const QString& value) {
    bool ok = false;
    const int number = value.toInt(&ok);
    // Text that reads as a number is settled here and is not tried as a name. A number too large
    // for an int fails the conversion, goes on to the names, matches none and ends as -1 too.
    if (ok)
        return number >= 0 && number < coverServices ? number : -1;
    QString name = value.toLower();
    name.remove(QLatin1Char(' '));
    for (const ServiceName& known : serviceNames) {
        if (name == QLatin1String(known.name))
            return known.service;
    }
    return -1;
}

// Expects the program's name as the first argument, as QCoreApplication::arguments() gives it. The
// checks run in order and the first failure ends the parse, so a caller looks at action before it
// uses anything else.
CliOptions CliOptions::parse(const QStringList& arguments) {
    CliOptions options;
    QCommandLineParser parser;
    parser.setApplicationDescription(
        tr("Brings the loudness of music files to one level with ReplayGain, then renames them "
           "and their album folders from their tags and fetches cover art, as dropping them "
           "on the Sonvel window does. The defaults come from Sonvel's settings."));
    // Added as an ordinary option and answered further down, because parse() of the Qt parser,
    // unlike process(), does not act on help or version by itself.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  tr("Shows this help."));
    // Has the long name alone, so "-v" is an unknown option and ends as a usage error.
    const QCommandLineOption version(QStringLiteral("version"), tr("Shows the version."));
    const QCommandLineOption track(QStringLiteral("track"), tr("Gains every file on its own."));
    const QCommandLineOption album(QStringLiteral("album"), tr("Gains the files as albums."));
    const QCommandLineOption albumsByTags(
        QStringLiteral("albums-by-tags"),
        tr("Album mode: splits a folder of several albums by the album its files' tags name."));
    const QCommandLineOption albumPerFolder(
        QStringLiteral("album-per-folder"),
        tr("Album mode: the files of one folder (with its \"CD 1\", \"CD 2\" subfolders) are "
           "one album."));
    const QCommandLineOption noAlbumPerFolder(
        QStringLiteral("no-album-per-folder"),
        tr("Album mode: all files of a run are one album, whatever their folders."));
    // The third argument, the value's name, is what makes an option take a value; without it the
    // option is a plain switch. The parser itself then refuses the option when its value is
    // missing, before the range check below is reached.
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
    const QCommandLineOption refetchCovers(
        QStringLiteral("refetch-covers"),
        tr("Fetches a cover even for an album that has a picture of its own (a folder.jpg, or a "
           "front cover in every file). A cover.jpg is never replaced."));
    const QCommandLineOption fileTemplate(QStringLiteral("file-template"),
                                          tr("Template of the new file names."),
                                          QStringLiteral("TEXT"));
    const QCommandLineOption folderTemplate(QStringLiteral("folder-template"),
                                            tr("Template of the new folder names."),
                                            QStringLiteral("TEXT"));
    const QCommandLineOption service(
        QStringLiteral("service"),
        tr("The cover service: amazon, google, musicbrainz, itunes or deezer, or its number in "
           "the preferences (counting from 0)."),
        QStringLiteral("NAME"));
    const QCommandLineOption coverSize(QStringLiteral("cover-size"),
                                       tr("The cover size asked of the services."),
                                       QStringLiteral("standard|large|largest"));
    const QCommandLineOption fallback(QStringLiteral("cover-fallback"),
                                      tr("Asks the other services when the chosen one finds no "
                                         "cover."));
    const QCommandLineOption noFallback(QStringLiteral("no-cover-fallback"),
                                        tr("Asks the chosen cover service only."));
    const QCommandLineOption truePeak(QStringLiteral("true-peak"),
                                      tr("The scanner measures the true peak, not only the "
                                         "sample peak."));
    const QCommandLineOption noTruePeak(QStringLiteral("no-true-peak"),
                                        tr("The scanner measures the sample peak."));
    const QCommandLineOption portable(QStringLiteral("portable-names"),
                                      tr("Keeps new names to what FAT, exFAT and NTFS accept."));
    const QCommandLineOption noPortable(QStringLiteral("no-portable-names"),
                                        tr("New names may hold any character this file system "
                                           "takes."));
    const QCommandLineOption preview(QStringLiteral("preview"),
                                     tr("Prints the planned renames and asks on the terminal "
                                        "before any is done; anything but \"y\" cancels the "
                                        "run."));
    const QCommandLineOption givenFolders(QStringLiteral("rename-given-folders"),
                                          tr("Renames the folders named on the command line "
                                             "too; by default they keep their names."));
    const QCommandLineOption mp3gain(QStringLiteral("mp3gain"), tr("The mp3gain program."),
                                     QStringLiteral("PATH"));
    const QCommandLineOption aacgain(QStringLiteral("aacgain"), tr("The aacgain program."),
                                     QStringLiteral("PATH"));
    const QCommandLineOption vorbisgain(QStringLiteral("vorbisgain"), tr("The vorbisgain program."),
                                        QStringLiteral("PATH"));
    const QCommandLineOption metaflac(QStringLiteral("metaflac"), tr("The metaflac program."),
                                      QStringLiteral("PATH"));
    const QCommandLineOption json(QStringLiteral("json"),
                                  tr("Prints the summary as one JSON object on stdout."));
    const QCommandLineOption jobs(QStringLiteral("jobs"),
                                  tr("How many gain tools run at once, 1 to 16."),
                                  QStringLiteral("N"));
    const QCommandLineOption logSkipped(QStringLiteral("log-skipped"),
                                        tr("Also logs the files that were gained already."));
    const QCommandLineOption quiet({QStringLiteral("q"), QStringLiteral("quiet")},
                                   tr("Shows no progress, and only the failures of the log."));
    const QCommandLineOption undo(QStringLiteral("undo"),
                                  tr("Undoes the last run: its renames of files and folders, the "
                                     "gain it wrote, the pictures it put into files, and the "
                                     "covers it saved that are unchanged."));
    const QCommandLineOption list(QStringLiteral("list"),
                                  tr("With --undo: lists the runs that can be undone."));
    const QCommandLineOption dryRun(
        QStringLiteral("dry-run"),
        tr("Changes nothing: prints the renames a run would do, one \"old -> new\" line each, "
           "and, with gain on, measures every file with Sonvel's scanner and prints the gain it "
           "would write (--report writes the table). No gain, no covers, no rename, no "
           "journal."));
    // An option works once it is in this list: isSet() on one that was not added warns and returns
    // false. A new option thus needs its declaration, its place here and its reading below. The
    // order here is also the order of the help text.
    parser.addOptions({help,
                       version,
                       track,
                       album,
                       albumsByTags,
                       albumPerFolder,
                       noAlbumPerFolder,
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
                       refetchCovers,
                       fileTemplate,
                       folderTemplate,
                       service,
                       coverSize,
                       fallback,
                       noFallback,
                       truePeak,
                       noTruePeak,
                       portable,
                       noPortable,
                       preview,
                       givenFolders,
                       mp3gain,
                       aacgain,
                       vorbisgain,
                       metaflac,
                       json,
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
    // This feeds the help text and its usage line; the parser does not insist on a path because of
    // it. The check near the end of this function does that, since --undo must be able to go
    // without one.
    parser.addPositionalArgument(QStringLiteral("PATH"), tr("Folders and files to work on."),
                                 QStringLiteral("PATH..."));

    // Captures options by reference and returns a copy, so every refusal is one return statement.
    // Fields read before the failure keep their values in that copy, but they describe a command
    // line that was turned down.
    auto usageError = [&](const QString& why) {
        options.action = Action::UsageError;
        options.message = why;
        return options;
    };

    // The window's switch reads as seven short options here; say what does its job.
    if (arguments.mid(1).contains(QStringLiteral("-GainOnly")))
        return usageError(tr("-GainOnly is the window's switch; here --no-rename-files "
                             "--no-rename-folders --no-covers gain only."));
    // Unknown options and missing values fail here, ahead of help: "--help" beside a misspelt
    // option gives the error, not the help.
    if (!parser.parse(arguments))
        return usageError(parser.errorText());
    // Help and version are answered before any value is looked at, so "--help --volume 5" still
    // shows the help. helpText() describes the options added so far, which is why this stands
    // after both addOptions() calls.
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
    // trackMode stays empty when neither switch was given, and applyTo() then leaves the stored
    // mode alone. False is a choice of its own here: it means --album.
    if (parser.isSet(track))
        options.trackMode = true;
    if (parser.isSet(album))
        options.trackMode = false;
    if (parser.isSet(volume)) {
        bool ok = false;
        // toInt() takes whole numbers only, so "89.5" is refused like "100" is. When an option is
        // given more than once, value() returns the last one: "--volume 85 --volume 90" gives 90.
        const int value = parser.value(volume).toInt(&ok);
        if (!ok || value < 80 || value > 99)
            return usageError(tr("--volume takes a whole number from 80 to 99."));
        options.volume = value;
    }
    if (parser.isSet(method)) {
        // The words are compared exactly as typed, here and for the other options that take a
        // fixed set of words: "Scan" is refused, while --service accepts any case.
        const QString value = parser.value(method);
        if (value == QLatin1String("tools"))
            options.method = RunSettings::GainMethod::Tools;
        else if (value == QLatin1String("scan"))
            options.method = RunSettings::GainMethod::Scanner;
        else
            return usageError(tr("--method takes \"tools\" or \"scan\"."));
    }
    // applyTo() does not carry this over: the report path, json, quiet, undo and list stay in
    // CliOptions for the caller to read.
    if (parser.isSet(report))
        options.reportPath = parser.value(report);
    if (parser.isSet(service)) {
        const int value = serviceOf(parser.value(service));
        if (value < 0)
            return usageError(tr("--service takes amazon, google, musicbrainz, itunes, deezer or "
                                 "a number from 0 to %1.")
                                  .arg(coverServices - 1));
        options.service = value;
    }
    if (parser.isSet(coverSize)) {
        const QString value = parser.value(coverSize);
        if (value == QLatin1String("standard"))
            options.coverSize = RunSettings::CoverSize::Standard;
        else if (value == QLatin1String("large"))
            options.coverSize = RunSettings::CoverSize::Large;
        else if (value == QLatin1String("largest"))
            options.coverSize = RunSettings::CoverSize::Largest;
        else
            return usageError(tr("--cover-size takes \"standard\", \"large\" or \"largest\"."));
    }
    // A switch and its --no- twin: the one given, neither, or a usage error.
    bool twins = false;
    // Gives into a value only when one of the pair was given: "--no-true-peak" alone makes it
    // false, "--true-peak" alone true, and neither leaves it empty so that the stored setting
    // holds. A lambda cannot return from parse(), so a clash is noted in twins and refused once
    // after the last call.
    const auto either = [&](const QCommandLineOption& on, const QCommandLineOption& off,
                            std::optional<bool>& into) {
        if (parser.isSet(on) && parser.isSet(off))
            twins = true;
        else if (parser.isSet(on) || parser.isSet(off))
            into = parser.isSet(on);
    };
    either(fallback, noFallback, options.coverFallback);
    either(truePeak, noTruePeak, options.truePeak);
    either(portable, noPortable, options.portableNames);
    if (twins)
        return usageError(tr("An option and its --no- twin exclude each other."));
    options.preview = parser.isSet(preview);
    options.renameGivenFolders = parser.isSet(givenFolders);
    options.json = parser.isSet(json);
    // Takes the path unchecked; whether a program is there is found out in applyTo().
    const auto toolPath = [&](const QCommandLineOption& option, std::optional<QString>& into) {
        if (parser.isSet(option))
            into = parser.value(option);
    };
    toolPath(mp3gain, options.mp3gain);
    toolPath(aacgain, options.aacgain);
    toolPath(vorbisgain, options.vorbisgain);
    toolPath(metaflac, options.metaflac);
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
        // The parsing and the range belong to SettingsRules; an empty result stands for text it
        // did not accept. The test below must look at the optional itself, since 0 dB is a valid
        // limit.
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
    // The templates are stored without a check of their placeholders. Whether they matter depends
    // on renaming being on, which the stored settings decide as well, so applyTo() checks them
    // after the merge.
    if (parser.isSet(fileTemplate))
        options.fileTemplate = parser.value(fileTemplate);
    if (parser.isSet(folderTemplate))
        options.folderTemplate = parser.value(folderTemplate);
    // In these plain switches false means "not given", not "off". That is why turning a stored
    // setting off takes a separate --no- field, and why a new switch of this kind needs both
    // fields and a line in the clash check below.
    options.noGain = parser.isSet(noGain);
    options.renameFiles = parser.isSet(renameFiles);
    options.renameFolders = parser.isSet(renameFolders);
    options.covers = parser.isSet(covers);
    options.noRenameFiles = parser.isSet(noRenameFiles);
    options.noRenameFolders = parser.isSet(noRenameFolders);
    options.noCovers = parser.isSet(noCovers);
    options.embedCovers = parser.isSet(embedCovers);
    options.refetchCovers = parser.isSet(refetchCovers);
    options.albumsByTags = parser.isSet(albumsByTags);
    // This pair goes into an optional like those handled by either(), but is read after its twins
    // check, so it brings its own.
    if (parser.isSet(albumPerFolder) && parser.isSet(noAlbumPerFolder))
        return usageError(tr("An option and its --no- twin exclude each other."));
    if (parser.isSet(albumPerFolder) || parser.isSet(noAlbumPerFolder))
        options.albumPerFolder = parser.isSet(albumPerFolder);
    // --embed-covers and --refetch-covers count as asking for covers, so each of them clashes with
    // --no-covers just as --covers does. Past this point at most one side of each pair is set,
    // which applyTo() builds on.
    if ((options.renameFiles && options.noRenameFiles) ||
        (options.renameFolders && options.noRenameFolders) ||
        ((options.covers || options.embedCovers || options.refetchCovers) && options.noCovers))
        return usageError(tr("An option and its --no- twin exclude each other."));
    options.logSkipped = parser.isSet(logSkipped);
    options.quiet = parser.isSet(quiet);
    options.undo = parser.isSet(undo);
    options.list = parser.isSet(list);
    options.dryRun = parser.isSet(dryRun);
    // Whatever is not an option or an option's value ends up here. A path that begins with "-" has
    // to follow a bare "--", which ends the options.
    options.paths = parser.positionalArguments();
    if (options.list && !options.undo)
        return usageError(tr("--list goes with --undo."));
    if (options.undo && options.dryRun)
        return usageError(tr("--dry-run does not go with --undo."));
    if (options.preview && options.dryRun)
        return usageError(tr("--preview does not go with --dry-run, which only prints the "
                             "plan."));
    // Leaves before the demand for a path. The value checks above have run by then, so "--undo
    // --volume 5" is still refused for its volume.
    if (options.undo) {
        if (!options.paths.isEmpty())
            return usageError(tr("--undo takes no paths: it undoes the last run."));
        return options;
    }
    if (options.paths.isEmpty())
        return usageError(tr("Name at least one folder or file."));
    // On success action and message are untouched and keep their initial values.
    return options;
}

// Returns false with the reason in why, which may be null. The settings are changed as it goes and
// not put back, so after a false they are a half-merged mix that no run should use. Optionals are
// tested for being set, not for their content: an album mode of false is applied, an empty one is
// skipped.
bool CliOptions::applyTo(RunSettings& settings, QString* why) const {
    // What there is to do comes first, then whether the paths are there.
    const auto pathsExist = [this, why] {
        // Stops at the first missing path and names that one alone. Relative paths are looked up
        // from the working directory.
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
    if (albumsByTags)
        settings.albumsByTags = true;
    if (albumPerFolder)
        settings.albumPerFolder = *albumPerFolder;
    // This can only switch gaining off: settings that already have it off stay that way, whatever
    // gain options were given.
    if (noGain)
        settings.replayGainEnabled = false;
    if (method)
        settings.gainMethod = *method;
    if (clipping)
        settings.clipping = *clipping;
    // Assigned whole, without the "*" of its neighbours, so the field in the settings takes the
    // optional itself.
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
    // The --no- switches come after their twins, so off would win if a CliOptions not made by
    // parse() had both set; parse() refuses that pair.
    if (noRenameFiles)
        settings.renameFiles = false;
    if (noRenameFolders)
        settings.renameFolders = false;
    // Embedding is cleared together with the download: a stored wish to embed must not outlive
    // --no-covers.
    if (noCovers) {
        settings.downloadCovers = false;
        settings.embedCovers = false;
    }
    // Embedding needs a picture to embed, so this turns the download on even where the settings
    // have it off and --covers was not given.
    if (embedCovers) {
        settings.downloadCovers = true;
        settings.embedCovers = true;
    }
    if (refetchCovers)
        settings.refetchCovers = true;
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
    if (truePeak)
        settings.truePeak = *truePeak;
    if (coverFallback)
        settings.coverFallback = *coverFallback;
    if (coverSize)
        settings.coverSize = *coverSize;
    if (portableNames)
        settings.portableNames = *portableNames;
    // Path and found flag change together, so that the flag speaks of the path beside it. A tool
    // that was not named keeps both stored values. A named program that is missing is no error
    // here: the path is taken and found becomes false.
    const auto setTool = [](const std::optional<QString>& given, QString& path, bool& found) {
        if (!given)
            return;
        path = *given;
        found = SettingsRules::toolPresent(path);
    };
    setTool(mp3gain, settings.tools.mp3gain, settings.tools.mp3gainFound);
    setTool(aacgain, settings.tools.aacgain, settings.tools.aacgainFound);
    setTool(vorbisgain, settings.tools.vorbisgain, settings.tools.vorbisgainFound);
    setTool(metaflac, settings.tools.metaflac, settings.tools.metaflacFound);
    // Nobody answers the window's preview here: the settings' choice is the window's. The
    // terminal's preview is asked for by --preview alone.
    settings.previewRenames = preview;
    // A nightly run over a folder must find that folder again the next night.
    settings.keptFolders.clear();
    // Folders are kept by absolute path: "Music" given in /srv becomes /srv/Music. Files named on
    // the command line are not listed, so they can still be renamed. The list was emptied first,
    // so with --rename-given-folders it stays empty.
    if (!renameGivenFolders) {
        for (const QString& path : std::as_const(paths)) {
            if (QFileInfo(path).isDir())
                settings.keptFolders.append(QFileInfo(path).absoluteFilePath());
        }
    }
    // A template that would put a placeholder's name into the names is refused before any
    // file is touched.
    if (settings.renameFiles &&
        !templateKnown(settings.fileTemplate, false, QStringLiteral("--file-template"), why))
        return false;
    // Both checks look at the merged template and run only when that kind of renaming is on. A
    // template from the settings can therefore be refused too, under the option's name, while a
    // bad --folder-template passes when folders are not renamed.
    if (settings.renameFolders &&
        !templateKnown(settings.folderTemplate, true, QStringLiteral("--folder-template"), why))
        return false;
    // Comes after the template checks, so a dry run refuses the same templates a real run would.
    if (dryRun) {
        // Nothing is fetched or written: the gain measures only, the renames are planned.
        settings.downloadCovers = false;
        // Cleared along with the download, overriding what --covers or --embed-covers set above.
        settings.embedCovers = false;
        // Follows the merged gain switch: with --no-gain there is nothing to measure, and the run
        // only plans names.
        settings.measureOnly = settings.replayGainEnabled;
        // Replaces the value taken from --preview above, which is false here because parse()
        // refuses --preview with --dry-run. Without any renaming there is no plan to show, so it
        // stays false.
        settings.previewRenames = settings.renameFiles || settings.renameFolders;
        // Covers do not count as a job in a dry run, as they were just switched off: "--dry-run
        // --no-gain --covers" with both renames off is refused here, while the same line without
        // --dry-run passes the check below.
        if (!settings.replayGainEnabled && !settings.renameFiles && !settings.renameFolders) {
            if (why)
                *why = tr("--dry-run shows the gain and the renames: --no-gain leaves it "
                          "nothing; add --rename-files or --rename-folders.");
            return false;
        }
        // Returns here because the check below counts covers as a job and its advice names
        // --covers, which does not help a dry run.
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
    // Reached when there is a job to do, so a command line with both faults is told about the
    // missing job first.
    return pathsExist();
}
