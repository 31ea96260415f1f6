#!/usr/bin/env bash
# The service host beyond the router, seen from pc: route trace, TCP and UDP
# endpoints, the HTTP(S) server with its writable folder, and the mail server
# with each AUTH mechanism, TLS under the lab CA, rejected recipients and
# stored messages.
set -uo pipefail
source "$(dirname "$0")/../../tools/lab/testlib.bash"
lab_init

sip=$(inv service ip)

# --- traceroute: the router, then the service
out=$(in_pc traceroute -n -w 1 -q 1 -m 5 "$(inv lab traceroute_target)" 2>&1)
expect "traceroute hops" "$(awk 'NR > 1 {print $1, $2}' <<<"$out" | tr '\n' ' ')" \
  "1 $(inv lab gateway) 2 $(inv lab traceroute_target) "

# --- TCP: one port accepts, one refuses
check "tcp $(inv service tcp_open) accepts" in_pc nc -z -w 2 "$sip" "$(inv service tcp_open)"
out=$(in_pc nc -z -v -w 2 "$sip" "$(inv service tcp_refused)" 2>&1)
expect_has "tcp $(inv service tcp_refused) refuses" "$out" "refused"

# --- UDP: one port answers even an empty datagram, one stays silent
out=$(in_pc /usr/bin/python3 - "$sip" "$(inv service udp_answer)" "$(inv service udp_silent)" <<'EOF'
import socket, sys
ip, answer, silent = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.settimeout(2)
for payload in (b"", b"probe"):
    s.sendto(payload, (ip, answer))
    data, peer = s.recvfrom(2048)
    print("answer", len(payload), peer[1] == answer and len(data) > 0)
q = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
q.settimeout(1.5)
q.connect((ip, silent))
q.send(b"probe")
try:
    q.recv(2048)
    print("silent port answered")
except socket.timeout:
    print("silent ok")
except ConnectionRefusedError:
    print("silent port refused")
EOF
)
expect "udp answers" "$(grep answer <<<"$out" | tr '\n' ' ')" "answer 0 True answer 5 True "
expect_has "udp silent" "$out" "silent ok"

# --- HTTP: a file written into the www folder is served; HTTPS under the lab CA
www=$(inv service www_dir)
token="lab-$$-$RANDOM"
printf '<?xml version="1.0"?>\n<settings token="%s"/>\n' "$token" >"$www/settings.xml"
expect_has "settings.xml over http" "$(in_pc curl -s -m 5 "$(inv service settings_url)")" "$token"
expect_has "settings.xml over https" \
  "$(in_pc curl -s -m 5 --cacert "$(inv service ca_cert)" "https://$(inv service smtp_host)/settings.xml")" "$token"
