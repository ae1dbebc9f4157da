# shellcheck shell=bash
# Shell helpers that several scripts share. Sourced, not run:
#   source "$root/scripts/lib.sh"

# as_root COMMAND...: runs COMMAND as root, through sudo unless this is root already.
as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

# missing_packages PACKAGE...: those of the Debian packages that are not installed, one a line.
# No pipe into grep -q: under pipefail a reader that stops early can fail the pipe.
missing_packages() {
  local p
  for p in "$@"; do
    case "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)" in
      *"install ok installed"*) ;;
      *) echo "$p" ;;
    esac
  done
}

# install_packages PACKAGE...: installs those of the packages that are missing, without the
# packages they only recommend.
install_packages() {
  local missing
  mapfile -t missing < <(missing_packages "$@")
  [ ${#missing[@]} -eq 0 ] && return 0
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# windows_path PATH: PATH as a program under Wine names it, on drive Z:, which Wine maps to the
# Unix root. PATH need not exist yet; no Wine process is started for it.
windows_path() { printf 'Z:%s' "$(realpath -m "$1" | tr / '\\')"; }
