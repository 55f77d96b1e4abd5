#!/usr/bin/env bash
# A dev run's folder (scripts/dev-app) is laid anew at every run but keeps
# what earlier runs left to read (logs, crash reports), and each app has
# browser data of its own, never the built program's or another app's.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
built="$work/built"
mkdir -p "$built/plugins" "$built/packages/defaultpage" "$built/temp/cache" "$built/logs"
echo program > "$built/shell"
echo shared > "$built/temp/cache/cookies"
for name in one two; do
  mkdir -p "$work/$name/packages/$name"
  printf '[HomeUrl]\nURL=\\packages\\%s\\index.html\n' "$name" > "$work/$name/shell.ini"
  echo page > "$work/$name/packages/$name/index.html"
done
failed=0
check() { if ! eval "$1"; then echo "FAIL: $2"; failed=1; fi; }

dir=$("$root/scripts/dev-app" "$work/one" "$built" "$work/dev") || exit 1
echo "an earlier run" > "$dir/logs/shell_2026-1-1.log"
echo "report" > "$dir/crash_report.txt"
mkdir -p "$dir/temp/cache" && echo mine > "$dir/temp/cache/cookies"
dir=$("$root/scripts/dev-app" "$work/one" "$built" "$work/dev") || exit 1
check '[ "$(cat "$dir/logs/shell_2026-1-1.log")" = "an earlier run" ]' "the earlier run's log went"
check '[ -f "$dir/crash_report.txt" ]' "the crash report went"
check '[ "$(cat "$dir/temp/cache/cookies")" = mine ]' "the app's own browser data went"
check '[ ! -L "$dir/temp" ]' "temp/ is the built program's"
two=$("$root/scripts/dev-app" "$work/two" "$built" "$work/dev") || exit 1
check '[ ! -e "$two/temp/cache/cookies" ]' "the second app sees another's browser data"
check '[ -L "$dir/shell.ini" ] && [ "$(readlink "$dir/shell.ini")" = "$work/one/shell.ini" ]' "shell.ini is not the app's"
[ "$failed" -eq 0 ] && echo "dev runs keep their logs and have browser data of their own"
exit "$failed"
