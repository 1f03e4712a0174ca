#!/usr/bin/env bash
# Installs every Debian package the project builds, runs or tests with.
# Both README commands and CI call this one script, so a fresh machine gets
# exactly what a developer's machine has. Packages named as arguments (what
# one script alone needs) are installed with them.
set -euo pipefail

packages=(
  # build and test
  cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev
  # libraries the product links
  zlib1g-dev nettle-dev
  libtiff-dev libjpeg62-turbo-dev libpng-dev
  libsane-dev libsane1 sane-utils
  qt6-base-dev xdg-utils
  libcairo2-dev libfreetype-dev libfontconfig-dev libharfbuzz-dev
  libtesseract-dev tesseract-ocr-eng tesseract-ocr-jpn tesseract-ocr-chi-sim tesseract-ocr-chi-tra
  libzxing-dev
  # a window without a display (scripts/run.sh): the VNC server and a small
  # window manager for title bars and movable dialogs
  tigervnc-standalone-server tigervnc-tools openbox
  # data the product reads
  fonts-urw-base35 fonts-liberation2 fonts-ipafont poppler-data
  # independent checks used by tests only
  qpdf poppler-utils ghostscript libtiff-tools libjpeg-turbo-progs imagemagick locales img2pdf fonttools
  tesseract-ocr fonts-dejavu-core
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
