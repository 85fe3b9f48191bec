# Sourced by the corpus scripts here: need PACKAGE... installs the Debian packages that are missing
# (as root, waiting for another install's lock, and reading the package lists anew once if the
# install fails); returns 2 when some are missing and this is not root, 1 when the install failed.
need() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "$(basename "$0"): needs ${missing[*]} (apt-get install as root)" >&2
    return 2
  fi
  local apt=(apt-get -o DPkg::Lock::Timeout=900)
  export DEBIAN_FRONTEND=noninteractive
  "${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}" >/dev/null ||
    { "${apt[@]}" update -qq && "${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}" >/dev/null; } ||
    return 1
}
