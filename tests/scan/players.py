# What players make of a file's gain: prints "reader<TAB>gain in dB" for every reader that
# finds one. Arguments: the file, then "track" or "album".
#   gst         GStreamer's rgvolume target-gain (pre-amp 0) as the first buffer passes it
#   ffmpeg      what FFmpeg's volume=replaygain filter changes the decoded level by
#   rms         the level of FFmpeg's decoded output (header gain applied), for comparisons
#   mutagen     the REPLAYGAIN_* gain as mutagen reads the tag
#   r128        an Opus R128_* gain, mutagen's reading, on the ReplayGain scale (q / 256 + 5)
#   header      an Opus header's output gain in dB
#   mediafile   beets' mediafile: rg_*_gain, and for Opus r128_*_gain on the ReplayGain scale
import re
import subprocess
import sys

import gi
gi.require_version('Gst', '1.0')
from gi.repository import Gst
import mediafile
import mutagen

path, mode = sys.argv[1], sys.argv[2]
album = mode == 'album'
out = []


def gst():
    Gst.init(None)
    pipeline = Gst.parse_launch(
        'filesrc name=src ! decodebin ! audioconvert ! rgvolume name=rg ! fakesink sync=false')
    pipeline.get_by_name('src').props.location = path
    rg = pipeline.get_by_name('rg')
    rg.props.album_mode = album
    rg.props.pre_amp = 0.0
    # rgvolume forgets the gain at the end of the stream: it is read as the audio starts.
    seen = []

    def first(pad, info):
        seen.append(rg.props.target_gain)
        return Gst.PadProbeReturn.REMOVE
    rg.get_static_pad('src').add_probe(Gst.PadProbeType.BUFFER, first)
    pipeline.set_state(Gst.State.PLAYING)
    message = pipeline.get_bus().timed_pop_filtered(
        Gst.CLOCK_TIME_NONE, Gst.MessageType.EOS | Gst.MessageType.ERROR)
    pipeline.set_state(Gst.State.NULL)
    if message.type == Gst.MessageType.EOS and seen:
        out.append(('gst', seen[0]))


def rms(filters):
    text = subprocess.run(
        ['ffmpeg', '-hide_banner', '-nostats', '-nostdin', '-i', path, '-map', '0:a', '-af',
         'aformat=sample_fmts=flt,' + filters + 'astats=measure_perchannel=none',
         '-f', 'null', '-'], capture_output=True, text=True).stderr
    found = re.findall(r'RMS level dB: (-?[0-9.]+)', text)
    return float(found[-1]) if found else None


def ffmpeg():
    plain = rms('')
    gained = rms('volume=replaygain=%s:replaygain_noclip=0:precision=float,'
                 % ('album' if album else 'track'))
    if plain is not None:
        out.append(('rms', plain))
    if plain is not None and gained is not None:
        out.append(('ffmpeg', gained - plain))


def db(text):
    match = re.match(r'\s*([-+]?[0-9.]+)', text)
    return float(match.group(1)) if match else None


def tags():
    f = mutagen.File(path)
    which = 'album' if album else 'track'
    opus = type(f).__name__ == 'OggOpus'
    for key in f.tags.keys() if f.tags is not None else []:
        k = key.lower()
        for prefix in ('txxx:', '----:com.apple.itunes:'):
            if k.startswith(prefix):
                k = k[len(prefix):]
        value = f.tags[key]
        if isinstance(value, list):
            value = value[0]
        if hasattr(value, 'text'):
            value = value.text[0]
        if isinstance(value, bytes):
            value = value.decode()
        value = str(value)
        if k == 'replaygain_%s_gain' % which:
            out.append(('mutagen', db(value)))
        if opus and k == 'r128_%s_gain' % which:
            out.append(('r128', int(value) / 256.0 + 5))
    if opus:
        with open(path, 'rb') as raw:
            page = raw.read(27 + 255 + 19)
        at = page.find(b'OpusHead')
        out.append(('header', int.from_bytes(page[at + 16:at + 18], 'little', signed=True) / 256.0))
    try:
        m = mediafile.MediaFile(path)
    except mediafile.FileTypeError:
        return  # a kind it does not take (Ogg FLAC)
    gain = m.rg_album_gain if album else m.rg_track_gain
    if gain is not None and not opus:
        out.append(('mediafile', gain))
    if opus:
        r128 = m.r128_album_gain if album else m.r128_track_gain
        if r128 is not None:
            out.append(('mediafile', r128 + 5))  # it gives the Q7.8 number in dB


gst()
ffmpeg()
tags()
for reader, gain in out:
    if gain is not None:
        print('%s\t%.6f' % (reader, gain))
