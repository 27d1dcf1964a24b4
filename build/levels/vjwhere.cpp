// VJWHERE: lists the level summary db_name.LV4 as the text file SIZE.TXT (its
// ADR file), one line of six numbers per index, for the configuration maker.
#include <cstdio>
#include <string>

#include "build/common/kit.h"
#include "build/common/terms.h"
#include "build/levels/sizetext.h"
#include "platform/console.h"
#include "platform/dosfs.h"

// Lists a binary level summary as text. The run checks its two arguments, opens the input and then
// the output, and turns each 18-byte record into one line through GetLV4 and WhereLine. Failures
// go to WriteError with code 1 for the command line, 2 for the input and 3 for the output.
static const char kBanner[] =
    "VJWHERE v 1.0:  Reads db_name.LV4 file and generates the db_name.ADR file.      \n\n ";
static const char kUsage[] =
    "\nVJWHERE Command Line Format:\n     \n     VJWHERE  LV4_filename ADR_filename <ENTER>\n"
    "     \n         LV4_filename:  Name of file containing binary address     \n"
    "                        information about data base.     \n"
    "                        This file is produced by as part of the     \n"
    "                        data base building process.      \n"
    "                        Default name:  db_name.LV4\n     \n"
    "         ADR_filename:  Name of the file containing ASCII address     \n"
    "                        information about data base.     \n"
    "                        This file is read by VJSETUP.EXE, which     \n"
    "                        combines it with db_name.TMP to make db_name.CFG.     \n"
    "                        Default name:  db_name.ADR\n     \n";

int main(int argc, char** argv) {
  kit::KitProgram prog;
  prog.name = "VJWHERE";
  kit::SetKitProgram(prog);
  kit::KitStart(argc, argv, kBanner, kUsage);
  if (argc - 1 != 2) kit::WriteError(1, "\nCOMMAND LINE ERROR.");
  const std::string lv4_name = argv[1];
  const std::string adr_name = argv[2];

  FILE* in = plat::dos_fopen(lv4_name, "rb");
  if (!in) kit::WriteError(2, kit::Fill("CANNOT OPEN INPUT FILE %s", {lv4_name}));
  FILE* out = plat::dos_fopen(adr_name, "w");
  if (!out) kit::WriteError(3, kit::Fill("CANNOT OPEN OUTPUT FILE %s", {adr_name}));
  plat::con_write(kit::Fill("\nReading %s.", {lv4_name}));
  plat::con_write(kit::Fill("\nWriting %s.\n", {adr_name}));

  unsigned char rec[kit::kLV4Size];
  bool written = true;
  while (std::fread(rec, 1, sizeof rec, in) == sizeof rec)
    written = plat::text_puts(out, levels::WhereLine(kit::GetLV4(rec))) && written;
  std::fclose(in);
  // A SIZE.TXT cut short by a full disk would only show up later as a missing
  // index; the file did open, so the fault is named as the failed write it is.
  if (std::fclose(out) != 0 || !written)
    kit::WriteError(4, kit::Fill("ERROR WRITING OUTPUT FILE %s", {adr_name}));
  plat::con_goto(24, 0);
  plat::con_flush();
  return 0;
}
