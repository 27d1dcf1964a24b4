// VJSETUP, the configuration maker: merges the temporary configuration file
// db_name.TMP with the level summary SIZE.TXT into the configuration file that
// the TMP's first line names, checking every line on the way.
//
// The configuration is written under a temporary name in its own folder and put
// in place only when complete, so a faulty TMP never destroys the previous good
// configuration (the old maker wrote over it and deleted it on an error).
#include <cstdint>
#include <cstdio>
#include <string>

#include "build/common/kit.h"
#include "build/vjsetup/cfgtext.h"
#include "platform/dosfs.h"

namespace {

const char kBanner[] =
    "VJSETUP v 1.5:  Reads temporary configuration file (db_name.TMP) and     \n"
    "                 data offsets file (SIZE.TXT) to make the data base    \n"
    "                 configuration file (db_name.CFG).      \n\n";
const char kUsage[] =
    "VJSETUP Command Line Format:\n     \n    VJSETUP tempcfg_file sizedata_file <ENTER>\n     \n"
    "        tempcfg_file:   Temporary configuration file for the data     \n"
    "                        base.     \n"
    "        sizedata_file:  ASCII file produced by LEVDUMP.EXE.     \n"
    "                        Default name:  SIZE.TXT.     \n";

constexpr int kMaxFileName = 79;
constexpr size_t kMaxPath = 99;
constexpr size_t kMaxName = 49;
constexpr size_t kMaxLen = 4;
constexpr int kMaxTitle = 80;
constexpr int kMaxHeader = 81;
constexpr long long kMaxFields = 512;
constexpr long long kMaxIndexes = 512;
constexpr long long kMaxFormats = 5;

std::string tmp_name, siz_name, cfg_name, work_name;
FILE* fp_tmp = nullptr;
FILE* fp_siz = nullptr;
FILE* fp_cfg = nullptr;
bool cfg_begun = false;

void CloseAll(int) {
  for (FILE** f : {&fp_tmp, &fp_siz, &fp_cfg}) {
    if (*f) std::fclose(*f);
    *f = nullptr;
  }
  // Only the unfinished work file goes; a configuration of an earlier run stays.
  if (cfg_begun) plat::dos_remove(work_name);
  cfg_begun = false;
}

[[noreturn]] void TmpError(int num, const std::string& text) {
  kit::WriteError(num, kit::Fill("\nERROR in %s file, ", {tmp_name}) + text);
}

[[noreturn]] void LineError(int num, const char* text, long long line) {
  TmpError(num, kit::Fill(text, {kit::Num(line)}));
}

[[noreturn]] void SizeError(int num, long long line) {
  kit::WriteError(num, kit::Fill("\nERROR in %s file, line %d:  Incorrect # of values.\n",
                                 {siz_name, kit::Num(line)}));
}

[[noreturn]] void OutputError() {
  kit::WriteError(4, kit::Fill("CANNOT OPEN OUTPUT FILE %s", {cfg_name}));
}

bool written_ok = true;
void Put(const std::string& text) { written_ok = plat::text_puts(fp_cfg, text) && written_ok; }

// The work file sits beside the configuration: its name with the extension
// $$$ (or $$0, $$1 ... when that would be one of the files in use).
std::string WorkName() {
  std::string dir, name;
  plat::split_path(cfg_name, dir, name);
  const std::string stem = name.substr(0, name.find('.'));
  for (int i = -1;; ++i) {
    const std::string cand = dir + stem + (i < 0 ? ".$$$" : ".$$" + std::to_string(i));
    if (!kit::SameFile(cand, cfg_name) && !kit::SameFile(cand, tmp_name) && !kit::SameFile(cand, siz_name))
      return cand;
  }
}

}  // namespace

