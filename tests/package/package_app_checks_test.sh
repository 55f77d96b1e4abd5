#!/usr/bin/env bash
# The packaging scripts' own checks: help, clear refusals of bad names and
# app folders before anything is built, the default error page added.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
built=$1  # the built Linux program folder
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
expect 2 "needs its text: --license-file" "$pa" --app "$app" --name my-app --title T --license MIT
expect 2 "is not a licence's short name" "$pa" --app "$app" --name my-app --title T --license "MIT License"

# One folder, both platforms' modules: each packager and the dev run take
# their own, by folder or by the module's header; TypeScript stays out.
elf=$(find "$built/plugins" -name 'vistel.pln' | head -1)
mkdir -p "$app/plugins/windows" "$app/plugins/linux"
cp "$elf" "$app/plugins/mine.pln"
cp "$elf" "$app/plugins/linux/theirs.pln"
printf 'MZ' > "$app/plugins/windows/theirs.pln"
head -c 58 /dev/zero >> "$app/plugins/windows/theirs.pln"
printf '\x40\x00\x00\x00PE\x00\x00\x4c\x01' >> "$app/plugins/windows/theirs.pln"
cp "$app/plugins/windows/theirs.pln" "$app/plugins/forwindows.pln"
echo 'let x: number = 1;' > "$app/packages/my-app/app.ts"
linux=$("$root/scripts/app-modules" "$app" linux 2>"$work/left-out")
[ "$linux" = "$app/plugins/linux/theirs.pln"$'\n'"$app/plugins/mine.pln" ] || { echo "FAIL: Linux modules: $linux"; failed=1; }
grep -q "plugins/forwindows.pln is not a linux module (windows): left out" "$work/left-out" || { echo "FAIL: not said"; failed=1; }
windows=$("$root/scripts/app-modules" "$app" windows 2>/dev/null)
[ "$windows" = "$app/plugins/windows/theirs.pln"$'\n'"$app/plugins/forwindows.pln" ] || { echo "FAIL: Windows modules: $windows"; failed=1; }
expect 0 "modules: theirs,mine,vistel," "$pa" --app "$app" --name qor-checks-test --title T --modules vistel --check
staged="$root/build/package-qor-checks-test/app"
if [ ! -f "$staged/packages/defaultpage/loaderror.html" ]; then
  echo "FAIL: the default error page was not added"
  failed=1
fi
[ "$(cd "$staged/plugins" && ls)" = "mine.pln"$'\n'"theirs.pln" ] || { echo "FAIL: staged modules: $(ls -R "$staged/plugins")"; failed=1; }
! readelf -S "$staged/plugins/mine.pln" | grep -q '\.symtab' || { echo "FAIL: the app's module is not stripped"; failed=1; }
[ ! -e "$staged/packages/my-app/app.ts" ] || { echo "FAIL: a TypeScript source was staged"; failed=1; }
dev=$("$root/scripts/dev-app" "$app" "$built" "$work/dev-apps" 2>/dev/null)
[ -L "$dev/plugins/theirs.pln" ] && [ ! -e "$dev/plugins/forwindows.pln" ] || { echo "FAIL: the dev run's modules: $(ls "$dev/plugins")"; failed=1; }

# A finished build's program is packaged as it is: nothing compiled again,
# its files stripped, the app's modules beside the shipped ones.
expect 0 "packaging the program of" env QOR_BUILD="$(cd "$built/../.." && pwd)" \
  "$pa" --app "$app" --name qor-checks-test --title T --modules vistel
package_tree="$root/build/package-qor-checks-test"
[ ! -e "$package_tree/src" ] || { echo "FAIL: the package's tree compiled the program again"; failed=1; }
dpkg-deb -x "$(ls "$package_tree"/dist/*.deb | head -1)" "$work/deb"
for file in shell plugins/vistel.pln plugins/mine.pln plugins/theirs.pln webkit-extensions/libqor_web_extension.so; do
  [ -f "$work/deb/usr/lib/qor-checks-test/$file" ] || { echo "FAIL: not in the package: $file"; failed=1; }
done
# caddo was not chosen: the libraries it loads stay out.
[ ! -e "$work/deb/usr/lib/qor-checks-test/libQuickSfs.so" ] || { echo "FAIL: caddo's library was packaged"; failed=1; }
! readelf -S "$work/deb/usr/lib/qor-checks-test/shell" | grep -q '\.symtab' || { echo "FAIL: the program is not stripped"; failed=1; }

# The package's texts are the app's: its title and description, its own
# module before the shipped ones (the recipe configured, not built).
cmake -S "$root" -B "$work/recipe" -G Ninja -DQOR_TESTS=OFF -DQOR_APP_DIR="$staged" -DQOR_APP_TITLE="Hash App" \
  -DQOR_PACKAGE_NAME=hash-app -DQOR_PACKAGE_DESCRIPTION="Hashes files" -DQOR_PACKAGE_MODULES=vistel >/dev/null 2>&1 ||
  { echo "FAIL: the recipe did not configure"; failed=1; }
grep -q 'set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Hashes files")' "$work/recipe/CPackConfig.cmake" &&
  grep -q 'set(CPACK_PACKAGE_DESCRIPTION "Hash App is a web application' "$work/recipe/CPackConfig.cmake" &&
  grep -q 'pages call native modules: mine, theirs, vistel\.' "$work/recipe/CPackConfig.cmake" ||
  { echo "FAIL: the package's description: $(grep -A2 'CPACK_PACKAGE_DESCRIPTION ' "$work/recipe/CPackConfig.cmake")"; failed=1; }
grep -qx 'Name=Hash App' "$work/recipe/package/hash-app.desktop" &&
  grep -qx 'Comment=Hashes files' "$work/recipe/package/hash-app.desktop" ||
  { echo "FAIL: the desktop entry: $(cat "$work/recipe/package/hash-app.desktop")"; failed=1; }

mi="$root/scripts/make-installer"
expect 0 "--app <folder>" "$mi" --help
expect 2 "--program and --out are needed" "$mi"
expect 2 "holds no shell.exe" "$mi" --program "$work" --out "$work/setup.exe"
touch "$work/shell.exe"
expect 2 "is not a product name" "$mi" --program "$work" --out "$work/setup.exe" --name "bad/name"
expect 2 "is not a Windows icon" "$mi" --program "$work" --out "$work/setup.exe" --icon "$app/shell.ini"
[ "$failed" -eq 0 ] && echo "every check answered as expected"
exit "$failed"
