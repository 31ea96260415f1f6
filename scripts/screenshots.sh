#!/usr/bin/env bash
# Renders every page of the wizard offscreen into BUILD_DIR/screenshots/*.png.
# The detection page is rendered while detecting and when finished, for real,
# inside a household lab of its own (needs root; skipped otherwise), named by
# VELA_SHOTS_LAB (default shots) so that it never takes another lab down.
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
household=$top/tools/lab/household
if [ "$(id -u)" -eq 0 ] && [ -x "$household" ]; then
  name=${VELA_SHOTS_LAB:-shots}
  trap '"$household" down --name "$name" >/dev/null 2>&1 || true' EXIT
  "$household" up --name "$name" >/dev/null
  inv=/run/vela-lab/$name/inventory
  [ -n "${VELA_LAB_ROOT:-}" ] && inv=$VELA_LAB_ROOT/$name/inventory
  fact() { awk -v n="$1" -v k="$2" '$1==n && $2==k {print $3; exit}' "$inv"; }
  "$household" exec --name "$name" pc -- env QT_QPA_PLATFORM=offscreen TMPDIR="$out" XDG_STATE_HOME="$out/state" \
    VELA_SHOTS_ADAPTER="$(fact lab pc_if)" VELA_SHOTS_DEVICE_SERVER="$(fact service devserver_url)" \
    VELA_DEPLOY_CONF="$(fact service devserver_deploy_conf)" VELA_CA_FILE="$(fact service ca_cert)" \
    VELA_SHOTS_SMTP="$(fact service smtp_host) $(fact service smtps_port) $(fact service smtp_user) $(fact service smtp_password)" \
    "$tool" "$out" >"$out/log.txt" 2>&1 ||
    { grep -v ' INFO ' "$out/log.txt" | tail -20; exit 1; }
  rm -f "$out"/result_log_*.dat
else
  echo "screenshots: not root; the detection page needs the household lab and is left out" >&2
  QT_QPA_PLATFORM=offscreen "$tool" "$out"
fi
# What the runs left in their folders (kept reports of the made-up mail, the
# report folder, logs, Qt's runtime folder) holds nothing to review.
rm -rf "$out/kept" "$out/state" "$out/VELA SURVEY TOOL2" "$out"/runtime-*
echo "screenshots: $(ls "$out"/*.png | wc -l) pictures in $out"
