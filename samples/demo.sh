#!/usr/bin/env bash
# The demo: builds two databases with the build driver VJ_CHAIN in a kit folder
# \KXFORGE\ of a DOS drive C under out/demo: this machine's own package list
# (/var/lib/dpkg/status) and the sample field notes of samples/, each with its
# database help file, and the search program's help beside the programs; then
# opens the package list in the search program KXLOCATE when standard input and
# output are a terminal (otherwise it prints the commands that do).
#
# A second run rebuilds only what the demo itself makes: programs, menus and
# sample files are replaced when they changed, a database is built again only
# when one of its inputs changed (so search sets saved against it still load),
# and every other file of the drive (saved search sets, output files) stays.
#
# Usage: samples/demo.sh <bindir> [<demo folder>]      (the folder defaults to out/demo)
# KX_DEMO_STATUS names another package status file to convert.
set -euo pipefail
bindir=$(cd "${1:?usage: demo.sh <bindir> [<demo folder>]}" && pwd)
repo=$(cd "$(dirname "$0")/.." && pwd)
demo=${2:-$repo/out/demo}
status_file=${KX_DEMO_STATUS:-/var/lib/dpkg/status}

# The programs that VJ_CHAIN runs to build a database, and the rest of the kit.
builders="vj_chain vjpacker vjpluck vjorderc vjordern vjfusec vjfusen vjtallyc vjtallyn vjwhere vjsetup"
kit_programs="$builders vjjobgen levdump vjverify vjlabelr kxaidgen kxannual kxcmd"
missing=""
for p in $kit_programs kxlocate kxpick dpkgtag KXLOCATE.HLP; do
  [ -e "$bindir/$p" ] || missing="$missing $p"
done
if [ -n "$missing" ]; then
  echo "The programs are not complete in $bindir; missing:$missing"
  exit 1
fi

# Copies a file unless the target already holds the same bytes, so that an
# unchanged input keeps its date and does not make its database look stale. The
# copy is renamed over the target: a program of the kit folder that is running
# (a search left open in another terminal) cannot be written over ("Text file
# busy"), but it can be replaced, and it goes on running from the old file.
put() {
  cmp -s "$1" "$2" 2>/dev/null && return
  cp "$1" "$2.part" && mv -f "$2.part" "$2"
}

# New copies of the files the demo makes are written in a scratch folder (drive T
# for the programs) and put in place by put: a run that changes nothing leaves
# every file and folder of the demo with its date.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Drive C of the demo is the demo folder: the kit lives and works in C:\KXFORGE
# (the build driver's children write their work and error files there), each
# database goes to a folder of its own (\DB the package list, \DEMO the field notes).
mkdir -p "$demo/KXFORGE" "$demo/DB" "$demo/DEMO"
kit=$demo/KXFORGE
for p in $kit_programs kxlocate kxpick; do put "$bindir/$p" "$kit/$p"; done
# KXLOCATE looks for its help in its own folder.
put "$bindir/KXLOCATE.HLP" "$kit/KXLOCATE.HLP"
for f in STOPWORD.LST KXPICK.MNU KXTOOLS.MNU SEARCH.BAT REBUILD.BAT LEVELS.BAT DEMO.SCR DEMO.INF NOTES1.TAG \
         NOTES2.TAG; do
  put "$repo/samples/$f" "$kit/$f"
done
put "$repo/samples/DEMO.TMP" "$demo/DEMO/DEMO.TMP"
put "$repo/samples/dpkgtag/PKGS.SCR" "$kit/PKGS.SCR"
put "$repo/samples/dpkgtag/PKGS.TMP" "$demo/DB/PKGS.TMP"
printf 'PKGS.TAG\r\n' > "$scratch/PKGS.INF"; put "$scratch/PKGS.INF" "$kit/PKGS.INF"

export KX_DRIVES="C=$demo"
# The command interpreter is KXCMD next to VJ_CHAIN in the kit folder.
unset COMSPEC
cd "$kit"

# The package list, read through a second drive H that shows the status file's folder.
pkgs=0
if [ -r "$status_file" ]; then
  status_dir=$(cd "$(dirname "$status_file")" && pwd)
  if KX_DRIVES="C=$demo;H=$status_dir;T=$scratch" "$bindir/dpkgtag" "H:\\$(basename "$status_file")" 'T:\PKGS.TAG' \
       > /dev/null; then
    put "$scratch/PKGS.TAG" PKGS.TAG
    pkgs=1
  fi
