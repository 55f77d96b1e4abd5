#!/usr/bin/env bash
# Rules of the engine bindings that a reader would otherwise have to keep:
# every GLib signal handler of ours is connected through ConnectEdge (which
# guards it and checks its thread), and every COM handler is a Handler made
# by QOR_WV2_HANDLER (which does the same); QOR_DEBUG is read in one place.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root/src"
failed=0
fail() { echo "FAIL: $1"; echo "$2" | sed 's/^/  /'; failed=1; }

raw=$(grep -rn 'g_signal_connect' --include='*.cc' --include='*.h' . | grep -v '^./adapter/webkit/signal_edge.h:')
[ -z "$raw" ] || fail "signals connected without ConnectEdge" "$raw"
com=$(grep -rn 'Microsoft::WRL::Callback\|Make<.*Handler' --include='*.cc' --include='*.h' adapter)
[ -z "$com" ] || fail "COM handlers made without QOR_WV2_HANDLER" "$com"
grep -q 'UiThread::Check(where_)' adapter/webview2/com_object_win.h ||
  fail "the COM handler no longer checks its thread" "adapter/webview2/com_object_win.h"
grep -q 'UiThread::Check(bound->where)' adapter/webkit/signal_edge.h ||
  fail "ConnectEdge no longer checks its thread" "adapter/webkit/signal_edge.h"
debug=$(grep -rln 'QOR_DEBUG"' --include='*.cc' --include='*.h' . | grep -v '^./adapter/debug_switches.h$')
[ -z "$debug" ] || fail "QOR_DEBUG read outside debug_switches.h" "$debug"
[ "$failed" -eq 0 ] && echo "every binding rule holds"
exit "$failed"
