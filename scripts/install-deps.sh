#!/usr/bin/env bash
# Installs every Debian package the build, the tests, the benchmarks and the
# household lab need. Idempotent: packages already present are left alone and
# the package index is refreshed once, only when something is missing.
set -euo pipefail

PACKAGES=(
  # build
  build-essential cmake pkg-config ccache
  # libraries
  libpcap-dev libsnmp-dev libcurl4-openssl-dev libxml2-dev libtelnet-dev
  libicu-dev libssl-dev libcrypto++-dev libtinyxml2-dev qt6-base-dev
  libproxy-dev libzip-dev libnl-3-dev libnl-route-3-dev
  # the capture helper: capabilities and syscall filter
  libcap-dev libseccomp-dev
  # the device server (HTTP/HTTPS) and its MAC vendor registry
  libmicrohttpd-dev ieee-data
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # fuzzing (libFuzzer comes with clang)
  clang
  # the discovery benchmark runs nmap beside vela-discover, inside the lab only
  nmap
  # the household lab and the tools tests use against it
  iproute2 iptables dnsmasq snmpd snmp samba samba-common-bin minidlna busybox
  dropbear-bin python3 python3-aiosmtpd traceroute arping iputils-ping
  curl unzip zip openssl tcpdump procps psmisc netcat-openbsd netbase
  inetutils-telnetd ethtool vsftpd radvd ieee-data avahi-daemon miniupnpd-iptables
  smbclient
  # the lab's devices of today: mDNS tools, WS-Discovery, a UPnP renderer, IPv6 neighbour tools
  avahi-utils wsdd rygel rygel-playbin ndisc6 python3-dnspython
  # the wizard: its font, and Qt's own dialogs and buttons in Japanese
  fonts-noto-cjk qt6-translations-l10n
  # the .deb: shared-library dependencies, setcap/getcap, its menu entry check
  dpkg-dev libcap2-bin desktop-file-utils
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: missing packages (${missing[*]}); run as root to install them" >&2
  exit 1
fi

echo "install-deps: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
# The lab runs miniupnpd itself, inside its router; never on the host.
echo "miniupnpd miniupnpd/start_daemon boolean false" | debconf-set-selections
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
# Daemons the lab starts itself must not also run on the host.
for svc in dnsmasq snmpd smbd nmbd minidlna dropbear samba-ad-dc inetutils-inetd inetutils-syslogd vsftpd \
           radvd avahi-daemon avahi-daemon.socket miniupnpd wsdd rygel; do
  if command -v systemctl >/dev/null 2>&1; then
    systemctl disable --now "$svc" >/dev/null 2>&1 || true
  fi
  service "$svc" stop >/dev/null 2>&1 || true
done
exit 0
