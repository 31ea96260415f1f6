#!/usr/bin/env bash
# The survey CLI's one-minute detection in the default household lists every
# LAN device of the inventory with an IPv4 address: found devices get a row
# at once (vendor of their MAC, type "Unknown" until the device server says
# more), the pc is marked as this PC, the camera carries its caution.
set -uo pipefail
source "$(dirname "$0")/../../tools/lab/testlib.bash"
source "$(dirname "$0")/survey_rows.bash"
lab_init
[ -n "$(inv service devserver_url)" ] || { fail "the lab runs no device server: $(inv service devserver_absent)"; lab_finish; }

out=$LAB_DIR/survey-rows
survey_rows_run "$out"
lan=$(inv lab gateway)
lan=${lan%.*}.
nodes=$(awk -v p="$lan" '$2 == "ip" && index($3, p) == 1 { print $1 }' "$LAB_DIR/inventory")
survey_rows_check "$out" $nodes
lab_finish
