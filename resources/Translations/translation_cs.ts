<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="cs_CZ">
<context>
    <name>CliOptions</name>
    <message>
        <source>Brings the loudness of music files to one level with ReplayGain, then renames them and their album folders from their tags and fetches cover art, as dropping them on the Sonvel window does. The defaults come from Sonvel&apos;s settings.</source>
        <translation>Sjednotí hlasitost hudebních souborů pomocí ReplayGain, pak je i jejich složky alb přejmenuje podle štítků a stáhne obaly, stejně jako přetažení do okna Sonvel. Výchozí hodnoty pocházejí z nastavení Sonvel.</translation>
    </message>
    <message>
        <source>Shows this help.</source>
        <translation>Zobrazí tuto nápovědu.</translation>
    </message>
    <message>
        <source>Shows the version.</source>
        <translation>Zobrazí verzi.</translation>
    </message>
    <message>
        <source>Gains every file on its own.</source>
        <translation>Upraví každý soubor samostatně (TrackGain).</translation>
    </message>
    <message>
        <source>Gains the files as albums.</source>
        <translation>Upraví soubory jako alba (AlbumGain).</translation>
    </message>
    <message>
        <source>Album mode: splits a folder of several albums by the album its files&apos; tags name.</source>
        <translation>Režim alba: rozdělí složku s více alby podle alba, které uvádějí značky jejích souborů.</translation>
    </message>
    <message>
        <source>Target volume in dB, 80 to 99 (89 is the standard).</source>
        <translation>Cílová hlasitost v dB, 80 až 99 (standard je 89).</translation>
    </message>
    <message>
        <source>Does not gain the files.</source>
        <translation>Neupravuje hlasitost souborů.</translation>
    </message>
    <message>
        <source>Renames the files from their tags.</source>
        <translation>Přejmenuje soubory podle jejich štítků.</translation>
    </message>
    <message>
        <source>Renames the album folders from the tags.</source>
        <translation>Přejmenuje složky alb podle štítků.</translation>
    </message>
    <message>
        <source>Fetches a cover.jpg for each album folder.</source>
        <translation>Stáhne do každé složky alba soubor cover.jpg.</translation>
    </message>
    <message>
        <source>Template of the new file names.</source>
        <translation>Šablona nových názvů souborů.</translation>
    </message>
    <message>
        <source>Template of the new folder names.</source>
        <translation>Šablona nových názvů složek.</translation>
    </message>
    <message>
        <source>Also logs the files that were gained already.</source>
        <translation>Zaznamená i soubory, které již byly upraveny.</translation>
    </message>
    <message>
        <source>Shows no progress, and only the failures of the log.</source>
        <translation>Nezobrazuje průběh a z protokolu jen chyby.</translation>
    </message>
    <message>
        <source>Folders and files to work on.</source>
        <translation>Složky a soubory ke zpracování.</translation>
    </message>
    <message>
        <source>--track and --album exclude each other.</source>
        <translation>--track a --album se navzájem vylučují.</translation>
    </message>
    <message>
        <source>--volume takes a whole number from 80 to 99.</source>
        <translation>--volume očekává celé číslo od 80 do 99.</translation>
    </message>
    <message>
        <source>Name at least one folder or file.</source>
        <translation>Zadejte alespoň jednu složku nebo soubor.</translation>
    </message>
    <message>
        <source>--no-gain leaves nothing to do: add --rename-files, --rename-folders or --covers.</source>
        <translation>S --no-gain nezbývá nic na práci: přidejte --rename-files, --rename-folders nebo --covers.</translation>
    </message>
    <message>
        <source>Try &apos;sonvel-cli --help&apos;.</source>
        <translation>Viz &apos;sonvel-cli --help&apos;.</translation>
    </message>
    <message>
        <source>With --undo: lists the runs that can be undone.</source>
        <translation>S --undo: vypíše běhy, které lze vrátit.</translation>
    </message>
    <message>
        <source>--list goes with --undo.</source>
        <translation>--list patří k --undo.</translation>
    </message>
    <message>
        <source>--undo takes no paths: it undoes the last run.</source>
        <translation>--undo nebere cesty: vrací poslední běh.</translation>
    </message>
    <message>
        <source>No run to undo.</source>
        <translation>Žádný běh k vrácení.</translation>
    </message>
    <message>
        <source>undone</source>
        <translation>vráceno</translation>
    </message>
    <message>
        <source>can be undone</source>
        <translation>lze vrátit</translation>
    </message>
    <message>
        <source>older journal, cannot be undone</source>
        <translation>starší deník, nelze vrátit</translation>
    </message>
    <message>
        <source>%1  %2 renames  %3</source>
        <translation>%1  %2 přejmenování  %3</translation>
    </message>
    <message>
        <source>Undone: %1  Not undone: %2</source>
        <translation>Vráceno: %1  Nevráceno: %2</translation>
    </message>
    <message>
        <source>How many gain tools run at once, 1 to 16.</source>
        <translation>Kolik nástrojů gain běží najednou, 1 až 16.</translation>
    </message>
    <message>
        <source>--jobs takes a whole number from 1 to 16.</source>
        <translation>--jobs očekává celé číslo od 1 do 16.</translation>
    </message>
    <message>
        <source>--dry-run does not go with --undo.</source>
        <translation>--dry-run nelze použít s --undo.</translation>
    </message>
    <message>
        <source>Nothing would be renamed.</source>
        <translation>Nic by nebylo přejmenováno.</translation>
    </message>
    <message>
        <source>Does not rename the files, whatever the settings say.</source>
        <translation>Nepřejmenuje soubory, ať nastavení říká cokoli.</translation>
    </message>
    <message>
        <source>Does not rename the album folders, whatever the settings say.</source>
        <translation>Nepřejmenuje složky alb, ať nastavení říká cokoli.</translation>
    </message>
    <message>
        <source>Fetches no covers, whatever the settings say.</source>
        <translation>Nestahuje obaly, ať nastavení říká cokoli.</translation>
    </message>
    <message>
        <source>-GainOnly is the window&apos;s switch; here --no-rename-files --no-rename-folders --no-covers gain only.</source>
        <translation>-GainOnly je přepínač okna; zde jen hlasitost upraví --no-rename-files --no-rename-folders --no-covers.</translation>
    </message>
    <message>
        <source>An option and its --no- twin exclude each other.</source>
        <translation>Volba a její protějšek --no- se navzájem vylučují.</translation>
    </message>
    <message>
        <source>no such file or folder: %1</source>
        <translation>takový soubor ani složka neexistuje: %1</translation>
    </message>
    <message>
        <source>How the loudness is set: &quot;tools&quot; (the gain tools, which change MP3 audio) or &quot;scan&quot; (Sonvel&apos;s scanner, ReplayGain 2.0 tags).</source>
        <translation>Jak se nastaví hlasitost: &quot;tools&quot; (nástroje pro zisk, které mění zvuk MP3) nebo &quot;scan&quot; (skener Sonvelu, štítky ReplayGain 2.0).</translation>
    </message>
    <message>
        <source>Writes a tab-separated table of every file&apos;s loudness, peak, gains and result to FILE.</source>
        <translation>Zapíše do SOUBORU tabulku (oddělenou tabulátory) s hlasitostí, špičkou, ziskem a výsledkem každého souboru.</translation>
    </message>
    <message>
        <source>--method takes &quot;tools&quot; or &quot;scan&quot;.</source>
        <translation>--method bere &quot;tools&quot; nebo &quot;scan&quot;.</translation>
    </message>
    <message>
        <source>The report could not be written to %1: %2</source>
        <translation>Zprávu nelze zapsat do %1: %2</translation>
    </message>
    <message>
        <source>, %1 gains</source>
        <translation>, %1 úprav hlasitosti</translation>
    </message>
    <message>
        <source>, %1 pictures</source>
        <translation>, %1 obrázků</translation>
    </message>
    <message>
        <source>, %1 covers</source>
        <translation>, %1 obalů</translation>
    </message>
    <message>
        <source>Fetches the covers and puts each into its album&apos;s files too.</source>
        <translation>Stáhne obaly a vloží každý i do souborů jeho alba.</translation>
    </message>
    <message>
        <source>%1  %2 renames%3  %4</source>
        <translation>%1  %2 přejmenování%3  %4</translation>
    </message>
    <message>
        <source>Fetches a cover even for an album that has a picture of its own (a folder.jpg, or a front cover in every file). A cover.jpg is never replaced.</source>
        <translation>Stáhne obal i pro album, které už má vlastní obrázek (folder.jpg nebo přední obal v každém souboru). Soubor cover.jpg se nikdy nenahrazuje.</translation>
    </message>
    <message>
        <source>%1 holds an unknown placeholder: %2. Known: %3.</source>
        <translation>%1 obsahuje neznámý zástupný symbol: %2. Známé: %3.</translation>
    </message>
    <message>
        <source>The cover service: amazon, google, musicbrainz, itunes or deezer, or its number in the preferences (counting from 0).</source>
        <translation>Služba pro obaly: amazon, google, musicbrainz, itunes nebo deezer, nebo její číslo v nastavení (počítáno od 0).</translation>
    </message>
    <message>
        <source>The cover size asked of the services.</source>
        <translation>Velikost obalu požadovaná od služeb.</translation>
    </message>
    <message>
        <source>Asks the other services when the chosen one finds no cover.</source>
        <translation>Zeptá se ostatních služeb, když zvolená obal nenajde.</translation>
    </message>
    <message>
        <source>Asks the chosen cover service only.</source>
        <translation>Ptá se jen zvolené služby pro obaly.</translation>
    </message>
    <message>
        <source>The scanner measures the true peak, not only the sample peak.</source>
        <translation>Skener měří skutečnou špičku (true peak), nejen špičku vzorků.</translation>
    </message>
    <message>
        <source>The scanner measures the sample peak.</source>
        <translation>Skener měří špičku vzorků.</translation>
    </message>
    <message>
        <source>Keeps new names to what FAT, exFAT and NTFS accept.</source>
        <translation>Omezí nové názvy na to, co přijímají FAT, exFAT a NTFS.</translation>
    </message>
    <message>
        <source>New names may hold any character this file system takes.</source>
        <translation>Nové názvy smějí obsahovat každý znak, který tento souborový systém přijímá.</translation>
    </message>
    <message>
        <source>Prints the planned renames and asks on the terminal before any is done; anything but &quot;y&quot; cancels the run.</source>
        <translation>Vypíše plánovaná přejmenování a před provedením se zeptá v terminálu; cokoli jiného než &quot;y&quot; běh zruší.</translation>
    </message>
    <message>
        <source>Renames the folders named on the command line too; by default they keep their names.</source>
        <translation>Přejmenuje i složky uvedené na příkazové řádce; jinak si své názvy ponechají.</translation>
    </message>
    <message>
        <source>The mp3gain program.</source>
        <translation>Program mp3gain.</translation>
    </message>
    <message>
        <source>The aacgain program.</source>
        <translation>Program aacgain.</translation>
    </message>
    <message>
        <source>The vorbisgain program.</source>
        <translation>Program vorbisgain.</translation>
    </message>
    <message>
        <source>The metaflac program.</source>
        <translation>Program metaflac.</translation>
    </message>
    <message>
        <source>Prints the summary as one JSON object on stdout.</source>
        <translation>Vypíše souhrn jako jeden objekt JSON na stdout.</translation>
    </message>
    <message>
        <source>Undoes the last run: its renames of files and folders, the gain it wrote, the pictures it put into files, and the covers it saved that are unchanged.</source>
        <translation>Vrátí poslední běh: jeho přejmenování souborů a složek, zapsané vyrovnání hlasitosti, obrázky vložené do souborů a nezměněné obaly, které uložil.</translation>
    </message>
    <message>
        <source>Changes nothing: prints the renames a run would do, one &quot;old -&gt; new&quot; line each, and, with gain on, measures every file with Sonvel&apos;s scanner and prints the gain it would write (--report writes the table). No gain, no covers, no rename, no journal.</source>
        <translation>Nic nemění: vypíše přejmenování, která by běh provedl, každé jako řádek &quot;staré -&gt; nové&quot;, a při zapnutém vyrovnání hlasitosti změří každý soubor skenerem Sonvelu a vypíše, co by zapsal (--report zapíše tabulku). Žádné vyrovnání, žádné obaly, žádné přejmenování, žádný deník.</translation>
    </message>
    <message>
        <source>--service takes amazon, google, musicbrainz, itunes, deezer or a number from 0 to %1.</source>
        <translation>--service přijímá amazon, google, musicbrainz, itunes, deezer nebo číslo od 0 do %1.</translation>
    </message>
    <message>
        <source>--cover-size takes &quot;standard&quot;, &quot;large&quot; or &quot;largest&quot;.</source>
        <translation>--cover-size přijímá &quot;standard&quot;, &quot;large&quot; nebo &quot;largest&quot;.</translation>
    </message>
    <message>
        <source>--preview does not go with --dry-run, which only prints the plan.</source>
        <translation>--preview nejde s --dry-run, který plán jen vypíše.</translation>
    </message>
    <message>
        <source>--dry-run shows the gain and the renames: --no-gain leaves it nothing; add --rename-files or --rename-folders.</source>
        <translation>--dry-run ukazuje vyrovnání hlasitosti a přejmenování: s --no-gain nezbývá nic; přidejte --rename-files nebo --rename-folders.</translation>
    </message>
    <message>
        <source>The dry run measures with Sonvel&apos;s scanner; the gain tools measure a little differently.</source>
        <translation>Zkušební běh měří skenerem Sonvelu; nástroje pro zisk měří trochu jinak.</translation>
    </message>
    <message>
        <source>Cancelled: nothing was changed.</source>
        <translation>Zrušeno: nic se nezměnilo.</translation>
    </message>
    <message>
        <source>When the scanner lowers a gain so that the peak does not clip: &quot;off&quot;, &quot;positive&quot; (positive gains only, the standard) or &quot;always&quot;.</source>
        <translation>Kdy skener sníží zisk, aby špička nepřebudila: &quot;off&quot; (nikdy), &quot;positive&quot; (jen kladné zisky, výchozí) nebo &quot;always&quot; (vždy).</translation>
    </message>
    <message>
        <source>The highest peak the clipping prevention lets through, -30 to 0 dB (dBTP with true peaks; the standard is 0 dBFS, or -1 dBTP).</source>
        <translation>Nejvyšší špička, kterou ochrana proti přebuzení propustí, -30 až 0 dB (dBTP u skutečných špiček; výchozí je 0 dBFS, nebo -1 dBTP).</translation>
    </message>
    <message>
        <source>Where the scanner puts an Opus file&apos;s gain: &quot;r128&quot; (R128_* tags, the standard), &quot;replaygain&quot; (REPLAYGAIN_* tags as well) or &quot;header&quot; (the header&apos;s output gain, which every player applies).</source>
        <translation>Kam skener zapíše zisk souboru Opus: &quot;r128&quot; (značky R128_*, výchozí), &quot;replaygain&quot; (navíc značky REPLAYGAIN_*) nebo &quot;header&quot; (výstupní zisk v hlavičce, který použije každý přehrávač).</translation>
    </message>
    <message>
        <source>The ID3v2 version the scanner writes: &quot;keep&quot; (the file&apos;s own, the standard), &quot;2.3&quot; or &quot;2.4&quot;.</source>
        <translation>Verze ID3v2, kterou skener zapisuje: &quot;keep&quot; (verze souboru, výchozí), &quot;2.3&quot; nebo &quot;2.4&quot;.</translation>
    </message>
    <message>
        <source>--clipping takes &quot;off&quot;, &quot;positive&quot; or &quot;always&quot;.</source>
        <translation>--clipping přijímá &quot;off&quot;, &quot;positive&quot; nebo &quot;always&quot;.</translation>
    </message>
    <message>
        <source>--max-peak takes a number of dB from -30 to 0.</source>
        <translation>--max-peak přijímá počet dB od -30 do 0.</translation>
    </message>
    <message>
        <source>--opus-gain takes &quot;r128&quot;, &quot;replaygain&quot; or &quot;header&quot;.</source>
        <translation>--opus-gain přijímá &quot;r128&quot;, &quot;replaygain&quot; nebo &quot;header&quot;.</translation>
    </message>
    <message>
        <source>--id3v2 takes &quot;keep&quot;, &quot;2.3&quot; or &quot;2.4&quot;.</source>
        <translation>--id3v2 přijímá &quot;keep&quot;, &quot;2.3&quot; nebo &quot;2.4&quot;.</translation>
    </message>
    <message>
        <source>Album mode: the files of one folder (with its &quot;CD 1&quot;, &quot;CD 2&quot; subfolders) are one album.</source>
        <translation>Režim alba: soubory jedné složky (s jejími podsložkami „CD 1“, „CD 2“) tvoří jedno album.</translation>
    </message>
    <message>
        <source>Album mode: all files of a run are one album, whatever their folders.</source>
        <translation>Režim alba: všechny soubory běhu tvoří jedno album bez ohledu na složky.</translation>
    </message>
