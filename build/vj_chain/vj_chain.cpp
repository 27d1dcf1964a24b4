// VJ_CHAIN, the build driver: checks the kit and the script, deletes an earlier
// build's outputs and runs the kit programs in turn, waiting for each, until the
// configuration file is made. It owns the order of the build and its stop rules.
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "build/common/kit.h"
#include "build/common/le.h"
#include "platform/console.h"
#include "platform/dosfs.h"
#include "platform/exec.h"
#include "platform/process.h"

namespace {

kit::KitProgram Program() {
  kit::KitProgram p;
  p.name = "VJ_CHAIN";
  return p;
}

const char kBanner[] =
    "VJ_CHAIN v 2.1:  Reads db_name.SCR file or db_name.TMP file.    \n"
    "                Spawns the KXFORGE programs to build the data base.    \n\n";
const char kUsage[] =
    "\nVJ_CHAIN command line format:\n     \n"
    "     VJ_CHAIN input_filename db_name script_filename <ENTER>\n     \n"
    "         INF_name:  ASCII file containing the path/names of     \n"
    "                    input tagged data files.      \n"
    "                    Default name:  db_name.INF\n     \n"
    "         db_name:   The path\\name_prefix of the data base.  The programs     \n"
    "                    called by VJ_CHAIN.EXE will make db_name.CFG,     \n"
    "                    db_name.VJD, and db_name.LV1 ... LV4.\n     \n"
    "         SCR_name:  Name of the script file for the data base.     \n"
    "                    Default name:  db_name.SCR \n     \n";

// The driver's messages. 5 and 20 to 24 are ours: the build must not go on, or be
// taken for done, after a step that did not run or did not succeed.
const char kMsgCommandLine[] = "\nCOMMAND LINE ERROR.";
const char kMsgWrongFolder[] =
    "\nVJ_CHAIN must run in the \\KXFORGE\\ directory; the current directory is %s. \n";
const char kMsgMissingProgram[] = "\nKXFORGE program %s cannot be opened. \n";
const char kMsgMissingData[] = "\nData file %s cannot be opened. \n";
const char kMsgCannotStart[] = "\nKXFORGE program %s cannot be started: %s. \n";
const char kMsgStepFailed[] = "\nKXFORGE program %s failed with exit code %s; the build is stopped. \n";
const char kMsgNoConfig[] = "\nThe configuration file %s was not made; the build is stopped. \n";
const char kMsgCommandFailed[] = "\nThe command interpreter cannot run %s: %s. \n";
const char kMsgCannotDelete[] = "\nOld level file %s cannot be deleted. \n";

// The ten programs that must be in the kit folder, in the order they are checked.
const char* const exe_names[] = {"VJPACKER.EXE", "VJPLUCK.EXE", "VJORDERC.EXE", "VJORDERN.EXE",
                                 "VJFUSEC.EXE",  "VJFUSEN.EXE", "VJTALLYC.EXE", "VJTALLYN.EXE",
                                 "VJWHERE.EXE",  "VJSETUP.EXE"};

struct Child {
  const char* path;   // started by this DOS path
  const char* argv0;  // the name it is given as its own
};
const Child kPacker = {"\\KXFORGE\\VJPACKER.EXE", "VJPACKER"};
const Child kPluck = {"\\KXFORGE\\VJPLUCK.EXE", "VJPLUCK"};
const Child kWhere = {"\\KXFORGE\\VJWHERE.EXE", "VJWHERE"};
const Child kSetup = {"\\KXFORGE\\VJSETUP.EXE", "VJSETUP"};
// Sort, merge and count: [0] the character programs, [1] the numeric ones (types N, n).
const Child kSort[2] = {{"\\KXFORGE\\VJORDERC.EXE", "VJORDERC"}, {"\\KXFORGE\\VJORDERN.EXE", "VJORDERN"}};
const Child kMerge[2] = {{"\\KXFORGE\\VJFUSEC.EXE", "VJFUSEC"}, {"\\KXFORGE\\VJFUSEN.EXE", "VJFUSEN"}};
const Child kCount[2] = {{"\\KXFORGE\\VJTALLYC.EXE", "VJTALLYC"}, {"\\KXFORGE\\VJTALLYN.EXE", "VJTALLYN"}};

const char* const kLevelExt[] = {".LV1", ".LV2", ".LV3", ".LV4"};

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

void Show(const std::string& text) { plat::con_write(text); }

// A DOS command through the command interpreter. A DEL that finds nothing is harmless;
// an interpreter that cannot run the command ends the build.
void RunDos(const std::string& command) {
  plat::ExecStatus st = plat::run_command(command);
  if (!st.ran()) kit::WriteError(23, kit::Fill(kMsgCommandFailed, {command, std::strerror(st.error)}));
  if (st.exit_code != 0)
    kit::WriteError(23, kit::Fill(kMsgCommandFailed, {command, "exit code " + kit::Num(st.exit_code)}));
}

// Starts a child and waits; returns its exit code. A child that cannot be started ends the build.
int RunChild(const Child& c, const std::vector<std::string>& args) {
  std::vector<std::string> argv{c.argv0};
  argv.insert(argv.end(), args.begin(), args.end());
  plat::ExecStatus st = plat::exec_wait(c.path, argv);
  if (!st.ran()) kit::WriteError(20, kit::Fill(kMsgCannotStart, {c.path, std::strerror(st.error)}));
  return st.exit_code;
}

void RequireSuccess(const Child& c, int exit_code) {
  if (exit_code != 0) kit::WriteError(21, kit::Fill(kMsgStepFailed, {c.path, kit::Num(exit_code)}));
}

// ---- The closing line ------------------------------------------------------------
// The last child clears the screen as every kit program does at its start, and what
// the steps showed scrolls away: one line after the job says how it ended, where
// the user's next prompt finds it.

const char kMsgBuilt[] = "\nData base %s built: %s records, %s indexes, %s seconds.\n";
const char kMsgStoppedAt[] = "\nThe build of %s stopped at %s: %s\n";

const auto g_start = std::chrono::steady_clock::now();

// The records of the data file, counted by their headers: NumFldsInRec, then
// 4 bytes a field whose Len values give the data that follows.
long CountRecords(const std::string& vjd_name) {
  FILE* f = plat::dos_fopen(vjd_name, "rb");
  if (!f) return 0;
  long records = 0;
  unsigned char head[4];
  std::vector<unsigned char> hdr;
  while (std::fread(head, 1, 2, f) == 2) {
    const int16_t n = kit::get16(head);
    if (n < 0) break;
    hdr.resize(4 * static_cast<size_t>(n));
    if (n > 0 && std::fread(hdr.data(), 1, hdr.size(), f) != hdr.size()) break;
    long data = 0;
    for (int i = 0; i < n; ++i) data += kit::get16(&hdr[4 * static_cast<size_t>(i) + 2]);
    if (data < 0 || std::fseek(f, data, SEEK_CUR) != 0) break;
    ++records;
  }
  std::fclose(f);
  return records;
}

void ShowBuilt(const std::string& db_name, const kit::df_struct* DF, int TotFld) {
  int indexes = 0;
  for (int i = 0; i < TotFld; ++i) indexes += DF[i].Index != 0;
  const long seconds = static_cast<long>(
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - g_start).count());
  Show(kit::Fill(kMsgBuilt, {db_name, kit::Num(CountRecords(db_name + ".VJD")), kit::Num(indexes),
                             kit::Num(seconds)}));
}

