<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>CliOptions</name>
    <message>
        <source>Brings the loudness of music files to one level with ReplayGain, then renames them and their album folders from their tags and fetches cover art, as dropping them on the Sonvel window does. The defaults come from Sonvel&apos;s settings.</source>
        <translation>Bringt Musikdateien mit ReplayGain auf eine gemeinsame Lautstärke, benennt sie und ihre Albumordner dann nach ihren Tags um und lädt Cover herunter, genau wie beim Ablegen auf dem Sonvel-Fenster. Die Voreinstellungen stammen aus den Einstellungen von Sonvel.</translation>
    </message>
    <message>
        <source>Shows this help.</source>
        <translation>Zeigt diese Hilfe.</translation>
    </message>
    <message>
        <source>Shows the version.</source>
        <translation>Zeigt die Version.</translation>
    </message>
    <message>
        <source>Gains every file on its own.</source>
        <translation>Bearbeitet jede Datei für sich (TrackGain).</translation>
    </message>
    <message>
        <source>Gains the files as albums.</source>
        <translation>Bearbeitet die Dateien als Alben (AlbumGain).</translation>
    </message>
    <message>
        <source>Album mode: splits a folder of several albums by the album its files&apos; tags name.</source>
        <translation>Album-Modus: teilt einen Ordner mit mehreren Alben nach dem Album, das die Tags seiner Dateien nennen.</translation>
    </message>
    <message>
        <source>Target volume in dB, 80 to 99 (89 is the standard).</source>
        <translation>Ziellautstärke in dB, 80 bis 99 (89 ist der Standard).</translation>
    </message>
    <message>
        <source>Does not gain the files.</source>
        <translation>Ändert die Lautstärke der Dateien nicht.</translation>
    </message>
    <message>
        <source>Renames the files from their tags.</source>
        <translation>Benennt die Dateien nach ihren Tags um.</translation>
    </message>
    <message>
        <source>Renames the album folders from the tags.</source>
        <translation>Benennt die Albumordner nach den Tags um.</translation>
    </message>
    <message>
        <source>Fetches a cover.jpg for each album folder.</source>
        <translation>Lädt für jeden Albumordner ein cover.jpg herunter.</translation>
    </message>
    <message>
        <source>Template of the new file names.</source>
        <translation>Vorlage für die neuen Dateinamen.</translation>
    </message>
    <message>
        <source>Template of the new folder names.</source>
        <translation>Vorlage für die neuen Ordnernamen.</translation>
    </message>
    <message>
        <source>Also logs the files that were gained already.</source>
        <translation>Protokolliert auch die Dateien, die schon bearbeitet waren.</translation>
    </message>
    <message>
        <source>Shows no progress, and only the failures of the log.</source>
        <translation>Zeigt keinen Fortschritt und vom Protokoll nur die Fehler.</translation>
    </message>
    <message>
        <source>Folders and files to work on.</source>
        <translation>Zu bearbeitende Ordner und Dateien.</translation>
    </message>
    <message>
        <source>--track and --album exclude each other.</source>
        <translation>--track und --album schließen einander aus.</translation>
    </message>
    <message>
        <source>--volume takes a whole number from 80 to 99.</source>
        <translation>--volume erwartet eine ganze Zahl von 80 bis 99.</translation>
    </message>
    <message>
        <source>Name at least one folder or file.</source>
        <translation>Bitte mindestens einen Ordner oder eine Datei angeben.</translation>
    </message>
    <message>
        <source>--no-gain leaves nothing to do: add --rename-files, --rename-folders or --covers.</source>
        <translation>Mit --no-gain bleibt nichts zu tun: --rename-files, --rename-folders oder --covers hinzufügen.</translation>
    </message>
    <message>
        <source>Try &apos;sonvel-cli --help&apos;.</source>
        <translation>Siehe &apos;sonvel-cli --help&apos;.</translation>
    </message>
    <message>
        <source>With --undo: lists the runs that can be undone.</source>
        <translation>Mit --undo: listet die Läufe auf, die rückgängig gemacht werden können.</translation>
    </message>
    <message>
        <source>--list goes with --undo.</source>
        <translation>--list gehört zu --undo.</translation>
    </message>
    <message>
        <source>--undo takes no paths: it undoes the last run.</source>
        <translation>--undo nimmt keine Pfade: es macht den letzten Lauf rückgängig.</translation>
    </message>
    <message>
        <source>No run to undo.</source>
        <translation>Kein Lauf rückgängig zu machen.</translation>
    </message>
    <message>
        <source>undone</source>
        <translation>rückgängig gemacht</translation>
    </message>
    <message>
        <source>can be undone</source>
        <translation>kann rückgängig gemacht werden</translation>
    </message>
    <message>
        <source>older journal, cannot be undone</source>
        <translation>älteres Journal, nicht rückgängig zu machen</translation>
    </message>
    <message>
        <source>%1  %2 renames  %3</source>
        <translation>%1  %2 Umbenennungen  %3</translation>
    </message>
    <message>
        <source>Undone: %1  Not undone: %2</source>
        <translation>Rückgängig: %1  Nicht rückgängig: %2</translation>
    </message>
    <message>
        <source>How many gain tools run at once, 1 to 16.</source>
        <translation>Wie viele Gain-Programme gleichzeitig laufen, 1 bis 16.</translation>
    </message>
    <message>
        <source>--jobs takes a whole number from 1 to 16.</source>
        <translation>--jobs erwartet eine ganze Zahl von 1 bis 16.</translation>
    </message>
    <message>
        <source>--dry-run does not go with --undo.</source>
        <translation>--dry-run passt nicht zu --undo.</translation>
    </message>
    <message>
        <source>Nothing would be renamed.</source>
        <translation>Nichts würde umbenannt.</translation>
    </message>
    <message>
        <source>Does not rename the files, whatever the settings say.</source>
        <translation>Benennt die Dateien nicht um, was auch immer die Einstellungen sagen.</translation>
    </message>
    <message>
        <source>Does not rename the album folders, whatever the settings say.</source>
        <translation>Benennt die Albumordner nicht um, was auch immer die Einstellungen sagen.</translation>
    </message>
    <message>
        <source>Fetches no covers, whatever the settings say.</source>
        <translation>Lädt keine Cover, was auch immer die Einstellungen sagen.</translation>
    </message>
    <message>
        <source>-GainOnly is the window&apos;s switch; here --no-rename-files --no-rename-folders --no-covers gain only.</source>
        <translation>-GainOnly ist der Schalter des Fensters; hier gleichen --no-rename-files --no-rename-folders --no-covers nur die Lautstärke an.</translation>
    </message>
    <message>
        <source>An option and its --no- twin exclude each other.</source>
        <translation>Eine Option und ihr --no--Gegenstück schließen einander aus.</translation>
    </message>
    <message>
        <source>no such file or folder: %1</source>
        <translation>keine solche Datei und kein solcher Ordner: %1</translation>
    </message>
    <message>
        <source>How the loudness is set: &quot;tools&quot; (the gain tools, which change MP3 audio) or &quot;scan&quot; (Sonvel&apos;s scanner, ReplayGain 2.0 tags).</source>
        <translation>Wie die Lautstärke angeglichen wird: &quot;tools&quot; (die Gain-Werkzeuge, die MP3-Audio ändern) oder &quot;scan&quot; (Sonvels Scanner, ReplayGain-2.0-Tags).</translation>
    </message>
    <message>
        <source>Writes a tab-separated table of every file&apos;s loudness, peak, gains and result to FILE.</source>
        <translation>Schreibt eine Tabelle (durch Tabulatoren getrennt) mit Lautheit, Spitze, Gain-Werten und Ergebnis jeder Datei in DATEI.</translation>
    </message>
    <message>
        <source>--method takes &quot;tools&quot; or &quot;scan&quot;.</source>
        <translation>--method nimmt &quot;tools&quot; oder &quot;scan&quot;.</translation>
    </message>
    <message>
        <source>The report could not be written to %1: %2</source>
        <translation>Der Bericht konnte nicht nach %1 geschrieben werden: %2</translation>
    </message>
    <message>
        <source>, %1 gains</source>
        <translation>, %1 Pegelanpassungen</translation>
    </message>
    <message>
        <source>, %1 pictures</source>
        <translation>, %1 Bilder</translation>
    </message>
    <message>
        <source>, %1 covers</source>
        <translation>, %1 Cover</translation>
    </message>
    <message>
        <source>Fetches the covers and puts each into its album&apos;s files too.</source>
        <translation>Lädt die Cover und schreibt jedes auch in die Dateien seines Albums.</translation>
    </message>
    <message>
        <source>%1  %2 renames%3  %4</source>
        <translation>%1  %2 Umbenennungen%3  %4</translation>
    </message>
    <message>
        <source>Fetches a cover even for an album that has a picture of its own (a folder.jpg, or a front cover in every file). A cover.jpg is never replaced.</source>
        <translation>Lädt ein Cover auch für ein Album, das schon ein eigenes Bild hat (eine folder.jpg oder ein Frontcover in jeder Datei). Eine cover.jpg wird nie ersetzt.</translation>
    </message>
    <message>
        <source>%1 holds an unknown placeholder: %2. Known: %3.</source>
        <translation>%1 enthält einen unbekannten Platzhalter: %2. Bekannt: %3.</translation>
    </message>
    <message>
        <source>The cover service: amazon, google, musicbrainz, itunes or deezer, or its number in the preferences (counting from 0).</source>
        <translation>Der Cover-Dienst: amazon, google, musicbrainz, itunes oder deezer, oder seine Nummer in den Einstellungen (ab 0 gezählt).</translation>
    </message>
    <message>
        <source>The cover size asked of the services.</source>
        <translation>Die Cover-Größe, die von den Diensten erbeten wird.</translation>
    </message>
    <message>
        <source>Asks the other services when the chosen one finds no cover.</source>
        <translation>Fragt die anderen Dienste, wenn der gewählte kein Cover findet.</translation>
    </message>
    <message>
        <source>Asks the chosen cover service only.</source>
        <translation>Fragt nur den gewählten Cover-Dienst.</translation>
    </message>
    <message>
        <source>The scanner measures the true peak, not only the sample peak.</source>
        <translation>Der Scanner misst den True Peak, nicht nur den Sample-Peak.</translation>
    </message>
    <message>
        <source>The scanner measures the sample peak.</source>
        <translation>Der Scanner misst den Sample-Peak.</translation>
    </message>
    <message>
        <source>Keeps new names to what FAT, exFAT and NTFS accept.</source>
        <translation>Beschränkt neue Namen auf das, was FAT, exFAT und NTFS annehmen.</translation>
    </message>
    <message>
        <source>New names may hold any character this file system takes.</source>
        <translation>Neue Namen dürfen jedes Zeichen enthalten, das dieses Dateisystem annimmt.</translation>
    </message>
    <message>
        <source>Prints the planned renames and asks on the terminal before any is done; anything but &quot;y&quot; cancels the run.</source>
        <translation>Gibt die geplanten Umbenennungen aus und fragt im Terminal, bevor eine ausgeführt wird; alles außer &quot;y&quot; bricht den Lauf ab.</translation>
    </message>
    <message>
        <source>Renames the folders named on the command line too; by default they keep their names.</source>
        <translation>Benennt auch die auf der Befehlszeile genannten Ordner um; sonst behalten sie ihre Namen.</translation>
    </message>
    <message>
        <source>The mp3gain program.</source>
        <translation>Das Programm mp3gain.</translation>
    </message>
    <message>
        <source>The aacgain program.</source>
        <translation>Das Programm aacgain.</translation>
    </message>
    <message>
        <source>The vorbisgain program.</source>
        <translation>Das Programm vorbisgain.</translation>
    </message>
    <message>
        <source>The metaflac program.</source>
        <translation>Das Programm metaflac.</translation>
    </message>
    <message>
        <source>Prints the summary as one JSON object on stdout.</source>
        <translation>Gibt die Zusammenfassung als ein JSON-Objekt auf stdout aus.</translation>
    </message>
    <message>
        <source>Undoes the last run: its renames of files and folders, the gain it wrote, the pictures it put into files, and the covers it saved that are unchanged.</source>
        <translation>Macht den letzten Lauf rückgängig: seine Umbenennungen von Dateien und Ordnern, die geschriebene Lautstärkeanpassung, die in Dateien gesetzten Bilder und die unveränderten Cover, die er gespeichert hat.</translation>
    </message>
    <message>
        <source>Changes nothing: prints the renames a run would do, one &quot;old -&gt; new&quot; line each, and, with gain on, measures every file with Sonvel&apos;s scanner and prints the gain it would write (--report writes the table). No gain, no covers, no rename, no journal.</source>
        <translation>Ändert nichts: gibt die Umbenennungen, die ein Lauf vornähme, je als Zeile &quot;alt -&gt; neu&quot; aus und misst bei eingeschalteter Lautstärkeanpassung jede Datei mit Sonvels Scanner und gibt aus, was er schriebe (--report schreibt die Tabelle). Keine Lautstärkeanpassung, keine Cover, keine Umbenennung, kein Journal.</translation>
    </message>
    <message>
        <source>--service takes amazon, google, musicbrainz, itunes, deezer or a number from 0 to %1.</source>
        <translation>--service erwartet amazon, google, musicbrainz, itunes, deezer oder eine Zahl von 0 bis %1.</translation>
    </message>
    <message>
        <source>--cover-size takes &quot;standard&quot;, &quot;large&quot; or &quot;largest&quot;.</source>
        <translation>--cover-size erwartet &quot;standard&quot;, &quot;large&quot; oder &quot;largest&quot;.</translation>
    </message>
    <message>
        <source>--preview does not go with --dry-run, which only prints the plan.</source>
        <translation>--preview passt nicht zu --dry-run, das den Plan nur ausgibt.</translation>
    </message>
    <message>
        <source>--dry-run shows the gain and the renames: --no-gain leaves it nothing; add --rename-files or --rename-folders.</source>
        <translation>--dry-run zeigt die Lautstärkeanpassung und die Umbenennungen: mit --no-gain bleibt nichts; --rename-files oder --rename-folders hinzufügen.</translation>
    </message>
    <message>
        <source>The dry run measures with Sonvel&apos;s scanner; the gain tools measure a little differently.</source>
        <translation>Der Probelauf misst mit Sonvels Scanner; die Gain-Werkzeuge messen ein wenig anders.</translation>
    </message>
    <message>
        <source>Cancelled: nothing was changed.</source>
        <translation>Abgebrochen: nichts wurde geändert.</translation>
    </message>
    <message>
        <source>When the scanner lowers a gain so that the peak does not clip: &quot;off&quot;, &quot;positive&quot; (positive gains only, the standard) or &quot;always&quot;.</source>
        <translation>Wann der Scanner einen Gain senkt, damit der Spitzenpegel nicht übersteuert: &quot;off&quot; (nie), &quot;positive&quot; (nur positive Gains, der Standard) oder &quot;always&quot; (immer).</translation>
    </message>
    <message>
        <source>The highest peak the clipping prevention lets through, -30 to 0 dB (dBTP with true peaks; the standard is 0 dBFS, or -1 dBTP).</source>
        <translation>Der höchste Spitzenpegel, den der Übersteuerungsschutz durchlässt, -30 bis 0 dB (dBTP bei echten Spitzen; Standard ist 0 dBFS bzw. -1 dBTP).</translation>
    </message>
    <message>
        <source>Where the scanner puts an Opus file&apos;s gain: &quot;r128&quot; (R128_* tags, the standard), &quot;replaygain&quot; (REPLAYGAIN_* tags as well) or &quot;header&quot; (the header&apos;s output gain, which every player applies).</source>
        <translation>Wohin der Scanner den Gain einer Opus-Datei schreibt: &quot;r128&quot; (R128_*-Tags, der Standard), &quot;replaygain&quot; (zusätzlich REPLAYGAIN_*-Tags) oder &quot;header&quot; (der Ausgabe-Gain im Header, den jeder Player anwendet).</translation>
    </message>
    <message>
        <source>The ID3v2 version the scanner writes: &quot;keep&quot; (the file&apos;s own, the standard), &quot;2.3&quot; or &quot;2.4&quot;.</source>
        <translation>Die ID3v2-Version, die der Scanner schreibt: &quot;keep&quot; (die der Datei, der Standard), &quot;2.3&quot; oder &quot;2.4&quot;.</translation>
    </message>
    <message>
        <source>--clipping takes &quot;off&quot;, &quot;positive&quot; or &quot;always&quot;.</source>
        <translation>--clipping nimmt &quot;off&quot;, &quot;positive&quot; oder &quot;always&quot;.</translation>
    </message>
    <message>
        <source>--max-peak takes a number of dB from -30 to 0.</source>
        <translation>--max-peak nimmt eine Zahl in dB von -30 bis 0.</translation>
    </message>
    <message>
        <source>--opus-gain takes &quot;r128&quot;, &quot;replaygain&quot; or &quot;header&quot;.</source>
        <translation>--opus-gain nimmt &quot;r128&quot;, &quot;replaygain&quot; oder &quot;header&quot;.</translation>
    </message>
    <message>
        <source>--id3v2 takes &quot;keep&quot;, &quot;2.3&quot; or &quot;2.4&quot;.</source>
        <translation>--id3v2 nimmt &quot;keep&quot;, &quot;2.3&quot; oder &quot;2.4&quot;.</translation>
    </message>
    <message>
        <source>Album mode: the files of one folder (with its &quot;CD 1&quot;, &quot;CD 2&quot; subfolders) are one album.</source>
        <translation>Album-Modus: Die Dateien eines Ordners (mit seinen Unterordnern „CD 1“, „CD 2“) sind ein Album.</translation>
    </message>
    <message>
        <source>Album mode: all files of a run are one album, whatever their folders.</source>
        <translation>Album-Modus: Alle Dateien eines Laufs sind ein Album, gleich in welchen Ordnern.</translation>
    </message>
