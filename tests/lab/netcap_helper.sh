#!/usr/bin/env bash
# vela-netcap inside pc, driven by a small parent over a SEQPACKET socketpair:
# it refuses interface names that are paths, options or not Ethernet; after
# start-up it holds no capability, no new privileges and a syscall filter; the
# survey's frames (ARP request, SYN) go out and their answers come back to the
# parent; a table of frames the survey never sends (ARP replies, foreign sender
# addresses, spoofed sources, options, odd flags, data, off-subnet targets) is
# refused with its reasons, and a burst beyond the send budget is cut to it; what
# left the wire is checked on the switch's bridge, apart from pc. A flood of
# refusals is logged within limits and the helper goes on. On a veth pair of its
# own: only what the survey listens to reaches the parent (its kernel filter),
# frames lost while the parent does not read are told to it, a stop and continue in the middle of its wait does not kill it, it survives its
# interface going down and ends when the interface goes away. It ends when the
# parent closes its end and when the parent dies; run by an unprivileged user
# with cap_net_raw alone it captures promiscuously and sends, and without it
# says why.
set -uo pipefail
source "$(dirname "$0")/../../tools/lab/testlib.bash"
lab_init

tool=${VELA_BUILD_DIR:?}/src/netcap/vela-netcap
[ -x "$tool" ] || { echo "FAIL $tool is not built"; exit 1; }
work=$(mktemp -d)
sniffer=
trap '[ -n "$sniffer" ] && kill "$sniffer" 2>/dev/null; rm -rf "$work"' EXIT

# Everything pc sends reaches the switch's bridge; capture there, apart from pc.
ip netns exec "$(inv lab switch_ns)" tcpdump -i br0 -n -U -w "$work/lan.pcap" 2>"$work/tcpdump.err" &
sniffer=$!
for _ in $(seq 50); do grep -q "listening on" "$work/tcpdump.err" 2>/dev/null && break; sleep 0.1; done

in_pc /usr/bin/python3 - "$tool" "$(inv lab pc_if)" "$(inv pc ip)" "$(inv quiet ip)" \
  "$(inv nas ip)" "$(inv nas mac)" "$(inv nas open_tcp)" "$work" "$(inv router ip)" "$(inv router mac)" \
  "$(inv lab traceroute_target)" >"$work/parent.out" 2>&1 <<'PY'
import os, select, signal, socket, struct, subprocess, sys, time

tool, ifname, pc_ip, quiet_ip, nas_ip, nas_mac, nas_ports, work = sys.argv[1:9]
HELLO, FRAME, REFUSED, SEND, STATS = 1, 2, 3, 4, 5
V_SOURCE_MAC, V_PROTOCOL, V_PAYLOAD, V_INVALID = 3, 6, 8, 10
ip4 = socket.inet_aton

def result(ok, what):
    print(("ok   " if ok else "FAIL ") + what, flush=True)

def start(name=ifname, fd_arg=None, stderr=None):
    parent, child = socket.socketpair(socket.AF_UNIX, socket.SOCK_SEQPACKET)
    fd = str(child.fileno()) if fd_arg is None else fd_arg
    proc = subprocess.Popen([tool, "--interface", name, "--fd", fd], pass_fds=(child.fileno(),),
                            stderr=stderr or subprocess.PIPE)
    child.close()
    return parent, proc

def messages(sock, seconds):
    end = time.time() + seconds
    while True:
        left = end - time.time()
        if left <= 0 or not select.select([sock], [], [], left)[0]:
            return
        data = sock.recv(65536)
        if not data:
            return
        yield data

def wait_for(sock, seconds, match):
    return any(match(m) for m in messages(sock, seconds))

def gone_within(pid, seconds):
    end = time.time() + seconds
    while time.time() < end:
        try:
            with open(f"/proc/{pid}/stat") as f:
                if f.read().split(") ")[1][0] in "ZX":
                    return True
        except FileNotFoundError:
            return True
        time.sleep(0.02)
    return False

