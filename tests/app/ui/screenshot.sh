#!/usr/bin/env bash
# Takes docs/mirelta-main-window.png: the main window with "New Project" open,
# on a virtual screen, in English, with a fresh workspace and settings.
#   tests/app/ui/screenshot.sh [build folder, default "build"]
set -euo pipefail
cd "$(dirname "$0")/../../.."
build="${1:-build}"
cmake --build "$build" --target mirelta_screenshot

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/state" "$scratch/config" "$scratch/home"
: > "$scratch/answers.txt"
export HOME="$scratch/home" LC_ALL=C LANG=C
export MIRELTA_STATE_DIR="$scratch/state" MIRELTA_CONFIG_DIR="$scratch/config"
export XDG_DOCUMENTS_DIR="$scratch/Documents" XDG_RUNTIME_DIR="$scratch"
# Any message box is answered from the (empty) file instead of waiting.
export MIRELTA_ANSWERS="$scratch/answers.txt"
xvfb-run -a -s "-screen 0 1400x900x24" "$build/tests/app/ui/mirelta_screenshot" docs/mirelta-main-window.png
if [ -s "$scratch/answers.txt.shown" ]; then
  echo "The program showed messages:" >&2
  cat "$scratch/answers.txt.shown" >&2
fi
