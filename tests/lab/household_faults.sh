#!/usr/bin/env bash
# Faults on demand: `household impair` makes the LAN lossy, slow and narrow
# as asked (measured with ping inside the lab) and `--clear` takes it back;
# `household stop`/`start` take a daemon away and bring it back.
set -uo pipefail
source "$(dirname "$0")/../../tools/lab/testlib.bash"
lab_init

gw=$(inv lab gateway)
# ping_stats COUNT INTERVAL: "LOSS% RTT_MS" of pings from pc to the gateway, the
# round trip being the median of the answered ones (one odd sample moves it
# not). The raw output is kept in $work/ping for a failure's message.
work=$(mktemp -d)
trap 'rm -rf "$work"; "$HOUSEHOLD" impair --name "$VELA_LAB_NAME" --clear >/dev/null 2>&1' EXIT
ping_stats() {
  in_pc ping -n -c "$1" -i "$2" -W 2 "$gw" >"$work/ping" 2>&1
  local loss rtt
  loss=$(awk -F'[ /%]+' '/packet loss/ { for (i = 1; i <= NF; i++) if ($i == "packet") print $(i - 1) }' "$work/ping")
  rtt=$(grep -o 'time=[0-9.]*' "$work/ping" | cut -d= -f2 | sort -n |
    awk '{ t[NR] = $1 } END { if (NR > 0) printf "%d", t[int((NR + 1) / 2)]; else print 0 }')
  echo "$loss $rtt"
}
between() { awk -v v="$2" -v lo="$3" -v hi="$4" 'BEGIN { exit !(v >= lo && v <= hi) }' && pass "$1 ($2)" ||
  fail "$1: $2 not in [$3, $4]"; }

# --- delay: each crossing of the switch waits, so a round trip shows it twice
"$HOUSEHOLD" impair --name "$VELA_LAB_NAME" --delay 100 || fail "impair --delay"
read -r loss avg <<<"$(ping_stats 5 0.2)"
between "delay 100 ms: round trip" "$avg" 195 400
awk -v v="$avg" 'BEGIN { exit !(v < 195 || v > 400) }' && sed 's/^/  ping: /' "$work/ping"
expect "delay alone loses nothing" "$loss" 0

# --- loss: each crossing is lost with the given chance (a round trip: 1 - 0.5^2 = 75 %)
"$HOUSEHOLD" impair --name "$VELA_LAB_NAME" --loss 50 || fail "impair --loss"
read -r loss avg <<<"$(ping_stats 300 0.01)"
between "loss 50 %: round trips lost" "$loss" 62 88
expect_has "status shows the fault" "$("$HOUSEHOLD" status --name "$VELA_LAB_NAME")" "LAN impaired: loss 50 delay 0 rate 0"

# --- rate: a bulk transfer through the switch is held to the rate
"$HOUSEHOLD" impair --name "$VELA_LAB_NAME" --rate 800 || fail "impair --rate"
blob=$(inv service www_dir)/rate-$$.bin
head -c 150000 /dev/urandom >"$blob"
speed=$(in_pc curl -s -m 20 -o /dev/null -w '%{speed_download}' "$(inv service http_url)rate-$$.bin")
rm -f "$blob"
between "rate 800 kbit/s: download bytes/s" "${speed%.*}" 50000 130000

# --- clear: back to a plain LAN
"$HOUSEHOLD" impair --name "$VELA_LAB_NAME" --clear || fail "impair --clear"
read -r loss avg <<<"$(ping_stats 20 0.01)"
expect "cleared: no loss" "$loss" 0
between "cleared: round trip" "$avg" 0 20
check "bad value refused" bash -c "! '$HOUSEHOLD' impair --name '$VELA_LAB_NAME' --loss 120"

# --- stop and start: the mail server goes away in the middle of a run and comes back
sip=$(inv service ip); smtps=$(inv service smtps_port)
"$HOUSEHOLD" stop --name "$VELA_LAB_NAME" service smtp || fail "stop service smtp"
out=$(in_pc nc -z -v -w 2 "$sip" "$smtps" 2>&1)
expect_has "stopped mail server refuses" "$out" "refused"
expect_has "status shows it stopped" "$("$HOUSEHOLD" status --name "$VELA_LAB_NAME")" "smtp       pid"
expect_has "status says stopped" "$("$HOUSEHOLD" status --name "$VELA_LAB_NAME" | grep ' smtp ')" "stopped"
"$HOUSEHOLD" start --name "$VELA_LAB_NAME" service smtp || fail "start service smtp"
for _ in $(seq 50); do in_pc nc -z -w 1 "$sip" "$smtps" 2>/dev/null && break; sleep 0.2; done
check "started mail server accepts" in_pc nc -z -w 2 "$sip" "$smtps"
check "unknown daemon refused" bash -c "! '$HOUSEHOLD' stop --name '$VELA_LAB_NAME' service nosuch"

# A daemon with children: smbd and its workers all go, and come back.
nas=$(inv nas ip)
"$HOUSEHOLD" stop --name "$VELA_LAB_NAME" nas smbd
out=$(in_pc nc -z -v -w 2 "$nas" 445 2>&1)
expect_has "stopped smbd refuses" "$out" "refused"
check "no smbd left in nas" bash -c "! ip netns pids $VELA_LAB_NAME-nas | xargs -r ps -o comm= -p | grep -q smbd"
"$HOUSEHOLD" start --name "$VELA_LAB_NAME" nas smbd
for _ in $(seq 50); do in_pc nc -z -w 1 "$nas" 445 2>/dev/null && break; sleep 0.2; done
check "started smbd accepts" in_pc nc -z -w 2 "$nas" 445

lab_finish
