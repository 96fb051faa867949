#!/usr/bin/env bash
# Installs the peer programs the benchmarks compare with that neither building nor testing needs:
# the editors geany and kate (bench/peer-editors.sh), ripgrep (bench/findInFiles.cpp), the terminal
# tmux (bench/console.cpp), pigz (bench/archive.cpp), and tesseract, which reads back what the editors
# show. Kept out of install-deps.sh because kate brings a few hundred KDE packages that the test
# machines would install for nothing. Only missing ones.
set -euo pipefail
exec bash "$(dirname "$0")/install-deps.sh" geany kate ripgrep bc x11-utils dbus-daemon tmux pigz tesseract-ocr tesseract-ocr-eng