</context>
<context>
    <name>CliRun</name>
    <message>
        <source>Undo: sonvel-cli --undo</source>
        <translation>Rückgängig: sonvel-cli --undo</translation>
    </message>
    <message>
        <source>Rename as shown? [y/N]</source>
        <translation>Wie gezeigt umbenennen? [y/N]</translation>
    </message>
    <message>
        <source>%1: skipped, nothing to write</source>
        <translation>%1: übersprungen, nichts zu schreiben</translation>
    </message>
    <message>
        <source>%1: would write track gain %2</source>
        <translation>%1: schriebe Track-Gain %2</translation>
    </message>
    <message>
        <source>, album gain %1</source>
        <translation>, Album-Gain %1</translation>
    </message>
    <message>
        <source> (%1 LUFS, peak %2)</source>
        <translation> (%1 LUFS, Spitze %2)</translation>
    </message>
    <message>
        <source>, lowered against clipping</source>
        <translation>, gegen Übersteuerung gesenkt</translation>
    </message>
    <message>
        <source>Stopping: the gain tools finish the files they are on...</source>
        <translation>Wird angehalten: Die Gain-Programme beenden die Dateien, an denen sie gerade arbeiten...</translation>
    </message>
</context>
<context>
    <name>CoverDownload</name>
    <message>
        <source>Download error: </source>
        <translation>Fehler beim Herunterladen: </translation>
    </message>
    <message>
        <source>Can&apos;t save cover: </source>
        <translation>Cover kann nicht gespeichert werden: </translation>
    </message>
    <message>
        <source>Load another Cover</source>
        <translation>Anderes Cover laden</translation>
    </message>
    <message>
        <source>Delete Cover</source>
        <translation>Cover löschen</translation>
    </message>
    <message>
        <source>Coverpreview %1/%2</source>
        <translation>Cover-Vorschau %1/%2</translation>
    </message>
    <message>
        <source>Address refused, only http and https are fetched: </source>
        <translation>Adresse abgelehnt, nur http und https werden abgerufen: </translation>
    </message>
    <message>
        <source>Putting the covers into the files...</source>
        <translation>Cover werden in die Dateien geschrieben...</translation>
    </message>
    <message>
        <source>Previous Cover</source>
        <translation>Vorheriges Cover</translation>
    </message>
    <message>
        <source>Right-click the picture for Load another Cover, Previous Cover and Delete Cover.</source>
        <translation>Rechtsklick auf das Bild: Anderes Cover laden, Vorheriges Cover und Cover löschen.</translation>
    </message>
    <message>
        <source>Right-click the picture for Delete Cover.</source>
        <translation>Rechtsklick auf das Bild: Cover löschen.</translation>
    </message>
    <message>
        <source>%1 x %2 px, %3 KB, from %4</source>
        <translation>%1 x %2 px, %3 KB, von %4</translation>
    </message>
    <message>
        <source>Can&apos;t find cover artwork for &apos;%1&apos;</source>
        <translation>Kein Cover für &apos;%1&apos; gefunden</translation>
    </message>
    <message>
        <source>No answer within %1 s, no cover artwork for &apos;%2&apos;</source>
        <translation>Keine Antwort innerhalb von %1 s, kein Cover für &apos;%2&apos;</translation>
    </message>
    <message>
        <source>The cover is a symbolic link, album left alone</source>
        <translation>Das Cover ist ein symbolischer Link, Album übergangen</translation>
    </message>
    <message>
        <source>Download stopped at %1 MB, the answer is larger</source>
        <translation>Herunterladen bei %1 MB abgebrochen, die Antwort ist größer</translation>
    </message>
    <message>
        <source>The file&apos;s own cover is as large or larger, kept</source>
        <translation>Das eigene Cover der Datei ist gleich groß oder größer, behalten</translation>
    </message>
    <message>
        <source>Cover not put into the file: %1</source>
        <translation>Cover nicht in die Datei geschrieben: %1</translation>
    </message>
    <message>
        <source>The answer is a web page, not a picture</source>
        <translation>Die Antwort ist eine Webseite, kein Bild</translation>
    </message>
    <message>
        <source>The answer is no picture</source>
        <translation>Die Antwort ist kein Bild</translation>
    </message>
    <message>
        <source>The picture is damaged</source>
        <translation>Das Bild ist beschädigt</translation>
    </message>
    <message>
        <source>The picture is too small</source>
        <translation>Das Bild ist zu klein</translation>
    </message>
