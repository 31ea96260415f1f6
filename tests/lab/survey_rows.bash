# The survey's one-minute detection run in a lab's pc and checked against the
# lab's inventory: every device a survey should find has a row with its IP,
# MAC and vendor (table, --json, report, result log), the pc is marked as this
# PC, and the camera carries its caution. Sourced by the survey_rows*.sh
# checks after lab_init; uses VELA_BUILD_DIR.

# survey_rows_run OUT: a 60 s detection-only survey with the default port
# list; the device server of the lab classifies, web cameras are on the
# caution list. OUT gets out, err, result.json, report.txt, program/.
survey_rows_run() {
  local out=$1 cli=$VELA_BUILD_DIR/src/cli/vela-survey-cli
  [ -x "$cli" ] || { fail "no vela-survey-cli in $VELA_BUILD_DIR"; return 1; }
  rm -rf "$out"
  mkdir -p "$out/program" "$out/tmp" "$out/lock"
  local service_ip settings
  service_ip=$(inv service ip)
  settings="<?xml version=\"1.0\" encoding=\"UTF-8\"?>
<settings>
  <version>1.0.0</version>
  <log>off</log>
  <downloadUrl>http://$service_ip/</downloadUrl>
  <okapiServer><url>$(inv service devserver_url)</url><type>$(inv service devserver_type)</type></okapiServer>
  <portList><TCP><Port>$(inv service tcp_open)</Port><Host>$service_ip</Host></TCP></portList>
  <cautionList><deviceTypes><entry><name>LIFE_WebCamera</name><message>カメラの設置場所を確認</message></entry></deviceTypes></cautionList>
</settings>"
  echo "$settings" > "$out/program/settings.xml"
  echo "$settings" > "$(inv service www_dir)/settings.xml"
  local start=$SECONDS
  in_pc env -C "$out" VELA_PROGRAM_DIR="$out/program" TMPDIR="$out/tmp" VELA_LOCK_DIR="$out/lock" \
    VELA_DEPLOY_CONF="$(inv service devserver_deploy_conf)" \
    "$cli" --mode 2 --no-send --detect-seconds 60 --json "$out/result.json" --save "$out/report.txt" \
    >"$out/out" 2>"$out/err"
  local status=$?
  echo "survey ran $((SECONDS - start)) s, exit $status"
  expect "survey exit status" "$status" 0
}

# row_block FILE IP: the table's row of IP with the indented lines under it
# (the narrow layout puts the vendor, the marks and the caution there), joined.
row_block() {
  awk -v ip="$2" 'index($0, ip " ") == 1 { on = 1; print; next }
                  on && /^[ \t]/ { print; next }
                  { on = 0 }' "$1" | head -20 | tr '\n' ' '
}

# survey_rows_check OUT NODE...: every NODE (with an IPv4 address) is listed.
survey_rows_check() {
  local out=$1; shift
  local node ip mac vendor line
  [ -s "$out/result.json" ] || { fail "no JSON result: $(head -c 600 "$out/err")"; return; }
  for node in "$@"; do
    ip=$(inv "$node" ip)
    [ -n "$ip" ] || continue
    mac=$(inv "$node" mac | tr a-f A-F)
    vendor=$(inv "$node" vendor)
    line=$(row_block "$out/out" "$ip")
    [ -n "$line" ] && pass "$node has a table row" || fail "$node ($ip) has no table row"
    [[ "$line" == *"$mac"* ]] || fail "$node's row lacks its MAC $mac: $line"
    [ -z "$vendor" ] || [[ "$line" == *"${vendor:0:20}"* ]] || fail "$node's row lacks its vendor $vendor: $line"
    grep -q "^$ip,$mac," "$out/report.txt" || fail "$node ($ip,$mac) is not in the report's detection text"
    /usr/bin/python3 - "$out/result.json" "$ip" "$mac" "$vendor" "$node" <<'PY' && pass "$node in JSON" || fail "$node in JSON"
import json, sys
path, ip, mac, vendor, node = sys.argv[1:]
devices = json.load(open(path, encoding="utf-8"))["detection"]["devices"]
mine = [d for d in devices if d["mac"] == mac]
if not mine:
    sys.exit(print(node, "missing from", [d["ip"] for d in devices]))
d = mine[0]
problems = []
if d["ip"] != ip: problems.append("ip " + d["ip"])
if vendor and d["vendor"] != vendor: problems.append("vendor " + d["vendor"])
if d["this_pc"] != (node == "pc"): problems.append("this_pc %s" % d["this_pc"])
if node == "cam" and not d["caution"]: problems.append("no caution (type %s)" % d["type"])
if problems:
    sys.exit(print(node, problems))
PY
  done
  line=$(row_block "$out/out" "$(inv pc ip)")
  expect_has "the pc is marked as this PC" "$line" "このPC"
  line=$(row_block "$out/out" "$(inv cam ip)")
  expect_has "the camera carries its caution" "$line" "! カメラの設置場所を確認"
  local devices log
  devices=$(/usr/bin/python3 -c 'import json, sys; print(len(json.load(open(sys.argv[1]))["detection"]["devices"]))' \
    "$out/result.json")
  log=$(ls "$out/program"/result_log_*.dat 2>/dev/null | head -1)
  [ -n "$log" ] && expect "result log lists every device" "$(($(wc -l <"$log") - 1))" "$devices" ||
    fail "no result log in $out/program"
}
