#!/usr/bin/env bash
# A second lab runs beside the one under test without disturbing it, stays cut
# off from the host's network, and `down` leaves nothing of it behind:
# no namespace, no process, no file. A crashed `up` is cleaned up too.
set -uo pipefail
source "$(dirname "$0")/../../tools/lab/testlib.bash"
lab_init

other=${VELA_LAB_NAME}2
leftovers() { # everything of lab $1 that exists on the machine
  ip netns list | awk '{print $1}' | grep -E "^$1-[a-z]+\$"
  ls -d "/run/vela-lab/$1" /etc/netns/"$1"-* 2>/dev/null
}
host_links_before=$(ip -o link show | awk -F': ' '{print $2}' | sort)

"$HOUSEHOLD" down --name "$other" >/dev/null 2>&1
if "$HOUSEHOLD" up --name "$other"; then pass "second lab up"; else fail "second lab up"; fi

# Both labs answer, each with its own inventory and its own processes.
for name in "$VELA_LAB_NAME" "$other"; do
  out=$("$HOUSEHOLD" exec --name "$name" pc -- sh -c \
    'echo "$VELA_LAB_NAME $VELA_LAB_DIR"; curl -s -m 5 http://192.168.77.21/ | grep -o "<title>.*</title>"')
  expect_has "exec sets the lab name in $name" "$out" "$name /run/vela-lab/$name"
  expect_has "printer page in $name" "$out" "<title>$(inv printer http_title)</title>"
done
mine=$(ip netns pids "$VELA_LAB_NAME-printer" | sort)
theirs=$(ip netns pids "$other-printer" | sort)
[ -n "$mine" ] && [ -n "$theirs" ] && [ -z "$(comm -12 <(echo "$mine") <(echo "$theirs"))" ] &&
  pass "separate daemons" || fail "daemons shared between labs"
pids=$(for n in $(ip netns list | awk '{print $1}' | grep "^$other-"); do ip netns pids "$n"; done)

# Nothing of either lab in the host's namespace.
expect "host interfaces unchanged" "$(ip -o link show | awk -F': ' '{print $2}' | sort)" "$host_links_before"
check "no host route into the lab" bash -c "! ip -4 route show | grep -qE '192\\.168\\.77\\.|10\\.77\\.1\\.'"
check "no host link leads into a lab" bash -c "! ip -o -d link show | grep -qE 'link-netns ($VELA_LAB_NAME|$other)-'"
check "no lab address on the host" bash -c "! ip -4 addr show | grep -qE '192\\.168\\.77\\.|10\\.77\\.1\\.'"

# Down twice (idempotent), and nothing is left.
"$HOUSEHOLD" down --name "$other" && pass "down" || fail "down"
"$HOUSEHOLD" down --name "$other" && pass "down again" || fail "down again"
expect "nothing left of $other" "$(leftovers "$other")" ""
alive=
# A killed daemon may linger as a zombie until init reaps it; only a process
# that still runs counts.
for p in $pids; do
  state=$(ps -o stat= -p "$p" 2>/dev/null)
  [ -n "$state" ] && [[ "$state" != Z* ]] && alive+="$p "
done
expect "no process left of $other" "$alive" ""
expect "lab under test still there" "$(in_pc curl -s -m 5 -o /dev/null -w '%{http_code}' "http://$(inv printer ip)/")" 200

# A crashed up: killed halfway, then cleaned up by down.
"$HOUSEHOLD" up --name "$other" >/dev/null 2>&1 &
up_pid=$!
for _ in $(seq 100); do
  [ -n "$(ip netns pids "$other-router" 2>/dev/null)" ] && break
  sleep 0.1
done
kill -9 "$up_pid" 2>/dev/null
wait "$up_pid" 2>/dev/null
"$HOUSEHOLD" down --name "$other" && pass "down after crash" || fail "down after crash"
expect "nothing left after crash" "$(leftovers "$other")" ""

lab_finish
