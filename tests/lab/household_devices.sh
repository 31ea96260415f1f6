#!/usr/bin/env bash
# Every LAN device of the household lab shows, to standard tools run in pc,
# what the inventory promises: ARP, SNMP, NetBIOS names, web pages, banners,
# UPnP/SSDP, DIAL, SMB, RTSP, mDNS, WS-Discovery, LLMNR, IPv6, the DHCP clients,
# their names and fingerprints, real
# vendors' OUIs, the chatter a passive listener hears, the dropped port and
# the leaver.
set -uo pipefail
source "$(dirname "$0")/../../tools/lab/testlib.bash"
lab_init

# Slow, passive checks run in the background while the others go on.
phone_mac=$(inv phone mac)
in_pc timeout $(( $(inv phone dhcp_interval) + 8 )) \
  tcpdump -p -c 1 -n -vv -i eth0 "udp port 67 and ether src $phone_mac" >"$LAB_DIR/t-dhcp.txt" 2>&1 &
dhcp_job=$!
in_pc timeout $(( $(inv plug dhcp_interval) + 10 )) \
  tcpdump -p -c 1 -n -vv -i eth0 "udp port 67 and ether src $(inv plug mac)" >"$LAB_DIR/t-dhcp-plug.txt" 2>&1 &
plug_job=$!
in_pc /usr/bin/python3 - "$(inv stb ip)" "$(( 2 * $(inv stb ssdp_notify_interval) + 8 ))" \
  >"$LAB_DIR/t-notify.txt" 2>&1 <<'EOF' &
# Waits for an SSDP NOTIFY from the given address.
import socket, struct, sys, time
ip, wait = sys.argv[1], float(sys.argv[2])
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("", 1900))
s.setsockopt(socket.IPPROTO_IP, socket.IP_ADD_MEMBERSHIP,
             struct.pack("4s4s", socket.inet_aton("239.255.255.250"), socket.inet_aton("0.0.0.0")))
end = time.time() + wait
while time.time() < end:
    s.settimeout(max(0.1, end - time.time()))
    try:
        data, peer = s.recvfrom(4096)
    except socket.timeout:
        break
    if peer[0] == ip and data.startswith(b"NOTIFY"):
        print("NOTIFY", data.split(b"\r\n")[0].decode())
        sys.exit(0)
print("no NOTIFY")
sys.exit(1)
EOF
notify_job=$!
# The DHCP fingerprints of the iPhone (no host name, no vendor class) and the Windows desktop.
dhcp_jobs=()
for node in iphone win11; do
  in_pc timeout $(( $(inv "$node" dhcp_interval) + 10 )) \
    tcpdump -p -c 1 -n -vv -i eth0 "udp port 67 and ether src $(inv "$node" mac)" >"$LAB_DIR/t-dhcp-$node.txt" 2>&1 &
  dhcp_jobs+=($!)
done
# ARP that devices send on their own (nobody asks them here).
in_pc timeout 65 tcpdump -p -l -n -e -i eth0 arp >"$LAB_DIR/t-arp.txt" 2>/dev/null &
arp_job=$!
arp_since=$SECONDS

# --- inventory: every node has an address and a MAC
for node in router pc service nas printer tv phone cam quiet leaver jp winpc stb plug \
            iphone cast speaker win11 inkjet console vacuum; do
  [ -n "$(inv "$node" ip)" ] && [ -n "$(inv "$node" mac)" ] && pass "inventory $node ip/mac" ||
    fail "inventory lacks ip or mac of $node"
done