# --- refusals before anything is opened
for name, why in [("../x", "a path"), ("a/b", "a path"), ("-i", "an option"), ("", "empty"),
                  ("e" * 16, "too long"), ("lo", "loopback"), ("nosuch0", "absent"),
                  ("/sys/class/net/eth0", "a sysfs path")]:
    parent, proc = start(name)
    err = proc.communicate(timeout=5)[1].decode(errors="replace")
    result(proc.returncode == 3 and "refused" in err, f"interface {name!r} ({why}) refused: rc {proc.returncode}")
for fd_arg, why in [("1", "stdout"), ("0x3", "not a number"), ("", "empty")]:
    parent, proc = start(fd_arg=fd_arg)
    proc.communicate(timeout=5)
    result(proc.returncode == 2, f"--fd {fd_arg!r} ({why}) refused: rc {proc.returncode}")
r, w = os.pipe()
proc = subprocess.Popen([tool, "--interface", ifname, "--fd", str(r)], pass_fds=(r,), stderr=subprocess.PIPE)
proc.communicate(timeout=5)
result(proc.returncode == 2, f"a pipe instead of a SEQPACKET socket refused: rc {proc.returncode}")

# --- start-up: HELLO, then no capabilities, no new privileges, a syscall filter
log = open(os.path.join(work, "helper.err"), "wb")
sock, helper = start(stderr=log)
hello = next(messages(sock, 5), b"")
own_mac = open(f"/sys/class/net/{ifname}/address").read().strip()
result(len(hello) == 20 and hello[0] == HELLO and hello[12:18].hex(":") == own_mac,
       f"HELLO names the interface's MAC {own_mac}")
status = dict(l.split(":\t", 1) for l in open(f"/proc/{helper.pid}/status").read().splitlines() if ":\t" in l)
for key, want in [("CapEff", "0000000000000000"), ("CapPrm", "0000000000000000"),
                  ("CapAmb", "0000000000000000"), ("NoNewPrivs", "1"), ("Seccomp", "2")]:
    result(status.get(key, "").strip() == want, f"{key} is {want} (got {status.get(key, '').strip()})")
mac = bytes.fromhex(own_mac.replace(":", ""))

def arp_request(target):
    frame = b"\xff" * 6 + mac + b"\x08\x06" + struct.pack(">HHBBH", 1, 0x0800, 6, 4, 1)
    return frame + mac + ip4(pc_ip) + b"\0" * 6 + ip4(target)

def is_arp_reply_from(m, ip):
    f = m[20:]
    return m[0] == FRAME and f[12:14] == b"\x08\x06" and f[20:22] == b"\0\2" and f[28:32] == ip4(ip)

def csum(data):
    data += b"\0" * (len(data) % 2)
    s = sum(struct.unpack(f">{len(data) // 2}H", data))
    while s >> 16:
        s = (s & 0xFFFF) + (s >> 16)
    return ~s & 0xFFFF

def syn(dst_mac, dst_ip, sport, dport, payload=b""):
    tcp = struct.pack(">HHIIBBHHH", sport, dport, 12345, 0, 0x50, 0x02, 1024, 0, 0) + payload
    pseudo = ip4(pc_ip) + ip4(dst_ip) + struct.pack(">BBH", 0, 6, len(tcp))
    tcp = tcp[:16] + struct.pack(">H", csum(pseudo + tcp)) + tcp[18:]
    iph = struct.pack(">BBHHHBBH4s4s", 0x45, 0, 20 + len(tcp), 1, 0, 64, 6, 0, ip4(pc_ip), ip4(dst_ip))
    iph = iph[:10] + struct.pack(">H", csum(iph)) + iph[12:]
    return dst_mac + mac + b"\x08\x00" + iph + tcp

def send(frame):
    sock.send(bytes([SEND, 0, 0, 0]) + frame)

def refused_with(verdict, length):
    return lambda m: m[0] == REFUSED and m[1] == verdict and struct.unpack("=I", m[4:8])[0] == length

# --- the survey's frames go out, and what answers them comes back through the helper
send(arp_request(quiet_ip))
result(wait_for(sock, 3, lambda m: is_arp_reply_from(m, quiet_ip)),
       "an ARP request goes out and the device's reply reaches the parent")
