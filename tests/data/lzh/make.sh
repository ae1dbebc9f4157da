#!/bin/sh
# Rebuilds the LZH test archives with jlha (Debian: jlha-utils, default-jre-headless).
# Kept for the record; the tests only read the committed archives.
set -eu

out=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A fixed time and UTC keep the DOS time stamps of levels 0 and 1 reproducible.
export TZ=UTC LANG=C.UTF-8
stamp=202401020304.05

# Each member holds its own path eight times, so a test can see where it landed;
# the repetition lets lh5 shrink it.
member() {
    mkdir -p "$(dirname "$1")"
    i=0
    : > "$1"
    while [ $i -lt 8 ]; do
        printf '%s\n' "$1" >> "$1"
        i=$((i + 1))
    done
}

empty() {
    mkdir -p "$(dirname "$1")"
    : > "$1"
}

# $1 archive, $2 Java charset, $3 jlha command letters, $4 source folder, rest members.
pack() {
    archive=$1 charset=$2 command=$3 source=$4
    shift 4
    rm -f "$out/$archive"
    (cd "$work/$source" && find . -exec touch -t $stamp {} + &&
        JAVA_TOOL_OPTIONS=-Dlha.encoding=$charset jlha "$command" "$out/$archive" "$@")
}

mkdir "$work/932" "$work/936" "$work/950" "$work/949"

(cd "$work/932" &&
    member 表示.txt && member ポイント.txt && member ソフト/能力.txt &&
    member 予定表/表示.txt && empty 空.txt && member 100%完了.txt)
(cd "$work/936" &&
    member 東方.txt && member 中文.txt && member 運動/誠信.txt &&
    empty 空文件.txt && member 100%完成.txt)
(cd "$work/950" &&
    member 許功蓋.txt && member 會議.txt && member 功課/蓋章.txt &&
    member 成功/四年級.txt && empty 空檔案.txt && member 100%完成.txt)
(cd "$work/949" &&
    member 한글.txt && member 쏼라쏼라.txt && member 요리/똠얌꿍.txt &&
    member 똠방각하/한글.txt && empty 빈파일.txt && member 100%완료.txt)

pack cp932.lzh MS932 a2 932 表示.txt ポイント.txt ソフト 予定表 空.txt 100%完了.txt
pack cp932_level0.lzh MS932 a0 932 表示.txt ポイント.txt ソフト 予定表 空.txt 100%完了.txt
pack cp936.lzh GBK a2 936 東方.txt 中文.txt 運動 空文件.txt 100%完成.txt
pack cp936_level1_lh0.lzh GBK a1z 936 東方.txt 中文.txt 運動 空文件.txt 100%完成.txt
pack cp950.lzh Big5 a2 950 許功蓋.txt 會議.txt 功課 成功 空檔案.txt 100%完成.txt
pack cp950_level0_lh0.lzh Big5 a0z 950 許功蓋.txt 會議.txt 功課 成功 空檔案.txt 100%完成.txt
pack cp949.lzh x-windows-949 a2 949 한글.txt 쏼라쏼라.txt 요리 똠방각하 빈파일.txt 100%완료.txt
