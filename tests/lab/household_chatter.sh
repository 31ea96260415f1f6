#!/usr/bin/env bash
# A busy household on demand: `household chatter` sends multicast chatter from a
# LAN device at about the rate asked (most to a group nobody joined, some to
# SSDP's port), pc hears it, and it stops by itself at its deadline; bad
# arguments and pc as the sender are refused before anything is sent.
set -uo pipefail
source "$(dirname "$0")/../../tools/lab/testlib.bash"
lab_init
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# pc listens for 4 s (the chatter lasts 2 s); the capture ends on its own.
in_pc timeout 6 tcpdump -ni "$(inv lab pc_if)" -w "$work/c.pcap" udp and dst net 239.0.0.0/8 2>/dev/null &
listener=$!
sleep 1
start=$SECONDS
out=$("$HOUSEHOLD" chatter --name "$VELA_LAB_NAME" --from stb --rate 500 --seconds 2 2>&1); rc=$?
took=$((SECONDS - start))
wait "$listener"
expect "chatter exits 0" "$rc" 0
[ "$took" -le 10 ] && pass "chatter stopped by itself ($took s)" || fail "chatter ran $took s for a 2 s deadline"
expect_has "chatter says what it sent" "$out" "chatter: sent "
heard=$(tcpdump -nr "$work/c.pcap" 2>/dev/null | awk -v src="$(inv stb ip)" '$3 ~ "^"src"\\." {print $5}' | sort | uniq -c)
echo "$heard"
stream=$(awk '$2 == "239.255.42.42.5004:" {print $1}' <<<"$heard")
ssdp=$(awk '$2 == "239.255.255.250.1900:" {print $1}' <<<"$heard")
[ "${stream:-0}" -ge 600 ] && pass "pc hears the stream (${stream} datagrams)" || fail "pc heard ${stream:-0} stream datagrams of ~900"
[ "${ssdp:-0}" -ge 60 ] && pass "pc hears chatter on SSDP's port (${ssdp})" || fail "pc heard ${ssdp:-0} on SSDP's port of ~100"

out=$("$HOUSEHOLD" chatter --name "$VELA_LAB_NAME" --from pc --seconds 1 2>&1); rc=$?
[ "$rc" -ne 0 ] && pass "pc may not chatter" || fail "chatter from pc was accepted"
expect_has "the refusal says why" "$out" "pc is the survey's own"
for bad in "--rate 0" "--rate 20001" "--seconds 0" "--seconds 3601" "--bogus"; do
  # shellcheck disable=SC2086
  "$HOUSEHOLD" chatter --name "$VELA_LAB_NAME" $bad >/dev/null 2>&1 && fail "chatter $bad accepted" ||
    pass "chatter $bad refused"
done
out=$(python3 "$LAB_TOP/tools/lab/chatter.py" --netns "/run/netns/$VELA_LAB_NAME-stb" --rate 1 --seconds 1 2>&1); rc=$?
[ "$rc" -ne 0 ] && pass "chatter.py refuses to send outside the lab" || fail "chatter.py sent from the host: $out"

lab_finish
