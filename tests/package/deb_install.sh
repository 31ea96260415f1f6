#!/usr/bin/env bash
# The .deb end to end: cpack builds it from VELA_BUILD_DIR, dpkg installs it, and
# then: the programs run from PATH, the capture helper is the only file with
# capabilities (root:vela 0750), the menu entry validates, the device server
# finds its installed rules, the launcher gives the CLI a folder of the user's
# own, the manual pages are gzip'd and a copyright file is there; purging
# leaves no file of the package and no group vela.
set -euo pipefail
build=${VELA_BUILD_DIR:?VELA_BUILD_DIR is not set}
pkg=vela-survey
helper=/usr/libexec/vela/vela-netcap

skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*" >&2; exit 1; }

[ "$(id -u)" -eq 0 ] || skip "needs root (dpkg -i)"
for tool in dpkg cpack getcap desktop-file-validate; do
  command -v "$tool" >/dev/null || skip "needs $tool"
done
if dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q installed; then
  skip "$pkg is installed on this machine already; not touching it"
fi
getent group vela >/dev/null && skip "a group vela exists already; not touching it"
[ -e /etc/vela ] && skip "/etc/vela exists already; not touching it"

work=$(mktemp -d /tmp/vela-deb.XXXXXX)
installed=0
cleanup() {
  if [ "$installed" = 1 ]; then dpkg --purge "$pkg" >/dev/null 2>&1 || true; fi
  rm -rf /etc/vela "$work"
}
trap cleanup EXIT

