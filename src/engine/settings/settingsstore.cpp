#include "settings/settingsstore.h"

#include "rename/nametemplate.h"
#include "run/core.h"
#include "settings/settingsrules.h"

#include <QDate>

namespace {

using Getter = QVariant (*)(const Core&);
using Setter = void (*)(Core&, const QVariant&);
using Fallback = QVariant (*)();

/// One key of the settings file, the field of the run state it belongs to and its default.
struct Row {
    const char* key;
    Getter get;
    Setter set;
    Fallback fallback;
};

#define SONVEL_TEXT(field)                                                                         \
    [](const Core& c) { return QVariant(c.field); },                                               \
        [](Core& c, const QVariant& v) { c.field = v.toString(); }
#define SONVEL_INT(field)                                                                          \
    [](const Core& c) { return QVariant(c.field); },                                               \
        [](Core& c, const QVariant& v) { c.field = v.toInt(); }
#define SONVEL_BOOL(field)                                                                         \
    [](const Core& c) { return QVariant(c.field); },                                               \
        [](Core& c, const QVariant& v) { c.field = v.toBool(); }
// A value read through one of SettingsRules' checks, so that a hand-edited file cannot give
// a volume that silences the audio or statistics that make no sense.
#define SONVEL_CHECKED(field, check)                                                               \
    [](const Core& c) { return QVariant(c.field); },                                               \
        [](Core& c, const QVariant& v) { c.field = check; }
QVariant toolDefault(int tool) {
    return SettingsStore::defaultToolPaths().at(tool);
}

// The keys in the order they are read. The window's geometry ("windowGeometrie") is the
// window's own and is read and written beside them.
const Row rows[] = {
    {"MP3Gain", SONVEL_TEXT(mp3GainPath), [] { return toolDefault(SettingsRules::MP3Gain); }},
    {"aacgain", SONVEL_TEXT(aacGainPath), [] { return toolDefault(SettingsRules::AACGain); }},
    {"VorbisGain", SONVEL_TEXT(vorbisGainPath),
     [] { return toolDefault(SettingsRules::VorbisGain); }},
    {"FlacGain", SONVEL_TEXT(metaflacPath), [] { return toolDefault(SettingsRules::Metaflac); }},
    {"Volume", SONVEL_CHECKED(targetVolume, SettingsRules::targetVolume(v)),
     [] { return QVariant(89); }},
    {"TrackGain", SONVEL_BOOL(trackGainMode), [] { return QVariant(true); }},
    {"ShowBrowser", SONVEL_BOOL(showBrowser), [] { return QVariant(false); }},
    {"installDate",
     SONVEL_CHECKED(installDate, SettingsRules::installDate(v, QDate::currentDate())),
     [] { return QVariant(QDate::currentDate()); }},
    {"filesGained", SONVEL_CHECKED(totalFilesGained, SettingsRules::statisticsCount(v)),
     [] { return QVariant(0); }},
    {"filesProcessed", SONVEL_CHECKED(totalFilesProcessed, SettingsRules::statisticsCount(v)),
     [] { return QVariant(0); }},
    {"isLogSkippedFiles", SONVEL_BOOL(logSkippedFiles), [] { return QVariant(false); }},
    {"isAutoExit", SONVEL_BOOL(autoExit), [] { return QVariant(false); }},
    {"isReplayGain", SONVEL_BOOL(replayGainEnabled), [] { return QVariant(true); }},
    {"isAutorenameFolder", SONVEL_BOOL(autorenameFolders), [] { return QVariant(false); }},
    {"isAutorenameFiles", SONVEL_BOOL(autorenameFiles), [] { return QVariant(false); }},
    {"isDownloadCovers", SONVEL_BOOL(downloadCovers), [] { return QVariant(false); }},
    // A fresh settings file starts with a service that answers programs today.
    {"SearchEngine", SONVEL_INT(searchEngine), [] { return QVariant(2); }},
    {"TemplateFolderRename", SONVEL_TEXT(folderTemplate),
     [] { return QVariant(NameTemplate::defaultFolderTemplate()); }},
    {"TemplateFileRename", SONVEL_TEXT(fileTemplate),
     [] { return QVariant(NameTemplate::defaultFileTemplate()); }},
    {"coverFallback", SONVEL_BOOL(coverFallback), [] { return QVariant(true); }},
    {"parallelJobs", SONVEL_CHECKED(parallelJobs, SettingsRules::parallelJobs(v)),
     [] { return QVariant(); }},
    {"albumPerFolder", SONVEL_CHECKED(albumPerFolder, SettingsRules::albumPerFolder(v)),
     [] { return QVariant(); }},
    {"previewRenames", SONVEL_BOOL(previewRenames), [] { return QVariant(false); }},
};

#undef SONVEL_TEXT
#undef SONVEL_INT
#undef SONVEL_BOOL
#undef SONVEL_CHECKED

} // namespace

namespace SettingsStore {

QStringList& defaultToolPaths() {
    static QStringList paths = SettingsRules::standardToolPaths();
    return paths;
}

QStringList keys() {
    QStringList list;
    for (const Row& row : rows)
        list << QLatin1String(row.key);
    return list;
}

bool load(Core& core, QSettings& settings) {
    for (const Row& row : rows)
        row.set(core, settings.value(QLatin1String(row.key), row.fallback()));

    const QStringList& defaults = defaultToolPaths();
    const QList<SettingsRules::ToolCheck> tools = SettingsRules::checkTools(
        {core.mp3GainPath, core.aacGainPath, core.vorbisGainPath, core.metaflacPath}, defaults);
    core.mp3GainPath = tools.at(SettingsRules::MP3Gain).path;
    core.aacGainPath = tools.at(SettingsRules::AACGain).path;
    core.vorbisGainPath = tools.at(SettingsRules::VorbisGain).path;
    core.metaflacPath = tools.at(SettingsRules::Metaflac).path;
    core.mp3GainFound = tools.at(SettingsRules::MP3Gain).found;
    core.aacGainFound = tools.at(SettingsRules::AACGain).found;
    core.vorbisGainFound = tools.at(SettingsRules::VorbisGain).found;
    core.metaflacFound = tools.at(SettingsRules::Metaflac).found;
    return SettingsRules::anyGainToolFound(tools);
}

QSettings::Status save(const Core& core, QSettings& settings) {
    for (const Row& row : rows)
        settings.setValue(QLatin1String(row.key), row.get(core));
    settings.sync();
    return settings.status();
}

} // namespace SettingsStore