</context>
<context>
    <name>Preferences</name>
    <message>
        <source>All Files (*)</source>
        <translation>Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Please select the MP3Gain binary</source>
        <translation>Bitte das Programm MP3Gain wählen</translation>
    </message>
    <message>
        <source>Please select the aacgain binary</source>
        <translation>Bitte das Programm aacgain wählen</translation>
    </message>
    <message>
        <source>Please select the VorbisGain binary</source>
        <translation>Bitte das Programm VorbisGain wählen</translation>
    </message>
    <message>
        <source>Please select the Metaflac binary</source>
        <translation>Bitte das Programm Metaflac wählen</translation>
    </message>
    <message>
        <source>Unknown placeholder: %1. Known: %2.</source>
        <translation>Unbekannter Platzhalter: %1. Bekannt: %2.</translation>
    </message>
</context>
<context>
    <name>PreferencesClass</name>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>General</source>
        <translation>Allgemein</translation>
    </message>
    <message>
        <source>Target Volume</source>
        <translation>Ziellautstärke</translation>
    </message>
    <message>
        <source>dB</source>
        <translation>dB</translation>
    </message>
    <message>
        <source>Reset target volume to default value</source>
        <translation>Ziellautstärke auf den Standardwert zurücksetzen</translation>
    </message>
    <message>
        <source>Replay Gain Mode</source>
        <translation>ReplayGain-Modus</translation>
    </message>
    <message>
        <source>AlbumGain</source>
        <translation>AlbumGain</translation>
    </message>
    <message>
        <source>TrackGain</source>
        <translation>TrackGain</translation>
    </message>
    <message>
        <source>Quick options</source>
        <translation>Schnelloptionen</translation>
    </message>
    <message>
        <source>Replay Gain all your media files.</source>
        <translation>Passt alle Mediendateien mit ReplayGain an.</translation>
    </message>
    <message>
        <source>Replay Gain files</source>
        <translation>Dateien mit ReplayGain anpassen</translation>
    </message>
    <message>
        <source>Download cover arts from the internet.</source>
        <translation>Lädt Albumcover aus dem Internet herunter.</translation>
    </message>
    <message>
        <source>Download Cover Art</source>
        <translation>Cover herunterladen</translation>
    </message>
    <message>
        <source>Opens a file dialog at startup where you can select folders.</source>
        <translation>Öffnet beim Start einen Dialog, in dem Sie Ordner auswählen können.</translation>
    </message>
    <message>
        <source>Open a file dialog at startup</source>
        <translation>Beim Start einen Ordnerdialog öffnen</translation>
    </message>
    <message>
        <source>Turn this on if you want that Sonvel shows skipped files and errors in the log window.</source>
        <translation>Einschalten, wenn Sonvel im Protokollfenster neben Fehlern auch übersprungene Dateien zeigen soll.</translation>
    </message>
    <message>
        <source>Show skipped files in Errorlog</source>
        <translation>Übersprungene Dateien im Fehlerprotokoll zeigen</translation>
    </message>
    <message>
        <source>Quit Sonvel automatically after finished all opening jobs.</source>
        <translation>Beendet Sonvel automatisch, wenn alle Aufgaben erledigt sind.</translation>
    </message>
    <message>
        <source>Quit Sonvel after finished gaining</source>
        <translation>Sonvel nach dem Anpassen beenden</translation>
    </message>
    <message>
        <source>MP3 Extras</source>
        <translation>MP3-Extras</translation>
    </message>
    <message>
        <source>Song renaming scheme</source>
        <translation>Schema für Dateinamen</translation>
    </message>
    <message>
        <source>%Artist, %Song, %Album, %Year, %Track, %Genre</source>
        <translation>%Artist, %Song, %Album, %Year, %Track, %Genre</translation>
    </message>
    <message>
        <source>%Artist - %Song</source>
        <translation>%Artist - %Song</translation>
    </message>
    <message>
        <source>Folder renaming scheme</source>
        <translation>Schema für Ordnernamen</translation>
    </message>
    <message>
        <source>%Artist, %Album, %Year, %Genre</source>
        <translation>%Artist, %Album, %Year, %Genre</translation>
    </message>
    <message>
        <source>%Artist - %Album</source>
        <translation>%Artist - %Album</translation>
    </message>
    <message>
        <source>Download Cover Art from:</source>
        <translation>Cover herunterladen von:</translation>
    </message>
    <message>
        <source>Amazon.com</source>
        <translation>Amazon.com</translation>
    </message>
    <message>
        <source>Google Images Search</source>
        <translation>Google-Bildersuche</translation>
    </message>
    <message>
        <source>External Tools</source>
        <translation>Externe Programme</translation>
    </message>
    <message>
        <source>Replay Gain Tools</source>
        <translation>ReplayGain-Programme</translation>
    </message>
    <message>
        <source>MP3Gain:</source>
        <translation>MP3Gain:</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>AACGain:</source>
        <translation>AACGain:</translation>
    </message>
    <message>
        <source>VorbisGain:</source>
        <translation>VorbisGain:</translation>
    </message>
    <message>
        <source>Metaflac:</source>
        <translation>Metaflac:</translation>
    </message>
    <message>
        <source>Autorename all media files (MP3, Ogg Vorbis, FLAC and MP4) from the tags stored within the files.</source>
        <translation>Benennt alle Mediendateien (MP3, Ogg Vorbis, FLAC und MP4) nach den in ihnen gespeicherten Tags um.</translation>
    </message>
    <message>
        <source>Autorename media files</source>
        <translation>Mediendateien automatisch umbenennen</translation>
    </message>
    <message>
        <source>Autorename the folders of the media files from the tags stored within the files.</source>
        <translation>Benennt die Ordner der Mediendateien nach den in den Dateien gespeicherten Tags um.</translation>
    </message>
    <message>
        <source>Autorename folders which contain the media files</source>
        <translation>Ordner mit Mediendateien automatisch umbenennen</translation>
    </message>
    <message>
        <source>MusicBrainz / Cover Art Archive</source>
        <translation>MusicBrainz / Cover Art Archive</translation>
    </message>
    <message>
        <source>iTunes</source>
        <translation>iTunes</translation>
    </message>
    <message>
        <source>Deezer</source>
        <translation>Deezer</translation>
    </message>
    <message>
        <source>When the chosen cover service finds no cover, MusicBrainz / Cover Art Archive, iTunes and Deezer are asked in turn.</source>
        <translation>Findet der gewählte Dienst kein Cover, werden MusicBrainz / Cover Art Archive, iTunes und Deezer der Reihe nach gefragt.</translation>
    </message>
    <message>
        <source>Ask the other services when nothing is found</source>
        <translation>Andere Dienste fragen, wenn nichts gefunden wird</translation>
    </message>
    <message>
        <source>In album mode, the files of one kind in one folder (with its &quot;CD 1&quot;, &quot;CD 2&quot; subfolders) are one album. Off: all files of one kind in a run are one album.</source>
        <translation>Im Album-Modus bilden die Dateien einer Art in einem Ordner (mit seinen Unterordnern &quot;CD 1&quot;, &quot;CD 2&quot;) ein Album. Aus: alle Dateien einer Art in einem Lauf sind ein Album.</translation>
    </message>
    <message>
        <source>Each folder is one album</source>
        <translation>Jeder Ordner ist ein Album</translation>
    </message>
    <message>
        <source>Parallel jobs</source>
        <translation>Parallele Aufträge</translation>
    </message>
    <message>
        <source>How many gain tools run at once. 1 gains the files one after another.</source>
        <translation>Wie viele Gain-Programme gleichzeitig laufen. Bei 1 werden die Dateien nacheinander bearbeitet.</translation>
    </message>
    <message>
        <source>Lists every new name of files and folders before anything is renamed, to be ticked off.</source>
        <translation>Listet jeden neuen Namen von Dateien und Ordnern auf, bevor etwas umbenannt wird, zum Abhaken.</translation>
    </message>
    <message>
        <source>Show the new names before renaming</source>
        <translation>Neue Namen vor dem Umbenennen zeigen</translation>
    </message>
    <message>
        <source>Loudness:</source>
        <translation>Lautheit:</translation>
    </message>
    <message>
        <source>gain tools (changes MP3 audio)</source>
        <translation>Gain-Programme (ändern MP3-Audio)</translation>
    </message>
    <message>
        <source>Sonvel&apos;s scanner (ReplayGain 2.0 tags)</source>
        <translation>Sonvels Scanner (ReplayGain-2.0-Tags)</translation>
    </message>
    <message>
        <source>The gain tools change the MP3 audio itself (and can undo it) and write ReplayGain tags to Ogg Vorbis and FLAC. Sonvel&apos;s scanner measures the loudness by EBU R 128 and writes ReplayGain 2.0 tags into every kind of file, leaving the audio alone.</source>
        <translation>Die Gain-Programme ändern das MP3-Audio selbst (rückgängig machbar) und schreiben ReplayGain-Tags in Ogg Vorbis und FLAC. Sonvels Scanner misst die Lautheit nach EBU R 128 und schreibt ReplayGain-2.0-Tags in jede Art von Datei, ohne das Audio zu verändern.</translation>
    </message>
    <message>
        <source>Measure the true peak</source>
        <translation>Echten Spitzenpegel messen</translation>
    </message>
    <message>
        <source>The scanner also measures the peaks between the samples, as a player&apos;s converter produces them, and keeps a raised gain below -1 dBTP. Takes longer.</source>
        <translation>Der Scanner misst auch die Spitzen zwischen den Samples, wie sie der Wandler eines Abspielgeräts erzeugt, und hält eine angehobene Verstärkung unter -1 dBTP. Dauert länger.</translation>
    </message>
    <message>
        <source>Names that work on every file system</source>
        <translation>Namen, die auf jedem Dateisystem funktionieren</translation>
    </message>
    <message>
        <source>Replaces &lt; &gt; : &quot; | ? * with _ and drops dots and spaces at the end of a name, so that the files can be copied to FAT, exFAT and NTFS drives (phones, car sticks).</source>
        <translation>Ersetzt &lt; &gt; : &quot; | ? * durch _ und entfernt Punkte und Leerzeichen am Ende eines Namens, damit sich die Dateien auf FAT-, exFAT- und NTFS-Laufwerke kopieren lassen (Telefone, USB-Sticks fürs Auto).</translation>
    </message>
    <message>
        <source>Put the cover into the files too</source>
        <translation>Cover auch in die Dateien einbetten</translation>
    </message>
    <message>
        <source>The album&apos;s cover goes into each of its files as the front cover, besides cover.jpg. A larger cover that a file holds already is kept.</source>
        <translation>Das Cover des Albums kommt neben cover.jpg als Frontcover in jede seiner Dateien. Ein größeres Cover, das eine Datei schon enthält, bleibt erhalten.</translation>
    </message>
    <message>
        <source>Cover size</source>
        <translation>Covergröße</translation>
    </message>
    <message>
        <source>The size asked of the cover services. A smaller cover is taken when none larger exists.</source>
        <translation>Die Größe, die bei den Cover-Diensten angefragt wird. Gibt es kein größeres Cover, wird ein kleineres genommen.</translation>
    </message>
    <message>
        <source>500 px</source>
        <translation>500 px</translation>
    </message>
    <message>
        <source>1,200 px</source>
        <translation>1.200 px</translation>
    </message>
    <message>
        <source>The largest offered</source>
        <translation>Das größte angebotene</translation>
    </message>
    <message>
        <source>Without this, an album whose folder holds a folder.jpg, or whose files all carry a front cover, is not searched. A cover.jpg is never replaced.</source>
        <translation>Ohne diese Wahl wird für ein Album, dessen Ordner eine folder.jpg enthält oder dessen Dateien alle ein Frontcover tragen, nicht gesucht. Eine cover.jpg wird nie ersetzt.</translation>
    </message>
    <message>
        <source>Fetch a cover even where the album has a picture</source>
        <translation>Cover auch laden, wenn das Album ein Bild hat</translation>
    </message>
    <message>
        <source>Scanner</source>
        <translation>Scanner</translation>
    </message>
    <message>
        <source>Clipping prevention:</source>
        <translation>Übersteuerungsschutz:</translation>
    </message>
    <message>
        <source>When the scanner lowers a gain so that the file does not clip.</source>
        <translation>Wann der Scanner einen Gain senkt, damit die Datei nicht übersteuert.</translation>
    </message>
    <message>
        <source>off</source>
        <translation>aus</translation>
    </message>
    <message>
        <source>for positive gains</source>
        <translation>bei positiven Gains</translation>
    </message>
    <message>
        <source>always</source>
        <translation>immer</translation>
    </message>
    <message>
        <source>Maximum peak:</source>
        <translation>Höchster Spitzenpegel:</translation>
    </message>
    <message>
        <source>The highest peak the clipping prevention lets through. &quot;Standard&quot; is 0 dBFS, or -1 dBTP when the true peak is measured.</source>
        <translation>Der höchste Spitzenpegel, den der Übersteuerungsschutz durchlässt. &quot;Standard&quot; ist 0 dBFS, oder -1 dBTP, wenn die echte Spitze gemessen wird.</translation>
    </message>
    <message>
        <source>Standard</source>
        <translation>Standard</translation>
    </message>
    <message>
        <source>Opus gain:</source>
        <translation>Opus-Gain:</translation>
    </message>
    <message>
        <source>Where the scanner puts an Opus file&apos;s gain. The header&apos;s output gain is applied by every player.</source>
        <translation>Wohin der Scanner den Gain einer Opus-Datei schreibt. Den Ausgabe-Gain im Header wendet jeder Player an.</translation>
    </message>
    <message>
        <source>R128 tags</source>
        <translation>R128-Tags</translation>
    </message>
    <message>
        <source>R128 and ReplayGain tags</source>
        <translation>R128- und ReplayGain-Tags</translation>
    </message>
    <message>
        <source>header output gain</source>
        <translation>Ausgabe-Gain im Header</translation>
    </message>
    <message>
        <source>ID3v2 version:</source>
        <translation>ID3v2-Version:</translation>
    </message>
    <message>
        <source>The ID3v2 version the scanner writes into MP3, WAV and AIFF files.</source>
        <translation>Die ID3v2-Version, die der Scanner in MP3-, WAV- und AIFF-Dateien schreibt.</translation>
    </message>
    <message>
        <source>the file&apos;s own</source>
        <translation>die der Datei</translation>
    </message>
    <message>
        <source>In album mode, a folder holding several albums (as downloads often are) is split by the album artist and album its files&apos; tags name; the discs of a set stay one album.</source>
        <translation>Im Album-Modus wird ein Ordner mit mehreren Alben (wie oft bei Downloads) nach Album-Interpret und Album aus den Tags seiner Dateien geteilt; die CDs eines Sets bleiben ein Album.</translation>
    </message>
    <message>
        <source>Albums by their tags</source>
        <translation>Alben nach ihren Tags</translation>
    </message>