// The stopping program's message is its error file less the first line, which
// only names the program: its lines joined into one.
void ShowStoppedAt(const std::string& db_name, const char* err_name) {
  std::string program = err_name;
  program = program.substr(0, program.find('.'));
  std::string message;
  if (FILE* f = plat::dos_fopen(err_name, "r")) {
    std::string line;
    while (plat::text_getline(f, line)) {
      const size_t b = line.find_first_not_of(" \t");
      if (b == std::string::npos) continue;
      line = line.substr(b, line.find_last_not_of(" \t") + 1 - b);
      if (message.empty() && line.compare(0, 9, "ERROR IN ") == 0) continue;
      message += (message.empty() ? "" : " ") + line;
    }
    std::fclose(f);
  }
  Show(kit::Fill(kMsgStoppedAt, {db_name, program, message}));
}

// A program that left its error file has shown its own message; the build ends
// with the closing line that repeats it. The children write it into the current
// directory, which is the kit folder.
void StopOnErrorFile(const char* err_name, const std::string& db_name) {
  if (!plat::file_exists(err_name)) return;
  ShowStoppedAt(db_name, err_name);
  plat::con_flush();
  plat::exit_process(1);
}

// The configuration file's name is the first token of the temporary configuration file.
std::string ConfigName(const std::string& tmp_name) {
  FILE* f = plat::dos_fopen(tmp_name, "rb");
  if (!f) return "";
  std::string tok;
  int c;
  while ((c = plat::text_getc(f)) != EOF && std::isspace(c)) {
  }
  while (c != EOF && !std::isspace(c)) {
    tok += static_cast<char>(c);
    c = plat::text_getc(f);
  }
  std::fclose(f);
  return tok;
}

}  // namespace

