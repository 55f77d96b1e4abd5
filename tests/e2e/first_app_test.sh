#!/usr/bin/env bash
# first_app_test.sh <built program folder>
# Follows docs/first-app.md word for word: the folder from its ini and html
# blocks, laid out as `./run --app` does, started; the page's call reaches
# the module (its line in the app's log).
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
built=$1
work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT

block() {  # <language>: the first fenced block of that language in the guide
  awk -v lang="$1" '$0 == "```" lang { inside = 1; next } inside && $0 == "```" { exit } inside { print }' \
    "$root/docs/first-app.md"
}
app="$work/my-app"
mkdir -p "$app/packages/my-app"
block ini > "$app/shell.ini"
block html > "$app/packages/my-app/index.html"
[ -s "$app/shell.ini" ] && [ -s "$app/packages/my-app/index.html" ] || { echo "the guide has no ini or html block"; exit 1; }

dir=$("$root/scripts/dev-app" "$app" "$built" "$work/dev-apps") || exit 1
"$dir/shell" > "$work/stdout" 2> "$work/stderr" &
pid=$!
for _ in $(seq 300); do
  if grep -qs "【vistel::PlnOnProcessMessage】getwh." "$dir"/logs/shell_*.log; then
    echo "the first app's page called vistel"
    # The program says where its log is.
    grep -q "^Qor Shell: the log is $dir/logs/shell_" "$work/stderr" && exit 0
    echo "no log path on standard error:"
    cat "$work/stderr"
    exit 1
  fi
  sleep 0.1
done
echo "no call from the first app's page; log:"
cat "$dir"/logs/shell_*.log 2>/dev/null | tail -20
exit 1
