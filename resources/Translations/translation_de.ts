<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>CoverDownload</name>
    <message>
        <source>&lt;b&gt;Can&apos;t find cover artwork for &apos;%1&apos;&lt;/b&gt;&lt;br&gt;</source>
        <translation>&lt;b&gt;Kein Cover für &apos;%1&apos; gefunden&lt;/b&gt;&lt;br&gt;</translation>
    </message>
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
        <source>Please select the id3v2 binary</source>
        <translation>Bitte das Programm id3v2 wählen</translation>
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
        <source>Autorename all media files with the stored ID3 tags within the files, this works only with MP3 files.</source>
        <translation>Benennt die Dateien nach ihren ID3-Tags um; funktioniert nur mit MP3-Dateien.</translation>
    </message>
    <message>
        <source>Autorename MP3 files</source>
        <translation>MP3-Dateien automatisch umbenennen</translation>
    </message>
    <message>
        <source>Autorename all folders with the stored ID3 tags, this works only with MP3 files.</source>
        <translation>Benennt die Ordner nach den ID3-Tags um; funktioniert nur mit MP3-Dateien.</translation>
    </message>
    <message>
        <source>Autorename folders which contains the MP3 files</source>
        <translation>Ordner mit MP3-Dateien automatisch umbenennen</translation>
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
        <source>id3v2, needed for Autorenaming/Cover Download</source>
        <translation>id3v2, nötig für Umbenennen und Cover-Download</translation>
    </message>
    <message>
        <source>id3v2</source>
        <translation>id3v2</translation>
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
</context>
<context>
    <name>Sonvel</name>
    <message>
        <source>Website</source>
        <translation>Webseite</translation>
    </message>
    <message>
        <source>&lt;h2&gt;%1&lt;/h2&gt;Replay Gain frontend for MP3Gain, VorbisGain, AACGain and Metaflac.&lt;br&gt;Uses id3v2 to rename files/folders of MP3 files.&lt;br&gt;Cover Arts Downloader via Amazon or Google Picture Search.&lt;br&gt;&lt;br&gt;Copyright &amp;copy; the Sonvel developers. Free software, without any warranty.&lt;br&gt;&lt;br&gt;%6&lt;h4&gt;Thanks to the following translator(s):&lt;/h4&gt;%5&lt;h4&gt;Statistic:&lt;/h4&gt;Sonvel has %2 files processed (%3 files were replay gained) since %4.</source>
        <translation>&lt;h2&gt;%1&lt;/h2&gt;ReplayGain-Oberfläche für MP3Gain, VorbisGain, AACGain und Metaflac.&lt;br&gt;Benennt mit id3v2 MP3-Dateien und ihre Ordner um.&lt;br&gt;Lädt Cover von Amazon oder über die Google-Bildersuche.&lt;br&gt;&lt;br&gt;Copyright &amp;copy; die Sonvel-Entwickler. Freie Software, ohne jede Gewährleistung.&lt;br&gt;&lt;br&gt;%6&lt;h4&gt;Dank an die Übersetzer:&lt;/h4&gt;%5&lt;h4&gt;Statistik:&lt;/h4&gt;Sonvel hat seit dem %4 %2 Dateien verarbeitet (%3 davon mit ReplayGain angepasst).</translation>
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
        <source>&lt;font color=&apos;red&apos;&gt;%1 ended with exit status %2&lt;/font&gt;&lt;br&gt;</source>
        <translation>&lt;font color=&apos;red&apos;&gt;%1 wurde mit dem Status %2 beendet&lt;/font&gt;&lt;br&gt;</translation>
    </message>
    <message>
        <source>&lt;font color=&apos;red&apos;&gt;Cannot start %1&lt;/font&gt;&lt;br&gt;</source>
        <translation>&lt;font color=&apos;red&apos;&gt;%1 kann nicht gestartet werden&lt;/font&gt;&lt;br&gt;</translation>
    </message>
    <message>
        <source>&lt;font color=&apos;red&apos;&gt;Cannot start %2&lt;/font&gt; :: %1&lt;br&gt;</source>
        <translation>&lt;font color=&apos;red&apos;&gt;%2 kann nicht gestartet werden&lt;/font&gt; :: %1&lt;br&gt;</translation>
    </message>
    <message>
        <source>&lt;font color=&apos;red&apos;&gt;Not a valid media file&lt;/font&gt; :: %1&lt;br&gt;</source>
        <translation>&lt;font color=&apos;red&apos;&gt;Keine gültige Mediendatei&lt;/font&gt; :: %1&lt;br&gt;</translation>
    </message>
    <message>
        <source>&lt;font color=&apos;red&apos;&gt;Cannot read file&lt;/font&gt; :: %1&lt;br&gt;</source>
        <translation>&lt;font color=&apos;red&apos;&gt;Datei kann nicht gelesen werden&lt;/font&gt; :: %1&lt;br&gt;</translation>
    </message>
    <message>
        <source>&lt;font color=&apos;red&apos;&gt;Cannot write file&lt;/font&gt; :: %1&lt;br&gt;</source>
        <translation>&lt;font color=&apos;red&apos;&gt;Datei kann nicht geschrieben werden&lt;/font&gt; :: %1&lt;br&gt;</translation>
    </message>
    <message>
        <source>&lt;font color=&apos;green&apos;&gt;File already gained -&gt; skipped&lt;/font&gt; :: %1&lt;br&gt;</source>
        <translation>&lt;font color=&apos;green&apos;&gt;Datei bereits angepasst -&gt; übersprungen&lt;/font&gt; :: %1&lt;br&gt;</translation>
    </message>
    <message>
        <source>&lt;font color=&apos;red&apos;&gt;The gain tool crashed&lt;/font&gt; :: %1&lt;br&gt;</source>
        <translation>&lt;font color=&apos;red&apos;&gt;Das ReplayGain-Programm ist abgestürzt&lt;/font&gt; :: %1&lt;br&gt;</translation>
    </message>
    <message>
        <source>&lt;font color=&apos;red&apos;&gt;The gain tool failed with exit status %2&lt;/font&gt; :: %1&lt;br&gt;</source>
        <translation>&lt;font color=&apos;red&apos;&gt;Das ReplayGain-Programm ist mit dem Status %2 gescheitert&lt;/font&gt; :: %1&lt;br&gt;</translation>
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
        <source>&lt;font color=&apos;red&apos;&gt;The gain tool reported no result&lt;/font&gt; :: %1 :: %2&lt;br&gt;</source>
        <translation>&lt;font color=&apos;red&apos;&gt;Das Gain-Programm meldete kein Ergebnis&lt;/font&gt; :: %1 :: %2&lt;br&gt;</translation>
    </message>
    <message>
        <source>&lt;font color=&apos;red&apos;&gt;%2 is in the way of the gain tool&apos;s temporary copy -&gt; skipped&lt;/font&gt; :: %1&lt;br&gt;</source>
        <translation>&lt;font color=&apos;red&apos;&gt;%2 steht der temporären Kopie des Gain-Programms im Weg -&gt; übersprungen&lt;/font&gt; :: %1&lt;br&gt;</translation>
    </message>
    <message>
        <source>&lt;font color=&apos;red&apos;&gt;%1 crashed&lt;/font&gt;&lt;br&gt;</source>
        <translation>&lt;font color=&apos;red&apos;&gt;%1 ist abgestürzt&lt;/font&gt;&lt;br&gt;</translation>
    </message>
    <message>
        <source>&lt;font color=&apos;red&apos;&gt;Name is not valid UTF-8 -&gt; skipped&lt;/font&gt; :: %1&lt;br&gt;</source>
        <translation>&lt;font color=&apos;red&apos;&gt;Name ist kein gültiges UTF-8 -&gt; übersprungen&lt;/font&gt; :: %1&lt;br&gt;</translation>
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
        <source>&lt;font color=&apos;red&apos;&gt;Could not start id3v2, the ID3 tag reader -&gt; renaming stopped&lt;/font&gt;&lt;br&gt;</source>
        <translation>&lt;font color=&apos;red&apos;&gt;id3v2, das Programm zum Lesen der ID3-Tags, kann nicht gestartet werden -&gt; Umbenennen abgebrochen&lt;/font&gt;&lt;br&gt;</translation>
    </message>
    <message>
        <source>Processing ID3-Tags...</source>
        <translation>Verarbeite ID3-Tags...</translation>
    </message>
    <message>
        <source>&lt;font color=&apos;red&apos;&gt;No ID3-Tag found -&gt; skipped&lt;/font&gt; :: %1&lt;br&gt;</source>
        <translation>&lt;font color=&apos;red&apos;&gt;Kein ID3-Tag gefunden -&gt; übersprungen&lt;/font&gt; :: %1&lt;br&gt;</translation>
    </message>
    <message>
        <source>&lt;font color=&apos;red&apos;&gt;Not all ID3-Tags found or not all tags are valid -&gt; skipped&lt;/font&gt; :: %1&lt;br&gt;</source>
        <translation>&lt;font color=&apos;red&apos;&gt;Nicht alle ID3-Tags gefunden oder nicht alle gültig -&gt; übersprungen&lt;/font&gt; :: %1&lt;br&gt;</translation>
    </message>
    <message>
        <source>&lt;font color=&apos;red&apos;&gt;Found &apos;to ignore&apos; pattern in ID3-Tags -&gt; skipped&lt;/font&gt; :: %1&lt;br&gt;</source>
        <translation>&lt;font color=&apos;red&apos;&gt;Zu ignorierendes Muster in den ID3-Tags -&gt; übersprungen&lt;/font&gt; :: %1&lt;br&gt;</translation>
    </message>
    <message>
        <source>&lt;font color=&apos;red&apos;&gt;Could not rename file %1 to %2&lt;/font&gt;&lt;br&gt;</source>
        <translation>&lt;font color=&apos;red&apos;&gt;Datei %1 konnte nicht in %2 umbenannt werden&lt;/font&gt;&lt;br&gt;</translation>
    </message>
    <message>
        <source>Downloading Cover Artwork...</source>
        <translation>Lade Cover herunter...</translation>
    </message>
    <message>
        <source>&lt;font color=&apos;red&apos;&gt;Skipped renaming of &apos;%1&apos;&lt;/font&gt;&lt;br&gt;</source>
        <translation>&lt;font color=&apos;red&apos;&gt;Umbenennen von &apos;%1&apos; übersprungen&lt;/font&gt;&lt;br&gt;</translation>
    </message>
    <message>
        <source>&lt;font color=&apos;red&apos;&gt;Could not rename folder &apos;%1&apos; to &apos;%2&apos;&lt;/font&gt;&lt;br&gt;</source>
        <translation>&lt;font color=&apos;red&apos;&gt;Ordner &apos;%1&apos; konnte nicht in &apos;%2&apos; umbenannt werden&lt;/font&gt;&lt;br&gt;</translation>
    </message>
</context>
</TS>