port = int(nas_ports.split()[0])
send(syn(bytes.fromhex(nas_mac.replace(":", "")), nas_ip, 47001, port))
def syn_ack(m):
    f = m[20:]
    return (m[0] == FRAME and f[12:14] == b"\x08\x00" and f[23] == 6 and f[26:30] == ip4(nas_ip)
            and struct.unpack(">HH", f[34:38]) == (port, 47001) and (f[47] & 0x12) == 0x12)
result(wait_for(sock, 3, syn_ack), f"a SYN to the NAS port {port} is answered with SYN ACK")

# --- a table of frames: the survey's own pass, everything else is refused with its
# reason; each carries a marker (ARP: its target address 192.168.77.230+i; SYN: its
# sequence number 0x4e430000+i) by which the caller finds it on the wire, or not.
V = dict(OK=0, SIZE=1, SOURCE_MAC=3, ARP=4, IPV4=5, PROTOCOL=6, TCP_FLAGS=7, PAYLOAD=8, DESTINATION=9,
         SOURCE_IP=12, OPTIONS=13, RATE=14)
router_ip, router_mac = sys.argv[9], bytes.fromhex(sys.argv[10].replace(":", ""))
beyond_ip = sys.argv[11]
nas_mac_b = bytes.fromhex(nas_mac.replace(":", ""))
foreign_mac = b"\x02\x00\x00\x00\x00\x99"

def arp(i, op=1, eth_dst=b"\xff" * 6, eth_src=None, sender_mac=None, sender_ip=None, target_mac=bytes(6)):
    eth_src = eth_src or mac
    frame = eth_dst + eth_src + b"\x08\x06" + struct.pack(">HHBBH", 1, 0x0800, 6, 4, op)
    return frame + (sender_mac or mac) + ip4(sender_ip or pc_ip) + target_mac + ip4(f"192.168.77.{230 + i}")