</context>
<context>
    <name>RenamePreview</name>
    <message>
        <source>Sonvel - New names</source>
        <translation>Sonvel - Neue Namen</translation>
    </message>
    <message>
        <source>These files and folders will be renamed. Untick what should keep its name.</source>
        <translation>Diese Dateien und Ordner werden umbenannt. Entfernen Sie das Häkchen bei allem, was seinen Namen behalten soll.</translation>
    </message>
    <message>
        <source>Now</source>
        <translation>Jetzt</translation>
    </message>
    <message>
        <source>New name</source>
        <translation>Neuer Name</translation>
    </message>
    <message>
        <source>In folder</source>
        <translation>Im Ordner</translation>
    </message>
    <message>
        <source>Rename</source>
        <translation>Umbenennen</translation>
    </message>
    <message>
        <source>Planned renames: %1, conflicts: %2, unticked: %3</source>
        <translation>Geplante Umbenennungen: %1, Konflikte: %2, ohne Häkchen: %3</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>Names in red cannot be given as planned. Of two entries that would get the same name, one may be ticked.</source>
        <translation>Rot gezeigte Namen können nicht wie geplant vergeben werden. Von zwei Einträgen, die denselben Namen bekämen, darf einer ein Häkchen haben.</translation>
    </message>
</context>
<context>
    <name>RunTally</name>
    <message>
        <source>Measured: %1</source>
        <translation>Gemessen: %1</translation>
    </message>
    <message>
        <source>Gained: %1</source>
        <translation>Angepasst: %1</translation>
    </message>
    <message>
        <source>skipped: %1</source>
        <translation>übersprungen: %1</translation>
    </message>
    <message>
        <source>failed: %1</source>
        <translation>fehlgeschlagen: %1</translation>
    </message>
    <message>
        <source>lowered against clipping: %1</source>
        <translation>gegen Übersteuerung gesenkt: %1</translation>
    </message>
    <message>
        <source>Files renamed: %1</source>
        <translation>Dateien umbenannt: %1</translation>
    </message>
    <message>
        <source>folders renamed: %1</source>
        <translation>Ordner umbenannt: %1</translation>
    </message>
    <message>
        <source>covers saved: %1</source>
        <translation>Cover gespeichert: %1</translation>
    </message>
    <message>
        <source>files given their cover: %1</source>
        <translation>Dateien mit ihrem Cover: %1</translation>
    </message>
