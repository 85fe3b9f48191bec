#!/usr/bin/env bash
# What installing and packaging give a user, checked on a built tree:
#   check.sh staged BUILD APP   installs into a staging folder and checks its files
#   check.sh package BUILD APP  builds the Debian package, checks its files, dependencies,
#                               changelog, hardening and lintian's report, and installs and
#                               removes it in a throwaway root
# APP is 1 when the window program is built: it brings the menu entry, icon and its page.
set -euo pipefail
what=$1
build=$(cd "$2" && pwd)
app=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

icon_sizes="32 48 64 128 256 512"

expected_files() { # relative to the prefix, sorted
  {
    echo bin/ombrel-decode
    echo share/man/man1/ombrel-decode.1.gz
    echo share/doc/ombrel/README.md
    echo share/doc/ombrel/copyright
    echo share/doc/ombrel/changelog.gz
    if [ "$app" = 1 ]; then
      echo bin/ombrel
      echo share/applications/ombrel.desktop
      echo share/man/man1/ombrel.1.gz
      for s in $icon_sizes; do echo "share/icons/hicolor/${s}x${s}/apps/ombrel.png"; done
    fi
  } | LC_ALL=C sort
}

files_under() { # every file and link below a folder, relative to it, sorted
  (cd "$1" && find . \( -type f -o -type l \) | sed 's|^\./||' | LC_ALL=C sort)
}

same_files() { # what, expected list, actual list
  if ! diff -u <(echo "$2") <(echo "$3") >"$work/diff"; then
    cat "$work/diff" >&2
    fail "$1: the files differ from the expected list (- expected, + found)"
  fi
}

# A page renders without a warning, and names every option its program's --help names.
check_page() { # page, program
  local page=$1 program=$2 warnings text option
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$(basename "$page") renders with warnings: $warnings"
  text=$(LC_ALL=C.UTF-8 MANWIDTH=1000 man -l "$page" 2>/dev/null)
  for option in $("$program" --help | grep -oE -- '--[a-z][a-z-]*' | sort -u); do
    grep -qF -- "$option" <<<"$text" || fail "$(basename "$page") does not mention $option"
  done
  echo "ok: $(basename "$page")"
}