</context>
<context>
    <name>CliRun</name>
    <message>
        <source>Undo: sonvel-cli --undo</source>
        <translation>Vrátit: sonvel-cli --undo</translation>
    </message>
    <message>
        <source>Rename as shown? [y/N]</source>
        <translation>Přejmenovat, jak je ukázáno? [y/N]</translation>
    </message>
    <message>
        <source>%1: skipped, nothing to write</source>
        <translation>%1: přeskočeno, není co zapsat</translation>
    </message>
    <message>
        <source>%1: would write track gain %2</source>
        <translation>%1: zapsal by zisk skladby %2</translation>
    </message>
    <message>
        <source>, album gain %1</source>
        <translation>, zisk alba %1</translation>
    </message>
    <message>
        <source> (%1 LUFS, peak %2)</source>
        <translation> (%1 LUFS, špička %2)</translation>
    </message>
    <message>
        <source>, lowered against clipping</source>
        <translation>, snížen proti přebuzení</translation>
    </message>
    <message>
        <source>Stopping: the gain tools finish the files they are on...</source>
        <translation>Zastavuje se: nástroje pro zisk dokončí soubory, na kterých právě pracují...</translation>
    </message>
</context>
<context>
    <name>CoverDownload</name>
    <message>
        <source>Download error: </source>
        <translation>Chyba stahování: </translation>
    </message>
    <message>
        <source>Can&apos;t save cover: </source>
        <translation>Obal nelze uložit: </translation>
    </message>
    <message>
        <source>Load another Cover</source>
        <translation>Načíst jiný obal</translation>
    </message>
    <message>
        <source>Delete Cover</source>
        <translation>Smazat obal</translation>
    </message>
    <message>
        <source>Coverpreview %1/%2</source>
        <translation>Náhled obalů %1/%2</translation>
    </message>
    <message>
        <source>Address refused, only http and https are fetched: </source>
        <translation>Adresa odmítnuta, stahuje se jen přes http a https: </translation>
    </message>
    <message>
        <source>Putting the covers into the files...</source>
        <translation>Obaly se vkládají do souborů...</translation>
    </message>
    <message>
        <source>Previous Cover</source>
        <translation>Předchozí obal</translation>
    </message>
    <message>
        <source>Right-click the picture for Load another Cover, Previous Cover and Delete Cover.</source>
        <translation>Pravým tlačítkem na obrázek: Načíst jiný obal, Předchozí obal a Smazat obal.</translation>
    </message>
    <message>
        <source>Right-click the picture for Delete Cover.</source>
        <translation>Pravým tlačítkem na obrázek: Smazat obal.</translation>
    </message>
    <message>
        <source>%1 x %2 px, %3 KB, from %4</source>
        <translation>%1 x %2 px, %3 KB, z %4</translation>
    </message>
    <message>
        <source>Can&apos;t find cover artwork for &apos;%1&apos;</source>
        <translation>Obal alba &apos;%1&apos; nebyl nalezen</translation>
    </message>
    <message>
        <source>No answer within %1 s, no cover artwork for &apos;%2&apos;</source>
        <translation>Žádná odpověď do %1 s, žádný obal pro &apos;%2&apos;</translation>
    </message>
    <message>
        <source>The cover is a symbolic link, album left alone</source>
        <translation>Obal je symbolický odkaz, album vynecháno</translation>
    </message>
    <message>
        <source>Download stopped at %1 MB, the answer is larger</source>
        <translation>Stahování zastaveno na %1 MB, odpověď je větší</translation>
    </message>
    <message>
        <source>The file&apos;s own cover is as large or larger, kept</source>
        <translation>Vlastní obal souboru je stejně velký nebo větší, ponechán</translation>
    </message>
    <message>
        <source>Cover not put into the file: %1</source>
        <translation>Obal nebyl vložen do souboru: %1</translation>
    </message>
    <message>
        <source>The answer is a web page, not a picture</source>
        <translation>Odpověď je webová stránka, ne obrázek</translation>
    </message>
    <message>
        <source>The answer is no picture</source>
        <translation>Odpověď není obrázek</translation>
    </message>
    <message>
        <source>The picture is damaged</source>
        <translation>Obrázek je poškozený</translation>
    </message>
    <message>
        <source>The picture is too small</source>
        <translation>Obrázek je příliš malý</translation>
    </message>