echo "== cpack"
(cd "$build" && cpack -G DEB -B "$work" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack failed"; }
deb=$(ls "$work"/*.deb)
dpkg-deb -f "$deb" Depends | tee "$work/depends"
grep -q 'libc6' "$work/depends" || fail "Depends lacks the shared libraries' packages"
grep -q 'libcap2-bin' "$work/depends" || fail "Depends lacks libcap2-bin (setcap)"
version=$(dpkg-deb -f "$deb" Version)

echo "== dpkg -i"
installed=1
if ! dpkg -i "$deb"; then
  echo "-- installing missing dependencies"
  DEBIAN_FRONTEND=noninteractive apt-get -f install -y -qq --no-install-recommends
fi
dpkg-query -W -f='${Status}' "$pkg" | grep -q 'install ok installed' || fail "$pkg not installed"
dpkg -L "$pkg" | grep -vx "/." | sort >"$work/files"

echo "== programs"
out=$(HOME="$work/home" vela-survey-cli --version)
[ "$out" = "vela-survey-cli $version" ] || fail "vela-survey-cli --version said '$out'"
vela-discover --version | grep -qx "vela-discover $version" || fail "vela-discover --version"
vela-device-server --check-rules 2>"$work/rules.log" || { cat "$work/rules.log"; fail "device server: rules"; }
grep -q '/share/vela/classify.rules: [1-9][0-9]* rules' "$work/rules.log" || fail "rules not read from share/vela: $(cat "$work/rules.log")"
unit=/usr/lib/systemd/system/vela-device-server.service
grep -qx "$unit" "$work/files" || fail "the device server's systemd unit is not in the package"

echo "== manual pages and copyright"
# Every page compressed as Debian ships them, and found by man; none left plain.
pages=(man8/vela-device-server.8 man1/vela-survey-cli.1 man1/vela-discover.1)
if [ -x "$build/src/app/qt/vela-survey" ]; then pages+=(man1/vela-survey.1); fi
for page in "${pages[@]}"; do
  path=/usr/share/man/$page.gz
  grep -qx "$path" "$work/files" || fail "$page.gz is not in the package"
  gzip -t "$path" || fail "$path is not gzip"
  zcat "$path" | head -1 | grep -q '^\.TH ' || fail "$path holds no manual page"
done
plain=$(grep -E '^/usr/share/man/.*\.[0-9]$' "$work/files" || true)
[ -z "$plain" ] || fail "uncompressed manual pages: $plain"
if command -v man >/dev/null; then
  for name in vela-survey-cli vela-device-server; do
    man -w "$name" >/dev/null || fail "man finds no page for $name"
  done
fi
copyright=/usr/share/doc/$pkg/copyright
grep -qx "$copyright" "$work/files" || fail "no copyright file in the package"
head -1 "$copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "the copyright file is not in Debian's machine-readable format"
grep -q '^License: ' "$copyright" || fail "the copyright file names no licence"
if command -v systemd-analyze >/dev/null; then
  systemd-analyze verify --man=no "$unit" || fail "systemd-analyze verify $unit"
fi

echo "== launcher: the program folder is the user's own, the provider's files linked"
mkdir -p /etc/vela
echo "terms" >/etc/vela/eula.txt
mkdir -p "$work/home2"
HOME="$work/home2" XDG_DATA_HOME="" vela-survey-cli --version >/dev/null
folder="$work/home2/.local/share/vela"
[ "$(stat -c %a "$folder")" = 700 ] || fail "program folder mode $(stat -c %a "$folder")"
[ "$(readlink "$folder/eula.txt")" = /etc/vela/eula.txt ] || fail "eula.txt not linked into $folder"
[ ! -e "$folder/settings.xml" ] || fail "settings.xml linked though /etc/vela has none"
rm -rf /etc/vela

echo "== capabilities and modes"
# getcap -r over everything the package put in place: the helper only.
mapfile -t files <"$work/files"
caps=$(for f in "${files[@]}"; do [ -f "$f" ] && getcap "$f"; done || true)
echo "${caps:-(no file has capabilities)}"
if [ -x "$build/src/netcap/vela-netcap" ]; then
  grep -qx "$helper" "$work/files" || fail "the helper is not in the package"
  [ "$(printf '%s\n' "$caps" | grep -c .)" = 1 ] || fail "capabilities on more than the helper"
  printf '%s\n' "$caps" | grep -Eq "^$helper cap_net_raw=ep$" || fail "helper capabilities: $caps"
  [ "$(stat -c '%a %U %G' "$helper")" = "750 root vela" ] || fail "helper: $(stat -c '%a %U %G' "$helper")"
else
  echo "-- no vela-netcap in this build: checked that nothing has capabilities"
  [ -z "$caps" ] || fail "capabilities without the helper: $caps"
fi
getent group vela >/dev/null || fail "no group vela after install"
for f in "${files[@]}"; do
  if [ -f "$f" ] && [ -n "$(find "$f" -perm /6000)" ]; then fail "set-id bit on $f"; fi
done

echo "== menu entry and icon"
if grep -q '/vela-survey.desktop$' "$work/files"; then
  desktop-file-validate /usr/share/applications/vela-survey.desktop || fail "desktop entry does not validate"
  grep -q '<svg' /usr/share/icons/hicolor/scalable/apps/vela-survey.svg || fail "icon is not SVG"
  [ -x /usr/libexec/vela/vela-survey ] || fail "wizard missing"
  [ -x /usr/bin/vela-survey ] || fail "wizard's launcher missing"
else
  echo "-- a build without the wizard: no menu entry to check"
fi

echo "== dpkg --purge"
folders=()
for f in "${files[@]}"; do
  if [ -d "$f" ] && [ ! -L "$f" ]; then folders+=("$f"); fi
done
dpkg --purge "$pkg"
installed=0
left=()
for f in "${files[@]}"; do
  if [ ! -e "$f" ] && [ ! -L "$f" ]; then continue; fi
  # A folder other packages also own (/usr/bin) stays.
  if printf '%s\n' "${folders[@]}" | grep -qxF "$f" && dpkg -S "$f" >/dev/null 2>&1; then continue; fi
  left+=("$f")
done
[ ${#left[@]} -eq 0 ] || fail "left after purge: ${left[*]}"
getent group vela >/dev/null && fail "group vela left after purge"
echo "PASS"
