#!/usr/bin/env bash
# The demo: builds a database with the build driver VJ_CHAIN in a kit folder
# \KXFORGE\ on a fresh DOS drive under out/demo, from this machine's own package
# list (/var/lib/dpkg/status), or from the sample field notes where that list is
# absent, and says where the database is; then opens it in the search program
# KXLOCATE when standard output is a terminal (otherwise it prints the command that
# does). Usage: samples/demo.sh <bindir>
set -euo pipefail
bindir=$(cd "${1:?usage: demo.sh <bindir>}" && pwd)
repo=$(cd "$(dirname "$0")/.." && pwd)
demo=$repo/out/demo

kit_programs="vj_chain vjjobgen vjpacker vjpluck vjorderc vjordern vjfusec vjfusen vjtallyc vjtallyn
              vjwhere levdump vjsetup kxcmd"
missing=""
for p in $kit_programs; do
  [ -x "$bindir/$p" ] || missing="$missing $p"
done
if [ -n "$missing" ]; then
  echo "The kit is not complete in $bindir; missing:$missing"
  exit 1
fi

# Drive C of the demo is out/demo: the kit lives and works in C:\KXFORGE (the build
# driver's children write their work and error files there), the database goes
# to a folder of its own.
rm -rf "$demo"
mkdir -p "$demo/KXFORGE" "$demo/DB" "$demo/DEMO"
for p in $kit_programs; do cp "$bindir/$p" "$demo/KXFORGE/"; done
cp "$repo/samples/STOPWORD.LST" "$demo/KXFORGE/"
# The menu launcher and its two menus start the search program and the kit's tools
# from the kit folder; the field notes' sources are there for the tools menu's rebuild.
for p in kxlocate kxpick; do [ -x "$bindir/$p" ] && cp "$bindir/$p" "$demo/KXFORGE/"; done
cp "$repo"/samples/KXPICK.MNU "$repo"/samples/KXTOOLS.MNU "$demo/KXFORGE/"
cp "$repo"/samples/DEMO.SCR "$repo"/samples/DEMO.INF "$repo"/samples/NOTES*.TAG "$demo/KXFORGE/"
cp "$repo"/samples/DEMO.TMP "$demo/DEMO/"
export KX_DRIVES="C=$demo"
# The command interpreter is KXCMD next to VJ_CHAIN in the kit folder.
unset COMSPEC

cd "$demo/KXFORGE"
status_file=/var/lib/dpkg/status
made=0
if [ -r "$status_file" ]; then
  # The package list is read through a second drive that shows the whole host.
  if KX_DRIVES="C=$demo;H=/" "$bindir/dpkgtag" 'H:\var\lib\dpkg\status' 'C:\KXFORGE\PKGS.TAG'; then
    # VJ_CHAIN hands db_name.TMP to the configuration maker: it sits beside the database.
    cp "$repo/samples/dpkgtag/PKGS.SCR" .
    cp "$repo/samples/dpkgtag/PKGS.TMP" "$demo/DB/"
    printf 'PKGS.TAG\r\n' > PKGS.INF
    inf=PKGS.INF db='\DB\PKGS' scr=PKGS.SCR
    what="the packages installed on this machine ($status_file)"
    made=1
  fi
fi
if [ "$made" = 0 ]; then
  echo "No package list at $status_file: building the sample field notes instead."
  inf=DEMO.INF db='\DEMO\DEMO' scr=DEMO.SCR
  what="the sample field notes of samples/"
fi

echo "KX_DRIVES=$KX_DRIVES"
echo "C:\\KXFORGE> VJ_CHAIN $inf $db $scr"
status=0
./vj_chain "$inf" "$db" "$scr" > BUILD.LOG 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
  echo "The build stopped (exit code $status). The end of its screen ($demo/KXFORGE/BUILD.LOG):"
  tail -n 15 BUILD.LOG
  for e in VJ*.ERR; do [ -e "$e" ] && { echo "--- $e"; cat "$e"; echo; }; done
  exit 1
fi

# A DOS path of drive C as the host file, components matched without regard to case
# (the counting programs write the level files' extensions in lower case).
host_of() {
  local dos=$1 path=$demo part found
  case "$dos" in \\*) ;; *) dos="\\KXFORGE\\$dos" ;; esac
  IFS='\' read -r -a parts <<< "${dos#\\}"
  for part in "${parts[@]}"; do
    found=$(ls -a "$path" 2>/dev/null | grep -ixF -- "$part" | head -n 1 || true)
    path="$path/${found:-$part}"
  done
  printf '%s' "$path"
}
dos_of() { case "$1" in \\*) printf 'C:%s' "$1" ;; *) printf 'C:\\KXFORGE\\%s' "$1" ;; esac; }

# The configuration file is named on the first line of the temporary configuration file.
cfg=$(head -n 1 "$(host_of "$db.TMP")" | tr -d '\r')
echo
echo "Built the database of $what:"
for f in "$db.VJD" "$db.LV1" "$db.LV2" "$db.LV3" "$db.LV4" "$cfg"; do
  h=$(host_of "$f")
  printf '  %-20s %9s bytes  %s\n' "$(dos_of "$f")" "$(stat -c %s "$h")" "$h"
done
echo "The kit's screens are in $demo/KXFORGE/BUILD.LOG."

# The search program opens the database through the configuration file's name
# without its extension, with the database files on drive C.
prefix=${cfg%.*}
search_cmd="cd '$demo/KXFORGE' && KX_DRIVES='C=$demo' '$bindir/kxlocate' '$prefix' C"
if [ ! -x "$bindir/kxlocate" ]; then
  echo "The search program kxlocate is not built in $bindir."
  exit 0
fi
[ -x "$bindir/kxpick" ] &&
  echo "The menu launcher: cd '$demo/KXFORGE' && KX_DRIVES='C=$demo' ./kxpick KXPICK.MNU"
if [ -t 1 ] && [ -t 0 ]; then
  echo "Opening it in KXLOCATE (Quit with Q)..."
  sleep 1
  "$bindir/kxlocate" "$prefix" C
  echo "To search it again: $search_cmd"
else
  echo "To search it: $search_cmd"
fi
