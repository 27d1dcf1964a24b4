#!/usr/bin/env bash
# The demo: packs the sample field notes into a data file on a fresh DOS drive
# under out/demo and says what it wrote. Usage: samples/demo.sh <bindir>
set -euo pipefail
bindir=$(cd "${1:?usage: demo.sh <bindir>}" && pwd)
repo=$(cd "$(dirname "$0")/.." && pwd)
demo=$repo/out/demo

# Drive C of the demo is out/demo: the kit works in C:\KXFORGE, the database goes to C:\DEMO.
rm -rf "$demo"
mkdir -p "$demo/KXFORGE" "$demo/DEMO"
cp "$repo"/samples/DEMO.SCR "$repo"/samples/DEMO.INF "$repo"/samples/DEMO.TMP \
   "$repo"/samples/STOPWORD.LST "$repo"/samples/NOTES*.TAG "$demo/KXFORGE/"
export KX_DRIVES="C=$demo"

cd "$demo/KXFORGE"
echo "KX_DRIVES=$KX_DRIVES"
echo "C:\\KXFORGE> VJPACKER DEMO.INF \\DEMO\\DEMO DEMO.SCR"
status=0
"$bindir/vjpacker" DEMO.INF '\DEMO\DEMO' DEMO.SCR || status=$?
if [ "$status" -ne 0 ] || [ -e VJPACKER.ERR ]; then
  echo "The packer failed (exit code $status); its error file says:"
  cat VJPACKER.ERR 2>/dev/null || true
  exit 1
fi
size=$(stat -c %s "$demo/DEMO/DEMO.VJD")
echo
echo "Wrote C:\\DEMO\\DEMO.VJD ($demo/DEMO/DEMO.VJD), $size bytes,"
echo "from the tagged text files listed in C:\\KXFORGE\\DEMO.INF and the script DEMO.SCR."
