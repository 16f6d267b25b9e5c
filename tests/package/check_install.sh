#!/usr/bin/env bash
# Installs Orvinta into a temporary root and checks what a desktop and Debian's tools see of it.
#   check_install.sh install BUILD_DIR V    `cmake --install` of a build of version V
#   check_install.sh package SOURCE_DIR V   the Debian package that ./scripts/package makes:
#                                           its fields, computed dependencies, lintian, contents
#   check_install.sh version SOURCE_DIR V   debian/changelog's version is the project's, V
# In every installed tree: the desktop entry is valid and names the program and its icons, the
# manual page reads without warnings, the AppStream metadata validates, and nothing else is
# installed.
set -euo pipefail
mode=$1
where=$2
version=$3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Runs a command quietly; shows what it printed only when it fails.
quietly() {
    "$@" >"$work/log" 2>&1 || { cat "$work/log" >&2; fail "$*"; }
}

case $mode in
version)
    changelog=$(dpkg-parsechangelog -l "$where/debian/changelog" -S Version)
    [ "$changelog" = "$version" ] ||
        fail "debian/changelog says $changelog, CMake's project version is $version"
    echo "ok: debian/changelog and CMake agree on version $version"
    exit 0
    ;;
install)
    quietly cmake --install "$where" --prefix "$work/root"
    prefix=$work/root
    ;;
