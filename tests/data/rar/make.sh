#!/bin/sh
# Rebuilds the RAR test archives with Debian's rar (non-free). Kept for the record; the tests
# only read the committed archives and never need rar.
set -eu

out=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cd "$work"
# Each file holds its own name, so that a test sees where the data went; a solid archive packs
# them as one stream, so the second and third continue the first's.
for name in first.txt second.txt third.txt; do
    i=0
    : > "$name"
    while [ $i -lt 64 ]; do
        printf '%s\n' "$name" >> "$name"
        i=$((i + 1))
    done
    touch -t 202401020304.05 "$name"
done
rm -f "$out/solid.rar"
# -s solid, -m3 normal compression, -ep no paths, -tsm- -tsc- -tsa- no extra times, -inul quiet
rar a -s -m3 -ep -tsm- -tsc- -tsa- -inul "$out/solid.rar" first.txt second.txt third.txt
