#!/usr/bin/env bash
# Every command an app builder may try with --help answers at once: usage
# text, exit 0, and nothing installed or built (apt-get, cmake and ninja are
# stand-ins here that record being called).
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
fake=$(mktemp -d)
trap 'rm -rf "$fake"' EXIT
for tool in apt-get cmake ninja sudo dotnet; do
  printf '#!/bin/sh\necho "%s $*" >> "%s/called"\nexit 1\n' "$tool" "$fake" > "$fake/$tool"
  chmod +x "$fake/$tool"
done
failed=0
for command in run test bench scripts/setup.sh scripts/dev-app scripts/make-installer scripts/package-app \
               scripts/count-results.sh scripts/restore-webview2.sh scripts/wine-run scripts/wine-drives \
               scripts/xvfb-modes scripts/app-modules; do
  out=$(cd "$root" && env -u DISPLAY PATH="$fake:$PATH" timeout 10 "./$command" --help 2>&1)
  code=$?
  if [ "$code" -ne 0 ] || [ -z "$out" ]; then
    echo "FAIL $command --help: exit $code, output: ${out:-(none)}"
    failed=1
  fi
  if [ -f "$fake/called" ]; then
    echo "FAIL $command --help started: $(cat "$fake/called")"
    rm -f "$fake/called"
    failed=1
  fi
done
[ "$failed" -eq 0 ] && echo "every command answers --help at once"
exit "$failed"
