#!/bin/sh
# The Debian package: built with cpack in the Linux build folder, checked by
# lintian (no errors), its contents extracted into a temporary root, and the
# demo started from there through the launcher under the current display,
# answering through the bridge. Usage: deb_test.sh <build folder>
set -eu
build=$1
cd "$build"
rm -rf dist
cpack -G DEB >/dev/null
deb=$(ls dist/*.deb)
echo "package: $deb"
lintian --fail-on error --suppress-tags no-manual-page,maintscript-calls-ldconfig "$deb"

root=$(mktemp -d)
trap 'kill $pid 2>/dev/null || true; rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root/fs"
for file in usr/bin/qor-shell usr/lib/qor-shell/shell usr/lib/qor-shell/plugins/caddo.pln \
            usr/lib/qor-shell/libData.so usr/share/applications/qor-shell.desktop usr/lib/qor-shell/icon.png; do
  [ -e "$root/fs/$file" ] || { echo "missing: $file"; exit 1; }
done
grep -qx "License: proprietary" "$root/fs/usr/share/doc/qor-shell/copyright" || { echo "no licence in the copyright file"; exit 1; }

mkdir -p "$root/home"
HOME="$root/home" XDG_DATA_HOME= "$root/fs/usr/bin/qor-shell" >/dev/null 2>&1 &
pid=$!
log_folder="$root/home/.local/share/qor-shell/logs"
for _ in $(seq 300); do
  if grep -qs "【setting::PlnOnProcessMessage】findsetting." "$log_folder"/shell_*.log &&
     grep -qs "【vistel::PlnOnProcessMessage】getwh." "$log_folder"/shell_*.log; then
    echo "the extracted demo answered through the bridge"
    # Its window shows the package's icon and carries the package's name,
    # which the desktop entry names, beside the class "SHELL".
    grep -qx "StartupWMClass=qor-shell" "$root/fs/usr/share/applications/qor-shell.desktop" ||
      { echo "the desktop entry names another window"; exit 1; }
    for window in $(xdotool search --pid "$pid" --class SHELL); do
      xprop -id "$window" _NET_WM_ICON | grep -q "_NET_WM_ICON(CARDINAL) = " &&
        xprop -id "$window" WM_CLASS | grep -qF 'WM_CLASS(STRING) = "qor-shell", "SHELL"' && exit 0
    done
    echo "the window has no icon or not the package's name: $(for w in $(xdotool search --pid "$pid" --class SHELL); do
      xprop -id "$w" WM_CLASS; done)"
    exit 1
  fi
  sleep 0.1
done
echo "no answer from the extracted demo"; cat "$log_folder"/shell_*.log 2>/dev/null || true
exit 1