</context>
<context>
    <name>Preferences</name>
    <message>
        <source>All Files (*)</source>
        <translation>Všechny soubory (*)</translation>
    </message>
    <message>
        <source>Please select the MP3Gain binary</source>
        <translation>Vyberte prosím program MP3Gain</translation>
    </message>
    <message>
        <source>Please select the aacgain binary</source>
        <translation>Vyberte prosím program aacgain</translation>
    </message>
    <message>
        <source>Please select the VorbisGain binary</source>
        <translation>Vyberte prosím program VorbisGain</translation>
    </message>
    <message>
        <source>Please select the Metaflac binary</source>
        <translation>Vyberte prosím program Metaflac</translation>
    </message>
    <message>
        <source>Unknown placeholder: %1. Known: %2.</source>
        <translation>Neznámý zástupný symbol: %1. Známé: %2.</translation>
    </message>
</context>
<context>
    <name>PreferencesClass</name>
    <message>
        <source>Settings</source>
        <translation>Nastavení</translation>
    </message>
    <message>
        <source>General</source>
        <translation>Obecné</translation>
    </message>
    <message>
        <source>Target Volume</source>
        <translation>Cílová hlasitost</translation>
    </message>
    <message>
        <source>dB</source>
        <translation>dB</translation>
    </message>
    <message>
        <source>Reset target volume to default value</source>
        <translation>Vrátit cílovou hlasitost na výchozí hodnotu</translation>
    </message>
    <message>
        <source>Replay Gain Mode</source>
        <translation>Režim ReplayGain</translation>
    </message>
    <message>
        <source>AlbumGain</source>
        <translation>Podle alba</translation>
    </message>
    <message>
        <source>TrackGain</source>
        <translation>Podle skladeb</translation>
    </message>
    <message>
        <source>Quick options</source>
        <translation>Rychlé volby</translation>
    </message>
    <message>
        <source>Replay Gain all your media files.</source>
        <translation>Upraví hlasitost všech vašich hudebních souborů pomocí ReplayGain.</translation>
    </message>
    <message>
        <source>Replay Gain files</source>
        <translation>Upravit hlasitost souborů</translation>
    </message>
    <message>
        <source>Download cover arts from the internet.</source>
        <translation>Stáhne obaly alb z internetu.</translation>
    </message>
    <message>
        <source>Download Cover Art</source>
        <translation>Stáhnout obaly alb</translation>
    </message>
    <message>
        <source>Opens a file dialog at startup where you can select folders.</source>
        <translation>Při spuštění otevře dialog, ve kterém můžete vybrat složky.</translation>
    </message>
    <message>
        <source>Open a file dialog at startup</source>
        <translation>Při spuštění otevřít výběr složky</translation>
    </message>
    <message>
        <source>Turn this on if you want that Sonvel shows skipped files and errors in the log window.</source>
        <translation>Zapněte, pokud má Sonvel v okně záznamu ukazovat kromě chyb i přeskočené soubory.</translation>
    </message>
    <message>
        <source>Show skipped files in Errorlog</source>
        <translation>Zobrazit přeskočené soubory v záznamu chyb</translation>
    </message>
    <message>
        <source>Quit Sonvel automatically after finished all opening jobs.</source>
        <translation>Po dokončení všech úloh se Sonvel sám ukončí.</translation>
    </message>
    <message>
        <source>Quit Sonvel after finished gaining</source>
        <translation>Po dokončení ukončit Sonvel</translation>
    </message>
    <message>
        <source>MP3 Extras</source>
        <translation>Doplňky MP3</translation>
    </message>
    <message>
        <source>Song renaming scheme</source>
        <translation>Vzor pro přejmenování skladeb</translation>
    </message>
    <message>
        <source>%Artist, %Song, %Album, %Year, %Track, %Genre</source>
        <translation>%Umělec, %Píseň, %Album, %Rok, %Skladba, %Žánr</translation>
    </message>
    <message>
        <source>%Artist - %Song</source>
        <translation>%Umělec - %Píseň</translation>
    </message>
    <message>
        <source>Folder renaming scheme</source>
        <translation>Vzor pro přejmenování složek</translation>
    </message>
    <message>
        <source>%Artist, %Album, %Year, %Genre</source>
        <translation>%Umělec, %Album, %Rok, %Žánr</translation>
    </message>
    <message>
        <source>%Artist - %Album</source>
        <translation>%Umělec - %Album</translation>
    </message>
    <message>
        <source>Download Cover Art from:</source>
        <translation>Stahovat obaly z:</translation>
    </message>
    <message>
        <source>Amazon.com</source>
        <translation>Amazon.com</translation>
    </message>
    <message>
        <source>Google Images Search</source>
        <translation>Vyhledávání obrázků Google</translation>
    </message>
    <message>
        <source>External Tools</source>
        <translation>Externí nástroje</translation>
    </message>
    <message>
        <source>Replay Gain Tools</source>
        <translation>Nástroje ReplayGain</translation>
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
        <translation>Automaticky přejmenuje všechny mediální soubory (MP3, Ogg Vorbis, FLAC a MP4) podle značek uložených v souborech.</translation>
    </message>
    <message>
        <source>Autorename media files</source>
        <translation>Automaticky přejmenovat mediální soubory</translation>
    </message>
    <message>
        <source>Autorename the folders of the media files from the tags stored within the files.</source>
        <translation>Automaticky přejmenuje složky mediálních souborů podle značek uložených v souborech.</translation>
    </message>
    <message>
        <source>Autorename folders which contain the media files</source>
        <translation>Automaticky přejmenovat složky s mediálními soubory</translation>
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
        <translation>Když zvolená služba obal nenajde, zeptá se postupně MusicBrainz / Cover Art Archive, iTunes a Deezer.</translation>
    </message>
    <message>
        <source>Ask the other services when nothing is found</source>
        <translation>Zeptat se ostatních služeb, když se nic nenajde</translation>
    </message>
    <message>
        <source>In album mode, the files of one kind in one folder (with its &quot;CD 1&quot;, &quot;CD 2&quot; subfolders) are one album. Off: all files of one kind in a run are one album.</source>
        <translation>V režimu alba tvoří soubory jednoho druhu v jedné složce (s jejími podsložkami &quot;CD 1&quot;, &quot;CD 2&quot;) jedno album. Vypnuto: všechny soubory jednoho druhu v běhu tvoří jedno album.</translation>
    </message>
    <message>
        <source>Each folder is one album</source>
        <translation>Každá složka je jedno album</translation>
    </message>
    <message>
        <source>Parallel jobs</source>
        <translation>Souběžné úlohy</translation>
    </message>
    <message>
        <source>How many gain tools run at once. 1 gains the files one after another.</source>
        <translation>Kolik nástrojů pro zisk běží najednou. Při 1 se soubory zpracují jeden po druhém.</translation>
    </message>
    <message>
        <source>Lists every new name of files and folders before anything is renamed, to be ticked off.</source>
        <translation>Před přejmenováním vypíše všechny nové názvy souborů a složek k odškrtnutí.</translation>
    </message>
    <message>
        <source>Show the new names before renaming</source>
        <translation>Před přejmenováním ukázat nové názvy</translation>
    </message>
    <message>
        <source>Loudness:</source>
        <translation>Hlasitost:</translation>
    </message>
    <message>
        <source>gain tools (changes MP3 audio)</source>
        <translation>nástroje pro zisk (mění zvuk MP3)</translation>
    </message>
    <message>
        <source>Sonvel&apos;s scanner (ReplayGain 2.0 tags)</source>
        <translation>skener Sonvelu (značky ReplayGain 2.0)</translation>
    </message>
    <message>
        <source>The gain tools change the MP3 audio itself (and can undo it) and write ReplayGain tags to Ogg Vorbis and FLAC. Sonvel&apos;s scanner measures the loudness by EBU R 128 and writes ReplayGain 2.0 tags into every kind of file, leaving the audio alone.</source>
        <translation>Nástroje pro zisk mění samotný zvuk MP3 (lze to vrátit) a do Ogg Vorbis a FLAC zapisují značky ReplayGain. Skener Sonvelu měří hlasitost podle EBU R 128 a do všech druhů souborů zapisuje značky ReplayGain 2.0, aniž by měnil zvuk.</translation>
    </message>
    <message>
        <source>Measure the true peak</source>
        <translation>Měřit skutečnou špičkovou úroveň</translation>
    </message>
    <message>
        <source>The scanner also measures the peaks between the samples, as a player&apos;s converter produces them, and keeps a raised gain below -1 dBTP. Takes longer.</source>
        <translation>Skener měří i špičky mezi vzorky, jak je vytváří převodník přehrávače, a zvýšený zisk udrží pod -1 dBTP. Trvá déle.</translation>
    </message>
    <message>
        <source>Names that work on every file system</source>
        <translation>Názvy použitelné na každém souborovém systému</translation>
    </message>
    <message>
        <source>Replaces &lt; &gt; : &quot; | ? * with _ and drops dots and spaces at the end of a name, so that the files can be copied to FAT, exFAT and NTFS drives (phones, car sticks).</source>
        <translation>Nahradí &lt; &gt; : &quot; | ? * znakem _ a odstraní tečky a mezery na konci názvu, aby šlo soubory zkopírovat na disky FAT, exFAT a NTFS (telefony, flash disky do auta).</translation>
    </message>
    <message>
        <source>Put the cover into the files too</source>
        <translation>Vložit obal i do souborů</translation>
    </message>
    <message>
        <source>The album&apos;s cover goes into each of its files as the front cover, besides cover.jpg. A larger cover that a file holds already is kept.</source>
        <translation>Obal alba se kromě cover.jpg vloží do každého jeho souboru jako přední obal. Větší obal, který soubor už obsahuje, zůstane.</translation>
    </message>
    <message>
        <source>Cover size</source>
        <translation>Velikost obalu</translation>
    </message>
    <message>
        <source>The size asked of the cover services. A smaller cover is taken when none larger exists.</source>
        <translation>Velikost, o kterou se žádají služby s obaly. Když větší obal neexistuje, vezme se menší.</translation>
    </message>
    <message>
        <source>500 px</source>
        <translation>500 px</translation>
    </message>
    <message>
        <source>1,200 px</source>
        <translation>1 200 px</translation>
    </message>
    <message>
        <source>The largest offered</source>
        <translation>Největší nabízená</translation>
    </message>
    <message>
        <source>Without this, an album whose folder holds a folder.jpg, or whose files all carry a front cover, is not searched. A cover.jpg is never replaced.</source>
        <translation>Bez této volby se nehledá obal pro album, jehož složka obsahuje folder.jpg nebo jehož soubory všechny nesou přední obal. Soubor cover.jpg se nikdy nenahrazuje.</translation>
    </message>
    <message>
        <source>Fetch a cover even where the album has a picture</source>
        <translation>Stáhnout obal, i když album má obrázek</translation>
    </message>
    <message>
        <source>Scanner</source>
        <translation>Skener</translation>
    </message>
    <message>
        <source>Clipping prevention:</source>
        <translation>Ochrana proti přebuzení:</translation>
    </message>
    <message>
        <source>When the scanner lowers a gain so that the file does not clip.</source>
        <translation>Kdy skener sníží zisk, aby soubor nepřebudil.</translation>
    </message>
    <message>
        <source>off</source>
        <translation>vypnuto</translation>
    </message>
    <message>
        <source>for positive gains</source>
        <translation>u kladných zisků</translation>
    </message>
    <message>
        <source>always</source>
        <translation>vždy</translation>
    </message>
    <message>
        <source>Maximum peak:</source>
        <translation>Nejvyšší špička:</translation>
    </message>
    <message>
        <source>The highest peak the clipping prevention lets through. &quot;Standard&quot; is 0 dBFS, or -1 dBTP when the true peak is measured.</source>
        <translation>Nejvyšší špička, kterou ochrana proti přebuzení propustí. &quot;Výchozí&quot; je 0 dBFS, nebo -1 dBTP, když se měří skutečná špička.</translation>
    </message>
    <message>
        <source>Standard</source>
        <translation>Výchozí</translation>
    </message>
    <message>
        <source>Opus gain:</source>
        <translation>Zisk Opus:</translation>
    </message>
    <message>
        <source>Where the scanner puts an Opus file&apos;s gain. The header&apos;s output gain is applied by every player.</source>
        <translation>Kam skener zapíše zisk souboru Opus. Výstupní zisk v hlavičce použije každý přehrávač.</translation>
    </message>
    <message>
        <source>R128 tags</source>
        <translation>Značky R128</translation>
    </message>
    <message>
        <source>R128 and ReplayGain tags</source>
        <translation>Značky R128 a ReplayGain</translation>
    </message>
    <message>
        <source>header output gain</source>
        <translation>Výstupní zisk v hlavičce</translation>
    </message>
    <message>
        <source>ID3v2 version:</source>
        <translation>Verze ID3v2:</translation>
    </message>
    <message>
        <source>The ID3v2 version the scanner writes into MP3, WAV and AIFF files.</source>
        <translation>Verze ID3v2, kterou skener zapisuje do souborů MP3, WAV a AIFF.</translation>
    </message>
    <message>
        <source>the file&apos;s own</source>
        <translation>verze souboru</translation>
    </message>
    <message>
        <source>In album mode, a folder holding several albums (as downloads often are) is split by the album artist and album its files&apos; tags name; the discs of a set stay one album.</source>
        <translation>V režimu alba se složka s více alby (jak tomu často bývá u stažených souborů) rozdělí podle interpreta alba a alba ze štítků jejích souborů; disky jedné sady zůstanou jedním albem.</translation>
    </message>
    <message>
        <source>Albums by their tags</source>
        <translation>Alba podle štítků</translation>
    </message>