# --- MACs: real vendors' OUIs (as ieee-data names them), the phone's randomised
for node in router pc nas printer tv cam quiet leaver jp winpc stb plug thermo \
            cast speaker win11 inkjet console vacuum; do
  mac=$(inv "$node" mac); oui=$(tr -d ':' <<<"${mac:0:8}" | tr a-f A-F)
  vendor=$(python3 -c 'import csv,sys
for r in csv.reader(open("/usr/share/ieee-data/oui.csv", encoding="utf-8", errors="replace")):
    if r[0] == "MA-L" and r[1] == sys.argv[1]: print(r[2].strip())' "$oui")
  [ -n "$vendor" ] && [ "$vendor" = "$(inv "$node" vendor)" ] && (( (0x${mac:0:2} & 2) == 0 )) &&
    pass "$node OUI $oui is $vendor" || fail "$node MAC $mac: OUI vendor '$vendor', inventory '$(inv "$node" vendor)'"
done
for node in phone iphone; do
  mac=$(inv "$node" mac)
  (( (0x${mac:0:2} & 2) == 2 && (0x${mac:0:2} & 1) == 0 )) && [ -z "$(inv "$node" vendor)" ] &&
    pass "$node MAC is random, locally administered" || fail "$node MAC $mac"
  expect "$node uses its MAC" "$(on "$node" cat /sys/class/net/eth0/address)" "$mac"
done
expect "pc interface" "$(inv lab pc_if)" eth0
expect "pc default route" "$(in_pc ip -4 route show default | awk '{print $3, $5}')" "$(inv lab gateway) eth0"
expect "pc has one Ethernet interface" "$(in_pc ip -o link show | awk -F': ' '$2 != "lo" {print $2}' | cut -d@ -f1)" eth0

# --- DNS of the router names its DHCP clients only; pc's hosts file names nobody
dns=$(inv lab dns_server); dom=$(inv lab domain)
for node in phone plug; do
  expect_has "dns $node by its DHCP name" "$(in_pc busybox nslookup "$(inv "$node" dhcp_name)" "$dns" 2>&1)" \
    "Address: $(inv "$node" ip)"
done
for node in printer nas cam; do
  expect_has "no dns name for static $node" "$(in_pc busybox nslookup "$node.$dom" "$dns" 2>&1)" "NXDOMAIN"
done
expect "pc's hosts file names no device" "$(in_pc grep -vc localhost /etc/hosts)" 0
expect_has "dns smtp host" "$(in_pc busybox nslookup "$(inv service smtp_host)" "$dns" 2>&1)" "Address: $(inv service ip)"

# --- ARP: every LAN device answers with its own MAC, the quiet one too
for node in router nas printer tv phone cam quiet leaver jp winpc stb plug \
            iphone cast speaker win11 inkjet console vacuum; do
  out=$(in_pc arping -c 1 -C 1 -w 2 -i eth0 "$(inv "$node" ip)" 2>&1)
  expect_has "arp $node" "$out" "from $(inv "$node" mac) "
done

# --- quiet, plug and vacuum: nothing but ARP
for node in quiet plug vacuum; do
  check "$node ignores ping" bash -c "! ip netns exec $VELA_LAB_NAME-pc ping -c 1 -W 1 $(inv "$node" ip)"
  out=$(in_pc nc -z -v -w 1 "$(inv "$node" ip)" 80 2>&1)
  expect_has "$node drops TCP" "$out" "timed out"
done

# --- every node listens on exactly its open_tcp (on its LAN addresses)
for node in router nas printer tv cam quiet leaver jp winpc stb plug thermo \
            iphone cast speaker win11 inkjet console vacuum; do
  got=$(on "$node" ss -Hlnt | awk '{ n = split($4, a, ":"); if ($4 !~ /^127\./ && $4 !~ /^\[::1\]/) print a[n] }' | sort -un | tr '\n' ' ')
  expect "$node open_tcp" "$got" "$(tr ' ' '\n' <<<"$(inv "$node" open_tcp)" | grep . | sort -un | tr '\n' ' ')"
done

# --- SNMP
snmp() { in_pc snmpget -v2c -c "$1" -Oqv -t 1 -r 1 "$2" "$3" 2>&1 | sed 's/^"//; s/"$//'; }
for node in router printer; do
  c=$(inv "$node" snmp_community); ip=$(inv "$node" ip)
  expect "snmp $node sysDescr" "$(snmp "$c" "$ip" 1.3.6.1.2.1.1.1.0)" "$(inv "$node" snmp_sysDescr)"
  expect "snmp $node sysName" "$(snmp "$c" "$ip" 1.3.6.1.2.1.1.5.0)" "$(inv "$node" snmp_sysName)"
  expect "snmp $node sysObjectID" "$(in_pc snmpget -v2c -c "$c" -On -Oqv -t 1 -r 1 "$ip" 1.3.6.1.2.1.1.2.0 2>&1)" \
    "$(inv "$node" snmp_sysObjectID)"
done
pip=$(inv printer ip)
expect "snmp printer hrDeviceDescr" "$(snmp public "$pip" 1.3.6.1.2.1.25.3.2.1.3.1)" "$(inv printer snmp_hrDeviceDescr)"
expect "snmp printer prtGeneralPrinterName" "$(snmp public "$pip" 1.3.6.1.2.1.43.5.1.1.16.1)" \
  "$(inv printer snmp_prtGeneralPrinterName)"
out=$(in_pc snmpwalk -v2c -c public -Oqn "$(inv router ip)" 1.3.6.1.2.1.1 2>&1)
expect_has "snmpwalk router system group" "$out" ".1.3.6.1.2.1.1.6.0 \"$(inv router snmp_sysLocation)\""
check "snmp wrong community gets no answer" bash -c \
  "! ip netns exec $VELA_LAB_NAME-pc snmpget -v2c -c wrong -t 1 -r 0 $pip 1.3.6.1.2.1.1.1.0"

# SNMP agents are found by a request to the limited broadcast address.
out=$(in_pc /usr/bin/python3 - <<'EOF'
import socket
def tlv(t, b): return bytes([t, len(b)]) + b
vb = tlv(0x30, tlv(0x06, bytes.fromhex("2b06010201010100")) + b"\x05\x00")  # sysDescr.0
pdu = tlv(0xa0, tlv(0x02, b"\x01") + tlv(0x02, b"\x00") + tlv(0x02, b"\x00") + tlv(0x30, vb))
msg = tlv(0x30, tlv(0x02, b"\x00") + tlv(0x04, b"public") + pdu)
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
s.settimeout(2)
s.sendto(msg, ("255.255.255.255", 161))
try:
    while True:
        print("answer", s.recvfrom(2048)[1][0])
except socket.timeout:
    pass
EOF
)
expect "snmp broadcast answers" "$(sort <<<"$out" | tr '\n' ' ')" "answer $(inv router ip) answer $(inv printer ip) "

# --- NetBIOS node status
out=$(in_pc nmblookup -A "$(inv nas ip)" 2>&1)
expect_has "nbstat name" "$out" "$(inv nas netbios_name)"
expect_has "nbstat workgroup" "$(grep GROUP <<<"$out")" "$(inv nas workgroup)"

# --- HTTP
hdr() { in_pc curl -s -m 5 -o /dev/null -D - "$@" | tr -d '\r'; }
title() { in_pc curl -s -m 5 -L "$1" | sed -n 's:.*<title>\(.*\)</title>.*:\1:p' | head -1; }
out=$(hdr "http://$(inv router ip)/")
expect_has "router 401" "$out" "HTTP/1.1 $(inv router http_status)"
expect_has "router realm" "$out" "WWW-Authenticate: Basic realm=\"$(inv router http_realm)\""
out=$(hdr -u "$(inv router http_user):$(inv router http_password)" "http://$(inv router ip)/")
expect_has "router login" "$out" "HTTP/1.1 200"
out=$(hdr "http://$(inv cam ip)/")
expect_has "cam 302" "$out" "HTTP/1.1 $(inv cam http_status)"
expect_has "cam location" "$out" "Location: $(inv cam http_location)"
expect "cam title after redirect" "$(title "http://$(inv cam ip)/")" "$(inv cam http_title)"
expect "printer title" "$(title "http://$(inv printer ip)/")" "$(inv printer http_title)"
expect "leaver title" "$(title "http://$(inv leaver ip)/")" "$(inv leaver http_title)"

# Japanese titles: bytes in the page's own charset, declared or not.
jp_title() { # url charset
  in_pc curl -s -m 5 "$1" | iconv -f "$2" -t UTF-8 | sed -n 's:.*<title>\(.*\)</title>.*:\1:p'
}
want=$(inv jp jp_title)
for pair in sjis_meta_url:SHIFT_JIS sjis_plain_url:SHIFT_JIS sjis_header_url:SHIFT_JIS \
            eucjp_meta_url:EUC-JP eucjp_plain_url:EUC-JP; do
  url=$(inv jp "${pair%%:*}")
  expect "jp ${pair%%:*} title" "$(jp_title "$url" "${pair#*:}")" "$want"
  raw=$(in_pc curl -s -m 5 "$url" | od -An -c | tr -d ' \n')
  [[ "$raw" != *"$want"* ]] && pass "jp ${pair%%:*} is not UTF-8" || fail "jp ${pair%%:*} is UTF-8"
done
expect_has "jp meta declares Shift_JIS" "$(in_pc curl -s -m 5 "$(inv jp sjis_meta_url)")" "charset=Shift_JIS"
expect_has "jp meta declares EUC-JP" "$(in_pc curl -s -m 5 "$(inv jp eucjp_meta_url)")" "charset=EUC-JP"
check "jp plain page declares nothing" bash -c "! ip netns exec $VELA_LAB_NAME-pc curl -s -D - $(inv jp sjis_plain_url) | grep -qi charset"
expect_has "jp header charset" "$(hdr "$(inv jp sjis_header_url)")" "charset=Shift_JIS"

# --- ports: open, dropped (time-out), closed (refused)
for p in $(inv printer open_tcp); do
  check "printer tcp $p open" in_pc nc -z -w 2 "$pip" "$p"
done
out=$(in_pc nc -z -v -w 2 "$pip" "$(inv printer dropped_tcp)" 2>&1)
expect_has "printer tcp $(inv printer dropped_tcp) dropped" "$out" "timed out"
out=$(in_pc nc -z -v -w 2 "$pip" 8082 2>&1)
expect_has "printer tcp 8082 refused" "$out" "refused"

# --- banners
out=$(in_pc timeout 5 nc -w 3 "$(inv nas ip)" 22 </dev/null | head -1)
expect_has "ssh banner" "$out" "$(inv nas ssh_banner_prefix)"
out=$(in_pc timeout 5 nc -w 3 "$(inv nas ip)" 21 </dev/null | head -1 | tr -d '\r')
expect "ftp banner" "$out" "$(inv nas ftp_banner)"
expect "ftp anonymous download" "$(in_pc curl -s -m 5 "$(inv nas ftp_url)")" "lab file"
in_pc curl -s -m 5 -o /dev/null "ftp://someone:secret@$(inv nas ip)/"
expect "ftp user refused (530, curl 67)" "$?" 67
out=$(in_pc /usr/bin/python3 -W ignore - "$(inv cam ip)" "$(inv cam telnet_prompt)" <<'EOF'
import sys, telnetlib
t = telnetlib.Telnet(sys.argv[1], 23, 5)
text = t.read_until(sys.argv[2].encode(), 5).decode("latin-1")
lines = [l for l in text.replace("\r", "").split("\n") if l.strip()]
print(lines[0] if lines else "")
print("LINES", len(lines))
EOF
)
expect "telnet banner first line" "$(head -1 <<<"$out")" "$(inv cam telnet_banner)"
expect_has "telnet banner has several lines" "$out" "LINES 3"

# --- UPnP: M-SEARCH answer and the device description
out=$(in_pc /usr/bin/python3 - <<'EOF'
import socket
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.settimeout(2)
s.sendto(b"M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nMAN: \"ssdp:discover\"\r\n"
         b"MX: 1\r\nST: upnp:rootdevice\r\n\r\n", ("239.255.255.250", 1900))
try:
    while True:
        data, peer = s.recvfrom(4096)
        print("FROM", peer[0])
        for line in data.decode().split("\r\n"):
            if line.upper().startswith("LOCATION:"):
                print("LOCATION", line.split(":", 1)[1].strip())
except socket.timeout:
    pass
EOF
)
for node in tv router stb cast console; do
  expect_has "ssdp answer from $node" "$out" "LOCATION $(inv "$node" upnp_location)"
  desc=$(in_pc curl -s -m 5 "$(inv "$node" upnp_location)")
  for k in friendlyName manufacturer modelName modelNumber deviceType; do
    [ -z "$(inv "$node" "upnp_$k")" ] || expect_has "upnp $node $k" "$desc" "<$k>$(inv "$node" "upnp_$k")</$k>"
  done
  [ -z "$(inv "$node" upnp_serial)" ] ||
    expect_has "upnp $node serial" "$desc" "<serialNumber>$(inv "$node" upnp_serial)</serialNumber>"
  expect_has "upnp $node udn" "$desc" "<UDN>uuid:$(inv "$node" upnp_uuid)</UDN>"
done
expect_has "tv is a MediaRenderer" "$(in_pc /usr/bin/python3 "$LAB_TOOLS/msearch.py" urn:schemas-upnp-org:device:MediaRenderer:1)" \
  "FROM $(inv tv ip) LOCATION $(inv tv upnp_location)"
out=$(in_pc /usr/bin/python3 "$LAB_TOOLS/msearch.py" urn:dial-multiscreen-org:service:dial:1)
for node in cast console; do
  expect_has "dial answer from $node" "$out" "FROM $(inv "$node" ip) LOCATION $(inv "$node" upnp_location)"
  expect_has "dial $node Application-URL" "$(in_pc curl -s -m 5 -D - -o /dev/null "$(inv "$node" upnp_location)")" \
    "Application-URL: http://$(inv "$node" ip):$(inv "$node" upnp_port)/apps/"
done

# --- the router's HTTPS admin page under a self-signed certificate
check "router https is not trusted" bash -c "! ip netns exec $VELA_LAB_NAME-pc curl -s -m 5 -o /dev/null $(inv router https_url)"
expect "router https title" "$(in_pc curl -sk -m 5 "$(inv router https_url)" | sed -n 's:.*<title>\(.*\)</title>.*:\1:p')" \
  "$(inv router https_title)"
out=$(in_pc openssl s_client -connect "$(inv router ip):$(inv router https_port)" </dev/null 2>/dev/null |
  openssl x509 -noout -subject -issuer -nameopt RFC2253)
expect "router certificate is self-signed" "$out" "subject=CN=$(inv router https_cert_cn)
issuer=CN=$(inv router https_cert_cn)"

# --- SMB on the NAS and the Windows PC
for node in nas winpc; do
  out=$(in_pc smbclient -N -g -L "//$(inv "$node" ip)" 2>/dev/null)
  expect_has "smb $node share" "$out" "Disk|$(inv "$node" smb_share)"
  expect_has "smb $node comment" "$out" "IPC|IPC\$|IPC Service ($(inv "$node" smb_comment))"
  out=$(in_pc nmblookup -A "$(inv "$node" ip)" 2>&1)
  expect_has "nbstat $node name" "$out" "$(inv "$node" netbios_name)"
done
expect_has "winpc ttl" "$(in_pc ping -c 1 -W 2 "$(inv winpc ip)")" "ttl=$(inv winpc ttl) "

# --- the camera's RTSP service
out=$(in_pc /usr/bin/python3 - "$(inv cam ip)" "$(inv cam rtsp_port)" "$(inv cam rtsp_url)" <<'EOF'
import socket, sys
s = socket.create_connection((sys.argv[1], int(sys.argv[2])), 5)
for n, m in enumerate(("OPTIONS", "DESCRIBE"), 1):
    s.sendall(("%s %s RTSP/1.0\r\nCSeq: %d\r\n\r\n" % (m, sys.argv[3], n)).encode())
    print(s.recv(4096).decode().replace("\r", ""))
EOF
)
expect_has "rtsp options" "$out" "RTSP/1.0 200 OK"
expect_has "rtsp server" "$out" "Server: $(inv cam rtsp_server)"
expect_has "rtsp describe wants a login" "$out" "WWW-Authenticate: Digest realm=\"$(inv cam rtsp_realm)\""

# --- mDNS/DNS-SD: every announcing device's services, instance names and TXT keys
for node in printer iphone cast speaker inkjet; do
  out=$(in_pc /usr/bin/python3 "$LAB_TOOLS/mdns_query.py" "$(inv "$node" ip)" _services._dns-sd._udp.local)
  first=
  for t in $(inv "$node" mdns_services); do
    expect_has "mdns $node lists $t" "$out" "PTR $t.local"
    out2=$(in_pc /usr/bin/python3 "$LAB_TOOLS/mdns_query.py" "$(inv "$node" ip)" "$t.local")
    expect_has "mdns $node $t instance" "$out2" "$(inv "$node" mdns_name)"
    expect_has "mdns $node $t host" "$out2" "SRV $(inv "$node" mdns_host).local"
    [ -n "$first" ] || first=$out2
  done
  IFS='|' read -ra keys <<<"$(inv "$node" mdns_txt)"
  expect_has "mdns $node TXT ${keys[0]}" "$first" "TXT ${keys[0]}"
done
expect_has "mdns printer txt ty" "$(in_pc /usr/bin/python3 "$LAB_TOOLS/mdns_query.py" "$(inv printer ip)" _ipp._tcp.local)" \
  "TXT ty=$(inv printer mdns_ty)"
expect_has "mdns cast md and fn" "$(in_pc /usr/bin/python3 "$LAB_TOOLS/mdns_query.py" "$(inv cast ip)" _googlecast._tcp.local)" \
  "TXT md=$(inv cast mdns_md) TXT ic=/setup/icon.png TXT fn=$(inv cast mdns_fn)"
expect_has "mdns iphone model" "$(in_pc /usr/bin/python3 "$LAB_TOOLS/mdns_query.py" "$(inv iphone ip)" _device-info._tcp.local)" \
  "TXT model=$(inv iphone mdns_model)"

# --- the Windows 11 desktop: WS-Discovery, LLMNR, TTL; no NetBIOS
out=$(in_pc /usr/bin/python3 "$LAB_TOOLS/wsd_probe.py")
expect_has "ws-discovery match from win11" "$out" "FROM $(inv win11 ip) TYPES $(inv win11 wsd_types) ADDRESS urn:uuid:$(inv win11 wsd_uuid)"
out=$(in_pc /usr/bin/python3 "$LAB_TOOLS/llmnr_query.py" "$(inv win11 llmnr_name)")
expect "llmnr name of win11" "$out" "$(inv win11 ip)"
expect_has "win11 ttl" "$(in_pc ping -c 1 -W 2 "$(inv win11 ip)")" "ttl=$(inv win11 ttl) "
check "win11 has no NetBIOS" bash -c "! ip netns exec $VELA_LAB_NAME-pc nmblookup -A $(inv win11 ip) 2>&1 | grep -q '<00>'"

# --- IPv6: router advertisements, and the thermostat that has no IPv4
expect_has "pc has a SLAAC address" "$(in_pc ip -6 -o addr show dev eth0 scope global)" "$(inv pc ip6)/64"
expect_has "pc's IPv6 default route" "$(in_pc ip -6 route show default)" "proto ra"
check "thermo has no IPv4 address" bash -c "! ip netns exec $VELA_LAB_NAME-thermo ip -4 -o addr show dev eth0 | grep -q inet"
expect "thermo title over IPv6" "$(title "$(inv thermo http_url)")" "$(inv thermo http_title)"
check "thermo answers on its link-local address" in_pc ping -6 -c 1 -W 2 "$(inv thermo ip6_ll)%eth0"
# --- leave and join
lip=$(inv leaver ip)
"$HOUSEHOLD" leave --name "$VELA_LAB_NAME" leaver
check "leaver gone" bash -c "! ip netns exec $VELA_LAB_NAME-pc arping -c 1 -w 1 -i eth0 $lip"
"$HOUSEHOLD" join --name "$VELA_LAB_NAME" leaver
check "leaver back" in_pc arping -c 1 -C 1 -w 2 -i eth0 "$lip"

# --- passive results
wait "$notify_job"; expect_has "ssdp NOTIFY from tv" "$(cat "$LAB_DIR/t-notify.txt")" "NOTIFY * HTTP/1.1"
wait "$dhcp_job"
out=$(cat "$LAB_DIR/t-dhcp.txt")
expect_has "dhcp option 12" "$out" "Hostname (12), length $(inv phone dhcp_hostname | wc -c | awk '{print $1-1}'): \"$(inv phone dhcp_hostname)\""
expect_has "dhcp option 60" "$out" "Vendor-Class (60), length $(inv phone dhcp_vendor_class | wc -c | awk '{print $1-1}'): \"$(inv phone dhcp_vendor_class)\""
wait "$plug_job"
expect_has "plug's DHCP request heard" "$(cat "$LAB_DIR/t-dhcp-plug.txt")" "Hostname (12), length 10: \"$(inv plug dhcp_hostname)\""
wait "${dhcp_jobs[@]}"
out=$(cat "$LAB_DIR/t-dhcp-iphone.txt")
expect_has "iphone's parameter request list" "$out" "Parameter-Request (55), length $(tr , '\n' <<<"$(inv iphone dhcp_param_list)" | wc -l)"
check "iphone sends no host name" bash -c "! grep -q 'Hostname (12)' '$LAB_DIR/t-dhcp-iphone.txt'"
check "iphone sends no vendor class" bash -c "! grep -q 'Vendor-Class (60)' '$LAB_DIR/t-dhcp-iphone.txt'"
out=$(cat "$LAB_DIR/t-dhcp-win11.txt")
expect_has "win11 vendor class" "$out" "Vendor-Class (60), length 8: \"$(inv win11 dhcp_vendor_class)\""
expect_has "win11 host name" "$out" "Hostname (12), length 9: \"$(inv win11 dhcp_hostname)\""
check "phone has its reserved address" on phone sh -c "ip -4 -o addr show dev eth0 | grep -q 'inet $(inv phone ip)/'"

# Announcements of the Windows PC's browser carry its OS version.
in_pc /usr/bin/python3 - "$(inv winpc ip)" 20 >"$LAB_DIR/t-browse.txt" <<'EOF' &
import socket, sys
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("", 138))
s.settimeout(float(sys.argv[2]))
try:
    while True:
        data, peer = s.recvfrom(2048)
        at = data.find(b"\\MAILSLOT\\BROWSE\0")
        if peer[0] != sys.argv[1] or at < 0:
            continue
        body = data[at + 17:]
        if len(body) >= 24 and body[0] == 1:  # host announcement
            print("%s %d.%d" % (body[6:22].rstrip(b"\0").decode("latin-1"), body[22], body[23]))
            break
except socket.timeout:
    print("none")
EOF
browse_job=$!
sleep 0.5
"$HOUSEHOLD" restart --name "$VELA_LAB_NAME" winpc nmbd
wait "$browse_job"
expect "winpc host announcement" "$(cat "$LAB_DIR/t-browse.txt")" "$(inv winpc netbios_name) $(inv winpc os_version)"

# Every talking device was heard asking for the gateway within a minute.
for node in $(inv lab talkers); do
  while ! grep -q "$(inv "$node" mac) .*Request who-has $(inv lab gateway) tell $(inv "$node" ip)," \
      "$LAB_DIR/t-arp.txt" && [ $((SECONDS - arp_since)) -lt 62 ]; do sleep 1; done
  check "$node heard passively (ARP)" grep -q "$(inv "$node" mac) .*tell $(inv "$node" ip)," "$LAB_DIR/t-arp.txt"
done
kill "$arp_job" 2>/dev/null
rm -f "$LAB_DIR/t-dhcp-iphone.txt" "$LAB_DIR/t-dhcp-win11.txt" "$LAB_DIR/t-dhcp.txt" "$LAB_DIR/t-dhcp-plug.txt" "$LAB_DIR/t-notify.txt" "$LAB_DIR/t-arp.txt" "$LAB_DIR/t-browse.txt"

lab_finish
