#!/usr/bin/env bash
# The command line as a user meets it: --help and --version print and exit 0; a wrong option, a
# second argument or a FOLDER that is no folder that can be opened is named on standard error
# with status 2; without a display the program says so with status 1 rather than aborting. The
# X platform is asked for and there is no display, so a FOLDER that is taken goes on to the
# display check, and anything that opened the window would fail instead. Limits too low for Qt
# (open files, memory) are named before Qt starts, with status 1. Then, on Qt's
# offscreen platform, the window starts with a FOLDER whose name is not UTF-8 and ends with
# status 0 on SIGTERM, SIGINT and SIGHUP.
# Usage: command_line_test.sh PATH/TO/Orvinta VERSION
set -uo pipefail
program=$1
version=$2
work=$(mktemp -d)
fixtures=$(mktemp -d)
trap 'chmod -R u+rwx "$fixtures"; rm -rf "$work" "$fixtures"' EXIT
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

run() {
    env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_SESSION_TYPE HOME="$work" QT_QPA_PLATFORM=xcb "$@" \
        >"$work/out" 2>"$work/err" </dev/null
}

# check [VAR=VALUE...] ARGS... :: STATUS STDOUT_PATTERN STDERR_PATTERN: patterns are bash globs,
# "" for empty; the VAR=VALUE words before the arguments set the program's environment.
check() {
    local settings=() args=()
    while [[ "$1" == [A-Z_]*=* ]]; do settings+=("$1"); shift; done
    while [ "$1" != "::" ]; do args+=("$1"); shift; done
    shift
    local status=$1 out=$2 err=$3
    run "${settings[@]}" "$program" "${args[@]}"
    local got=$?
    local stdout stderr
    stdout=$(cat "$work/out")
    stderr=$(cat "$work/err")
    # shellcheck disable=SC2053
    if [ "$got" -ne "$status" ] || [[ "$stdout" != $out ]] || [[ "$stderr" != $err ]]; then
        fail "Orvinta ${args[*]}: status $got (expected $status)
  stdout: $stdout
  stderr: $stderr"
    fi
}

scans=$fixtures/scans
not_utf8=$fixtures/$(printf 'Kunde_M\xfcller')
mkdir -p "$scans" "$not_utf8" "$fixtures/closed"
touch "$fixtures/a.tif"

help='Usage: Orvinta \[options\] \[FOLDER\]*FOLDER *-h, --help*-v, --version*There are no other options.'
check --help :: 0 "$help" ""
check -h :: 0 "$help" ""
check --version :: 0 "Orvinta $version" ""
check -v :: 0 "Orvinta $version" ""
check --frobnicate :: 2 "" "Orvinta: Unknown option 'frobnicate'.*Orvinta --help*"
check -platform offscreen :: 2 "" "Orvinta: Unknown option 'platform'.*"
check --help --frobnicate :: 2 "" "*Unknown option 'frobnicate'.*"

# A FOLDER: taken, then no display; or named with the reason it cannot be opened.
no_display='Orvinta: no display: DISPLAY is not set.'
check "$scans" :: 1 "" "$no_display"
check "$scans/" :: 1 "" "$no_display"
check "$not_utf8" :: 1 "" "$no_display"
check -- "$scans" :: 1 "" "$no_display"
check "$scans" "$fixtures" :: 2 "" "Orvinta: Unexpected argument '$fixtures': there is one FOLDER at most.*"
check "$fixtures/missing" :: 2 "" \
    "Orvinta: cannot open the folder '$fixtures/missing': No such file or directory*Orvinta --help*"
check "$fixtures/a.tif" :: 2 "" "Orvinta: cannot open the folder '$fixtures/a.tif': Not a directory*"
check "" :: 2 "" "Orvinta: cannot open the folder '': No such file or directory*"
# A name's control characters do not reach the terminal.
check "$fixtures/$(printf 'x\033[2Jy')" :: 2 "" "Orvinta: cannot open the folder '$fixtures/x?[2Jy': *"
if [ "$(id -u)" -ne 0 ]; then  # root opens any folder
    chmod 000 "$fixtures/closed"
    check "$fixtures/closed" :: 2 "" "Orvinta: cannot open the folder '*/closed': Permission denied*"
fi

# No display, or one that cannot be opened; a platform that needs none is left to Qt.
check :: 1 "" "$no_display"
check DISPLAY=:9999 :: 1 "" "Orvinta: cannot open the display :9999."
check QT_QPA_PLATFORM=wayland XDG_RUNTIME_DIR="$fixtures" :: 1 "" \
    "Orvinta: cannot open the Wayland display wayland-0."
check QT_QPA_PLATFORM=minimal --version :: 0 "Orvinta $version" ""

# Limits too low for Qt to start (it would stop on a trap or hang): said before Qt runs.
limited() {
    run QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$fixtures" prlimit "$1" "$program" "$scans"
    local got=$?
    # shellcheck disable=SC2053
    [ "$got" -eq 1 ] && [[ "$(cat "$work/err")" == $2 ]] ||
        fail "Orvinta under prlimit $1: status $got, stderr: $(cat "$work/err")"
}
limited --nofile=12 "Orvinta: the window cannot start: only * more files may be open (the limit of open files, ulimit -n, is 12), and it needs 16."
# A sanitizer's build reserves terabytes of address space for itself.
if ! grep -q __asan_init "$program" && ! grep -q __tsan_init "$program"; then
    limited --as=$((120 << 20)) "Orvinta: the window cannot start: 64 MiB more memory cannot be had (the limit of its memory, ulimit -v, is 120 MiB): not enough memory."
fi

# The window on the offscreen platform, with the folder chosen: each signal ends it with status
# 0 once the program catches it (its /proc status lists it among the caught signals).
mkdir -m 700 "$fixtures/runtime"
caught() {
    local mask
    mask=$(sed -n 's/^SigCgt:\s*//p' "/proc/$1/status" 2>/dev/null) || return 1
    [ -n "$mask" ] && (((0x$mask >> ($2 - 1)) & 1))
}
for signal in TERM INT HUP; do
    number=$(kill -l "$signal")
    env --default-signal=INT HOME="$work" XDG_RUNTIME_DIR="$fixtures/runtime" \
        QT_QPA_PLATFORM=offscreen "$program" "$not_utf8" >"$work/out" 2>"$work/err" </dev/null &
    pid=$!
    # A loaded machine (or a sanitizer's build) may take seconds to start the window.
    for _ in $(seq 400); do caught "$pid" "$number" && break; sleep 0.05; done
    caught "$pid" "$number" || fail "SIG$signal was not caught within 20 s of the start"
    kill -s "$signal" "$pid"
    wait "$pid"
    status=$?
    [ "$status" -eq 0 ] || fail "SIG$signal ended the window with status $status: $(cat "$work/err")"
    [ -s "$work/err" ] && fail "SIG$signal: the window printed: $(cat "$work/err")"
done

rm -f "$work/out" "$work/err"
[ -z "$(ls -A "$work")" ] || fail "it wrote into the home folder: $(ls -A "$work")"
[ "$failures" -eq 0 ] && echo "ok: the command line, a FOLDER, no display and the end signals"
exit $((failures > 0))
