# Shared helpers of the lab's shell checks (tests/lab/*.sh): run commands in a
# node, read the inventory, count failed checks. Source it, call lab_init, then
# the checks, then lab_finish.

lab_init() {
  : "${VELA_LAB_NAME:=vtest}"
  LAB_TOP=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
  HOUSEHOLD=$LAB_TOP/tools/lab/household
  LAB_TOOLS=$LAB_TOP/tools/lab/probes
  LAB_FAILS=0
  LAB_DIR=$("$HOUSEHOLD" exec --name "$VELA_LAB_NAME" pc -- printenv VELA_LAB_DIR) ||
    { echo "FAIL: lab '$VELA_LAB_NAME' is not up" >&2; exit 1; }
  [ -r "$LAB_DIR/inventory" ] || { echo "FAIL: no inventory in $LAB_DIR" >&2; exit 1; }
}

# inv NODE KEY: the inventory's value (the rest of the line), empty when absent.
inv() {
  awk -v n="$1" -v k="$2" '$1 == n && $2 == k { sub(/^[^ ]+ [^ ]+ ?/, ""); print; exit }' \
    "$LAB_DIR/inventory"
}

# on NODE CMD...: runs CMD inside NODE of the lab under test, as
# `household exec` does (lab_init has checked that one), minus its start-up.
on() {
  local node=$1; shift
  ip netns exec "$VELA_LAB_NAME-$node" env VELA_LAB_NAME="$VELA_LAB_NAME" VELA_LAB_DIR="$LAB_DIR" "$@"
}
in_pc() { on pc "$@"; }

# pids_in_pc NAME...: the processes of pc's network namespace with one of these
# names (pgrep alone would also see other labs' and the host's).
pids_in_pc() {
  local p c n
  for p in $(ip netns pids "$VELA_LAB_NAME-pc"); do
    c=$(cat "/proc/$p/comm" 2>/dev/null) || continue
    for n in "$@"; do [ "$c" != "$n" ] || echo "$p"; done
  done
}

pass() { echo "ok   $*"; }
fail() { echo "FAIL $*"; LAB_FAILS=$((LAB_FAILS + 1)); }

# check DESCRIPTION CMD...: passes when CMD succeeds.
check() { local what=$1; shift; if "$@" >/dev/null 2>&1; then pass "$what"; else fail "$what"; fi; }

# expect DESCRIPTION ACTUAL EXPECTED
expect() {
  if [ "$2" = "$3" ]; then pass "$1"; else fail "$1: got '$2', expected '$3'"; fi
}

# expect_has DESCRIPTION HAYSTACK NEEDLE
expect_has() {
  if [[ "$2" == *"$3"* ]]; then pass "$1"; else fail "$1: '$3' not in: $(head -c 600 <<<"$2")"; fi
}

lab_finish() {
  if [ "$LAB_FAILS" -ne 0 ]; then echo "$LAB_FAILS check(s) failed"; exit 1; fi
  echo "all checks passed"
}
