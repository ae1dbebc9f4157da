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

# Names in Japanese, Chinese and Korean, encrypted with a Korean password: -p gives the files'
# data a password, -hp the headers too, so that not even the names can be read without it.
mkdir -p 資料
printf '表示\n' > 資料/表示.txt
printf '中文\n' > 中文.txt
printf '한글\n' > 한글.txt
touch -t 202401020304.05 資料/表示.txt 中文.txt 한글.txt 資料
rm -f "$out/cjk_password.rar" "$out/cjk_headers.rar"
rar a -s -m3 -p비밀번호 -tsm- -tsc- -tsa- -inul "$out/cjk_password.rar" 資料/表示.txt 中文.txt 한글.txt
rar a -m3 -hp비밀번호 -tsm- -tsc- -tsa- -inul "$out/cjk_headers.rar" 資料/表示.txt 中文.txt 한글.txt
