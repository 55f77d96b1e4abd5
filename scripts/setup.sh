#!/usr/bin/env bash
# Installs every build and test dependency from Debian's packages.
# Idempotent: when everything is already there it only checks and returns.
#
# Usage: scripts/setup.sh [--run]
#   --run   only what building and running the Linux program needs (./run):
#           no Windows tool chain, Wine, test tools or benchmarks.
case "${1:-}" in -h|--help) sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0 ;; esac
set -euo pipefail

# What ./run needs: the compiler, the libraries the program links, a font
# for the program's Chinese texts, and Xvfb for a machine without a display.
run_packages=(
  build-essential cmake ninja-build pkg-config nlohmann-json3-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev libxrandr-dev libasound2-dev
  zlib1g-dev libdeflate-dev libgcrypt20-dev fonts-wqy-microhei xvfb xauth
)

native_packages=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  nlohmann-json3-dev googletest libgtest-dev libbenchmark-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev libxrandr-dev libasound2-dev
  zlib1g-dev libdeflate-dev libgcrypt20-dev
  xvfb xauth x11-utils xdotool openbox locales
  # automation of the program by WebDriver, and the documented client
  webkit2gtk-driver python3-selenium
  # the Debian package and its checks
  lintian dpkg-dev nsis
  # the system's texts are Chinese: without a font they render as boxes
  fonts-wqy-microhei
  g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix mingw-w64-i686-dev
  libz-mingw-w64-dev libgcrypt-mingw-w64-dev libgpg-error-mingw-w64-dev
  # tests of the outside libraries: other ZIP tools, and speech to judge
  zip unzip python3 espeak-ng sox
  # the Windows engine's page script is tested in a real Chromium; ./bench
  # data compares with age
  chromium age
)
i386_packages=(
  wine wine32 libx11-6:i386 libxext6:i386 libxrender1:i386 libxrandr2:i386
  libxi6:i386 libxcursor1:i386 libxcomposite1:i386 libxinerama1:i386
  libxfixes3:i386 libxxf86vm1:i386 libfreetype6:i386 libfontconfig1:i386
)

missing() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$' || echo "$p"
  done
}

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

# Wine takes its code page (936) and its file-name encoding from this locale.
ensure_locale() {
  locale -a 2>/dev/null | grep -qix 'zh_CN.utf8' && return 0
  "${sudo_cmd[@]}" sed -i 's/^# *zh_CN.UTF-8 UTF-8/zh_CN.UTF-8 UTF-8/' /etc/locale.gen
  grep -q '^zh_CN.UTF-8 UTF-8' /etc/locale.gen || echo 'zh_CN.UTF-8 UTF-8' | "${sudo_cmd[@]}" tee -a /etc/locale.gen >/dev/null
  "${sudo_cmd[@]}" locale-gen >/dev/null
}

# tsc, for the test that type-checks the page API's declarations; npm's
# package, kept in build/tools.
ensure_typescript() {
  local tools
  tools="$(cd "$(dirname "$0")/.." && pwd)/build/tools"
  [ -x "$tools/node_modules/.bin/tsc" ] && return 0
  if ! command -v npm >/dev/null; then
    "${sudo_cmd[@]}" apt-get update -q
    "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends nodejs npm
  fi
  mkdir -p "$tools"
  npm install --prefix "$tools" --no-audit --no-fund --loglevel=error typescript@5 >/dev/null
}

if [ "${1:-}" = --run ]; then
  todo=$(missing "${run_packages[@]}")
  [ -z "$todo" ] && exit 0
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  # shellcheck disable=SC2086
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends $todo
  exit 0
fi

need_i386=0
dpkg --print-foreign-architectures | grep -qx i386 || need_i386=1
todo=$(missing "${native_packages[@]}" "${i386_packages[@]}")
if [ "$need_i386" -eq 0 ] && [ -z "$todo" ]; then
  ensure_locale
  ensure_typescript
  "$(dirname "$0")/restore-webview2.sh"
  exit 0
fi

export DEBIAN_FRONTEND=noninteractive
if [ "$need_i386" -eq 1 ]; then
  "${sudo_cmd[@]}" dpkg --add-architecture i386
fi
"${sudo_cmd[@]}" apt-get update -q
# shellcheck disable=SC2086
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends $(missing "${native_packages[@]}" "${i386_packages[@]}")
ensure_locale
ensure_typescript
"$(dirname "$0")/restore-webview2.sh"
