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

// The driver's messages. 5 and 20 to 30 are ours: the build must not go on, or be
// taken for done, after a step that did not run or did not succeed, and must not
// begin when it cannot end well for reasons that can be seen beforehand.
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
const char kMsgBusy[] = "\nA build is running in %s; this build is stopped and nothing was changed. \n";
const char kMsgInterrupted[] = "\nThe build was interrupted. \n";
const char kMsgBadInput[] = "\nTagged file %s of %s %s; nothing was changed. \n";
const char kMsgReadOnly[] = "\nThe directory %s cannot be written; nothing was changed. \n";
const char kMsgNoSpace[] =
    "\nNot enough free space in %s: %s bytes free, the build needs about %s; nothing was changed. \n";
const char kMsgOldConfig[] = "\nOld configuration file %s cannot be deleted. \n";
// Follows a message or the closing line, each of which ends its line.
const char kMsgNotUsable[] = "The data base %s is not usable until it is built again.\n";

// Held for the whole build: the kit folder's work files (XTRACTED.TXT, SORTED.TXT,
// MERGED.TXT, SIZE.TXT) serve one build at a time.
const char kLockName[] = "VJ_CHAIN.LCK";
const char kStopList[] = "STOPWORD.LST";   // the extractor's, in the kit folder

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

// A Ctrl-C (or SIGTERM, SIGHUP) has ended the running step; the build ends with it.
void StopIfInterrupted() {
  if (plat::interrupt_signal() != 0) kit::WriteError(25, kMsgInterrupted);
}

// A DOS command through the command interpreter. A DEL that finds nothing is harmless;
// an interpreter that cannot run the command ends the build.
void RunDos(const std::string& command) {
  plat::ExecStatus st = plat::run_command(command);
  StopIfInterrupted();
  if (!st.ran()) kit::WriteError(23, kit::Fill(kMsgCommandFailed, {command, std::strerror(st.error)}));
  if (st.exit_code != 0)
    kit::WriteError(23, kit::Fill(kMsgCommandFailed, {command, "exit code " + kit::Num(st.exit_code)}));
}

// Starts a child and waits; returns its exit code. A child that cannot be started ends the build.
int RunChild(const Child& c, const std::vector<std::string>& args) {
  std::vector<std::string> argv{c.argv0};
  argv.insert(argv.end(), args.begin(), args.end());
  plat::ExecStatus st = plat::exec_wait(c.path, argv);
  StopIfInterrupted();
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

const char kMsgBuilt[] = "\nData base %s built: %s, %s, %s.\n";
const char kMsgStoppedAt[] = "\nThe build of %s stopped at %s: %s\n";
// A full disk can leave an error file that holds only its first line.
const char kMsgStoppedAtBare[] = "\nThe build of %s stopped at %s; its error file %s holds no message.\n";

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
  auto count = [](long n, const char* one, const char* more) { return kit::Num(n) + " " + (n == 1 ? one : more); };
  Show(kit::Fill(kMsgBuilt, {db_name, count(CountRecords(db_name + ".VJD"), "record", "records"),
                             count(indexes, "index", "indexes"), count(seconds, "second", "seconds")}));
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
  Show(message.empty() ? kit::Fill(kMsgStoppedAtBare, {db_name, program, err_name})
                       : kit::Fill(kMsgStoppedAt, {db_name, program, message}));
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
  kit::NextListName(f, tok);
  std::fclose(f);
  return tok;
}

// Shows the error's first line and the message but writes no error file: the
// kit folder belongs to the build that holds the lock.
[[noreturn]] void StopUntouched(const std::string& message) {
  Show(std::string("ERROR IN VJ_CHAIN.EXE\n  ") + message);
  plat::con_flush();
  plat::exit_process(1);
}

// One build per kit folder, for as long as this process lives.
void LockKitFolder() {
  int err = 0;
  plat::LockResult r = plat::hold_lock(kLockName, err);
  if (r == plat::LockResult::Busy) StopUntouched(kit::Fill(kMsgBusy, {plat::full_path(".")}));
  if (r == plat::LockResult::Failed) kit::WriteError(28, kit::Fill(kMsgReadOnly, {plat::full_path(".")}));
}

std::string FolderOf(const std::string& dos_name) {
  std::string dir, name;
  plat::split_path(dos_name, dir, name);
  return dir.empty() ? "." : dir;
}

// Bytes of the files that the build rewrites or deletes anyway.
int64_t OldFileBytes(const std::vector<std::string>& names) {
  int64_t total = 0;
  for (const std::string& n : names) {
    int64_t size = plat::file_size(n);
    if (size > 0) total += size;
  }
  return total;
}