def syn_case(i, dst_mac=None, src_mac=None, src=None, dst=None, flags=0x02, ip_opts=b"", tcp_opts=b"", payload=b""):
    src, dst = src or pc_ip, dst or nas_ip
    tcp = struct.pack(">HHIIBBHHH", 47100 + i, port, 0x4E430000 + i, 0, (5 + len(tcp_opts) // 4) << 4 | (flags >> 8),
                      flags & 0xFF, 1024, 0, 0) + tcp_opts + payload
    pseudo = ip4(src) + ip4(dst) + struct.pack(">BBH", 0, 6, len(tcp))
    tcp = tcp[:16] + struct.pack(">H", csum(pseudo + tcp)) + tcp[18:]
    iph = struct.pack(">BBHHHBBH4s4s", 0x45 + len(ip_opts) // 4, 0, 20 + len(ip_opts) + len(tcp), 1, 0, 64, 6, 0,
                      ip4(src), ip4(dst)) + ip_opts
    iph = iph[:10] + struct.pack(">H", csum(iph)) + iph[12:]
    return (dst_mac or nas_mac_b) + (src_mac or mac) + b"\x08\x00" + iph + tcp

cases = [  # (what, frame, verdict, marker kind, marker)
    ("the survey's ARP request", arp(0), "OK"),
    ("the survey's SYN", syn_case(1), "OK"),
    ("ARP reply: the gateway's address is at our MAC (poisoning)",
     arp(2, op=2, eth_dst=nas_mac_b, target_mac=nas_mac_b, sender_ip=router_ip), "ARP"),
    ("ARP reply from our own address", arp(3, op=2, eth_dst=nas_mac_b, target_mac=nas_mac_b), "ARP"),
    ("gratuitous ARP claiming the gateway's address", arp(4, sender_ip=router_ip), "SOURCE_IP"),
    ("ARP request from another LAN host's address", arp(5, sender_ip=nas_ip), "SOURCE_IP"),
    ("ARP probe from 0.0.0.0", arp(6, sender_ip="0.0.0.0"), "SOURCE_IP"),
    ("ARP naming a foreign sender MAC", arp(7, sender_mac=foreign_mac), "SOURCE_MAC"),
    ("ARP from a foreign Ethernet source", arp(8, eth_src=foreign_mac), "SOURCE_MAC"),
    ("ARP request sent unicast", arp(9, eth_dst=nas_mac_b), "DESTINATION"),
    ("SYN from 8.8.8.8", syn_case(10, src="8.8.8.8"), "SOURCE_IP"),
    ("SYN from the gateway's address", syn_case(11, src=router_ip), "SOURCE_IP"),
    ("SYN from a foreign MAC", syn_case(12, src_mac=foreign_mac), "SOURCE_MAC"),
    ("SYN with IPv4 options", syn_case(13, ip_opts=b"\x01\x01\x01\x00"), "OPTIONS"),
    ("SYN with an MSS option", syn_case(14, tcp_opts=b"\x02\x04\x05\xb4"), "OPTIONS"),
    ("SYN with ECE and CWR", syn_case(15, flags=0xC2), "TCP_FLAGS"),
    ("SYN FIN", syn_case(16, flags=0x03), "TCP_FLAGS"),
    ("SYN with NS", syn_case(17, flags=0x102), "TCP_FLAGS"),
    ("SYN carrying data", syn_case(18, payload=b"NCPBAD"), "PAYLOAD"),
    ("SYN beyond the gateway", syn_case(19, dst_mac=router_mac, dst=beyond_ip), "DESTINATION"),
    ("SYN to the subnet's broadcast address", syn_case(20, dst="192.168.77.255"), "DESTINATION"),
    ("SYN to the broadcast MAC", syn_case(21, dst_mac=b"\xff" * 6), "DESTINATION"),
    ("UDP", syn_case(22)[:23] + b"\x11" + syn_case(22)[24:], "PROTOCOL"),
]
expected_on_wire = {}
for i, (what, frame, verdict) in enumerate(cases):
    send(frame)
    if verdict == "OK":
        got = not wait_for(sock, 0.3, lambda m: m[0] == REFUSED)
        result(got, f"{what}: sent")
    else:
        result(wait_for(sock, 2, refused_with(V[verdict], len(frame))), f"{what}: refused as {verdict}")
    kind = "arp" if frame[12:14] == b"\x08\x06" else "syn"
    expected_on_wire[f"{kind} {i}"] = (verdict == "OK", what)

# --- a burst beyond the send budget: the helper sends its burst and what refills
# meanwhile, refuses the rest at once as NETCAP_FRAME_RATE (nothing is queued),
# and sends again after a pause. Every frame is either on the wire or refused.
burst, refused_rate = 600, 0
sock.setblocking(False)
sent = 0
while sent < burst:
    try:
        sock.send(bytes([SEND, 0, 0, 0]) + arp(20))
        sent += 1
    except BlockingIOError:
        select.select([sock], [sock], [], 0.05)
    while True:
        try:
            m = sock.recv(65536)
        except BlockingIOError:
            break
        refused_rate += m[0] == REFUSED and m[1] == V["RATE"]
sock.setblocking(True)
for m in messages(sock, 1):
    refused_rate += m[0] == REFUSED and m[1] == V["RATE"]
result(0 < refused_rate < burst, f"a burst of {burst} ARP requests: {refused_rate} refused as beyond the budget")
expected_on_wire["burst"] = (burst - refused_rate, "the burst's frames sent")
time.sleep(0.3)
send(arp(21))
result(not wait_for(sock, 0.3, lambda m: m[0] == REFUSED), "after a pause the helper sends again")
expected_on_wire["arp 21"] = (True, "the frame after the burst")
import json
json.dump(expected_on_wire, open(os.path.join(work, "wire.json"), "w"))

# --- a message of unknown type, a flood of refusals and an oversized record:
# answered, logged within limits, and the helper goes on
sock.send(bytes([0x7f, 0, 0, 0]) + arp_request(quiet_ip))
result(wait_for(sock, 2, refused_with(V_INVALID, 46)), "a message of unknown type is refused")
udp = cases[-1][1]
for _ in range(3000):
    try:
        sock.send(bytes([SEND, 0, 0, 0]) + udp)
    except BlockingIOError:
        pass
sock.send(b"\x04" * 9000)
for _ in messages(sock, 1):
    pass
send(arp_request(quiet_ip))
result(helper.poll() is None and wait_for(sock, 3, lambda m: is_arp_reply_from(m, quiet_ip)),
       "after a flood of 3000 forbidden frames the helper still sends and relays")

# --- the parent closes its end: the helper ends at once, with status 0
sock.close()
try:
    rc = helper.wait(timeout=1)
except subprocess.TimeoutExpired:
    rc = "still running"
log.close()
lines = open(os.path.join(work, "helper.err"), "rb").read().decode(errors="replace").splitlines()
refusal_lines = [l for l in lines if "refused a frame" in l]
result(rc == 0, f"the helper ends with status 0 when its parent closes the socket (got {rc})")
result(0 < len(refusal_lines) <= 20, f"3000+ refusals are logged in {len(refusal_lines)} lines")
result(any("ended:" in l and "refused" in l for l in lines), "the helper logs its counts at the end")

# --- the parent dies while the socket stays open elsewhere: the death signal ends the helper
keep, child = socket.socketpair(socket.AF_UNIX, socket.SOCK_SEQPACKET)
r, w = os.pipe()
middle = os.fork()
if middle == 0:
    keep.close()
    p = subprocess.Popen([tool, "--interface", ifname, "--fd", str(child.fileno())],
                         pass_fds=(child.fileno(),), stderr=subprocess.DEVNULL)
    os.write(w, str(p.pid).encode())
    time.sleep(60)
    os._exit(0)
child.close()
os.close(w)
pid = int(os.read(r, 32))
next(messages(keep, 5), None)  # HELLO: its confinement is in place
os.kill(middle, signal.SIGKILL)
os.waitpid(middle, 0)
result(gone_within(pid, 1.0), "the helper ends within a second when its parent is killed")
keep.close()

# --- an interface of pc's own (a veth pair, quiet but for what this test sends on
# its other end): only the frames the survey listens to reach the parent; a stop
# and continue in the middle of its wait (Ctrl-Z, fg) does not kill it; down and
# up it goes on; gone, it ends with status 1, not killed by its filter
run = lambda cmd: subprocess.run(cmd, shell=True, check=True)
try:
    run("ip link add ncap0 type veth peer name ncap1 && ip link set ncap0 up && ip link set ncap1 up")
    run("ip addr add 192.0.2.1/24 dev ncap0")
    sock, helper = start("ncap0")
    next(messages(sock, 5), None)
    peer = socket.socket(socket.AF_PACKET, socket.SOCK_RAW)
    peer.bind(("ncap1", 0))
    peer_mac = peer.getsockname()[4]
    def udp_to(dport, marker, dst_mac=b"\xff" * 6):
        body = struct.pack(">HHHH", dport, dport, 8 + len(marker), 0) + marker
        iph = struct.pack(">BBHHHBBH4s4s", 0x45, 0, 20 + len(body), 1, 0, 64, 17, 0, ip4("192.0.2.2"),
                          ip4("192.0.2.255"))
        return dst_mac + peer_mac + b"\x08\x00" + iph + body
    def arp_from_peer(target):
        return (b"\xff" * 6 + peer_mac + b"\x08\x06" + struct.pack(">HHBBH", 1, 0x0800, 6, 4, 1) + peer_mac +
                ip4("192.0.2.2") + bytes(6) + ip4(target))
    def relayed(marker):
        return lambda m: m[0] == FRAME and marker in m[20:]
    # Sent in this order: once the last is in, the first would have been too.
    for frame in (udp_to(9999, b"NCPNONE"), b"\xff" * 6 + peer_mac + b"\x88\xb5" + b"NCPNONE".ljust(46, b"\0"),
                  arp_from_peer("192.0.2.77"), udp_to(5353, b"NCPMDNS")):
        peer.send(frame)
    seen = list(messages(sock, 2))
    result(any(relayed(ip4("192.0.2.77"))(m) for m in seen), "an ARP request on the link reaches the parent")
    result(any(relayed(b"NCPMDNS")(m) for m in seen), "an mDNS datagram reaches the parent")
    result(not any(relayed(b"NCPNONE")(m) for m in seen),
           "UDP to port 9999 and an unknown EtherType never reach the parent (the kernel filter)")
    # A parent that does not read: what the helper cannot hand over is dropped,
    # counted, and told in a STATS message once a second.
    for _ in range(3000):
        peer.send(udp_to(5353, b"NCPFLOOD"))
    time.sleep(0.5)
    told = [struct.unpack("=II", m[4:12]) for m in messages(sock, 2.5) if m[0] == STATS and len(m) == 20]
    lost = max((k + h for k, h in told), default=0)
    result(lost > 0, f"a flood the parent does not read: {lost} frames told as dropped")

    def state(pid):
        with open(f"/proc/{pid}/stat") as f:
            return f.read().split(") ")[1][0]
    time.sleep(0.2)
    before = state(helper.pid)
    os.kill(helper.pid, signal.SIGSTOP)
    time.sleep(0.2)
    stopped = state(helper.pid)
    os.kill(helper.pid, signal.SIGCONT)
    time.sleep(0.3)
    peer.send(arp_from_peer("192.0.2.78"))
    result(before == "S" and stopped == "T" and helper.poll() is None and
           wait_for(sock, 2, relayed(ip4("192.0.2.78"))),
           f"stopped in its wait and continued, the helper goes on ({before} {stopped} {helper.poll()})")

    run("ip link set ncap0 down")
    time.sleep(0.3)
    run("ip link set ncap0 up")
    time.sleep(0.3)
    peer.send(arp_from_peer("192.0.2.79"))
    result(helper.poll() is None and wait_for(sock, 2, relayed(ip4("192.0.2.79"))),
           "after its interface went down and up the helper relays again")
    run("ip link del ncap0")
    try:
        rc = helper.wait(timeout=2)
    except subprocess.TimeoutExpired:
        rc = "still running"
    err = helper.stderr.read().decode(errors="replace")
    result(rc == 1 and "disappeared" in err, f"when its interface goes away the helper ends with status 1 (got {rc})")
finally:
    subprocess.run("ip link del ncap0 2>/dev/null", shell=True)
print("parent script finished", flush=True)
PY
grep -v '^ok \|^FAIL \|^parent script finished' "$work/parent.out" | head -20
while IFS= read -r line; do
  case $line in "ok   "*) pass "${line#ok   }" ;; "FAIL "*) fail "${line#FAIL }" ;; esac
