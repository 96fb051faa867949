#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running Lorvin need; only the missing ones.
set -euo pipefail
PKGS=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-svg-dev qt6-image-formats-plugins
  qt6-translations-l10n
  libqscintilla2-qt6-dev qt6-webengine-dev
  libgl-dev libxkbcommon-dev libx11-dev libxtst-dev x11-xserver-utils xdotool
  libtidy-dev libphp8.2-embed php8.2-dev php8.2-cli php8.2-cgi
  libcurl4-openssl-dev libhunspell-dev hunspell-de-de hunspell-en-us hunspell
  libgif-dev libssl-dev libxxhash-dev
  libffi-dev
  libgtest-dev
  xvfb xauth xsltproc php8.2-xml xdg-utils desktop-file-utils shared-mime-info libglib2.0-bin
  qpdf poppler-utils sharutils lhasa fp-compiler python3
  ghostscript
  tidy libxml2-utils python3-tinycss2
  unrtf
  python3-pyftpdlib
  vsftpd openssl
  netpbm libtiff-tools icoutils imagemagick
  clang libclang-rt-14-dev clang-format
  tinyproxy-bin
  shellcheck
  texlive-latex-base texlive-latex-recommended texlive-fonts-recommended
)
# Further packages named on the command line (the benchmark set-up adds its peers this way).
PKGS+=("$@")
missing=()
for p in "${PKGS[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
