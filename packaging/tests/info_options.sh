#!/usr/bin/env bash
# usage: info_options.sh PROGRAM NAME VERSION
# PROGRAM answers --version with exactly "NAME (Corvane) VERSION" and --help with a usage text,
# both with status 0, without a display and without touching standard input: a talk program
# that took either for an address would wait for keys instead.
set -u
program=$1 name=$2 version=$3
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
fail=0
check() {  # OPTION REGEX-FOR-THE-OUTPUT [first]: with "first", for its first line alone
    local out status
    out=$(timeout 20 "$program" "$1" </dev/null 2>&1)
    status=$?
    [ "${3:-}" = first ] && out=${out%%$'\n'*}
    if [ "$status" -ne 0 ]; then
        echo "FAIL: $name $1: exit status $status"; echo "$out"; fail=1
    elif ! [[ $out =~ $2 ]]; then
        echo "FAIL: $name $1: unexpected output:"; echo "$out"; fail=1
    fi
}
check --version "^${name} \(Corvane\) ${version//./\\.}\$"
check --help "^[Uu]sage: ${name}( |$)" first
exit $fail
