# Shared start of the lab benchmarks (source it): skip without root, the lab tool
# or the program under test; use the lab named by VELA_LAB_NAME, or bring up one
# of DEFAULT_NAME and take only that one down on exit.
# Usage: bench_lab_start SCRIPT_NAME PROGRAM DEFAULT_NAME   (sets $name, $household)
bench_lab_start() {
  household=$root/tools/lab/household
  if [ "$(id -u)" -ne 0 ] || [ ! -x "$household" ] || [ ! -x "$2" ]; then
    echo "$1: skipped (needs root, tools/lab/household and $2)" >&2
    exit 0
  fi
  name=${VELA_LAB_NAME:-$3}
  bench_lab_started=0
  if [ -z "${VELA_LAB_NAME:-}" ]; then
    "$household" up --name "$name" >&2
    bench_lab_started=1
  fi
  trap 'if [ "$bench_lab_started" -eq 1 ]; then "$household" down --name "$name" >&2 || true; fi' EXIT
}
