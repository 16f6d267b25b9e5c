#!/usr/bin/env bash
# Installs Orvinta from a build folder into a temporary root, either with `cmake --install` or
# through its Debian package (`cpack`, then `dpkg-deb -x`), and checks that the desktop entry is
# valid and that the program and the icons are where the entry says.
# Usage: check_install.sh install|package BUILD_DIR
set -euo pipefail
mode=$1
build=$2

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
install)
    quietly cmake --install "$build" --prefix "$work/root"
    prefix=$work/root
    ;;
package)
    quietly cpack --config "$build/CPackConfig.cmake" -B "$work/out"
    deb=$work/out/orvinta_1.00_$(dpkg --print-architecture).deb
    [ -f "$deb" ] || fail "no $(basename "$deb"); cpack made: $(ls "$work/out")"
    [ "$(dpkg-deb -f "$deb" Package)" = orvinta ] || fail "package name"
    [ "$(dpkg-deb -f "$deb" Version)" = 1.00 ] || fail "version $(dpkg-deb -f "$deb" Version)"
    depends=$(dpkg-deb -f "$deb" Depends)
    # Computed from the linked libraries, not written by hand.
    for lib in libc6 libqt6widgets6 libtiff6; do
        [[ ", $depends," == *", $lib "* ]] || fail "Depends lacks $lib: $depends"
    done
    quietly dpkg-deb -x "$deb" "$work/root"
    prefix=$work/root/usr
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
[ -n "$exec_line" ] || fail "no Exec"
# The program takes no arguments, so Exec is the bare program name, found in bin/ on the PATH.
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

unexpected=$(cd "$prefix" && find . -type f ! -path ./bin/Orvinta ! -path ./share/applications/orvinta.desktop \
    ! -path './share/icons/hicolor/*/apps/orvinta.png')
[ -z "$unexpected" ] || fail "unexpected files installed: $unexpected"
echo "ok: $mode puts bin/$exec_line, share/applications/orvinta.desktop and the $icon icons in place"
