#!/usr/bin/env bash
# Remakes fuzz/db (the fixed database the search targets start on) and the seed
# corpora fuzz/corpus/<target>/ from samples/, with the kit of the bin folder given
# (out/main/bin): four records of the field notes built by VJ_CHAIN, their help file
# by KXAIDGEN and their year table by KXANNUAL. The regression inputs are kept.
set -euo pipefail
bindir=$(cd "${1:?usage: make_seeds.sh <bindir>}" && pwd)
repo=$(cd "$(dirname "$0")/.." && pwd)
db=$repo/fuzz/db
corpus=$repo/fuzz/corpus
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
py=/usr/bin/python3
cut='
--8<--
'
mkdir -p "$work/KXFORGE" "$work/DB" "$db"
for p in vj_chain vjjobgen vjpacker vjpluck vjorderc vjordern vjfusec vjfusen vjtallyc vjtallyn \
         vjwhere levdump vjsetup kxcmd kxaidgen kxannual; do
  ln -s "$bindir/$p" "$work/KXFORGE/$p"
done
cd "$work/KXFORGE"
export KX_DRIVES="C=$work" KX_PATH="" COMSPEC=""
cp "$repo/samples/DEMO.SCR" DB.SCR
cp "$repo/samples/STOPWORD.LST" .
sed 's/DEMO/DB/g' "$repo/samples/DEMO.TMP" > ../DB/DB.TMP
# The first four records of the first notes file.
awk '{ print } /^\{EOR\}/ { if (++n == 4) exit }' "$repo/samples/NOTES1.TAG" > DB.TAG
printf 'DB.TAG\r\n' > DB.INF
./vj_chain DB.INF '\DB\DB' DB.SCR > BUILD.LOG 2>&1 || { tail -20 BUILD.LOG; exit 1; }

for n in 0 1 2 3 4; do printf 'Help on index field %d.\r\nSecond line.\r\n' "$n" > "HELP$n.TXT"; done
printf 'The field notes database.\r\nSearch it by title, site, year, observer or notes.\r\n' > HELP.TXT
./kxaidgen HELP '\DB\DB.HLP' > /dev/null
./vjpluck '\DB\DB.VJD' DB.SCR 2 > /dev/null
records=$(( $(stat -c %s XTRACTED.TXT) / 40 ))
{
  printf '%d 7 1987\r\n' "$records"
  for ((i = 0; i < records; i++)); do
    line=......., line=${line:0:$i}'*'${line:$((i + 1))}; printf '%s\r\n' "${line:0:7}"
  done
} > YEARS.DAT
printf '\\DB\\DB\r' | ./kxannual > /dev/null

# The kit names its files in either case; the copies are upper case.
for f in DB.LV1 DB.LV2 DB.LV3 DB.LV4 DB.VJD DB.HLP DB.YRS DB.TMP; do
  cp "$work/DB/$(ls "$work/DB" | grep -ixF "$f")" "$db/$f"
done
cp DB.CFG DB.SCR XTRACTED.TXT STOPWORD.LST "$db/"
cp SIZE.TXT "$db/DB.ADR"   # VJWHERE's level addresses, as the build job names them

seed() {  # seed <target> <name> <bytes from stdin>
  mkdir -p "$corpus/$1"
  cat > "$corpus/$1/$2"
}
seed script db.scr < DB.SCR
seed script pkgs.scr < "$repo/samples/dpkgtag/PKGS.SCR"
seed vjd db.vjd < "$db/DB.VJD"
{ cat DB.SCR; printf '%s' "$cut"; printf 'TEXT.TAG\r\n'; printf '%s' "$cut"; cat DB.TAG; } | seed vjpacker notes
seed vjverify notes.tag < DB.TAG
seed lv4 db.lv4 < "$db/DB.LV4"
{ cat "$db/DB.TMP"; printf '%s' "$cut"; cat "$db/DB.ADR"; } | seed vjsetup db
{ printf 'DB.HLP'; printf '%s' "$cut"; cat HELP.TXT; printf '%s' "$cut"; cat HELP0.TXT; printf '%s' "$cut"; cat HELP1.TXT; } |
  seed kxaidgen help
seed kxannual years.dat < YEARS.DAT
seed kxpick kxpick.mnu < "$repo/samples/KXPICK.MNU"
seed kxpick kxtools.mnu < "$repo/samples/KXTOOLS.MNU"
printf 'CLS\r\nIF EXIST A GOTO END\r\nDEL NONE.TXT\r\n:END\r\nCLS > OUT.TXT\r\nIF EXIST OUT.TXT DEL OUT.TXT\r\n' | seed kxcmd goto.bat
printf '@ECHO\r\n%%1 %%2 %%%%\r\nX:\r\nC:\r\nGOTO MISSING\r\n' | seed kxcmd params.bat
printf 'CLS >> LOG.TXT\r\nLOG.BAT\r\n' | seed kxcmd chain.bat
printf '\033[A\033[1;5C\033OP\033[15~' | seed decode_input keys
printf '\033[<0;10;5M\033[<0;10;5m\033[<64;1;1M' | seed decode_input mouse
printf 'ab\303\251\342\226\221\033x\033' | seed decode_input text
seed kxl_cfg db.cfg < DB.CFG
for i in 0 1 2 3; do
  f=$(echo "DB.LV1 DB.LV2 DB.LV3 DB.VJD" | cut -d' ' -f$((i + 1)))
  { printf "\\x0$i"; cat "$db/$f"; } | seed kxl_levels "$(echo "$f" | tr 'A-Z.' 'a-z_')"
done
seed kxl_help db.hlp < "$db/DB.HLP"
seed kxl_years db.yrs < "$db/DB.YRS"
# A set file of the search program's own form, with the stamps the fuzz drive gives
# every file (1 January 1994, 00:00).
{
  printf 'KXLOCATE SEARCH SET FILE\n'
  for f in LV1 LV2 LV3 VJD; do printf 'C:\\DB\\DB.%s  01/01/94  00:00  %d bytes\n' "$f" "$(stat -c %s "$db/DB.$f")"; done
  printf '"TITLE       " 0 0 "SPRING                 " "NULL" 3 0 1 0 0 0 0 0 \n'
  printf '"YEAR        " 2 2 "                   1987" "                   1992" 1 12 2 0 0 0 2 0 \n'
} | seed kxl_setfile query.set
# A dBASE table with each field kind and a memo.
$py - "$corpus/vjlabelr" <<'PY'
import os, sys, dbf, tempfile
out = sys.argv[1]
os.makedirs(out, exist_ok=True)
d = tempfile.mkdtemp()
t = dbf.Table(os.path.join(d, 'T.DBF'), 'NAME C(12); COUNT N(5,1); SEEN D; OK L; NOTE M', dbf_type='db3')
t.open(dbf.READ_WRITE)
t.append(('Heron', 12.5, dbf.Date(1990, 5, 1), True, 'grey heron at the sluice'))
t.append(('Otter', 0, None, False, ''))
t.close()
parts = [open(os.path.join(d, n), 'rb').read() for n in ('T.DBF', 'T.DBT')]
open(os.path.join(out, 'table'), 'wb').write(parts[0] + b'\n--8<--\n' + parts[1])
PY
echo "fuzz/db and the seeds of fuzz/corpus remade."
