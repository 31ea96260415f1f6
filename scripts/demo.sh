#!/usr/bin/env bash
# The main job on the built-in household lab: bring the lab up, run a survey in
# its pc node, show what came out, take the lab down.
set -euo pipefail
build=${1:-build}
top=$(cd "$(dirname "$0")/.." && pwd)
if [ ! -x "$top/$build/src/cli/vela-survey-cli" ] || [ ! -x "$top/tools/lab/household" ]; then
  echo "demo: the build is done, but the survey and the household lab are not ready yet; nothing to run."
  exit 0
fi
exec "$top/scripts/demo-survey.sh" "$build"
