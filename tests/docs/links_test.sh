#!/usr/bin/env bash
# The README stays a front door (under 120 lines) and every relative link in
# it and in the guides names a file or folder that exists.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
failed=0
lines=$(wc -l < "$root/README.md")
if [ "$lines" -ge 120 ]; then
  echo "README.md has $lines lines (at most 119)"
  failed=1
fi
while IFS= read -r file; do
  dir=$(dirname "$file")
  # Every "](target)" whose target is not a web address or an anchor alone.
  while IFS= read -r target; do
    path=${target%%#*}
    [ -z "$path" ] && continue
    if [ ! -e "$dir/$path" ]; then
      echo "${file#$root/}: broken link $target"
      failed=1
    fi
  done < <(grep -o '](\([^)]*\))' "$file" | sed 's/^](\(.*\))$/\1/' | grep -v '^[a-z]*://')
done < <(find "$root/README.md" "$root/docs" "$root/plugins" "$root/companions" "$root/examples" -name '*.md')
[ "$failed" -eq 0 ] && echo "every link resolves; README.md has $lines lines"
exit "$failed"