check_staged() {
  local prefix=$work/usr
  cmake --install "$build" --prefix "$prefix" >/dev/null
  same_files "staged install" "$(expected_files)" "$(files_under "$prefix")"
  echo "ok: staged files"

  [ "$(printf '' | "$prefix/bin/ombrel-decode")" = ">" ] || fail "the installed ombrel-decode does not run"
  check_page "$prefix/share/man/man1/ombrel-decode.1.gz" "$prefix/bin/ombrel-decode"
  [ "$app" = 1 ] || return 0

  check_page "$prefix/share/man/man1/ombrel.1.gz" "$prefix/bin/ombrel"
  local entry=$prefix/share/applications/ombrel.desktop report
  report=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $report"
  [ -z "$report" ] || fail "desktop-file-validate: $report"
  local exec icon
  # The entry and each of its actions (such as strict mode) start an installed program.
  for exec in $(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry"); do
    [ -x "$prefix/bin/$exec" ] || fail "the entry starts '$exec', which is not installed"
  done
  icon=$(sed -n 's/^Icon=//p' "$entry")
  local size got
  for size in $icon_sizes; do
    got=$(identify -format '%w %h %[opaque]' "$prefix/share/icons/hicolor/${size}x${size}/apps/$icon.png")
    [ "${got,,}" = "$size $size false" ] || fail "icon ${size}x${size} is '$got' (width height opaque)"
  done
  echo "ok: desktop entry and icons"
}

# Informational tags that stay, as "tag detail" prefixes, each with why.
lintian_infos=(
  # CPack strips with plain strip, which keeps the compiler's version notes (a
  # few hundred bytes); dh_strip would also drop them.
  "binary-has-unneeded-section .comment"
  # Not in the source: the optimiser copies the text 'a string is expected after'
  # as two overlapping 16-byte pieces, 'a string is expe' and 'pected after',
  # which lie side by side in the program.
  "spelling-error-in-binary expepected expected"
)

# lintian, as Debian 12 has it, finds no error and no warning, and no
# informational tag besides the ones above.
check_lintian() { # package file
  local report line tag known
  report=$(lintian --display-info --fail-on none "$1" 2>"$work/lintian.err") ||
    { cat "$work/lintian.err" >&2; fail "lintian did not run"; }
  while IFS= read -r line; do
    [[ $line =~ ^[A-Z]:\ ombrel:\ (.*)$ ]] || continue
    tag=${BASH_REMATCH[1]}
    if [ "${line:0:1}" = I ]; then
      for known in "${lintian_infos[@]}"; do
        [[ $tag == "$known"* ]] && continue 2
      done
    fi
    fail "lintian: $line"$'\n'"$report"
  done <<<"$report"
  echo "ok: lintian"
}

check_package() {
  (cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log") ||
    { cat "$work/cpack.log" >&2; fail "cpack"; }
  local debs
  debs=("$work"/out/ombrel_*.deb)
  [ "${#debs[@]}" -eq 1 ] && [ -f "${debs[0]}" ] || fail "no single ombrel_*.deb from cpack"
  local deb=${debs[0]}
  [ "$(dpkg-deb -f "$deb" Package)" = ombrel ] || fail "package name"
  local listed
  listed=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./usr/||' | LC_ALL=C sort)
  same_files "package" "$(expected_files)" "$listed"
  echo "ok: package files"

  # Every library the programs load comes from a package the package depends on.
  local depends names tree=$work/tree lib path owner
  depends=$(dpkg-deb -f "$deb" Depends)
  names=$(tr ',|' '\n\n' <<<"$depends" | sed 's/^ *//; s/[ (].*//')
  dpkg-deb -x "$deb" "$tree"
  for lib in $(objdump -p "$tree"/usr/bin/* | awk '$1 == "NEEDED" {print $2}' | sort -u); do
    path=$(ldconfig -p | awk -v lib="$lib" '$1 == lib && /x86-64/ && !found {print $NF; found = 1}')
    [ -n "$path" ] || fail "cannot find $lib on this machine"
    # The name as the package ships it: the link, or on a merged /usr the file it points to.
    owner=$({ dpkg -S "$path" || dpkg -S "$(readlink -f "$path")"; } 2>/dev/null | sed -n '1s/:.*//p')
    [ -n "$owner" ] || fail "no package owns $path"
    grep -qxF "$owner" <<<"$names" ||
      fail "$lib comes from $owner, which Depends does not name: $depends"
  done
  echo "ok: dependencies: $depends"

  # lintian does not compare the changelog with the package's version.
  local version logged
  version=$(dpkg-deb -f "$deb" Version)
  logged=$(zcat "$tree/usr/share/doc/ombrel/changelog.gz" | dpkg-parsechangelog -l - -S Version)
  [ "$logged" = "$version" ] || fail "the changelog's latest entry is $logged, the package is $version"
  echo "ok: changelog entry for $version"

  # Hardened as Debian builds: every symbol resolved at start with the table then
  # read-only, stack buffers guarded, and the C library's checked functions in use.
  local program name symbols
  for program in "$tree"/usr/bin/*; do
    name=$(basename "$program")
    grep -qw BIND_NOW <<<"$(readelf --wide --dynamic "$program")" ||
      fail "$name is not linked with -z now (no BIND_NOW)"
    grep -qw GNU_RELRO <<<"$(readelf --wide --program-headers "$program")" ||
      fail "$name is not linked with -z relro (no GNU_RELRO)"
    symbols=$(readelf --wide --dyn-syms "$program" | awk '{sub(/@.*/, "", $8); print $8}')
    grep -qx __stack_chk_fail <<<"$symbols" || fail "$name has no stack protector (no __stack_chk_fail)"
    grep -qxE '__[a-z_]+_chk' <<<"$symbols" || fail "$name calls no fortified functions (no __*_chk)"
  done
  echo "ok: hardening"

  check_lintian "$deb"

  # Install and remove in an empty dpkg root: every file arrives, and every file goes.
  local root=$work/root
  mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
  touch "$root/var/lib/dpkg/status"
  # All paths included: slim machines tell dpkg to leave out manual pages and documents.
  local dpkg=(dpkg "--root=$root" --force-not-root --force-depends --log=/dev/null "--path-include=*")
  "${dpkg[@]}" -i "$deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; fail "dpkg -i"; }
  same_files "installed package" "$(expected_files)" "$(files_under "$root/usr")"
  "${dpkg[@]}" --purge ombrel >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; fail "dpkg --purge"; }
  local left
  left=$(cd "$root" && find . -mindepth 1 -not -path './var' -not -path './var/*')
  [ -z "$left" ] || fail "left behind after removal: $left"
  echo "ok: installs and removes cleanly"
}

case $what in
staged) check_staged ;;
package) check_package ;;
*) fail "unknown check '$what'" ;;
esac
