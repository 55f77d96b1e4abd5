#!/usr/bin/env bash
# Restores the pinned WebView2 SDK into build/nuget with the standard NuGet
# client (dotnet). Without a client or a registry the Windows build is made
# without its browser engine, and says so; this script then only warns.
case "${1:-}" in -h|--help) sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0 ;; esac
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
version=$(cat "$root/cmake/webview2/version.txt")
packages="$root/build/nuget/packages"
sdk="$packages/microsoft.web.webview2/$version/build/native"

[ -f "$sdk/include/WebView2.h" ] && exit 0
if ! command -v dotnet >/dev/null; then
  echo "WebView2 SDK: no NuGet client (dotnet) here; the Windows build has no browser engine." >&2
  exit 0
fi
work="$root/build/nuget/restore"
mkdir -p "$work"
cp "$root/cmake/webview2/restore.csproj" "$work/"
if ! NUGET_PACKAGES="$packages" DOTNET_CLI_TELEMETRY_OPTOUT=1 DOTNET_NOLOGO=1 \
    dotnet restore "$work/restore.csproj" -p:QorWebView2Version="$version" >"$work/restore.log" 2>&1; then
  echo "WebView2 SDK: restoring $version failed (see $work/restore.log); the Windows build has no browser engine." >&2
fi
exit 0
