#!/usr/bin/env bash
# Renders every page of the wizard offscreen into BUILD_DIR/screenshots/*.png.
# Usage: scripts/screenshots.sh [BUILD_DIR]   (default: build)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
case $build in /*) ;; *) build=$top/$build ;; esac
tool=$build/tests/gui/vela_screenshots
if [ ! -x "$tool" ]; then
  cmake --build "$build" --target vela_screenshots -j "${JOBS:-2}"
fi
out=$build/screenshots
rm -rf "$out"
mkdir -p "$out"
QT_QPA_PLATFORM=offscreen "$tool" "$out"
echo "screenshots: $(ls "$out"/*.png | wc -l) pages in $out"
