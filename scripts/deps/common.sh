# Shared by the scripts that build third-party libraries from Debian source packages.
# Sourced, not run. Each library lands in build/deps/NAME/{include,lib}.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
deps="$root/build/deps"
CC=i686-w64-mingw32-gcc-posix
CXX=i686-w64-mingw32-g++-posix
AR=i686-w64-mingw32-ar
jobs=$(nproc)

# fetch_source PACKAGE: unpacks the Debian source package once (patches applied) and prints
# the folder it is in.
fetch_source() {
  local package=$1 work="$deps/src/$1"
  if [ ! -f "$work/.unpacked" ]; then
    rm -rf "$work"
    mkdir -p "$work"
    (cd "$work" && apt-get source -q "$package" >apt-source.log 2>&1) || {
      cat "$work/apt-source.log" >&2
      return 1
    }
    touch "$work/.unpacked"
  fi
  find "$work" -mindepth 1 -maxdepth 1 -type d | head -n 1
}

# up_to_date NAME STAMP-TEXT: true when the library was built with the same recipe.
up_to_date() { [ -f "$deps/$1/.built" ] && [ "$(cat "$deps/$1/.built")" = "$2" ]; }
mark_built() { echo "$2" >"$deps/$1/.built"; }

# fetch_source_files PACKAGE PATTERN...: unpacks only the files of the upstream tarball of the
# Debian source package that match the tar wildcards (no Debian patches applied), once, and
# prints the folder they are in. For a few files out of a large source.
fetch_source_files() {
  local package=$1 work="$deps/src/$1-files"
  shift
  # The stamp names the files taken, so that a recipe that takes more unpacks again.
  if [ "$(cat "$work/.unpacked" 2>/dev/null)" != "$*" ]; then
    rm -rf "$work"
    mkdir -p "$work"
    (cd "$work" && apt-get source -q --tar-only "$package" >apt-source.log 2>&1) || {
      cat "$work/apt-source.log" >&2
      return 1
    }
    tar -xf "$work"/*.orig.tar.* -C "$work" --wildcards "$@"
    rm -f "$work"/*.orig.tar.*
    echo "$*" >"$work/.unpacked"
  fi
  find "$work" -mindepth 1 -maxdepth 1 -type d | head -n 1
}
