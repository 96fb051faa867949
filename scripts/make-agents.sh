#!/bin/sh
# Draws the shipped assistant characters again (data/Agents/*.paf) from scripts/agents/make-agents.cpp.
set -eu
cd "$(dirname "$0")/.."
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
g++ -std=c++20 -O1 -fPIC scripts/agents/make-agents.cpp -o "$tmp/make-agents" \
    $(pkg-config --cflags --libs Qt6Gui)
mkdir -p data/Agents
QT_QPA_PLATFORM=offscreen "$tmp/make-agents" data/Agents