done < <(grep '^ok \|^FAIL ' "$work/parent.out")
grep -q '^parent script finished' "$work/parent.out" || fail "the parent script did not finish"

# As installed: an unprivileged user runs a copy with file capabilities, and it
# works; without them it says why and ends with status 4.
if command -v setcap >/dev/null && command -v setpriv >/dev/null; then
  mkdir "$work/bin" && install -m 0755 "$tool" "$work/bin/vela-netcap" && chmod 0755 "$work"
  user_run() {
    in_pc setpriv --reuid=65534 --regid=65534 --clear-groups /usr/bin/python3 - "$work/bin/vela-netcap" \
      "$(inv lab pc_if)" "$(inv pc ip)" "$(inv quiet ip)" 2>&1 <<'PY'
import socket, struct, subprocess, sys, time
tool, ifname, pc_ip, quiet_ip = sys.argv[1:5]
parent, child = socket.socketpair(socket.AF_UNIX, socket.SOCK_SEQPACKET)
p = subprocess.Popen([tool, "--interface", ifname, "--fd", str(child.fileno())], pass_fds=(child.fileno(),))
child.close()
parent.settimeout(3)
try:
    hello = parent.recv(64)
except (socket.timeout, ConnectionResetError):
    hello = b""
if hello[:1] == b"\x01":
    caps = [l.split()[1] for l in open(f"/proc/{p.pid}/status") if l.startswith(("CapEff", "CapPrm"))]
    promisc = int(open(f"/sys/class/net/{ifname}/flags").read(), 16) & 0x100
    print("promiscuous:", "yes" if promisc else "no")
    mac = hello[12:18]
    arp = b"\xff" * 6 + mac + b"\x08\x06" + struct.pack(">HHBBH", 1, 0x0800, 6, 4, 1) + mac
    parent.send(b"\x04\0\0\0" + arp + socket.inet_aton(pc_ip) + bytes(6) + socket.inet_aton(quiet_ip))
    replied, deadline = False, time.time() + 3
    while not replied and time.time() < deadline:
        try:
            m = parent.recv(4096)
        except socket.timeout:
            break
        replied = m[:1] == b"\x02" and m[40:42] == b"\0\2" and m[48:52] == socket.inet_aton(quiet_ip)
    print("started caps", *caps, "replied" if replied else "no reply")
parent.close()
print("status", p.wait(timeout=3))
PY
  }
  # cap_net_raw alone: capture, promiscuous mode and sending need no cap_net_admin.
  setcap cap_net_raw+ep "$work/bin/vela-netcap"
  promiscuity() { in_pc ip -d link show dev "$(inv lab pc_if)" | grep -o 'promiscuity [0-9]*' | cut -d' ' -f2; }
  before=$(promiscuity)
  out=$(user_run)
  expect_has "as user nobody with cap_net_raw alone: started, dropped, sent" "$out" \
    "started caps 0000000000000000 0000000000000000 replied"
  expect_has "... with the interface in promiscuous mode" "$out" "promiscuous: yes"
  # The kernel counts every holder of promiscuous mode, and another capture on
  # pc may have started or still be ending: the helper's own hold is gone when
  # the count is back to what it was before (or lower).
  for _ in $(seq 30); do
    after=$(promiscuity)
    [ "${after:-99}" -le "${before:-0}" ] && break
    sleep 0.1
  done
  expect "... and not once it has ended" "$([ "${after:-99}" -le "${before:-0}" ] && echo released || echo "held ($before before, $after after)")" released
  expect_has "... and ended with status 0" "$out" "status 0"
  setcap -r "$work/bin/vela-netcap"
  out=$(user_run)
  expect_has "as user nobody without file capabilities: refused" "$out" "status 4"
  expect_has "... and it says why" "$out" "permission"
