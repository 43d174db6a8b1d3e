#!/usr/bin/env bash
# make run: cvclient against a demo board. cvserver serves two folders of the build as the
# board's drives (C: a disk with Cyrillic names among its files, A: a flash disk with its
# protection tool) on a pseudo-terminal linked as COM1; the client's device directory and
# registry live in the same private folder. When the client exits, the server is stopped.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
bin=$root/build/default/bin
demo=$root/build/demo
board=$demo/board

for program in cvserver cvclient cvclient-seed-settings; do
  [ -x "$bin/$program" ] || { echo "run-demo: $bin/$program is missing (make build)" >&2; exit 1; }
done

# The board is made once; what the user changes on it stays for the next run.
if [ ! -d "$board" ]; then
  mkdir -p "$board/c/DOS" "$board/c/UTIL" "$board/c/Документы/Отчеты" "$board/c/TEMP" \
           "$board/a/FDTOOL" "$board/a/DATA"
  printf '@ECHO OFF\r\nPATH C:\\DOS;C:\\UTIL\r\nCV.EXE\r\n' > "$board/c/AUTOEXEC.BAT"
  printf 'FILES=30\r\nBUFFERS=20\r\n' > "$board/c/CONFIG.SYS"
  printf 'Демонстрационная плата Corvane.\r\n' > "$board/c/Прочти меня.txt"
  printf 'MS-DOS compatible utilities\r\n' > "$board/c/DOS/README.TXT"
  head -c 20000 /dev/zero | tr '\0' 'D' > "$board/c/DOS/EDIT.HLP"
  printf 'Отчет за квартал: всё в порядке.\r\n' > "$board/c/Документы/Отчеты/Квартал 1.txt"
  printf 'План работ\r\n1. Проверить связь\r\n2. Обновить сервер\r\n' > "$board/c/Документы/План.txt"
  cat > "$board/c/UTIL/HELLO.EXE" <<'EOF'
#!/bin/sh
echo "Hello from the demo board."
echo "Press Enter to finish."
read answer
echo "Bye."
EOF
  cat > "$board/c/UTIL/ASK.EXE" <<'EOF'
#!/bin/sh
echo "╔══════════════════════════════╗"
echo "║  Демонстрационная плата      ║"
echo "╚══════════════════════════════╝"
printf 'Как вас зовут? '
read name
echo "Здравствуйте, $name!"
EOF
  chmod +x "$board/c/UTIL/HELLO.EXE" "$board/c/UTIL/ASK.EXE"
  printf 'flash-disk protection tool of the demo board\r\n' > "$board/a/FDTOOL/fdtool.exe"
  printf '2024-01-01 12:00 start\r\n' > "$board/a/DATA/LOG.TXT"
fi
mkdir -p "$demo/dosdevices"

export CORVANE_DOSDEVICES=$demo/dosdevices
export CORVANE_REGISTRY=$demo/HKLM.reg

# The board's flash tool and the keys it takes, in the client's settings before its first
# start, so that the protection commands work at once; values already there (the user's) stay.
flash_tool='A:\FDTOOL\fdtool.exe'
if ! "$bin/cvclient-seed-settings" "ServerFlashDiskUtil=$flash_tool" \
       ServerFlashDiskUtilProtect=PROTECT ServerFlashDiskUtilUnProtect=UNPROTECT; then
  echo "run-demo: the flash tool's settings were not written; set them in the settings window" >&2
fi

# --stay: after "Остановить сервер" the board offers the handshake again, as a board that is
# restarted would.
coproc SERVER { exec "$bin/cvserver" --pty --link COM1 --drive "C=$board/c" --drive "A=$board/a" \
                     --flash A --flash-tool "$flash_tool" --stay --log "$demo/server.log"; }
server=$SERVER_PID
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true' EXIT
# The first line is the pseudo-terminal's path: from then on COM1 leads to the server.
if ! read -r -t 10 line <&"${SERVER[0]}"; then
  echo "run-demo: cvserver did not start (see above)" >&2
  exit 1
fi
echo "run-demo: demo board on $line (COM1), log in $demo/server.log"
"$bin/cvclient"
