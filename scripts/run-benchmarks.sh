#!/usr/bin/env bash
# Runs every benchmark in bench/ against the built tree (build/default/bin). The idle-CPU one
# makes network namespaces, so it runs only as root; any benchmark that fails fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${CORVANE_BIN_DIR:-build/default/bin}
[ -x "$bin/cvserver" ] || { echo "run-benchmarks: $bin/cvserver missing (build first)" >&2; exit 1; }

for bench in bench/*; do
  [ -x "$bench" ] || [[ $bench == *.py ]] || continue
  name=$(basename "$bench")
  if [ "$name" = talk_idle_cpu.py ] && [ "$(id -u)" -ne 0 ]; then
    echo "== $name: skipped (needs root)"
    continue
  fi
  echo "== $name"
  case $bench in
    *.py) python3 "$bench" "$bin" ;;
    *) CORVANE_BIN_DIR=$PWD/$bin "$bench" ;;
  esac
done