</context>
<context>
    <name>RenamePreview</name>
    <message>
        <source>Sonvel - New names</source>
        <translation>Sonvel - Nové názvy</translation>
    </message>
    <message>
        <source>These files and folders will be renamed. Untick what should keep its name.</source>
        <translation>Tyto soubory a složky budou přejmenovány. Zrušte zaškrtnutí u všeho, co si má ponechat svůj název.</translation>
    </message>
    <message>
        <source>Now</source>
        <translation>Nyní</translation>
    </message>
    <message>
        <source>New name</source>
        <translation>Nový název</translation>
    </message>
    <message>
        <source>In folder</source>
        <translation>Ve složce</translation>
    </message>
    <message>
        <source>Rename</source>
        <translation>Přejmenovat</translation>
    </message>
    <message>
        <source>Planned renames: %1, conflicts: %2, unticked: %3</source>
        <translation>Plánovaná přejmenování: %1, konflikty: %2, nezaškrtnuté: %3</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>Names in red cannot be given as planned. Of two entries that would get the same name, one may be ticked.</source>
        <translation>Červeně zobrazené názvy nelze přidělit podle plánu. Ze dvou položek, které by dostaly stejný název, lze zaškrtnout jednu.</translation>
    </message>
</context>
<context>
    <name>RunTally</name>
    <message>
        <source>Measured: %1</source>
        <translation>Změřeno: %1</translation>
    </message>
    <message>
        <source>Gained: %1</source>
        <translation>Vyrovnáno: %1</translation>
    </message>
    <message>
        <source>skipped: %1</source>
        <translation>přeskočeno: %1</translation>
    </message>
    <message>
        <source>failed: %1</source>
        <translation>selhalo: %1</translation>
    </message>
    <message>
        <source>lowered against clipping: %1</source>
        <translation>sníženo proti přebuzení: %1</translation>
    </message>
    <message>
        <source>Files renamed: %1</source>
        <translation>Přejmenováno souborů: %1</translation>
    </message>
    <message>
        <source>folders renamed: %1</source>
        <translation>přejmenováno složek: %1</translation>
    </message>
    <message>
        <source>covers saved: %1</source>
        <translation>uloženo obalů: %1</translation>
    </message>
    <message>
        <source>files given their cover: %1</source>
        <translation>souborů s vloženým obalem: %1</translation>
    </message>
