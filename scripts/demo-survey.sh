#!/usr/bin/env bash
# The demo: a full survey of the household lab (communication check and a
# one-minute device detection with the default port list, every device listed),
# from the pc node of the lab named by VELA_DEMO_LAB (default demo), with the
# settings downloaded from the lab's service host, the devices classified by the
# lab's device server and the results mailed to the lab's SMTP server. The lab
# is taken down again at the end.
set -euo pipefail
build=${1:-build}
top=$(cd "$(dirname "$0")/.." && pwd)
household="$top/tools/lab/household"
cli="$top/$build/src/cli/vela-survey-cli"
name=${VELA_DEMO_LAB:-demo}

if [ "$(id -u)" -ne 0 ]; then
  echo "demo: the household lab needs root (network namespaces); run as root." >&2
  exit 1
fi

cleanup() { "$household" down --name "$name" >/dev/null 2>&1 || true; }
trap cleanup EXIT

uplog=$(mktemp)
echo "== bringing up the household lab '$name'"
if ! "$household" up --name "$name" >"$uplog" 2>&1; then
  cat "$uplog" >&2
  rm -f "$uplog"
  exit 1
fi
rm -f "$uplog"
labdir=/run/vela-lab/$name
[ -n "${VELA_LAB_ROOT:-}" ] && labdir=$VELA_LAB_ROOT/$name
fact() { awk -v n="$1" -v k="$2" '$1==n && $2==k {sub(/^[^ ]+ [^ ]+ /, ""); print; exit}' "$labdir/inventory"; }

service_ip=$(fact service ip)
www=$(fact service www_dir)
maildir=$(fact service smtp_maildir)
program_dir="$labdir/demo-program"
mkdir -p "$program_dir"

settings() {  # $1 = downloadUrl
  cat <<XML
<?xml version="1.0" encoding="UTF-8"?>
<settings>
  <version>1.0.0</version>
  <log>off</log>
  <tracert><target>$(fact lab traceroute_target)</target></tracert>
  <mailInfo>
    <smtpServerAddress>$(fact service smtp_host)</smtpServerAddress>
    <smtpServerPort>$(fact service smtps_port)</smtpServerPort>
    <ssl>on</ssl>
    <userId>$(fact service smtp_user)</userId>
    <password2>$(fact service smtp_password)</password2>
    <zippass>2468</zippass>
    <sendFrom>survey-tool@home.lan</sendFrom>
    <sendTo><to>support@vela.example</to></sendTo>
    <subject>Vela導入調査結果 (Ver.%V)</subject>
    <text>Vela導入サポートツールの調査結果です。
経路確認:
%T
ポートチェック:
%P
機器検出:
%R</text>
  </mailInfo>
  <okapiServer><url>$(fact service devserver_url)</url><type>$(fact service devserver_type)</type></okapiServer>
  <downloadUrl>$1</downloadUrl>
  <portList>
    <TCP><Port>$(fact service tcp_open)</Port><Host>$service_ip</Host></TCP>
    <UDP><Port>$(fact service udp_answer)</Port><Host>$service_ip</Host></UDP>
  </portList>
  <cautionList>
    <deviceTypes><entry><name>LIFE_WebCamera</name><message>カメラの設置場所を確認</message></entry></deviceTypes>
  </cautionList>
</settings>
XML
}
# The local copy names the download location; the current copy is served by
# the lab's service host.
settings "http://$service_ip/" > "$program_dir/settings.xml"
settings "http://$service_ip/" > "$www/settings.xml"

detect=${VELA_DEMO_DETECT_SECONDS:-60}
echo "== running: vela-survey-cli --mode 0 --send --detect-seconds $detect (inside pc)"
set +e
"$household" exec --name "$name" pc -- env -C "$labdir" \
  VELA_PROGRAM_DIR="$program_dir" VELA_CA_FILE="$(fact service ca_cert)" \
  VELA_LOCK_DIR="$labdir" TMPDIR="$labdir" XDG_STATE_HOME="$labdir/state" VELA_DEPLOY_CONF="$(fact service devserver_deploy_conf)" \
  "$cli" --mode 0 --send --customer "デモ 太郎" --licence DEMO123456 \
  --detect-seconds "$detect"
status=$?
set -e

echo
echo "== mail received by the lab's SMTP server ($maildir):"
ls -l "$maildir" 2>/dev/null || true
latest=$(ls -t "$maildir" 2>/dev/null | head -1)
if [ -n "$latest" ]; then
  echo "-- $maildir/$latest, headers:"
  sed -n '1,/^\r*$/p' "$maildir/$latest" | head -20
  /usr/bin/python3 -c 'import email, email.header, sys
m = email.message_from_binary_file(open(sys.argv[1], "rb"))
print("-- subject:", str(email.header.make_header(email.header.decode_header(m["Subject"]))))
for part in m.walk():
    if part.get_filename():
        print("-- attachment:", part.get_filename(), len(part.get_payload(decode=True)), "bytes")
        open(sys.argv[2], "wb").write(part.get_payload(decode=True))' "$maildir/$latest" "$program_dir/mail.zip"
  if [ -s "$program_dir/mail.zip" ] && (cd "$program_dir" && unzip -q -o -P 2468 mail.zip survey.txt); then
    echo "-- survey.txt of the attachment (opened with the archive password), detection part:"
    sed -n '/機器検出/,$p' "$program_dir/survey.txt"
  fi
fi
exit $status
