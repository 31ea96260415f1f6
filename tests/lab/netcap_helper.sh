#!/usr/bin/env bash
# vela-netcap inside pc, driven by a small parent over a SEQPACKET socketpair:
# it refuses interface names that are paths, options or not Ethernet; after
# start-up it holds no capability, no new privileges and a syscall filter; the
# survey's frames (ARP request, SYN) go out and their answers come back to the
# parent, while forbidden frames are refused, answered with their reason and never
# reach the LAN (captured on the switch's bridge); a flood of them is logged
# within limits and the helper goes on; it ends when the parent closes its end
# and when the parent dies, survives its interface going down and ends when the
# interface goes away; run by an unprivileged user it works with file
# capabilities and says why without them.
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
  "$(inv nas ip)" "$(inv nas mac)" "$(inv nas open_tcp)" "$work" >"$work/parent.out" 2>&1 <<'PY'
import os, select, signal, socket, struct, subprocess, sys, time

tool, ifname, pc_ip, quiet_ip, nas_ip, nas_mac, nas_ports, work = sys.argv[1:9]
HELLO, FRAME, REFUSED, SEND = 1, 2, 3, 4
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

def arp_request(target, marker, sender=mac):
    frame = b"\xff" * 6 + mac + b"\x08\x06" + struct.pack(">HHBBH", 1, 0x0800, 6, 4, 1)
    frame += sender + ip4(pc_ip) + b"\0" * 6 + ip4(target)
    return frame + marker.ljust(60 - len(frame), b"\0")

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
send(arp_request(quiet_ip, b"NCPOK1"))
result(wait_for(sock, 3, lambda m: is_arp_reply_from(m, quiet_ip)),
       "an ARP request goes out and the device's reply reaches the parent")
port = int(nas_ports.split()[0])
send(syn(bytes.fromhex(nas_mac.replace(":", "")), nas_ip, 47001, port))
def syn_ack(m):
    f = m[20:]
    return (m[0] == FRAME and f[12:14] == b"\x08\x00" and f[23] == 6 and f[26:30] == ip4(nas_ip)
            and struct.unpack(">HH", f[34:38]) == (port, 47001) and (f[47] & 0x12) == 0x12)
result(wait_for(sock, 3, syn_ack), f"a SYN to the NAS port {port} is answered with SYN ACK")

# --- forbidden frames: refused, with their reason, and never on the LAN (checked by the caller)
udp = b"\xff" * 6 + mac + b"\x08\x00" + struct.pack(">BBHHHBBH4s4s", 0x45, 0, 34, 1, 0, 64, 17, 0,
                                                     ip4(pc_ip), b"\xff" * 4) + struct.pack(">HHHH", 9, 9, 14, 0) + b"NCPBAD"
send(udp)
result(wait_for(sock, 2, refused_with(V_PROTOCOL, len(udp))), "a UDP frame is refused as NETCAP_FRAME_PROTOCOL")
foreign = arp_request(quiet_ip, b"NCPBAD", sender=b"\x02\x00\x00\x00\x00\x99")
send(foreign)
result(wait_for(sock, 2, refused_with(V_SOURCE_MAC, 60)), "an ARP naming a foreign sender is refused")
data = syn(bytes.fromhex(nas_mac.replace(":", "")), nas_ip, 47002, port, b"NCPBAD")
send(data)
result(wait_for(sock, 2, refused_with(V_PAYLOAD, len(data))), "a SYN carrying data is refused")
sock.send(bytes([0x7f, 0, 0, 0]) + arp_request(quiet_ip, b"NCPBAD"))
result(wait_for(sock, 2, refused_with(V_INVALID, 64)), "a message of unknown type is refused")

# --- a flood of refusals and an oversized record: logged within limits, the helper goes on
for _ in range(3000):
    try:
        sock.send(bytes([SEND, 0, 0, 0]) + udp)
    except BlockingIOError:
        pass
sock.send(b"\x04" * 9000)
for _ in messages(sock, 1):
    pass
send(arp_request(quiet_ip, b"NCPOK2"))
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

# --- an interface of pc's own (a veth pair) that goes down, comes back, then goes away:
# down and up the helper goes on; gone, it ends with status 1, not killed by its filter
run = lambda cmd: subprocess.run(cmd, shell=True, check=True)
try:
    run("ip link add ncap0 type veth peer name ncap1 && ip link set ncap0 up && ip link set ncap1 up")
    sock, helper = start("ncap0")
    next(messages(sock, 5), None)
    run("ip link set ncap0 down")
    time.sleep(0.3)
    run("ip link set ncap0 up")
    time.sleep(0.3)
    peer = socket.socket(socket.AF_PACKET, socket.SOCK_RAW)
    peer.bind(("ncap1", 0))
    peer.send(b"\xff" * 6 + b"\x02\0\0\0\0\x01" + b"\x88\xb5" + b"NCPVETH".ljust(46, b"\0"))
    result(helper.poll() is None and wait_for(sock, 2, lambda m: m[0] == FRAME and b"NCPVETH" in m),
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
  setcap cap_net_raw,cap_net_admin+ep "$work/bin/vela-netcap"
  out=$(user_run)
  expect_has "as user nobody with file capabilities: started, dropped, sent" "$out" \
    "started caps 0000000000000000 0000000000000000 replied"
  expect_has "... and ended with status 0" "$out" "status 0"
  setcap -r "$work/bin/vela-netcap"
  out=$(user_run)
  expect_has "as user nobody without file capabilities: refused" "$out" "status 4"
  expect_has "... and it says why" "$out" "permission"
else
  echo "skip the file-capability run: setcap or setpriv missing"
fi

sleep 0.5
kill "$sniffer"; wait "$sniffer" 2>/dev/null; sniffer=
seen=$(tcpdump -r "$work/lan.pcap" -n 2>/dev/null | wc -l)
[ "$seen" -gt 0 ] && pass "the bridge capture holds $seen frames" || fail "nothing captured on the bridge"
allowed=$(grep -a -c NCPOK "$work/lan.pcap")
[ "$allowed" -ge 1 ] && pass "the allowed ARP requests were seen on the LAN" || fail "the allowed ARP request was not seen on the LAN"
forbidden=$(grep -a -c NCPBAD "$work/lan.pcap")
expect "no forbidden frame reached the LAN" "$forbidden" 0
lab_finish
