#!/usr/bin/env bash
# usage: completion_test.sh COMPLETION_FILE
# The cvctl completion offers, for the line typed so far, exactly the expected words.
set -u
source "$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export CORVANE_DOSDEVICES=$work/dosdevices
mkdir -p "$CORVANE_DOSDEVICES" "$work/local"
ln -s /dev/null "$CORVANE_DOSDEVICES/com1"
ln -s /dev/missing-device "$CORVANE_DOSDEVICES/com12"
touch "$CORVANE_DOSDEVICES/readme" "$work/local/report.txt" "$work/local/readme.md"
mkdir "$work/local/reports"
cd "$work/local" || exit 1

fail=0
# expect "LINE|" "WORDS": the line ends where the cursor is (a trailing blank starts a new word).
expect() {
    local line=$1 want=$2 got
    read -r -a COMP_WORDS <<<"$line"
    [[ $line == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _cvctl
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | xargs)
    if [[ $got != "$want" ]]; then
        echo "FAIL: '$line': got '$got', want '$want'"
        fail=1
    fi
}

expect "cvctl --h" "--handshake-timeout --help"
expect "cvctl --port " "COM1 COM12"
expect "cvctl --port COM1" "COM1 COM12"
expect "cvctl --port COM1 d" "drive drives"
expect "cvctl --baud 1" "115200 19200"
expect "cvctl --timeout " ""
expect "cvctl drive C + c" "cd cp cut"
expect "cvctl drive C + put r" "readme.md report.txt reports"
expect "cvctl put report.txt R" ""
expect "cvctl get REMOTE.TXT re" "readme.md report.txt reports"
expect "cvctl put -" "-r"
expect "cvctl get -" "-r"
expect "cvctl put -r re" "reports"
expect "cvctl put -r reports R" ""
expect "cvctl get -r DOS re" "reports"
expect "cvctl get -r re" ""
expect "cvctl ls + update-server rep" "report.txt reports"
expect "cvctl update-server report.txt --d" "--direct"
# After a command, options are arguments, not cvctl's options.
expect "cvctl run --" ""
expect "cvctl put --port x + " "attrib cd cp cut drive drives get ls mkdir mv mvdir protect put rm rmdir run stop trace unprotect update-server"
exit $fail