fi
[ "$pkgs" = 1 ] || echo "No package list at $status_file: the package list database is not built."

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

# build <what> <inf> <db_name> <script> <tagged files...>: VJ_CHAIN builds the
# database unless its files are there and newer than every input.
build() {
  local what=$1 inf=$2 db=$3 scr=$4
  shift 4
  local tmp cfg f stale=0
  tmp=$(host_of "$db.TMP")
  # The configuration file is named on the first line of the temporary configuration file.
  cfg=$(head -n 1 "$tmp" | tr -d '\r')
  for f in "$db.VJD" "$db.LV1" "$db.LV2" "$db.LV3" "$db.LV4" "$cfg"; do
    [ -e "$(host_of "$f")" ] || stale=1
  done
  if [ "$stale" = 0 ]; then
    for f in "$inf" "$scr" "$@" STOPWORD.LST $builders; do
      [ "$(host_of "$f")" -nt "$(host_of "$cfg")" ] && stale=1
    done
    [ "$tmp" -nt "$(host_of "$cfg")" ] && stale=1
  fi
  echo
  if [ "$stale" = 0 ]; then
    echo "The database of $what is up to date:"
  else
    echo "C:\\KXFORGE> VJ_CHAIN $inf $db $scr"
    local status=0
    local log=${db##*\\}.LOG
    ./vj_chain "$inf" "$db" "$scr" > "$log" 2>&1 || status=$?
    local errs
    errs=$(ls VJ*.ERR 2>/dev/null || true)
    if [ "$status" -ne 0 ] || [ -n "$errs" ] || [ ! -e "$(host_of "$cfg")" ]; then
      echo "The build of $what stopped (exit code $status). The end of its screen ($kit/$log):"
      tail -n 15 "$log"
      for f in $errs; do echo "--- $f"; cat "$f"; echo; done
      exit 1
    fi
    echo "Built the database of $what:"
  fi
  for f in "$db.VJD" "$db.LV1" "$db.LV2" "$db.LV3" "$db.LV4" "$cfg"; do
    printf '  %-20s %9s bytes  %s\n' "$(dos_of "$f")" "$(stat -c %s "$(host_of "$f")")" "$(host_of "$f")"
  done
}

# help <texts prefix> <help file>: the database's help file, made by KXAIDGEN from
# the help texts of samples/ (a drive S shows that folder), put in place only when
# it changed.
help() {
  local host
  host=$(host_of "${2#C:}")
  KX_DRIVES="C=$demo;S=$repo/samples;T=$scratch" ./kxaidgen "S:\\$1" 'T:\HELP.HLP' > /dev/null
  put "$scratch/HELP.HLP" "$host"
  printf '  %-20s %9s bytes  %s\n' "$2" "$(stat -c %s "$host")" "$host"
}

build "the sample field notes of samples/" DEMO.INF '\DEMO\DEMO' DEMO.SCR NOTES1.TAG NOTES2.TAG
help 'help\DEMO' 'C:\DEMO\DEMO.HLP'
if [ "$pkgs" = 1 ]; then
  build "the packages installed on this machine ($status_file)" PKGS.INF '\DB\PKGS' PKGS.SCR PKGS.TAG
  help 'help\PKGS' 'C:\DB\PKGS.HLP'
fi
echo
echo "The kit's screens of each build are in $kit/<name>.LOG."

# The search program opens a database through its configuration file's name
# without the extension, with the database files on drive C.
run="cd '$kit' && KX_DRIVES='C=$demo'"
echo "The menu launcher:          $run ./kxpick KXPICK.MNU"
echo "Search the field notes:     $run ./kxlocate DEMO C"
[ "$pkgs" = 1 ] && echo "Search the package list:    $run ./kxlocate '\\DB\\PKGS' C"
echo "Saved search sets and output files go to C:\\KXFORGE, that is $kit."
if [ -t 1 ] && [ -t 0 ]; then
  echo "Opening the $([ "$pkgs" = 1 ] && echo package list || echo field notes) in KXLOCATE (F1 help, Q quits)..."
  sleep 1
  if [ "$pkgs" = 1 ]; then ./kxlocate '\DB\PKGS' C; else ./kxlocate DEMO C; fi
fi
