#!/bin/sh
# Rebuilds the ZIP test archives with 7-Zip (Debian: p7zip-full) and Info-ZIP zip (zip), from
# the contents that samples.py writes. Kept for the record; the tests only read the committed
# archives. The salts of WinZip AES and the headers of ZipCrypto are random, so a rebuild gives
# other bytes with the same contents.
set -eu

out=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TZ=UTC LANG=C.UTF-8

python3 "$out/samples.py" write "$work"
cd "$work"
cp far.txt 見本.txt && cp far.txt 样本.txt && cp mid.txt 표본.txt
cp small.txt first.txt && cp mid.txt second.txt && cp small.txt third.txt
find . -exec touch -t 202401020304.05 {} +

# 7z ARCHIVE OPTIONS... MEMBERS...: adds to a ZIP archive in the output folder.
seven() {
    archive=$1
    shift
    7z a -tzip -bd -bso0 "$out/$archive" "$@"
}

rm -f "$out"/*.zip
seven deflate64.zip -mm=Deflate64 見本.txt
seven bzip2.zip -mm=BZip2 -md=100k 样本.txt
seven mixed.zip -mm=Deflate first.txt
seven mixed.zip -mm=BZip2 second.txt
seven mixed.zip -mm=Deflate third.txt
seven ppmd.zip -mm=PPMd small.txt

seven zipcrypto.zip -mem=ZipCrypto -psecret small.txt
seven zipcrypto.zip -mem=ZipCrypto -mm=Copy -psecret hello.txt
seven zipcrypto_deflate64.zip -mem=ZipCrypto -mm=Deflate64 -psecret mid.txt
zip -q -P secret "$out/zipcrypto_dd.zip" small.txt
zip -q -0 -P secret "$out/zipcrypto_dd.zip" hello.txt
# パスワード in code page 932, and in UTF-8.
zip -q -P "$(printf '\203\160\203\130\203\217\201\133\203\150')" "$out/password_cp932.zip" hello.txt
zip -q -P 'パスワード' "$out/password_utf8.zip" hello.txt

seven aes128.zip -mem=AES128 -psecret small.txt
seven aes192.zip -mem=AES192 -psecret small.txt
seven aes256.zip -mem=AES256 -psecret 표본.txt noise.bin hello.txt
seven aes256_deflate64.zip -mem=AES256 -mm=Deflate64 -psecret mid.txt
seven aes256_lzma.zip -mem=AES256 -mm=LZMA -psecret small.txt
7z a -tzip -bd -bso0 -mem=AES256 -psecret ae2.zip small.txt
python3 "$out/samples.py" ae1 ae2.zip small.txt "$out/aes256_ae1.zip"
python3 "$out/samples.py" ae1 ae2.zip small.txt "$out/aes256_ae1_badcrc.zip" badcrc
# A password whose code page 932 bytes pass the check byte of an archive made with its UTF-8
# bytes: the password that it prints goes into README.md and ZipMemberDataTest.cpp.
python3 "$out/samples.py" twin "$out/password_twin.zip" small.txt
