#!/usr/bin/env bash
# The packaging scripts' own checks: help, clear refusals of bad names and
# app folders before anything is built, the default error page added.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work" "$root/build/package-qor-checks-test"' EXIT
failed=0
expect() {  # <exit code> <text in the output> <command...>
  local code=$1 text=$2
  shift 2
  local output
  output=$("$@" 2>&1)
  local got=$?
  if [ "$got" -ne "$code" ] || [[ "$output" != *"$text"* ]]; then
    echo "FAIL: $* -> exit $got, wanted $code and \"$text\"; output:"
    echo "$output" | head -5
    failed=1
  fi
}
app="$work/my-app"
mkdir -p "$app/packages/my-app"
printf '[HomeUrl]\r\nURL=\\packages\\my-app\\index.html\r\n' > "$app/shell.ini"
echo '<!doctype html>' > "$app/packages/my-app/index.html"

pa="$root/scripts/package-app"
expect 0 "--modules" "$pa" --help
expect 2 "--app, --name and --title are needed" "$pa"
expect 2 "is not a Debian package name" "$pa" --app "$app" --name My_App --title T
expect 2 "is not a Debian version" "$pa" --app "$app" --name my-app --title T --version v1
expect 2 "Name <address>" "$pa" --app "$app" --name my-app --title T --maintainer nobody
expect 2 "no shipped module \"cado\"" "$pa" --app "$app" --name my-app --title T --modules caddo,cado
expect 2 "has no shell.ini" "$pa" --app "$work" --name my-app --title T
expect 2 "no such folder" "$pa" --app "$work/missing" --name my-app --title T
expect 2 "needs a value" "$pa" --app
mv "$app/packages/my-app/index.html" "$app/packages/my-app/start.html"
expect 2 "is not in" "$pa" --app "$app" --name my-app --title T
mv "$app/packages/my-app/start.html" "$app/packages/my-app/index.html"
expect 0 "modules: vistel" "$pa" --app "$app" --name qor-checks-test --title T --modules vistel --check
if [ ! -f "$root/build/package-qor-checks-test/app/packages/defaultpage/loaderror.html" ]; then
  echo "FAIL: the default error page was not added"
  failed=1
fi

mi="$root/scripts/make-installer"
expect 0 "--app <folder>" "$mi" --help
expect 2 "--program and --out are needed" "$mi"
expect 2 "holds no shell.exe" "$mi" --program "$work" --out "$work/setup.exe"
touch "$work/shell.exe"
expect 2 "is not a product name" "$mi" --program "$work" --out "$work/setup.exe" --name "bad/name"
[ "$failed" -eq 0 ] && echo "every check answered as expected"
exit "$failed"
