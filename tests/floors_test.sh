#!/usr/bin/env bash
# The floors of the source tree: each folder includes only from the folders
# below it. base2 is the ground; platform stands on it; common (the module
# contract and runtime) on both; core and adapter on those; shell on all.
# Modules and outside libraries never reach into the host.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
failed=0
check() {  # <folder> <allowed include roots...>
  local folder=$1
  shift
  local allowed
  allowed=$(printf '%s|' "$@")
  allowed=${allowed%|}
  local bad
  bad=$(grep -rnE '^#include "[a-z0-9_]+/' "$root/$folder" | grep -vE "#include \"($allowed)/")
  if [ -n "$bad" ]; then
    echo "$folder may include only from: $*"
    echo "${bad//$root\//}"
    failed=1
  fi
}
check src/base2 base2
check src/platform base2 platform
check src/common base2 platform common
check src/core base2 platform common core
check src/adapter base2 platform common adapter
check plugins base2 platform common shared vistel
check companions common
[ "$failed" -eq 0 ] && echo "every folder stands on its floors"
exit "$failed"
