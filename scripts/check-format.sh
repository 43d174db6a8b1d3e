#!/usr/bin/env bash
# Checks every tracked C++ file against .clang-format; with --fix, formats them in place.
# The clang-format is Debian's clang-format package (version 14, as the clang of the fuzz preset).
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "check-format: clang-format missing (Debian package clang-format)" >&2; exit 1; }

mapfile -t files < <(git ls-files -- '*.cpp' '*.h' '*.hpp' '*.cc')
[ ${#files[@]} -gt 0 ] || { echo "check-format: no C++ files tracked" >&2; exit 1; }
if [ "${1:-}" = --fix ]; then
  clang-format -i --style=file "${files[@]}"
  echo "check-format: formatted ${#files[@]} files"
else
  clang-format --dry-run --Werror --style=file "${files[@]}"
  echo "check-format: ${#files[@]} files match .clang-format"
fi