check "https with the CA by address" in_pc curl -s -m 5 --cacert "$(inv service ca_cert)" -o /dev/null "$(inv service https_url)"
check "https rejects without the CA" bash -c "! ip netns exec $VELA_LAB_NAME-pc curl -s -m 5 -o /dev/null $(inv service https_url)"
expect "missing file 404" "$(in_pc curl -s -m 5 -o /dev/null -w '%{http_code}' "$(inv service http_url)no-such-file")" 404
mkdir -p "$www/api"
printf '<answer>%s</answer>' "$token" >"$www/api/guess.response"
out=$(in_pc curl -s -m 5 -H 'Content-Type: application/x-test' --data-binary "body-$token" "$(inv service http_url)api/guess")
expect "POST answer" "$out" "<answer>$token</answer>"
last=$(ls "$(inv service post_dir)"/*.body | tail -1)
expect "POST body stored" "$(cat "$last")" "body-$token"
expect_has "POST path stored" "$(cat "${last%.body}.json")" '"path": "/api/guess"'
rm -rf "$www/settings.xml" "$www/api"

# --- mail: SMTPS with CRAM-MD5, PLAIN and LOGIN; STARTTLS; refusals
maildir=$(inv service smtp_maildir)
out=$(in_pc /usr/bin/python3 - "$token" <<'EOF'
import json, os, smtplib, ssl, sys, time
token = sys.argv[1]
inv = {}
for line in open(os.environ["VELA_LAB_DIR"] + "/inventory", encoding="utf-8"):
    parts = line.rstrip("\n").split(" ", 2)
    if not line.startswith("#") and len(parts) == 3:
        inv[(parts[0], parts[1])] = parts[2]
svc = lambda k: inv[("service", k)]
host, user, password = svc("smtp_host"), svc("smtp_user"), svc("smtp_password")
maildir = svc("smtp_maildir")
ctx = ssl.create_default_context(cafile=svc("ca_cert"))

def stored(subject):
    for _ in range(20):
        for name in sorted(os.listdir(maildir)):
            if name.endswith(".eml"):
                with open(os.path.join(maildir, name), "rb") as f:
                    if subject.encode() in f.read():
                        with open(os.path.join(maildir, name[:-4] + ".json")) as j:
                            return json.load(j)
        time.sleep(0.1)
    return None

def send(smtp, mech, port):
    smtp.ehlo()
    print(port, "offers", smtp.esmtp_features.get("auth", "").strip())
    if mech:
        smtp.user, smtp.password = user, password
        code, _ = smtp.auth(mech, getattr(smtp, "auth_" + mech.lower().replace("-", "_")))
        print(port, mech, "auth", code)
    subject = "lab %s %s %s" % (token, port, mech)
    smtp.sendmail("tech@home.lan", ["inbox@example.com"], "Subject: %s\r\n\r\nbody\r\n" % subject)
    try:
        smtp.sendmail("tech@home.lan", ["x@" + svc("reject_domain")], "Subject: no\r\n\r\nno\r\n")
        print(port, "reject missing")
    except smtplib.SMTPRecipientsRefused as e:
        print(port, "rcpt", list(e.recipients.values())[0][0])
    smtp.quit()
    meta = stored(subject)
    print(port, "stored", meta and meta["auth_mechanism"], meta and meta["rcpt_tos"])

for mech in ("CRAM-MD5", "PLAIN", "LOGIN"):
    send(smtplib.SMTP_SSL(host, int(svc("smtps_port")), context=ctx, timeout=5), mech, "465")
s = smtplib.SMTP(host, int(svc("smtp_starttls_port")), timeout=5)
s.ehlo(); s.starttls(context=ctx)
send(s, "PLAIN", "587")
s = smtplib.SMTP_SSL(host, int(svc("smtps_nocram_port")), context=ctx, timeout=5)
s.ehlo(); print("nocram offers", s.esmtp_features.get("auth", "").strip()); s.quit()
s = smtplib.SMTP(host, int(svc("smtp_noauth_port")), timeout=5)
s.ehlo(); print("noauth offers", "auth" in s.esmtp_features); s.quit()
try:
    smtplib.SMTP(host, int(svc("smtp_busy_port")), timeout=5)
except smtplib.SMTPConnectError as e:
    print("busy greeting", e.smtp_code)
for mech in ("CRAM-MD5", "PLAIN", "LOGIN"):
    s = smtplib.SMTP_SSL(host, int(svc("smtps_port")), context=ctx, timeout=5)
    s.ehlo(); s.user, s.password = user, "wrong"
    try:
        s.auth(mech, getattr(s, "auth_" + mech.lower().replace("-", "_")))
        print("wrong password accepted", mech)
    except smtplib.SMTPAuthenticationError as e:
        print("wrong", mech, e.smtp_code)
    s.close()
EOF
)
for mech in CRAM-MD5 PLAIN LOGIN; do
  expect_has "smtps $mech" "$out" "465 $mech auth 235"
  expect_has "smtps $mech stored" "$out" "465 stored $mech ['inbox@example.com']"
  expect_has "wrong password $mech" "$out" "wrong $mech 535"
done
expect_has "smtps offers" "$out" "465 offers CRAM-MD5 LOGIN PLAIN"
expect_has "rcpt rejected" "$out" "465 rcpt 550"
expect_has "starttls auth" "$out" "587 PLAIN auth 235"
expect_has "starttls stored" "$out" "587 stored PLAIN"
expect_has "nocram offers" "$out" "nocram offers LOGIN PLAIN"
expect_has "noauth offers no AUTH" "$out" "noauth offers False"
expect_has "busy greeting" "$out" "busy greeting 554"
[[ "$out" == *"missing"* || "$out" == *"accepted"* ]] && fail "mail: $out"
ls "$maildir"/*.eml >/dev/null 2>&1 && pass "maildir holds .eml files" || fail "maildir empty"

# --- the device server: an enciphered device-data-list posted from pc, the way
# the survey posts it, is answered with the printer's type; a body under another
# key, another method and a stopped daemon are refused
if [ -z "$(inv service devserver_url)" ]; then
  pass "no device server in this lab: $(inv service devserver_absent)"
else
  conf=$(inv service devserver_deploy_conf)
  t=$(inv service devserver_type)
  [ "$t" = 0 ] || [ "$t" = 1 ] || t=other
  hexof() { printf '%s' "$1" | od -An -tx1 | tr -d ' \n'; }
  key=$(awk -v k="cbc_key_$t" '$1 == k {print $3}' "$conf")
  iv=$(awk -v k="cbc_iv_$t" '$1 == k {print $3}' "$conf")
  doc='<?xml version="1.0" encoding="UTF-8"?><device-data-list><nwinfo nwaddr="192.168.77.0" prefix="24"/><entries>'
  doc+="<entry ip=\"$(inv printer ip)\" mac=\"$(inv printer mac)\"><portscan><unbinded_ports type=\"array\">"
  doc+='<port>515</port><port>631</port><port>9100</port></unbinded_ports></portscan></entry></entries></device-data-list>'
  encipher() { printf '%s\0' "$doc" | openssl enc -aes-128-cbc -K "$(hexof "$1")" -iv "$(hexof "$2")" | base64 -w 72; }
  body=$LAB_DIR/devserver-body.txt
  encipher "$key" "$iv" >"$body"
  post() { # url [curl options]
    local url=$1; shift
    in_pc curl -s -m 10 -o - -w '\n%{http_code}' -H 'Content-Type: application/x-kexis-okapi' --data-binary @"$body" \
      "$@" "${url}device-data-list/guess"
  }
  mac=$(inv printer mac)
  out=$(post "$(inv service devserver_url)")
  expect "devserver http status" "$(tail -1 <<<"$out")" 200
  expect_has "devserver printer mac" "$out" "<mac>${mac^^}</mac>"
  expect_has "devserver printer type" "$out" "<device-type>Printer</device-type>"
  expect_has "devserver printer maker" "$out" "<maker-name>Brother</maker-name>"
  out=$(post "$(inv service devserver_https_url)" --cacert "$(inv service ca_cert)")
  expect "devserver https status" "$(tail -1 <<<"$out")" 200
  expect_has "devserver https type" "$out" "<device-type>Printer</device-type>"
  encipher "0123456789abcdef" "fedcba9876543210" >"$body"
  expect "devserver other key" "$(post "$(inv service devserver_url)" | tail -1)" 400
  expect "devserver GET" "$(in_pc curl -s -m 5 -o /dev/null -w '%{http_code}' \
    "$(inv service devserver_url)device-data-list/guess")" 405
  "$HOUSEHOLD" stop --name "$VELA_LAB_NAME" service devserver >/dev/null 2>&1
  check "devserver stopped" bash -c "! ip netns exec $VELA_LAB_NAME-pc curl -s -m 5 -o /dev/null $(inv service devserver_url)"
  "$HOUSEHOLD" start --name "$VELA_LAB_NAME" service devserver >/dev/null 2>&1
  for _ in $(seq 50); do
    in_pc curl -s -m 2 -o /dev/null "$(inv service devserver_url)" && break
    sleep 0.1
  done
  expect "devserver started again" "$(in_pc curl -s -m 5 -o /dev/null -w '%{http_code}' \
    "$(inv service devserver_url)")" 404
  rm -f "$body"
fi

lab_finish
