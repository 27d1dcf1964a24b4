// VJJOBGEN, the build job writer: reads a database's script and writes the batch
// job INDEX.BAT, which runs the same build as the driver from the command interpreter.
// It owns the text of INDEX.BAT.
#include <cctype>
#include <cstdio>
#include <string>

#include "build/common/kit.h"
#include "platform/console.h"
#include "platform/dosfs.h"

namespace {

kit::KitProgram Program() {
  kit::KitProgram p;
  p.name = "VJJOBGEN";
  return p;
}

const char kBanner[] =
    "VJJOBGEN v 2.1:  Reads db_name.SCR file.   \n"
    "                 Generates INDEX.BAT file for the data base.    \n\n";
const char kUsage[] =
    "\nVJJOBGEN command line format:\n     \n"
    "   VJJOBGEN SCR_file <ENTER>\n     \n"
    "       SCR_file:     Name of the script file for the data base.     \n"
    "                     Default name:  db_name.SCR\n     \n";

const char kMsgCommandLine[] = "\nCOMMAND LINE ERROR.";
const char kMsgIndexFile[] = "\nINDEX file %s cannot be opened. \n";

// The job's text; "\n" is written as CR LF. The head deletes only this database's
// level files (%2.LV?): "DEL *.LV*" would take every other database's index in the
// folder with it.
const char* const kHead[] = {"CLS\n", "DEL %2.LV?\n", "DEL SIZE.TXT\n", "DEL XTRACTED.TXT\n\n",
                             "\\KXFORGE\\VJPACKER  %1 %2 %3\n",
                             "IF EXIST \\KXFORGE\\VJPACKER.ERR GOTO EXIT\n\n"};
const char kPluckLine[] = "\\KXFORGE\\VJPLUCK %2.VJD  %3  ";  // the field number follows
const char kPluckTest[] = "IF EXIST \\KXFORGE\\VJPLUCK.ERR GOTO EXIT\n";
// Sort, merge and count of one field: [0] character programs, [1] numeric (types N, n).
const char* const kFieldBlock[2][6] = {
    {"\\KXFORGE\\VJORDERC\n", "DEL XTRACTED.TXT\n\n", "\\KXFORGE\\VJFUSEC\n", "DEL SORTED.TXT\n",
     "\\KXFORGE\\VJTALLYC 1000 %2\n", "DEL MERGED.TXT\n\n"},
    {"\\KXFORGE\\VJORDERN\n", "DEL XTRACTED.TXT\n\n", "\\KXFORGE\\VJFUSEN\n", "DEL SORTED.TXT\n",
     "\\KXFORGE\\VJTALLYN 1000 %2\n", "DEL MERGED.TXT\n\n"}};
const char* const kTail[] = {"\\KXFORGE\\LEVDUMP %2 >SIZE.TXT\n",
                             "\\KXFORGE\\VJSETUP %2.TMP SIZE.TXT\n\n", ":EXIT\n"};

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  kit::SetKitProgram(Program());
  kit::KitStart(argc, argv, kBanner, kUsage);
  if (argc - 1 != 1) kit::WriteError(1, kMsgCommandLine);
  std::string scr_name = Upper(argv[1]);
  const std::string ind_name = "INDEX.BAT";

  plat::con_write(kit::Fill("\nReading %s.", {scr_name}));
  kit::df_struct* DF = kit::AllocFieldTable();
  if (!DF) kit::ScriptError(kit::ScriptReader::JobGen, kit::ScriptFault::NoMemory, scr_name);
  FILE* scr = plat::dos_fopen(scr_name, "rb");
  if (!scr) kit::ScriptError(kit::ScriptReader::JobGen, kit::ScriptFault::CannotOpen, scr_name);
  plat::con_write(kit::Fill("\nReading %s.", {scr_name}));
  kit::ScriptResult r = kit::ReadScript(scr, DF, kit::ScriptOptionsFor(kit::ScriptReader::JobGen));
  std::fclose(scr);
  if (r.fault != kit::ScriptFault::None) kit::ScriptError(kit::ScriptReader::JobGen, r, scr_name);
  int TotFld = r.count;
  kit::ScriptResult checked = kit::CheckFields(kit::ScriptReader::JobGen, DF, TotFld);
  if (checked.fault != kit::ScriptFault::None) kit::ScriptError(kit::ScriptReader::JobGen, checked, scr_name);

  FILE* ind = plat::dos_fopen(ind_name, "w");
  if (!ind) kit::WriteError(5, kit::Fill(kMsgIndexFile, {ind_name}));
  plat::con_write(kit::Fill("\nWriting %s.", {ind_name}));

  std::string job;
  for (const char* s : kHead) job += s;
  for (int i = 0; i < TotFld; ++i) {
    if (DF[i].Index == 0) continue;  // any other value means indexed
    job += kPluckLine + kit::Num(DF[i].Num) + "\n";
    job += kPluckTest;
    int numeric = (DF[i].Type == 'N' || DF[i].Type == 'n') ? 1 : 0;
    for (const char* s : kFieldBlock[numeric]) job += s;
  }
  for (const char* s : kTail) job += s;
  // A job cut short by a full disk would end early without a word: report it.
  bool written = plat::text_puts(ind, job);
  if (std::fclose(ind) != 0 || !written) kit::WriteError(5, kit::Fill(kMsgIndexFile, {ind_name}));
  kit::FreeFieldTable(DF);
  plat::con_flush();
  return 0;
}