</context>
<context>
    <name>Sonvel</name>
    <message>
        <source>Website</source>
        <translation>Webseite</translation>
    </message>
    <message>
        <source>&lt;h2&gt;Donate&lt;/h2&gt;Thank you for your interest in donating money to the Sonvel project to support further development.&lt;hr&gt;&lt;center&gt;You can donate via PayPal&lt;h4&gt;%1&lt;/h4&gt;or&lt;h4&gt;%2&lt;/h4&gt;by clicking on the above links.&lt;/center&gt;&lt;hr&gt;Thank you for your support!</source>
        <translation>&lt;h2&gt;Spenden&lt;/h2&gt;Danke für Ihr Interesse, die weitere Entwicklung von Sonvel mit einer Spende zu unterstützen.&lt;hr&gt;&lt;center&gt;Sie können über PayPal spenden:&lt;h4&gt;%1&lt;/h4&gt;oder&lt;h4&gt;%2&lt;/h4&gt;per Klick auf einen der Links oben.&lt;/center&gt;&lt;hr&gt;Vielen Dank für Ihre Unterstützung!</translation>
    </message>
    <message>
        <source>About...</source>
        <translation>Über...</translation>
    </message>
    <message>
        <source>&amp;Stop...</source>
        <translation>&amp;Stopp...</translation>
    </message>
    <message>
        <source>Ctrl+S</source>
        <translation>Ctrl+S</translation>
    </message>
    <message>
        <source>&amp;Configure</source>
        <translation>&amp;Einstellungen</translation>
    </message>
    <message>
        <source>Ctrl+C</source>
        <translation>Ctrl+C</translation>
    </message>
    <message>
        <source>Donate</source>
        <translation>Spenden</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>Ctrl+X</source>
        <translation>Ctrl+X</translation>
    </message>
    <message>
        <source>TrackGain in process...</source>
        <translation>TrackGain läuft...</translation>
    </message>
    <message>
        <source>AlbumGain in process...</source>
        <translation>AlbumGain läuft...</translation>
    </message>
    <message>
        <source>Operation aborted...</source>
        <translation>Vorgang abgebrochen...</translation>
    </message>
    <message>
        <source>TrackGain finished!</source>
        <translation>TrackGain abgeschlossen!</translation>
    </message>
    <message>
        <source>AlbumGain finished!</source>
        <translation>AlbumGain abgeschlossen!</translation>
    </message>
    <message>
        <source>Operation finished!</source>
        <translation>Vorgang abgeschlossen!</translation>
    </message>
    <message>
        <source>Errorlog</source>
        <translation>Fehlerprotokoll</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>No media files found...</source>
        <translation>Keine Mediendateien gefunden...</translation>
    </message>
    <message>
        <source>&lt;font color=red&gt;No replay gain tools found!&lt;/font&gt;</source>
        <translation>&lt;font color=red&gt;Keine ReplayGain-Programme gefunden!&lt;/font&gt;</translation>
    </message>
    <message>
        <source>Scanning directories...</source>
        <translation>Durchsuche Ordner...</translation>
    </message>
    <message>
        <source>Please choose a directory</source>
        <translation>Bitte einen Ordner wählen</translation>
    </message>
    <message>
        <source>No replay gain tools found!</source>
        <translation>Keine ReplayGain-Programme gefunden!</translation>
    </message>
    <message>
        <source>The settings could not be saved to %1.</source>
        <translation>Die Einstellungen konnten nicht in %1 gespeichert werden.</translation>
    </message>
    <message>
        <source>Undo last run</source>
        <translation>Letzten Lauf rückgängig machen</translation>
    </message>
    <message>
        <source>Nothing to undo</source>
        <translation>Nichts rückgängig zu machen</translation>
    </message>
    <message>
        <source>Run undone</source>
        <translation>Lauf rückgängig gemacht</translation>
    </message>
    <message>
        <source>Run partly undone</source>
        <translation>Lauf nur teils rückgängig</translation>
    </message>
    <message>
        <source>&lt;h2&gt;%1&lt;/h2&gt;Brings a music collection to one loudness by ReplayGain, with the gain tools (MP3Gain, AACGain, VorbisGain, Metaflac) or with its own scanner (ReplayGain 2.0 tags for every kind of file).&lt;br&gt;Renames files and folders from their tags.&lt;br&gt;Fetches covers from several services (MusicBrainz / Cover Art Archive, iTunes, Deezer).&lt;br&gt;Undoes what a run changed.&lt;br&gt;&lt;br&gt;Copyright &amp;copy; the Sonvel developers. Free software, without any warranty.&lt;br&gt;&lt;br&gt;%6&lt;h4&gt;Thanks to the following translator(s):&lt;/h4&gt;%5&lt;h4&gt;Statistic:&lt;/h4&gt;Sonvel has %2 files processed (%3 files were replay gained) since %4.</source>
        <translation>&lt;h2&gt;%1&lt;/h2&gt;Bringt eine Musiksammlung per ReplayGain auf eine Lautheit, mit den Gain-Programmen (MP3Gain, AACGain, VorbisGain, Metaflac) oder mit dem eigenen Scanner (ReplayGain-2.0-Tags für jede Art von Datei).&lt;br&gt;Benennt Dateien und Ordner nach ihren Tags um.&lt;br&gt;Holt Cover von mehreren Diensten (MusicBrainz / Cover Art Archive, iTunes, Deezer).&lt;br&gt;Macht rückgängig, was ein Lauf geändert hat.&lt;br&gt;&lt;br&gt;Copyright &amp;copy; die Sonvel-Entwickler. Freie Software, ohne jede Gewährleistung.&lt;br&gt;&lt;br&gt;%6&lt;h4&gt;Dank an die Übersetzer:&lt;/h4&gt;%5&lt;h4&gt;Statistik:&lt;/h4&gt;Sonvel hat seit dem %4 %2 Dateien verarbeitet (%3 davon mit ReplayGain angepasst).</translation>
    </message>
    <message>
        <source>Nothing undone</source>
        <translation>Nichts rückgängig gemacht</translation>
    </message>
    <message>
        <source>Ready...</source>
        <translation>Bereit...</translation>
    </message>
    <message>
        <source>Scanning loudness...</source>
        <translation>Lautheit wird gemessen...</translation>
    </message>
    <message>
        <source>Save report...</source>
        <translation>Bericht speichern...</translation>
    </message>
    <message>
        <source>Save report</source>
        <translation>Bericht speichern</translation>
    </message>
    <message>
        <source>Tab-separated tables (*.tsv)</source>
        <translation>Tabellen mit Tabulatoren (*.tsv)</translation>
    </message>
    <message>
        <source>The report could not be saved to %1: %2</source>
        <translation>Der Bericht konnte nicht nach %1 gespeichert werden: %2</translation>
    </message>
    <message>
        <source>&lt;font color=&apos;green&apos;&gt;Files measured: %1. None failed.&lt;/font&gt;&lt;br&gt;</source>
        <translation>&lt;font color=&apos;green&apos;&gt;Gemessene Dateien: %1. Keine fehlgeschlagen.&lt;/font&gt;&lt;br&gt;</translation>
    </message>
    <message>
        <source>&quot;Undo last run&quot; in the menu takes it back.</source>
        <translation>&quot;Letzten Lauf rückgängig machen&quot; im Menü nimmt es zurück.</translation>
    </message>
    <message>
        <source>Not a valid media file</source>
        <translation>Keine gültige Mediendatei</translation>
    </message>
    <message>
        <source>Cannot read file</source>
        <translation>Datei kann nicht gelesen werden</translation>
    </message>
    <message>
        <source>Cannot write file</source>
        <translation>Datei kann nicht geschrieben werden</translation>
    </message>
    <message>
        <source>File already gained -&gt; skipped</source>
        <translation>Datei bereits angepasst -&gt; übersprungen</translation>
    </message>
    <message>
        <source>The gain tool crashed</source>
        <translation>Das ReplayGain-Programm ist abgestürzt</translation>
    </message>
    <message>
        <source>The gain tool failed with exit status %1</source>
        <translation>Das ReplayGain-Programm ist mit dem Status %1 gescheitert</translation>
    </message>
    <message>
        <source>Cannot start %1</source>
        <translation>%1 kann nicht gestartet werden</translation>
    </message>
    <message>
        <source>%1 ended with exit status %2</source>
        <translation>%1 wurde mit dem Status %2 beendet</translation>
    </message>
    <message>
        <source>The gain tool reported no result</source>
        <translation>Das Gain-Programm meldete kein Ergebnis</translation>
    </message>
    <message>
        <source>%1 is in the way of the gain tool&apos;s temporary copy -&gt; skipped</source>
        <translation>%1 steht der temporären Kopie des Gain-Programms im Weg -&gt; übersprungen</translation>
    </message>
    <message>
        <source>%1 crashed</source>
        <translation>%1 ist abgestürzt</translation>
    </message>
    <message>
        <source>Name is not valid UTF-8 -&gt; skipped</source>
        <translation>Name ist kein gültiges UTF-8 -&gt; übersprungen</translation>
    </message>
    <message>
        <source>The audio cannot be decoded (%1)</source>
        <translation>Die Audiodaten lassen sich nicht dekodieren (%1)</translation>
    </message>
    <message>
        <source>The audio breaks off (%1) -&gt; not gained</source>
        <translation>Die Audiodaten brechen ab (%1) -&gt; nicht angepasst</translation>
    </message>
    <message>
        <source>Too short or too quiet to measure -&gt; no gain tag</source>
        <translation>Zu kurz oder zu leise zum Messen -&gt; kein Gain-Tag</translation>
    </message>
    <message>
        <source>Cannot write the gain tags (%1)</source>
        <translation>Die Gain-Tags lassen sich nicht schreiben (%1)</translation>
    </message>
    <message>
        <source>No gain tool for %1 files, Sonvel&apos;s scanner gains them</source>
        <translation>Kein Gain-Werkzeug für %1-Dateien, Sonvels Scanner passt sie an</translation>
    </message>
    <message>
        <source>The album&apos;s files need several gain tools, Sonvel&apos;s scanner gains it as one album</source>
        <translation>Die Dateien des Albums brauchen mehrere Gain-Werkzeuge, Sonvels Scanner passt es als ein Album an</translation>
    </message>
    <message>
        <source>Files whose gain the clipping prevention lowered: %1</source>
        <translation>Dateien, deren Gain der Übersteuerungsschutz gesenkt hat: %1</translation>
    </message>
    <message>
        <source>Path is longer than the system allows -&gt; skipped</source>
        <translation>Pfad ist länger, als das System erlaubt -&gt; übersprungen</translation>
    </message>
    <message>
        <source>Another run is working on this -&gt; skipped</source>
        <translation>Ein anderer Lauf arbeitet hieran -&gt; übersprungen</translation>
    </message>
    <message>
        <source>The files of this album carried different gains: taken back and gained as one album</source>
        <translation>Die Dateien dieses Albums trugen verschiedene Gains: zurückgenommen und als ein Album angepasst</translation>
    </message>