// Everything that can be known before the old database is touched: the tagged files
// are there and can be read, the folders the build writes can be written, and each
// file system has room for a rough estimate of the build (the data file about the
// size of the tagged text, the work files about three times it). A failure ends the
// run with nothing changed.
void CheckBeforeDeleting(const std::string& inf_name, const std::string& db_name, const std::string& tmp_name,
                         const std::string& cfg_name, bool indexed) {
  if (!plat::readable_file(tmp_name)) kit::WriteError(26, kit::Fill(kMsgMissingData, {tmp_name}));
  // The extractor opens the stop word list for every index, whether or not its
  // fields drop stop words.
  if (indexed && !plat::readable_file(kStopList)) kit::WriteError(26, kit::Fill(kMsgMissingData, {kStopList}));
  FILE* inf = plat::readable_file(inf_name) ? plat::dos_fopen(inf_name, "r") : nullptr;
  if (!inf) kit::WriteError(3, kit::Fill(kMsgMissingData, {inf_name}));
  int64_t tagged = 0;
  std::string name;
  while (kit::NextListName(inf, name)) {
    const char* fault = nullptr;
    if (!plat::file_exists(name)) fault = "does not exist";
    else if (plat::dir_exists(name)) fault = "is a directory, not a file";
    else if (!plat::readable_file(name)) fault = "cannot be read";
    if (fault) {
      std::fclose(inf);
      kit::WriteError(27, kit::Fill(kMsgBadInput, {name, inf_name, fault}));
    }
    tagged += plat::file_size(name);
  }
  std::fclose(inf);

  const std::string kit_dir = ".";
  const std::string db_dir = FolderOf(db_name);
  for (const std::string& dir : {kit_dir, db_dir, FolderOf(cfg_name)})
    if (!plat::writable_dir(dir)) kit::WriteError(28, kit::Fill(kMsgReadOnly, {plat::full_path(dir)}));

  std::vector<std::string> old_files{db_name + ".VJD"};
  for (const char* ext : kLevelExt) old_files.push_back(db_name + ext);
  struct Need {
    std::string dir;
    int64_t bytes;
  };
  std::vector<Need> needs;
  if (plat::same_file_system(kit_dir, db_dir)) {
    needs.push_back({kit_dir, 4 * tagged});
  } else {
    needs.push_back({db_dir, tagged});
    needs.push_back({kit_dir, 3 * tagged});
  }
  // A build stopped half way leaves its extract (and the level list) in the kit
  // folder, deleted again before the first step writes anything.
  const std::vector<std::string> old_work_files{"XTRACTED.TXT", "SIZE.TXT"};
  for (const Need& n : needs) {
    int64_t free_bytes = plat::dir_free(n.dir);
    if (free_bytes < 0) continue;  // a file system that does not say: the build will tell
    int64_t usable = free_bytes + (plat::same_file_system(n.dir, db_dir) ? OldFileBytes(old_files) : 0) +
                     (plat::same_file_system(n.dir, kit_dir) ? OldFileBytes(old_work_files) : 0);
    if (usable < n.bytes)
      kit::WriteError(29, kit::Fill(kMsgNoSpace, {plat::full_path(n.dir), kit::Num(free_bytes), kit::Num(n.bytes)}));
  }
}

// From the first deletion on, a build that does not end well leaves no database: its
// configuration file goes first, and the last line says so.
std::string g_db_name;
void ShowNotUsable() {
  Show(kit::Fill(kMsgNotUsable, {g_db_name}));
  plat::con_flush();
}

void DeleteOldDatabase(const std::string& db_name, const std::string& cfg_name) {
  g_db_name = db_name;
  if (!cfg_name.empty() && plat::file_exists(cfg_name)) {
    if (!plat::dos_remove(cfg_name)) kit::WriteError(30, kit::Fill(kMsgOldConfig, {cfg_name}));
  }
  plat::add_exit_cleanup(ShowNotUsable);
  // The database's own four level files, by name: db_name never goes into a command
  // line, so wildcards or other characters in it cannot reach further files.
  for (const char* ext : kLevelExt) {
    std::string lv = db_name + ext;
    if (plat::file_exists(lv) && !plat::dos_remove(lv))
      kit::WriteError(24, kit::Fill(kMsgCannotDelete, {lv}));
  }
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
  plat::catch_interrupts();
  LockKitFolder();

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
  std::string cfg_name = ConfigName(tmp_name);
  bool indexed = false;
  for (int i = 0; i < TotFld; ++i) indexed = indexed || DF[i].Index != 0;
  CheckBeforeDeleting(inf_name, db_name, tmp_name, cfg_name, indexed);
  Show("\nGenerating data base.");

  RunDos("CLS");
  DeleteOldDatabase(db_name, cfg_name);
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
  if (cfg_name.empty() || !plat::file_exists(cfg_name))
    kit::WriteError(22, kit::Fill(kMsgNoConfig, {cfg_name.empty() ? tmp_name : cfg_name}));
  ShowBuilt(db_name, DF, TotFld);
  kit::FreeFieldTable(DF);
  plat::con_flush();
  return 0;
}
