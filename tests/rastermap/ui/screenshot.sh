#!/usr/bin/env bash
# Takes docs/rastermap-track-editor.png: a project archive with a track opened
# from the command line, on the "Track Editor" page over a calibrated map of
# the raster map folder, on a virtual screen. It runs the end-to-end test,
# which makes the archive and the map and checks the picture (the only test
# of its program).
#   tests/rastermap/ui/screenshot.sh [build folder, default "build"]
set -euo pipefail
cd "$(dirname "$0")/../../.."
build="${1:-build}"
cmake --build "$build" --target testbin_rastermap_ui_e2e
export LC_ALL=C LANG=C
export MIRELTA_RMAP_SCREENSHOT="$PWD/docs/rastermap-track-editor.png"
xvfb-run -a -s "-screen 0 1400x900x24" "$build/tests/rastermap/ui/testbin_rastermap_ui_e2e"