</context>
<context>
    <name>SonvelClass</name>
    <message>
        <source>Sonvel</source>
        <translation>Sonvel</translation>
    </message>
    <message>
        <source>ToDo:</source>
        <translation>Offen:</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>Gained:</source>
        <translation>Angepasst:</translation>
    </message>
    <message>
        <source>Skipped:</source>
        <translation>Übersprungen:</translation>
    </message>
    <message>
        <source>Error:</source>
        <translation>Fehler:</translation>
    </message>
    <message>
        <source>Time:</source>
        <translation>Zeit:</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Ready...</source>
        <translation>Bereit...</translation>
    </message>
</context>
<context>
    <name>renameFiles</name>
    <message>
        <source>%Track</source>
        <translation>%Track</translation>
    </message>
    <message>
        <source>%Year</source>
        <translation>%Year</translation>
    </message>
    <message>
        <source>%Song</source>
        <translation>%Song</translation>
    </message>
    <message>
        <source>%Album</source>
        <translation>%Album</translation>
    </message>
    <message>
        <source>%Artist</source>
        <translation>%Artist</translation>
    </message>
    <message>
        <source>%Genre</source>
        <translation>%Genre</translation>
    </message>
    <message>
        <source>%Artist - %Song</source>
        <translation>%Artist - %Song</translation>
    </message>
    <message>
        <source>%Artist - %Album</source>
        <translation>%Artist - %Album</translation>
    </message>
    <message>
        <source>Processing ID3-Tags...</source>
        <translation>Verarbeite ID3-Tags...</translation>
    </message>
    <message>
        <source>Downloading Cover Artwork...</source>
        <translation>Lade Cover herunter...</translation>
    </message>
    <message>
        <source>%AlbumArtist</source>
        <translation>%AlbumArtist</translation>
    </message>
    <message>
        <source>%Disc</source>
        <translation>%Disc</translation>
    </message>
    <message>
        <source>%0Track</source>
        <translation>%0Track</translation>
    </message>
    <message>
        <source>the name is taken</source>
        <translation>der Name ist vergeben</translation>
    </message>
    <message>
        <source>two files would get this name</source>
        <translation>zwei Dateien bekämen diesen Namen</translation>
    </message>
    <message>
        <source>two folders would get this name</source>
        <translation>zwei Ordner bekämen diesen Namen</translation>
    </message>
    <message>
        <source>a path is not absolute and clean</source>
        <translation>ein Pfad ist nicht absolut und bereinigt</translation>
    </message>
    <message>
        <source>the two names are not in one folder</source>
        <translation>die beiden Namen liegen nicht im selben Ordner</translation>
    </message>
    <message>
        <source>it holds nothing to check the file or folder against (an older journal)</source>
        <translation>er enthält nichts, woran die Datei oder der Ordner geprüft werden kann (ein älteres Journal)</translation>
    </message>
    <message>
        <source>Reading tags...</source>
        <translation>Tags werden gelesen...</translation>
    </message>
    <message>
        <source>it lies outside the folders the run was given</source>
        <translation>es liegt außerhalb der Ordner, die der Lauf bekam</translation>
    </message>
    <message>
        <source>the run never renames this folder</source>
        <translation>diesen Ordner benennt der Lauf nie um</translation>
    </message>
    <message>
        <source>No ID3-Tag found -&gt; skipped</source>
        <translation>Kein ID3-Tag gefunden -&gt; übersprungen</translation>
    </message>
    <message>
        <source>Not all ID3-Tags found or not all tags are valid -&gt; skipped</source>
        <translation>Nicht alle ID3-Tags gefunden oder nicht alle gültig -&gt; übersprungen</translation>
    </message>
    <message>
        <source>Found &apos;to ignore&apos; pattern in ID3-Tags -&gt; skipped</source>
        <translation>Zu ignorierendes Muster in den ID3-Tags -&gt; übersprungen</translation>
    </message>
    <message>
        <source>Could not rename file %1 to %2</source>
        <translation>Datei %1 konnte nicht in %2 umbenannt werden</translation>
    </message>
    <message>
        <source>The tags and the template give no usable name -&gt; not renamed</source>
        <translation>Tags und Vorlage ergeben keinen brauchbaren Namen -&gt; nicht umbenannt</translation>
    </message>
    <message>
        <source>Skipped renaming of &apos;%1&apos;</source>
        <translation>Umbenennen von &apos;%1&apos; übersprungen</translation>
    </message>
    <message>
        <source>Could not rename folder &apos;%1&apos; to &apos;%2&apos;</source>
        <translation>Ordner &apos;%1&apos; konnte nicht in &apos;%2&apos; umbenannt werden</translation>
    </message>
    <message>
        <source>Not renamed back: %1 is taken again</source>
        <translation>Nicht zurückbenannt: %1 ist wieder belegt</translation>
    </message>
    <message>
        <source>Not renamed back: it is no longer there</source>
        <translation>Nicht zurückbenannt: nicht mehr vorhanden</translation>
    </message>
    <message>
        <source>Could not rename %1 back to %2: %3</source>
        <translation>%1 konnte nicht in %2 zurückbenannt werden: %3</translation>
    </message>
    <message>
        <source>Cover kept, it changed since the run saved it</source>
        <translation>Cover behalten, es wurde seit dem Lauf geändert</translation>
    </message>
    <message>
        <source>The rename journal cannot be used: %1</source>
        <translation>Das Umbenennungsprotokoll ist nicht verwendbar: %1</translation>
    </message>
    <message>
        <source>The rename journal cannot be written, nothing more is renamed</source>
        <translation>Das Umbenennungsjournal kann nicht geschrieben werden, nichts weiter wird umbenannt</translation>
    </message>
    <message>
        <source>Not renamed back: it changed since the run</source>
        <translation>Nicht zurückbenannt: seit dem Lauf verändert</translation>
    </message>
    <message>
        <source>Journal record refused: %1</source>
        <translation>Journaleintrag abgelehnt: %1</translation>
    </message>
    <message>
        <source>Another undo or a renaming run is under way, nothing was undone</source>
        <translation>Ein anderes Rückgängigmachen oder ein Umbenennungslauf ist im Gange, nichts wurde rückgängig gemacht</translation>
    </message>
    <message>
        <source>No tags found -&gt; skipped</source>
        <translation>Keine Tags gefunden -&gt; übersprungen</translation>
    </message>
    <message>
        <source>The files of this folder share no tags to name it by -&gt; not renamed</source>
        <translation>Die Dateien dieses Ordners haben keine gemeinsamen Tags für einen Namen -&gt; nicht umbenannt</translation>
    </message>
    <message>
        <source>No file of this folder names artist and album -&gt; no cover searched</source>
        <translation>Keine Datei dieses Ordners nennt Interpret und Album -&gt; kein Cover gesucht</translation>
    </message>
    <message>
        <source>Could not rename file %1: the name is taken by %2</source>
        <translation>Datei %1 konnte nicht umbenannt werden: der Name gehört schon %2</translation>
    </message>
    <message>
        <source>The files of this folder name different albums (%1) -&gt; not named after one, no cover searched</source>
        <translation>Die Dateien dieses Ordners nennen verschiedene Alben (%1) -&gt; nicht nach einem benannt, kein Cover gesucht</translation>
    </message>
    <message>
        <source>Not put back: the file changed since the run</source>
        <translation>Nicht zurückgesetzt: Die Datei hat sich seit dem Lauf geändert</translation>
    </message>
    <message>
        <source>Not put back: it is no longer there</source>
        <translation>Nicht zurückgesetzt: Sie ist nicht mehr da</translation>
    </message>
    <message>
        <source>Could not put %1 back: %2</source>
        <translation>%1 konnte nicht zurückgesetzt werden: %2</translation>
    </message>
    <message>
        <source>Nothing undone: the journal is of format %1, newer than this program reads</source>
        <translation>Nichts rückgängig gemacht: Das Protokoll hat das Format %1, neuer als dieses Programm liest</translation>
    </message>
    <message>
        <source>Not undone: the journal&apos;s line %1 is damaged</source>
        <translation>Nicht rückgängig gemacht: Zeile %1 des Protokolls ist beschädigt</translation>
    </message>
</context>
</TS>