else
  echo "skip the file-capability run: setcap or setpriv missing"
fi

# What left pc, as the switch's bridge saw it: each frame of the table by its
# marker (ARP: the target 192.168.77.230+i; TCP: the sequence number 0x4e430000+i).
sleep 0.5
kill "$sniffer"; wait "$sniffer" 2>/dev/null; sniffer=
while IFS= read -r line; do
  case $line in "ok   "*) pass "${line#ok   }" ;; "FAIL "*) fail "${line#FAIL }" ;; esac
done < <(python3 - "$work/lan.pcap" "$work/wire.json" <<'PY'
import json, struct, sys
data = open(sys.argv[1], "rb").read()
expected = json.load(open(sys.argv[2]))
little = data[:4] == b"\xd4\xc3\xb2\xa1"
at, seen = 24, {}
while at + 16 <= len(data):
    caplen = struct.unpack("<I" if little else ">I", data[at + 8:at + 12])[0]
    f = data[at + 16:at + 16 + caplen]
    at += 16 + caplen
    key = None
    if f[12:14] == b"\x08\x06" and len(f) >= 42 and f[38:41] == bytes([192, 168, 77]) and f[41] >= 230:
        key = f"arp {f[41] - 230}"
    elif f[12:14] == b"\x08\x00" and len(f) >= 34 and f[23] == 6:
        tcp = 14 + (f[14] & 0x0F) * 4
        # The probes only (SYN without ACK): pc's own RST to an answer carries the marker too.
        if len(f) >= tcp + 14 and f[tcp + 4:tcp + 6] == b"\x4e\x43" and f[tcp + 13] & 0x12 == 0x02:
            key = f"syn {struct.unpack('>H', f[tcp + 6:tcp + 8])[0]}"
    if key:
        seen[key] = seen.get(key, 0) + 1
for key, (want, what) in expected.items():
    if key == "burst":
        got = seen.get("arp 20", 0)
        print(("ok   " if got == want else "FAIL ") + f"on the wire: {what}: {got}, the burst less its refusals {want}")
        continue
    got = key in seen
    print(("ok   " if got == want else "FAIL ") + f"on the wire: {what}: {'seen' if got else 'not seen'}")
PY
)
lab_finish
