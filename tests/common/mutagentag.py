"""Tags a file with mutagen for the tests, so the tag reader is checked against another writer.

Usage: mutagentag.py PATH ITEM...
  id3:FRAME=TEXT  an ID3v2 text frame (TIT2, TPE1, TALB, TDRC, TRCK, TCON, ...), UTF-8
  ape:KEY=TEXT    an APEv2 item (Title, Artist, Album, Year, Track, Genre)
  mp4:ATOM=TEXT   an MP4 atom (\u00a9nam, \u00a9ART, ...); trkn takes "N/M"
  v23             save the ID3v2 tag as version 2.3 instead of 2.4
  v1              also write an ID3v1 copy of the ID3v2 tag
"""
import sys

from mutagen import apev2, id3, mp4


def main(path, items):
    frames, ape, atoms = [], {}, {}
    version, v1 = 4, 0
    for item in items:
        if item == "v23":
            version = 3
        elif item == "v1":
            v1 = 2
        else:
            kind, _, rest = item.partition(":")
            key, _, text = rest.partition("=")
            {"id3": lambda: frames.append((key, text)),
             "ape": lambda: ape.__setitem__(key, text),
             "mp4": lambda: atoms.__setitem__(key, text)}[kind]()
    # The APE tag first: mutagen appends it at the very end, where the ID3v1 tag belongs.
    if ape:
        tag = apev2.APEv2()
        tag.update(ape)
        tag.save(path)
    if frames:
        tag = id3.ID3()
        for frame, text in frames:
            tag.add(getattr(id3, frame)(encoding=id3.Encoding.UTF8, text=[text]))
        tag.save(path, v1=v1, v2_version=version)
    if atoms:
        media = mp4.MP4(path)
        for atom, text in atoms.items():
            if atom == "trkn":
                number, _, total = text.partition("/")
                media[atom] = [(int(number), int(total or 0))]
            else:
                media[atom] = [text]
        media.save()


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2:])
