#!/usr/bin/env bash
# Runs fuzz targets for a while each on their seed corpus and prints, per target,
# the executions and the coverage (edges) reached. New inputs go to a scratch
# corpus, never into the tree; a crash leaves its input in the artifacts
# directory and makes the run fail.
#   run-fuzz.sh [--seconds N] [--timeout S] [--corpus DIR] [--artifacts DIR] TARGET...
# --timeout: the most one input may take (wall clock, default 10 s); raise it for
# runs that share a busy machine, where a starved process misses it.
# Without --corpus each target uses fuzz/corpus/<name> (name without "_fuzz").
# Targets whose seeds are the unit tests' captured messages take them from the
# test fixtures in place (fixture_seeds), so no copy of them is kept here.
set -uo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
seconds=60
timeout=10
corpus=""
artifacts="${TMPDIR:-/tmp}/vela-fuzz-artifacts"
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds="$2"; shift 2 ;;
    --timeout) timeout="$2"; shift 2 ;;
    --corpus) corpus="$2"; shift 2 ;;
    --artifacts) artifacts="$2"; shift 2 ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || { echo "usage: $0 [--seconds N] [--timeout S] [--corpus DIR] [--artifacts DIR] TARGET..." >&2; exit 2; }
mkdir -p "$artifacts"

# The test fixtures that seed a target, beside its corpus folder.
fixture_seeds() {
  local fixtures="$here/../tests/dis/proto/fixtures"
  case "$1" in
    dns_message) echo "$fixtures"/mdns_*.bin ;;
    wsd_message) echo "$fixtures"/wsd_*.xml ;;
    icmp6_message) echo "$fixtures"/icmp6_*.bin ;;
    device_data_list) echo "$here"/../tests/dis/core/fixtures/modern.xml "$here"/../tests/devserver/fixtures/household_today.xml ;;
  esac
}

failed=0
printf '%-16s %12s %8s %8s %s\n' target executions cov ft result
for target in "$@"; do
  name="$(basename "$target")"
  name="${name%_fuzz}"
  seeds="${corpus:-$here/corpus/$name}"
  scratch="$(mktemp -d)"
  for fixture in $(fixture_seeds "$name"); do cp "$fixture" "$scratch/"; done
  [ -d "$seeds" ] || seeds=""
  log="$artifacts/$name.log"
  # -timeout: the most one input may take; -rss_limit_mb bounds memory.
  "$target" -max_total_time="$seconds" -print_final_stats=1 -timeout="$timeout" -rss_limit_mb=2048 \
    -artifact_prefix="$artifacts/$name-" "$scratch" ${seeds:+"$seeds"} >"$log" 2>&1
  rc=$?
  execs="$(LC_ALL=C sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
  cov="$(grep -ao 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)"
  ft="$(grep -ao 'ft: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)"
  result=ok
  if [ $rc -ne 0 ]; then
    result="FAILED (exit $rc, see $log)"
    failed=1
    grep -a -m3 -E 'ERROR: |runtime error|SUMMARY' "$log" | sed 's/^/    /'
  fi
  printf '%-16s %12s %8s %8s %s\n' "$name" "${execs:-?}" "${cov:-?}" "${ft:-?}" "$result"
  rm -rf "$scratch"
done
exit $failed
