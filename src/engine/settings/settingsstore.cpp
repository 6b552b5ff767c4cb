/*
 * Moves settings between a QSettings object and a Stored value by walking one table, in which each
 * row ties a key to a getter, a setter and a default. load runs every setter, with the default
 * standing in for a missing key, and then checks the four tool paths together, since a path and
 * its found flag depend on what is on disk. save runs the getters and skips the read-only rows.
 * Values that need judging go through SettingsRules or a check in the row itself, so a new setting
 * usually needs just a field and a row.
 */
#include "settings/settingsstore.h"

#include "settings/settingsrules.h"

#include <QCoreApplication>
#include <QDate>

namespace {

// The templates a new settings file starts with, in the placeholders of the user's language
// (the renamer reads the English ones and the translated ones alike).
QVariant defaultFolderTemplate() {
    // Translated at the moment of the call, so the translator has to be installed before load()
    // for a new file to get the placeholders in the user's language.
    return QCoreApplication::translate("renameFiles", "%Artist - %Album");
}
QVariant defaultFileTemplate() {
    return QCoreApplication::translate("renameFiles", "%Artist - %Song");
}

using SettingsStore::Stored;

using Getter = QVariant (*)(const Stored&);
using Setter = void (*)(Stored&, const QVariant&);
using Fallback = QVariant (*)();

/// One key of the settings file, the field it belongs to and its default.
struct Row {
    // A slash in the key puts it in a group: "CoverHosts/store" is the key store under
    // [CoverHosts] in an INI file.
    const char* key;
    // Plain function pointers suffice because the lambdas in the table capture nothing; one that
    // captures would not convert.
    Getter get;
    Setter set;
    // A function rather than a value, because some defaults are known only at load time: today's
    // date, the translated templates and the current default tool paths.
    Fallback fallback;
    /// Read only: a key the person or a test sets in the file, never written back.
    bool readOnly = false;
};

// Expands to two lambdas with a comma between them, so one use fills both get and set of a Row, in
// that order.
#define SONVEL_TEXT(field)                                                                         \
    [](const Stored& c) { return QVariant(c.field); },                                             \
        [](Stored& c, const QVariant& v) { c.field = v.toString(); }
// A cover host: read, never written, its default the service's own.
#define SONVEL_HOST(key, field)                                                                    \
    {                                                                                              \
        "CoverHosts/" key, SONVEL_TEXT(run.coverHosts.field),                                      \
            [] { return QVariant(CoverHosts().field); }, true                                      \
    }
// No range is checked here, and text that is no number is read as 0, not as the row's default,
// which stands in only for a missing key.
#define SONVEL_INT(field)                                                                          \
    [](const Stored& c) { return QVariant(c.field); },                                             \
        [](Stored& c, const QVariant& v) { c.field = v.toInt(); }
// QVariant reads the text "false" and "0", as well as empty text, as false and other text as true,
// so the words an INI file holds work as they stand.
#define SONVEL_BOOL(field)                                                                         \
    [](const Stored& c) { return QVariant(c.field); },                                             \
        [](Stored& c, const QVariant& v) { c.field = v.toBool(); }
// A value read through one of SettingsRules' checks, so that a hand-edited file cannot give
// a volume that silences the audio or statistics that make no sense.
#define SONVEL_CHECKED(field, check)                                                               \
    [](const Stored& c) { return QVariant(c.field); },                                             \
        [](Stored& c, const QVariant& v) { c.field = check; }
// Indexed by SettingsRules::Tool, so the default list must keep that order and hold an entry for
// each of the four tools.
QVariant toolDefault(int tool) {
    return SettingsStore::defaultToolPaths().at(tool);
}

// The keys in the order they are read. The window's geometry ("windowGeometrie") is the
// window's own and is read and written beside them.
const Row rows[] = {
    {"MP3Gain", SONVEL_TEXT(run.tools.mp3gain), [] { return toolDefault(SettingsRules::MP3Gain); }},
    {"aacgain", SONVEL_TEXT(run.tools.aacgain), [] { return toolDefault(SettingsRules::AACGain); }},
    {"VorbisGain", SONVEL_TEXT(run.tools.vorbisgain),
     [] { return toolDefault(SettingsRules::VorbisGain); }},
    {"FlacGain", SONVEL_TEXT(run.tools.metaflac),
     [] { return toolDefault(SettingsRules::Metaflac); }},
    {"Volume", SONVEL_CHECKED(run.targetVolume, SettingsRules::targetVolume(v)),
     [] { return QVariant(89); }},
    {"TrackGain", SONVEL_BOOL(run.trackGainMode), [] { return QVariant(true); }},
    {"ShowBrowser", SONVEL_BOOL(run.showBrowser), [] { return QVariant(false); }},
    {"installDate",
     SONVEL_CHECKED(statistics.installDate, SettingsRules::installDate(v, QDate::currentDate())),
     [] { return QVariant(QDate::currentDate()); }},
    {"filesGained", SONVEL_CHECKED(statistics.filesGained, SettingsRules::statisticsCount(v)),
     [] { return QVariant(0); }},
    {"filesProcessed", SONVEL_CHECKED(statistics.filesProcessed, SettingsRules::statisticsCount(v)),
     [] { return QVariant(0); }},
    {"isLogSkippedFiles", SONVEL_BOOL(run.logSkippedFiles), [] { return QVariant(false); }},
    {"isAutoExit", SONVEL_BOOL(run.autoExit), [] { return QVariant(false); }},
    {"isReplayGain", SONVEL_BOOL(run.replayGainEnabled), [] { return QVariant(true); }},
    {"isAutorenameFolder", SONVEL_BOOL(run.renameFolders), [] { return QVariant(false); }},
    {"isAutorenameFiles", SONVEL_BOOL(run.renameFiles), [] { return QVariant(false); }},
    {"isDownloadCovers", SONVEL_BOOL(run.downloadCovers), [] { return QVariant(false); }},
    // A fresh settings file starts with a service that answers programs today.
    {"SearchEngine", SONVEL_INT(run.searchEngine), [] { return QVariant(2); }},
    {"TemplateFolderRename", SONVEL_TEXT(run.folderTemplate), defaultFolderTemplate},
    {"TemplateFileRename", SONVEL_TEXT(run.fileTemplate), defaultFileTemplate},
    {"coverFallback", SONVEL_BOOL(run.coverFallback), [] { return QVariant(true); }},
    {"parallelJobs", SONVEL_CHECKED(run.parallelJobs, SettingsRules::parallelJobs(v)),
     [] { return QVariant(); }},
    {"albumPerFolder", SONVEL_CHECKED(run.albumPerFolder, SettingsRules::albumPerFolder(v)),
     [] { return QVariant(); }},
    {"previewRenames", SONVEL_BOOL(run.previewRenames), [] { return QVariant(false); }},
    {"gainMethod", [](const Stored& c) { return QVariant(int(c.run.gainMethod)); },
     [](Stored& c, const QVariant& v) {
         // Only 1 selects the scanner; any other number, and text that is no number, falls back to
         // the tools.
         c.run.gainMethod =
             v.toInt() == 1 ? RunSettings::GainMethod::Scanner : RunSettings::GainMethod::Tools;
     },
     [] { return QVariant(0); }},
    {"truePeak", SONVEL_BOOL(run.truePeak), [] { return QVariant(false); }},
    {"portableNames", SONVEL_BOOL(run.portableNames), [] { return QVariant(true); }},
    {"embedCovers", SONVEL_BOOL(run.embedCovers), [] { return QVariant(false); }},
    {"coverSize", [](const Stored& c) { return QVariant(int(c.run.coverSize)); },
     [](Stored& c, const QVariant& v) {
         const int size = v.toInt();
         // Checked before the cast, which would otherwise let a 7 through as a value without an
         // enumerator; 7 is read as Standard.
         c.run.coverSize = size >= 0 && size <= 2 ? RunSettings::CoverSize(size)
                                                  : RunSettings::CoverSize::Standard;
     },
     [] { return QVariant(0); }},
    {"refetchCovers", SONVEL_BOOL(run.refetchCovers), [] { return QVariant(false); }},
    {"albumsByTags", SONVEL_BOOL(run.albumsByTags), [] { return QVariant(false); }},
    // The scanner's clipping prevention, its Opus gain and its ID3v2 version.
    {"clipping", [](const Stored& c) { return QVariant(int(c.run.clipping)); },
     [](Stored& c, const QVariant& v) {
         const int mode = v.toInt();
         // A number outside 0 to 2 gets the same mode as a missing key, whose default is 1.
         c.run.clipping = mode >= 0 && mode <= 2 ? RunSettings::Clipping(mode)
                                                 : RunSettings::Clipping::PositiveGains;
     },
     [] { return QVariant(1); }},
    {"maxPeak",
     // Empty: the scanner's standard limit.
     [](const Stored& c) { return c.run.maxPeak ? QVariant(*c.run.maxPeak) : QVariant(QString()); },
     [](Stored& c, const QVariant& v) { c.run.maxPeak = SettingsRules::maxPeak(v); },
     [] { return QVariant(); }},
    {"opusGain", [](const Stored& c) { return QVariant(int(c.run.opusGain)); },
     [](Stored& c, const QVariant& v) {
         const int mode = v.toInt();
         c.run.opusGain =
             mode >= 0 && mode <= 2 ? RunSettings::OpusGain(mode) : RunSettings::OpusGain::R128;
     },
     [] { return QVariant(0); }},
    {"id3Version", [](const Stored& c) { return QVariant(int(c.run.id3Version)); },
     [](Stored& c, const QVariant& v) {
         const int version = v.toInt();
         // The valid numbers are 0, 3 and 4, so they are compared one by one: a range check from 0
         // to 4 would let 1 and 2 through.
         c.run.id3Version = version == 3 || version == 4 ? RunSettings::Id3Version(version)
                                                         : RunSettings::Id3Version::Keep;
     },
     [] { return QVariant(0); }},
    // Where the cover services are.
    SONVEL_HOST("store", store),
    SONVEL_HOST("storeImages", storeImages),
    SONVEL_HOST("imageSearch", imageSearch),
    SONVEL_HOST("musicbrainz", musicBrainz),
    SONVEL_HOST("coverartarchive", coverArtArchive),
    SONVEL_HOST("itunes", iTunes),
    SONVEL_HOST("deezer", deezer),
};

#undef SONVEL_HOST
#undef SONVEL_TEXT
#undef SONVEL_INT
#undef SONVEL_BOOL
#undef SONVEL_CHECKED

} // namespace

