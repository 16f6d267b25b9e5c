#!/usr/bin/env bash
# The command line without a display: --help and --version print and exit 0, a wrong option or
# an argument is named on standard error with status 2. The X platform is asked for and there is
# no display, so anything that opened the window would fail instead.
# Usage: command_line_test.sh PATH/TO/Orvinta VERSION
set -uo pipefail
program=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# check ARGS... -- STATUS STDOUT_PATTERN STDERR_PATTERN: patterns are bash globs, "" for empty.
check() {
    local args=()
    while [ "$1" != -- ]; do args+=("$1"); shift; done
    shift
    local status=$1 out=$2 err=$3
    env -u DISPLAY -u WAYLAND_DISPLAY HOME="$work" QT_QPA_PLATFORM=xcb \
        "$program" "${args[@]}" >"$work/out" 2>"$work/err" </dev/null
    local got=$?
    local stdout stderr
    stdout=$(cat "$work/out")
    stderr=$(cat "$work/err")
    # shellcheck disable=SC2053
    if [ "$got" -ne "$status" ] || [[ "$stdout" != $out ]] || [[ "$stderr" != $err ]]; then
        echo "FAIL: Orvinta ${args[*]}: status $got (expected $status)" >&2
        echo "  stdout: $stdout" >&2
        echo "  stderr: $stderr" >&2
        failures=$((failures + 1))
    fi
}

help='Usage: Orvinta *-h, --help*-v, --version*'
check --help -- 0 "$help" ""
check -h -- 0 "$help" ""
check --version -- 0 "Orvinta $version" ""
check -v -- 0 "Orvinta $version" ""
check --frobnicate -- 2 "" "Orvinta: Unknown option 'frobnicate'.*Orvinta --help*"
check -platform offscreen -- 2 "" "Orvinta: Unknown option 'platform'.*"
check /some/folder -- 2 "" "Orvinta: Unexpected argument '/some/folder'.*"
check --help --frobnicate -- 2 "" "*Unknown option 'frobnicate'.*"

[ -z "$(ls -A "$work" | grep -v '^out$\|^err$')" ] || { echo "FAIL: it wrote into the home folder: $(ls -A "$work")" >&2; failures=$((failures + 1)); }
[ "$failures" -eq 0 ] && echo "ok: --help, --version and wrong options, without a display"
exit $((failures > 0))