package)
    quietly "$where/scripts/package" "$work/out"
    deb=$work/out/orvinta_${version}_$(dpkg --print-architecture).deb
    [ -f "$deb" ] || fail "no $(basename "$deb"); the package build made: $(ls "$work/out")"
    [ "$(dpkg-deb -f "$deb" Package)" = orvinta ] || fail "package name"
    [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "version $(dpkg-deb -f "$deb" Version)"
    [[ "$(dpkg-deb -f "$deb" Maintainer)" =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] ||
        fail "Maintainer is not a name and an address: $(dpkg-deb -f "$deb" Maintainer)"
    depends=$(dpkg-deb -f "$deb" Depends)
    # Computed from the linked libraries, not written by hand.
    for lib in libc6 libqt6widgets6 libtiff6 libxlsxwriter4; do
        [[ ", $depends," == *", $lib "* ]] || fail "Depends lacks $lib: $depends"
    done
    recommends=$(dpkg-deb -f "$deb" Recommends)
    for p in fonts-liberation qt6-translations-l10n; do
        [[ ", $recommends," == *", $p,"* ]] || fail "Recommends lacks $p: $recommends"
    done
    # No error or warning, and none of the hardening tags, which lintian reports as information.
    lintian --display-info --pedantic --fail-on error,warning "$deb" >"$work/lintian" 2>&1 ||
        { cat "$work/lintian" >&2; fail "lintian"; }
    if grep -E '^[EWI]: ' "$work/lintian" | grep -E 'hardening|^[EW]: '; then
        fail "lintian reports the above"
    fi
    quietly dpkg-deb -x "$deb" "$work/root"
    prefix=$work/root/usr
    [ -f "$prefix/share/doc/orvinta/copyright" ] || fail "no copyright file"
    [ -f "$prefix/share/doc/orvinta/changelog.gz" ] || fail "no changelog"
    ;;
*)
    fail "unknown mode $mode"
    ;;
esac

entry=$prefix/share/applications/orvinta.desktop
[ -f "$entry" ] || fail "no desktop entry at share/applications"
desktop-file-validate "$entry" || fail "desktop-file-validate"

value() {
    sed -n "s/^$1=//p" "$entry"
}
exec_line=$(value Exec)
# The program and the one folder that a file manager hands it ("Open With" on a folder): the bare
# program name, found in bin/ on the PATH.
[[ "$exec_line" == *" %f" ]] || fail "Exec=$exec_line does not take one folder (%f)"
exec_line=${exec_line% %f}
[[ -n "$exec_line" && "$exec_line" != *" "* ]] || fail "Exec=$exec_line is not a bare program name"
# Declaring folders (inode/directory) would make Orvinta the program that opens them wherever
# the desktop names no file manager; it is offered under "Open With" another way.
[ -z "$(value MimeType)" ] || fail "MimeType=$(value MimeType): Orvinta would open folders"
program=$prefix/bin/$exec_line
[ -x "$program" ] && [ -f "$program" ] || fail "Exec=$exec_line is not an executable in bin/"
[ "$(value TryExec)" = "$exec_line" ] || fail "TryExec differs from Exec"
file -b "$program" | grep -q '^ELF' || fail "bin/$exec_line is not an ELF program"
if readelf -d "$program" | grep -qE 'RPATH|RUNPATH'; then
    fail "bin/$exec_line searches its own folders for libraries"
fi

icon=$(value Icon)
[[ -n "$icon" && "$icon" != */* ]] || fail "Icon=$icon is not a theme icon name"
for size in 16 32; do
    png=$prefix/share/icons/hicolor/${size}x${size}/apps/$icon.png
    [ -f "$png" ] || fail "no ${size}x${size} icon named $icon in hicolor"
    file -b "$png" | grep -q "^PNG image data, $size x $size," || fail "$png: $(file -b "$png")"
done
svg=$prefix/share/icons/hicolor/scalable/apps/$icon.svg
[ -f "$svg" ] || fail "no scalable icon named $icon in hicolor"
file -b "$svg" | grep -q "SVG" || fail "$svg: $(file -b "$svg")"

manual=$(find "$prefix/share/man/man1" -name "$exec_line.1*" 2>/dev/null | head -n 1)
[ -n "$manual" ] || fail "no manual page $exec_line(1)"
warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$manual" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "the manual page: $warnings"

# orvinta-count beside it: its manual page, its bash completion where bash-completion looks, and
# a program that runs without a display.
counter=$prefix/bin/orvinta-count
[ -x "$counter" ] && [ -f "$counter" ] || fail "no bin/orvinta-count"
if readelf -d "$counter" | grep -qE 'RPATH|RUNPATH|Qt6Widgets|Qt6Gui'; then
    fail "bin/orvinta-count searches its own folders for libraries, or links Qt's GUI"
fi
[ "$(env -u DISPLAY -u WAYLAND_DISPLAY "$counter" --version)" = "orvinta-count (Orvinta) $version" ] ||
    fail "orvinta-count --version"
# The workbook's writer is a module of its own, loaded from the installed tree.
"$counter" -q --format=xlsx -o "$work/report.xlsx" "$prefix/share/doc" ||
    fail "orvinta-count --format=xlsx in the installed tree"
file -b "$work/report.xlsx" | grep -qE 'Excel|Zip' || fail "the xlsx report: $(file -b "$work/report.xlsx")"
count_manual=$(find "$prefix/share/man/man1" -name "orvinta-count.1*" 2>/dev/null | head -n 1)
[ -n "$count_manual" ] || fail "no manual page orvinta-count(1)"
warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$count_manual" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "the manual page of orvinta-count: $warnings"
grep -q "Orvinta $version" <(man -l "$count_manual" 2>/dev/null) || fail "orvinta-count(1) is not of $version"
completion=$prefix/share/bash-completion/completions/orvinta-count
[ -f "$completion" ] || fail "no bash completion at share/bash-completion/completions/orvinta-count"
bash -n "$completion" || fail "the bash completion does not parse"

metainfo=$(find "$prefix/share/metainfo" -name '*.metainfo.xml' 2>/dev/null)
[ "$(echo "$metainfo" | wc -w)" -eq 1 ] || fail "not one AppStream file in share/metainfo: $metainfo"
appstreamcli validate --no-net "$metainfo" >"$work/appstream" 2>&1 ||
    { cat "$work/appstream" >&2; fail "appstreamcli validate"; }
grep -q "<launchable type=\"desktop-id\">orvinta.desktop</launchable>" "$metainfo" ||
    fail "the AppStream file does not launch orvinta.desktop"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the AppStream release is not $version"

# Nothing else: no list of defaults (mimeapps.list, defaults.list) that would make Orvinta the
# program that opens folders.
unexpected=$(cd "$prefix" && find . -type f ! -path ./bin/Orvinta ! -path ./bin/orvinta-count \
    ! -path './share/man/man1/orvinta-count.1*' \
    ! -path ./share/bash-completion/completions/orvinta-count \
    ! -path ./share/applications/orvinta.desktop ! -path './share/icons/hicolor/*/apps/orvinta.*' \
    ! -path './share/man/man1/Orvinta.1*' ! -path "./share/metainfo/$(basename "$metainfo")" \
    ! -path ./share/doc/orvinta/copyright ! -path ./share/doc/orvinta/changelog.gz \
    ! -path './share/doc/orvinta/cluster.md*' ! -path './share/doc/orvinta/cluster/*' \
    ! -path './lib/*orvinta/orvinta-xlsx.so')
[ -z "$unexpected" ] || fail "unexpected files installed: $unexpected"
echo "ok: $mode puts bin/$exec_line, its desktop entry, icons, manual page and AppStream file, and bin/orvinta-count with its manual page and completion in place"
