#!/usr/bin/env bash
# The survey CLI's one-minute detection in the hostile household (a lab of its
# own beside the one under test): every device the scenario says a survey
# should find, with an IPv4 address, has a row, the camera with its caution,
# while an ARP flood, an SSDP flood and endless answers misbehave around it;
# an address the flood claims with MAC after MAC is at most two rows.
set -uo pipefail
source "$(dirname "$0")/../../tools/lab/testlib.bash"
source "$(dirname "$0")/survey_rows.bash"
: "${VELA_LAB_NAME:=vtest}"
hostile=${VELA_LAB_NAME}rows
top=$(cd "$(dirname "$0")/../.." && pwd)
server=$VELA_BUILD_DIR/src/devserver/vela-device-server
"$top/tools/lab/household" down --name "$hostile" >/dev/null 2>&1
VELA_DEVICE_SERVER=$server "$top/tools/lab/household" up --name "$hostile" --scenario hostile >/dev/null ||
  { echo "FAIL hostile lab did not come up"; exit 1; }
trap '"$top/tools/lab/household" down --name "$hostile" >/dev/null 2>&1' EXIT
VELA_LAB_NAME=$hostile
lab_init
[ -n "$(inv service devserver_url)" ] || { fail "the lab runs no device server: $(inv service devserver_absent)"; lab_finish; }

out=$LAB_DIR/survey-rows
survey_rows_run "$out"
survey_rows_check "$out" pc $(inv lab should_find)
most=$(/usr/bin/python3 -c 'import collections, json, sys
devices = json.load(open(sys.argv[1]))["detection"]["devices"]
print(max(collections.Counter(d["ip"] for d in devices).values(), default=0))' "$out/result.json")
[ "${most:-99}" -le 2 ] && pass "no address is more than two rows ($most)" || fail "an address has $most rows"
lab_finish