int main(int argc, char** argv) {
  kit::SetKitProgram(Program());
  kit::KitStart(argc, argv, kBanner, kUsage);
  if (argc - 1 != 3) kit::WriteError(1, kMsgCommandLine);
  std::string inf_name = argv[1];
  std::string db_name = argv[2];
  std::string scr_name = argv[3];

  // The children write their error files into the current directory and the stop
  // rules look for them there: anywhere but the kit folder a failure would go unseen.
  if (Upper(plat::get_cwd()) != "KXFORGE")
    kit::WriteError(5, kit::Fill(kMsgWrongFolder, {plat::full_path(".")}));

  for (const char* exe : exe_names) {
    plat::FoundProgram found;
    if (!plat::find_program(std::string("\\KXFORGE\\") + exe, found))
      kit::WriteError(2, kit::Fill(kMsgMissingProgram, {exe}));
  }
  if (!plat::file_exists(inf_name)) kit::WriteError(3, kit::Fill(kMsgMissingData, {inf_name}));

  FILE* scr = plat::dos_fopen(scr_name, "rb");
  if (!scr) kit::ScriptError(kit::ScriptReader::Chain, kit::ScriptFault::CannotOpen, scr_name);
  scr_name = Upper(scr_name);
  std::string tmp_name = db_name + ".TMP";

  Show(kit::Fill("\nReading %s.", {scr_name}));
  kit::df_struct* DF = kit::AllocFieldTable();
  if (!DF) kit::ScriptError(kit::ScriptReader::Chain, kit::ScriptFault::NoMemory, scr_name);
  Show(kit::Fill("\nReading %s.", {scr_name}));
  kit::ScriptResult r = kit::ReadScript(scr, DF, kit::ScriptOptionsFor(kit::ScriptReader::Chain));
  std::fclose(scr);
  if (r.fault != kit::ScriptFault::None) kit::ScriptError(kit::ScriptReader::Chain, r, scr_name);
  int TotFld = r.count;
  kit::ScriptResult checked = kit::CheckFields(kit::ScriptReader::Chain, DF, TotFld);
  if (checked.fault != kit::ScriptFault::None) kit::ScriptError(kit::ScriptReader::Chain, checked, scr_name);

  std::string vjd_name = db_name + ".VJD";
  Show("\nGenerating data base.");

  RunDos("CLS");
  // The database's own four level files, by name: db_name never goes into a command
  // line, so wildcards or other characters in it cannot reach further files.
  for (const char* ext : kLevelExt) {
    std::string lv = db_name + ext;
    if (plat::file_exists(lv) && !plat::dos_remove(lv))
      kit::WriteError(24, kit::Fill(kMsgCannotDelete, {lv}));
  }
  RunDos("DEL \\KXFORGE\\VJ*.ERR");
  RunDos("DEL SIZE.TXT");
  RunDos("DEL XTRACTED.TXT");

  int code = RunChild(kPacker, {inf_name, db_name, scr_name});
  StopOnErrorFile("VJPACKER.ERR", db_name);
  RequireSuccess(kPacker, code);

  for (int i = 0; i < TotFld; ++i) {
    const kit::df_struct& f = DF[i];
    if (f.Index == 0) continue;
    int numeric = (f.Type == 'N' || f.Type == 'n') ? 1 : 0;
    std::string NumStr = kit::Num(f.Num);
    code = RunChild(kPluck, {vjd_name, scr_name, NumStr});
    StopOnErrorFile("VJPLUCK.ERR", db_name);
    RequireSuccess(kPluck, code);

    Show("\nSORTING\n");
    RequireSuccess(kSort[numeric], RunChild(kSort[numeric], {}));
    Show("\nMERGING\n");
    RunDos("DEL XTRACTED.TXT");
    RequireSuccess(kMerge[numeric], RunChild(kMerge[numeric], {}));
    Show("\nCOUNTING\n");
    RunDos("DEL SORTED.TXT");
    RequireSuccess(kCount[numeric], RunChild(kCount[numeric], {"1000", db_name}));
    RunDos("DEL MERGED.TXT");
  }

  RequireSuccess(kWhere, RunChild(kWhere, {db_name + ".LV4", "SIZE.TXT"}));
  RequireSuccess(kSetup, RunChild(kSetup, {tmp_name, "SIZE.TXT"}));
  std::string cfg_name = ConfigName(tmp_name);
  if (cfg_name.empty() || !plat::file_exists(cfg_name))
    kit::WriteError(22, kit::Fill(kMsgNoConfig, {cfg_name.empty() ? tmp_name : cfg_name}));
  ShowBuilt(db_name, DF, TotFld);
  kit::FreeFieldTable(DF);
  plat::con_flush();
  return 0;
}
