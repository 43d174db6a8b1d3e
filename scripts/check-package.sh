#!/usr/bin/env bash
# Checks the Debian package that `make package` built: lintian finds no errors, and from a
# throw-away root every program answers --version and every manual page formats cleanly.
set -euo pipefail
cd "$(dirname "$0")/.."
shopt -s nullglob
debs=(build/default/package/corvane_*.deb)
[ ${#debs[@]} -eq 1 ] || { echo "expected one package, found: ${debs[*]:-none}"; exit 1; }
deb=${debs[0]}

echo "== lintian $deb"
lintian --fail-on error "$deb"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg -x "$deb" "$root"
echo "== contents"
dpkg -c "$deb"

fail=0
for program in "$root"/usr/bin/*; do
    name=${program##*/}
    # Never from the build tree or the system: only what the package holds.
    if ! out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$program" --version </dev/null); then
        echo "FAIL: $name --version"; fail=1
    fi
    echo "$out"
    page=$root/usr/share/man/man1/$name.1.gz
    if [ ! -f "$page" ]; then
        echo "FAIL: no manual page for $name"; fail=1
        continue
    fi
    # Any warning of the formatter is a fault of the page.
    warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    if [ -n "$warnings" ]; then
        echo "FAIL: man -l $name.1.gz:"; echo "$warnings"; fail=1
    fi
done
for entry in "$root"/usr/share/applications/*.desktop; do
    desktop-file-validate "$entry" || fail=1
done
[ $fail -eq 0 ] && echo "== package checked"
exit $fail