int main(int argc, char** argv) {
  kit::KitProgram prog;
  prog.name = "VJSETUP";
  prog.first_line = "ERROR IN VJSETUP.EXE:  ";
  prog.exit_code = 255;
  prog.before_error_file = CloseAll;
  kit::SetKitProgram(prog);
  kit::KitStart(argc, argv, kBanner, kUsage);
  if (argc - 1 != 2) kit::WriteError(1, "COMMAND LINE ERROR.");
  tmp_name = argv[1];
  siz_name = argv[2];

  fp_tmp = plat::dos_fopen(tmp_name, "r");
  if (!fp_tmp) kit::WriteError(2, kit::Fill("CANNOT OPEN INPUT FILE %s", {tmp_name}));
  cfgtext::TextIn tmp(fp_tmp);
  bool cut = false;
  tmp.Token(cfg_name, kMaxFileName, cut);
  fp_siz = plat::dos_fopen(siz_name, "r");
  if (!fp_siz) kit::WriteError(3, kit::Fill("CANNOT OPEN INPUT FILE %s", {siz_name}));
  cfgtext::TextIn siz(fp_siz);
  // A name too long to hold, or one that is a file the run reads, is no place
  // to write to.
  if (cut || cfg_name.empty() || kit::SameFile(cfg_name, tmp_name) || kit::SameFile(cfg_name, siz_name))
    OutputError();
  work_name = WorkName();
  fp_cfg = plat::dos_fopen(work_name, "w");
  if (!fp_cfg) OutputError();
  cfg_begun = true;

  for (int i = 0; i < 6; ++i) {
    std::string path;
    if (!tmp.Token(path, kMaxPath, cut) || cut)
      TmpError(10, "lines 3-8:  Incorrect # of file names.\n");
    Put(path + "\n");
  }
  long long NumFields = 0, NumIndexes = 0, NumFormats = 0;
  // Negative counts are refused like missing ones: no line could follow them.
  if (!tmp.Int(NumFields) || NumFields < 0) TmpError(11, "line 9:  Incorrect # of fields.\n");
  if (!tmp.Int(NumIndexes) || NumIndexes < 0) TmpError(12, "line 10:  Incorrect # of indexes.\n");
  if (!tmp.Int(NumFormats) || NumFormats < 0) TmpError(13, "line 11:  Incorrect # of formats.\n");
  if (NumFields > kMaxFields) TmpError(41, "line 9:  Incorrect # of fields.\n");
  if (NumIndexes > kMaxIndexes) TmpError(42, "line 10:  Incorrect # of indexes.\n");
  if (NumFormats > kMaxFormats) TmpError(43, "line 11:  Incorrect # of formats.\n");
  Put(kit::Num(NumFields) + "\n" + kit::Num(NumIndexes) + "\n" + kit::Num(NumFormats) + "\n");
  tmp.SkipLine();

  std::string title;
  if (!tmp.UpToTilde(title, kMaxTitle)) TmpError(14, "line 12:  Title line too long.\n");
  Put(title + "~\n");
  tmp.SkipLine();

  for (long long i = 0; i < NumIndexes; ++i) {
    const long long line = 13 + i;
    cfgtext::IndexLine ix;
    // On the first index line the characters before the name belong to it.
    if (i > 0) tmp.SkipWhite();
    if (!tmp.Name(ix.Name, kMaxName)) LineError(15, "line %d:  Incorrect # of values.\n", line);
    tmp.SkipWhite();
    const int type = tmp.Get();
    long long field = 0;
    if (type == EOF || !tmp.Int(field)) LineError(15, "line %d:  Incorrect # of values.\n", line);
    ix.Type = static_cast<char>(type);
    if (ix.Type != '1' && ix.Type != '3') LineError(16, "line %d:  Incorrect index type.\n", line);
    if (field < 0 || field > NumFields)
      LineError(17, "line %d:  Data field number out of range.\n", line);
    ix.DataFieldNum = static_cast<int>(field);
    if (!cfgtext::ReadSizeRecord(siz, ix)) SizeError(100, i + 1);
    Put(cfgtext::IndexLineText(ix));
  }
  siz.SkipWhite();
  if (siz.Get() != EOF) SizeError(101, NumIndexes + 1);

  for (long long i = 0; i < NumFields; ++i) {
    const long long line = 13 + NumIndexes + i;
    cfgtext::FieldLine fl;
    tmp.SkipWhite();
    bool len_cut = false;
    if (!tmp.Name(fl.Name, kMaxName) || !tmp.Token(fl.Len, kMaxLen, len_cut) || len_cut)
      LineError(20, "line %d:  Incorrect # of values.\n", line);
    tmp.SkipWhite();
    const int type = tmp.Get();
    if (type == EOF) LineError(20, "line %d:  Incorrect # of values.\n", line);
    fl.Type = static_cast<char>(type);
    // "n" (numeric, every word indexed) is taken like the other letters: the
    // rest of the kit and the search program handle it.
    if (!cfgtext::IsFieldType(fl.Type)) LineError(21, "line %d:  Incorrect field type.\n", line);
    Put(cfgtext::FieldLineText(fl));
  }

  for (long long k = 0; k < NumFormats; ++k) {
    const long long line = 13 + NumIndexes + NumFields + 2 * k;
    tmp.SkipWhite();
    std::string header;
    if (!tmp.UpToTilde(header, kMaxHeader))
      LineError(30, "line %d:  Format header too long.\n", line);
    tmp.SkipLine();
    int BFData[30];
    for (int& v : BFData) {
      long long x = 0;
      if (!tmp.Int(x) || x < -32768 || x > 32767)
        LineError(31, "line %d:  Incorrect # of values.\n", line + 1);
      v = static_cast<int>(x);
    }
    tmp.SkipWhite();
    Put(header + "~\n" + cfgtext::FormatValuesText(BFData));
  }

  std::fclose(fp_siz);
  fp_siz = nullptr;
  std::fclose(fp_tmp);
  fp_tmp = nullptr;
  const bool closed = std::fclose(fp_cfg) == 0;
  fp_cfg = nullptr;
  // The work file did open: a full disk is a failed write, not a failed open.
  if (!closed || !written_ok) kit::WriteError(5, kit::Fill("ERROR WRITING OUTPUT FILE %s", {cfg_name}));
  if (plat::file_exists(cfg_name) && !plat::dos_remove(cfg_name)) OutputError();
  if (!plat::dos_rename(work_name, cfg_name)) OutputError();
  cfg_begun = false;
  return 0;
}