</context>
<context>
    <name>Sonvel</name>
    <message>
        <source>Website</source>
        <translation>Webové stránky</translation>
    </message>
    <message>
        <source>&lt;h2&gt;Donate&lt;/h2&gt;Thank you for your interest in donating money to the Sonvel project to support further development.&lt;hr&gt;&lt;center&gt;You can donate via PayPal&lt;h4&gt;%1&lt;/h4&gt;or&lt;h4&gt;%2&lt;/h4&gt;by clicking on the above links.&lt;/center&gt;&lt;hr&gt;Thank you for your support!</source>
        <translation>&lt;h2&gt;Podpořit&lt;/h2&gt;Děkujeme za váš zájem podpořit další vývoj projektu Sonvel finančním darem.&lt;hr&gt;&lt;center&gt;Přispět můžete přes PayPal&lt;h4&gt;%1&lt;/h4&gt;nebo&lt;h4&gt;%2&lt;/h4&gt;kliknutím na jeden z odkazů výše.&lt;/center&gt;&lt;hr&gt;Děkujeme za vaši podporu!</translation>
    </message>
    <message>
        <source>About...</source>
        <translation>O programu...</translation>
    </message>
    <message>
        <source>&amp;Stop...</source>
        <translation>&amp;Zastavit...</translation>
    </message>
    <message>
        <source>Ctrl+S</source>
        <translation>Ctrl+S</translation>
    </message>
    <message>
        <source>&amp;Configure</source>
        <translation>&amp;Nastavení</translation>
    </message>
    <message>
        <source>Ctrl+C</source>
        <translation>Ctrl+C</translation>
    </message>
    <message>
        <source>Donate</source>
        <translation>Podpořit</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>&amp;Konec</translation>
    </message>
    <message>
        <source>Ctrl+X</source>
        <translation>Ctrl+X</translation>
    </message>
    <message>
        <source>TrackGain in process...</source>
        <translation>Probíhá úprava skladeb...</translation>
    </message>
    <message>
        <source>AlbumGain in process...</source>
        <translation>Probíhá úprava alba...</translation>
    </message>
    <message>
        <source>Operation aborted...</source>
        <translation>Operace přerušena...</translation>
    </message>
    <message>
        <source>TrackGain finished!</source>
        <translation>Úprava skladeb dokončena!</translation>
    </message>
    <message>
        <source>AlbumGain finished!</source>
        <translation>Úprava alba dokončena!</translation>
    </message>
    <message>
        <source>Operation finished!</source>
        <translation>Operace dokončena!</translation>
    </message>
    <message>
        <source>Errorlog</source>
        <translation>Záznam chyb</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Zavřít</translation>
    </message>
    <message>
        <source>No media files found...</source>
        <translation>Nenalezeny žádné hudební soubory...</translation>
    </message>
    <message>
        <source>&lt;font color=red&gt;No replay gain tools found!&lt;/font&gt;</source>
        <translation>&lt;font color=red&gt;Nenalezeny nástroje ReplayGain!&lt;/font&gt;</translation>
    </message>
    <message>
        <source>Scanning directories...</source>
        <translation>Prohledávám složky...</translation>
    </message>
    <message>
        <source>Please choose a directory</source>
        <translation>Vyberte prosím složku</translation>
    </message>
    <message>
        <source>No replay gain tools found!</source>
        <translation>Nenalezeny žádné nástroje ReplayGain!</translation>
    </message>
    <message>
        <source>The settings could not be saved to %1.</source>
        <translation>Nastavení nelze uložit do %1.</translation>
    </message>
    <message>
        <source>Undo last run</source>
        <translation>Vrátit poslední běh</translation>
    </message>
    <message>
        <source>Nothing to undo</source>
        <translation>Není co vracet</translation>
    </message>
    <message>
        <source>Run undone</source>
        <translation>Běh vrácen</translation>
    </message>
    <message>
        <source>Run partly undone</source>
        <translation>Běh vrácen jen zčásti</translation>
    </message>
    <message>
        <source>&lt;h2&gt;%1&lt;/h2&gt;Brings a music collection to one loudness by ReplayGain, with the gain tools (MP3Gain, AACGain, VorbisGain, Metaflac) or with its own scanner (ReplayGain 2.0 tags for every kind of file).&lt;br&gt;Renames files and folders from their tags.&lt;br&gt;Fetches covers from several services (MusicBrainz / Cover Art Archive, iTunes, Deezer).&lt;br&gt;Undoes what a run changed.&lt;br&gt;&lt;br&gt;Copyright &amp;copy; the Sonvel developers. Free software, without any warranty.&lt;br&gt;&lt;br&gt;%6&lt;h4&gt;Thanks to the following translator(s):&lt;/h4&gt;%5&lt;h4&gt;Statistic:&lt;/h4&gt;Sonvel has %2 files processed (%3 files were replay gained) since %4.</source>
        <translation>&lt;h2&gt;%1&lt;/h2&gt;Sjednotí hlasitost hudební sbírky pomocí ReplayGain, nástroji pro zisk (MP3Gain, AACGain, VorbisGain, Metaflac) nebo vlastním skenerem (značky ReplayGain 2.0 pro všechny druhy souborů).&lt;br&gt;Přejmenovává soubory a složky podle jejich značek.&lt;br&gt;Stahuje obaly z několika služeb (MusicBrainz / Cover Art Archive, iTunes, Deezer).&lt;br&gt;Vrátí zpět, co běh změnil.&lt;br&gt;&lt;br&gt;Copyright &amp;copy; vývojáři Sonvelu. Svobodný software bez jakékoli záruky.&lt;br&gt;&lt;br&gt;%6&lt;h4&gt;Poděkování překladatelům:&lt;/h4&gt;%5&lt;h4&gt;Statistika:&lt;/h4&gt;Sonvel od %4 zpracoval %2 souborů (u %3 z nich upravil hlasitost).</translation>
    </message>
    <message>
        <source>Nothing undone</source>
        <translation>Nic nevráceno</translation>
    </message>
    <message>
        <source>Ready...</source>
        <translation>Připraven...</translation>
    </message>
    <message>
        <source>Scanning loudness...</source>
        <translation>Měří se hlasitost...</translation>
    </message>
    <message>
        <source>Save report...</source>
        <translation>Uložit zprávu...</translation>
    </message>
    <message>
        <source>Save report</source>
        <translation>Uložit zprávu</translation>
    </message>
    <message>
        <source>Tab-separated tables (*.tsv)</source>
        <translation>Tabulky oddělené tabulátory (*.tsv)</translation>
    </message>
    <message>
        <source>The report could not be saved to %1: %2</source>
        <translation>Zprávu nelze uložit do %1: %2</translation>
    </message>
    <message>
        <source>&lt;font color=&apos;green&apos;&gt;Files measured: %1. None failed.&lt;/font&gt;&lt;br&gt;</source>
        <translation>&lt;font color=&apos;green&apos;&gt;Změřeno souborů: %1. Žádný neselhal.&lt;/font&gt;&lt;br&gt;</translation>
    </message>
    <message>
        <source>&quot;Undo last run&quot; in the menu takes it back.</source>
        <translation>&quot;Vrátit poslední běh&quot; v nabídce to vrátí.</translation>
    </message>
    <message>
        <source>Not a valid media file</source>
        <translation>Neplatný hudební soubor</translation>
    </message>
    <message>
        <source>Cannot read file</source>
        <translation>Soubor nelze přečíst</translation>
    </message>
    <message>
        <source>Cannot write file</source>
        <translation>Do souboru nelze zapisovat</translation>
    </message>
    <message>
        <source>File already gained -&gt; skipped</source>
        <translation>Soubor už je upraven -&gt; přeskočen</translation>
    </message>
    <message>
        <source>The gain tool crashed</source>
        <translation>Nástroj pro úpravu hlasitosti havaroval</translation>
    </message>
    <message>
        <source>The gain tool failed with exit status %1</source>
        <translation>Nástroj pro úpravu hlasitosti selhal s návratovým kódem %1</translation>
    </message>
    <message>
        <source>Cannot start %1</source>
        <translation>Nelze spustit %1</translation>
    </message>
    <message>
        <source>%1 ended with exit status %2</source>
        <translation>%1 skončil s návratovým kódem %2</translation>
    </message>
    <message>
        <source>The gain tool reported no result</source>
        <translation>Nástroj pro zisk neohlásil žádný výsledek</translation>
    </message>
    <message>
        <source>%1 is in the way of the gain tool&apos;s temporary copy -&gt; skipped</source>
        <translation>%1 překáží dočasné kopii nástroje pro zisk -&gt; přeskočeno</translation>
    </message>
    <message>
        <source>%1 crashed</source>
        <translation>%1 havaroval</translation>
    </message>
    <message>
        <source>Name is not valid UTF-8 -&gt; skipped</source>
        <translation>Název není platné UTF-8 -&gt; přeskočeno</translation>
    </message>
    <message>
        <source>The audio cannot be decoded (%1)</source>
        <translation>Zvuk nelze dekódovat (%1)</translation>
    </message>
    <message>
        <source>The audio breaks off (%1) -&gt; not gained</source>
        <translation>Zvuk se přerušuje (%1) -&gt; neupraveno</translation>
    </message>
    <message>
        <source>Too short or too quiet to measure -&gt; no gain tag</source>
        <translation>Příliš krátké nebo příliš tiché k měření -&gt; bez značky zisku</translation>
    </message>
    <message>
        <source>Cannot write the gain tags (%1)</source>
        <translation>Značky zisku nelze zapsat (%1)</translation>
    </message>
    <message>
        <source>No gain tool for %1 files, Sonvel&apos;s scanner gains them</source>
        <translation>Pro soubory %1 není nástroj zisku, upraví je skener programu Sonvel</translation>
    </message>
    <message>
        <source>The album&apos;s files need several gain tools, Sonvel&apos;s scanner gains it as one album</source>
        <translation>Soubory alba potřebují více nástrojů zisku, skener programu Sonvel je upraví jako jedno album</translation>
    </message>
    <message>
        <source>Files whose gain the clipping prevention lowered: %1</source>
        <translation>Soubory, jejichž zisk snížila ochrana proti přebuzení: %1</translation>
    </message>
    <message>
        <source>Path is longer than the system allows -&gt; skipped</source>
        <translation>Cesta je delší, než systém dovoluje -&gt; přeskočeno</translation>
    </message>
    <message>
        <source>Another run is working on this -&gt; skipped</source>
        <translation>Na tomto pracuje jiný běh -&gt; přeskočeno</translation>
    </message>
    <message>
        <source>The files of this album carried different gains: taken back and gained as one album</source>
        <translation>Soubory tohoto alba nesly různé zisky: vráceny zpět a upraveny jako jedno album</translation>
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
        <translation>Zbývá:</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>Informace</translation>
    </message>
    <message>
        <source>Gained:</source>
        <translation>Upraveno:</translation>
    </message>
    <message>
        <source>Skipped:</source>
        <translation>Přeskočeno:</translation>
    </message>
    <message>
        <source>Error:</source>
        <translation>Chyby:</translation>
    </message>
    <message>
        <source>Time:</source>
        <translation>Čas:</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Stav</translation>
    </message>
    <message>
        <source>Ready...</source>
        <translation>Připraven...</translation>
    </message>
