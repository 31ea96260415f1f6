#!/usr/bin/env bash
# The main job on the built-in household lab: install what is missing, build,
# bring the lab up, run a survey in its pc node, show what came out, take the
# lab down. Quiet until the survey starts: the preparation's output goes to a
# log file in the build folder, shown when a step fails.
#   $1  the build folder (default build); MAKE the make to build with
#   VELA_DEMO_LAB  the lab's name (default demo): another name lets two demos,
#                  or a demo and the tests, run side by side
set -euo pipefail
build=${1:-build}
top=$(cd "$(dirname "$0")/.." && pwd)
make=${MAKE:-make}
mkdir -p "$top/$build"
log=$top/$build/demo-build.log

echo "== preparing: packages and build (log: $log)"
if ! "$make" -C "$top" --no-print-directory BUILD="$build" deps build >"$log" 2>&1; then
  echo "demo: the preparation failed; the end of $log:" >&2
  tail -n 40 "$log" >&2
  exit 1
fi
if [ ! -x "$top/$build/src/cli/vela-survey-cli" ] || [ ! -x "$top/tools/lab/household" ]; then
  echo "demo: the build is done, but the survey and the household lab are not ready yet; nothing to run."
  exit 0
fi
exec "$top/scripts/demo-survey.sh" "$build"