namespace SettingsStore {

// Hands out the list itself, not a copy: a caller that assigns to it changes the defaults for each
// later load(), both in the table's fallbacks and in the tool check. The list is filled on the
// first call.
QStringList& defaultToolPaths() {
    static QStringList paths = SettingsRules::standardToolPaths();
    return paths;
}

// Lists the read-only keys too, in table order, so this is what load() reads and not only what
// save() writes.
QStringList keys() {
    QStringList list;
    for (const Row& row : rows)
        list << QLatin1String(row.key);
    return list;
}

// Returns whether a gain tool was found, not whether reading worked. Fields without a row, such as
// measureOnly and keptFolders, keep what the caller had in them.
bool load(Stored& stored, QSettings& settings) {
    // The fallback is evaluated for every row, even when the key is there. For parallelJobs,
    // albumPerFolder and maxPeak it is an invalid QVariant, which leaves the default to the
    // SettingsRules function: a missing parallelJobs becomes the ideal thread count, held to
    // 1..16.
    for (const Row& row : rows)
        row.set(stored, settings.value(QLatin1String(row.key), row.fallback()));

    // Has to follow the loop, which fills in the configured paths. If mp3gain names a file that is
    // gone, its path becomes the default one, and mp3gainFound then tells whether a file exists
    // there.
    RunSettings::Tools& tool = stored.run.tools;
    // The four paths are listed in the order of SettingsRules::Tool, because the results are
    // picked out below by those positions.
    const QList<SettingsRules::ToolCheck> tools = SettingsRules::checkTools(
        {tool.mp3gain, tool.aacgain, tool.vorbisgain, tool.metaflac}, defaultToolPaths());
    tool.mp3gain = tools.at(SettingsRules::MP3Gain).path;
    tool.aacgain = tools.at(SettingsRules::AACGain).path;
    tool.vorbisgain = tools.at(SettingsRules::VorbisGain).path;
    tool.metaflac = tools.at(SettingsRules::Metaflac).path;
    tool.mp3gainFound = tools.at(SettingsRules::MP3Gain).found;
    tool.aacgainFound = tools.at(SettingsRules::AACGain).found;
    tool.vorbisgainFound = tools.at(SettingsRules::VorbisGain).found;
    tool.metaflacFound = tools.at(SettingsRules::Metaflac).found;
    return SettingsRules::anyGainToolFound(tools);
}

// Writes the values as load() settled them, defaults included: a missing parallelJobs read as 8 on
// an eight-thread machine is stored as 8 and no longer follows the thread count. A replaced tool
// path is stored the same way.
QSettings::Status save(const Stored& stored, QSettings& settings) {
    for (const Row& row : rows) {
        // Skipping the row leaves an entry already in the file as it is, and keeps a default host
        // from being written and so fixed there.
        if (!row.readOnly)
            settings.setValue(QLatin1String(row.key), row.get(stored));
    }
    // setValue may only change the values in memory; sync writes them out, so the status is asked
    // afterwards, when a failed write can show in it.
    settings.sync();
    return settings.status();
}

} // namespace SettingsStore