</context>
<context>
    <name>renameFiles</name>
    <message>
        <source>%Track</source>
        <translation>%Skladba</translation>
    </message>
    <message>
        <source>%Year</source>
        <translation>%Rok</translation>
    </message>
    <message>
        <source>%Song</source>
        <translation>%Píseň</translation>
    </message>
    <message>
        <source>%Album</source>
        <translation>%Album</translation>
    </message>
    <message>
        <source>%Artist</source>
        <translation>%Umělec</translation>
    </message>
    <message>
        <source>%Genre</source>
        <translation>%Žánr</translation>
    </message>
    <message>
        <source>%Artist - %Song</source>
        <translation>%Umělec - %Píseň</translation>
    </message>
    <message>
        <source>%Artist - %Album</source>
        <translation>%Umělec - %Album</translation>
    </message>
    <message>
        <source>Processing ID3-Tags...</source>
        <translation>Zpracovávám značky ID3...</translation>
    </message>
    <message>
        <source>Downloading Cover Artwork...</source>
        <translation>Stahuji obaly alb...</translation>
    </message>
    <message>
        <source>%AlbumArtist</source>
        <translation>%UmělecAlba</translation>
    </message>
    <message>
        <source>%Disc</source>
        <translation>%Disk</translation>
    </message>
    <message>
        <source>%0Track</source>
        <translation>%0Skladba</translation>
    </message>
    <message>
        <source>the name is taken</source>
        <translation>název je obsazen</translation>
    </message>
    <message>
        <source>two files would get this name</source>
        <translation>tento název by dostaly dva soubory</translation>
    </message>
    <message>
        <source>two folders would get this name</source>
        <translation>tento název by dostaly dvě složky</translation>
    </message>
    <message>
        <source>a path is not absolute and clean</source>
        <translation>cesta není absolutní a čistá</translation>
    </message>
    <message>
        <source>the two names are not in one folder</source>
        <translation>oba názvy nejsou v jedné složce</translation>
    </message>
    <message>
        <source>it holds nothing to check the file or folder against (an older journal)</source>
        <translation>neobsahuje nic, podle čeho lze soubor nebo složku ověřit (starší deník)</translation>
    </message>
    <message>
        <source>Reading tags...</source>
        <translation>Čtou se štítky...</translation>
    </message>
    <message>
        <source>it lies outside the folders the run was given</source>
        <translation>leží mimo složky, které běh dostal</translation>
    </message>
    <message>
        <source>the run never renames this folder</source>
        <translation>tuto složku běh nikdy nepřejmenuje</translation>
    </message>
    <message>
        <source>No ID3-Tag found -&gt; skipped</source>
        <translation>Nenalezena značka ID3 -&gt; přeskočeno</translation>
    </message>
    <message>
        <source>Not all ID3-Tags found or not all tags are valid -&gt; skipped</source>
        <translation>Chybí některé značky ID3 nebo nejsou platné -&gt; přeskočeno</translation>
    </message>
    <message>
        <source>Found &apos;to ignore&apos; pattern in ID3-Tags -&gt; skipped</source>
        <translation>Značky ID3 obsahují ignorovaný vzor -&gt; přeskočeno</translation>
    </message>
    <message>
        <source>Could not rename file %1 to %2</source>
        <translation>Soubor %1 nelze přejmenovat na %2</translation>
    </message>
    <message>
        <source>The tags and the template give no usable name -&gt; not renamed</source>
        <translation>Ze značek a šablony nevzniká použitelný název -&gt; nepřejmenováno</translation>
    </message>
    <message>
        <source>Skipped renaming of &apos;%1&apos;</source>
        <translation>Přejmenování &apos;%1&apos; vynecháno</translation>
    </message>
    <message>
        <source>Could not rename folder &apos;%1&apos; to &apos;%2&apos;</source>
        <translation>Složku &apos;%1&apos; nelze přejmenovat na &apos;%2&apos;</translation>
    </message>
    <message>
        <source>Not renamed back: %1 is taken again</source>
        <translation>Nepřejmenováno zpět: %1 je opět obsazeno</translation>
    </message>
    <message>
        <source>Not renamed back: it is no longer there</source>
        <translation>Nepřejmenováno zpět: již neexistuje</translation>
    </message>
    <message>
        <source>Could not rename %1 back to %2: %3</source>
        <translation>%1 nelze přejmenovat zpět na %2: %3</translation>
    </message>
    <message>
        <source>Cover kept, it changed since the run saved it</source>
        <translation>Obal ponechán, od běhu se změnil</translation>
    </message>
    <message>
        <source>The rename journal cannot be used: %1</source>
        <translation>Deník přejmenování nelze použít: %1</translation>
    </message>
    <message>
        <source>The rename journal cannot be written, nothing more is renamed</source>
        <translation>Deník přejmenování nelze zapsat, nic dalšího se nepřejmenuje</translation>
    </message>
    <message>
        <source>Not renamed back: it changed since the run</source>
        <translation>Nepřejmenováno zpět: od běhu se změnilo</translation>
    </message>
    <message>
        <source>Journal record refused: %1</source>
        <translation>Záznam deníku odmítnut: %1</translation>
    </message>
    <message>
        <source>Another undo or a renaming run is under way, nothing was undone</source>
        <translation>Probíhá jiné vracení nebo běh přejmenování, nic nebylo vráceno</translation>
    </message>
    <message>
        <source>No tags found -&gt; skipped</source>
        <translation>Nenalezeny žádné štítky -&gt; přeskočeno</translation>
    </message>
    <message>
        <source>The files of this folder share no tags to name it by -&gt; not renamed</source>
        <translation>Soubory této složky nemají společné štítky pro název -&gt; nepřejmenováno</translation>
    </message>
    <message>
        <source>No file of this folder names artist and album -&gt; no cover searched</source>
        <translation>Žádný soubor této složky neuvádí umělce a album -&gt; obal se nehledal</translation>
    </message>
    <message>
        <source>Could not rename file %1: the name is taken by %2</source>
        <translation>Soubor %1 nelze přejmenovat: název už má %2</translation>
    </message>
    <message>
        <source>The files of this folder name different albums (%1) -&gt; not named after one, no cover searched</source>
        <translation>Soubory této složky uvádějí různá alba (%1) -&gt; nepojmenována podle jednoho, obal se nehledá</translation>
    </message>
    <message>
        <source>Not put back: the file changed since the run</source>
        <translation>Nevráceno: soubor se od běhu změnil</translation>
    </message>
    <message>
        <source>Not put back: it is no longer there</source>
        <translation>Nevráceno: soubor už neexistuje</translation>
    </message>
    <message>
        <source>Could not put %1 back: %2</source>
        <translation>%1 nelze vrátit: %2</translation>
    </message>
    <message>
        <source>Nothing undone: the journal is of format %1, newer than this program reads</source>
        <translation>Nic nevráceno: deník má formát %1, novější, než tento program čte</translation>
    </message>
    <message>
        <source>Not undone: the journal&apos;s line %1 is damaged</source>
        <translation>Nevráceno: řádek %1 deníku je poškozený</translation>
    </message>
</context>
</TS>
