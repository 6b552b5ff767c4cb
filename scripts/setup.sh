#!/usr/bin/env bash
# Installs every Debian package that building, testing and running Sonvel needs.
# Safe to run again: packages already present are left alone.
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build pkg-config clang-format
  # the static checks over src/ (scripts/tidy.sh): this clang-tidy skips the system headers
  clang-tidy-22
  qt6-base-dev qt6-base-dev-tools qt6-5compat-dev qt6-tools-dev qt6-tools-dev-tools
  qt6-l10n-tools libgl-dev qt6-translations-l10n libtag1-dev
  # the loudness scanner: decoding and measuring
  libavformat-dev libavcodec-dev libswresample-dev libavutil-dev libebur128-dev
  # SHA-256 of whole files for the journal
  libssl-dev
  # runtime tools the program drives
  mp3gain vorbisgain flac
  # making audio in the tests (ffmpeg for MP4/M4A), and reading tags back
  sox lame vorbis-tools opus-tools wavpack ffmpeg
  # an independent loudness measure to check the scanner against
  loudgain
  # the tests write tags with these, so the tag reader is never checked against itself
  id3v2 python3-mutagen
  # players that read the gain back: GStreamer's rgvolume, beets' mediafile
  python3-gi python3-gst-1.0 gir1.2-gstreamer-1.0 gstreamer1.0-tools
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good python3-mediafile
  # tests and screenshots
  xvfb xauth x11-apps imagemagick util-linux procps fonts-dejavu-core
  # owners, extended attributes and ACLs that a rewritten file must keep
  attr acl
  # stopping a program at a chosen system call (a SIGKILL at its 31st rename)
  strace
  # a key and certificate for the loopback HTTPS server
  openssl
  # packaging checks
  desktop-file-utils appstream dpkg-dev file
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi

echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
