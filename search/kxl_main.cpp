// KXL_MAIN: the program's shared globals, the start-up (command line, configuration
// file, database files, tables, work buffers) and the main menu loop with the query
// table and the numbered messages.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/dosfs.h"
#include "platform/process.h"
#include "search/kxl_main.h"
#include "search/kxlocate.h"

// ---- Globals ---------------------------------------------------------------------------
SearchSetData SearchSet[kMaxSets + 1];
// NumSets counts the rows of SearchSet in use and is also the index of the next free row: adding
// or loading a set fills SearchSet[NumSets] first and raises the count only when that worked.
int NumSets = 0;
long Hits = 0;
// Released with std::free by the menu and by KxlShutdown, so whatever fills it must allocate with
// malloc or its relatives. It is set back to null after each release.
unsigned char* RecTag = nullptr;
// Allocated for the index count of the configuration file. After ReadIndexes only the first
// NumIndexes entries are live, since indexes without blocks are dropped and the count is lowered.
IndexData* Index = nullptr;
int NumIndexes = 0;
int CurNdx = 0;
FieldData* Fields = nullptr;
int NumFields = 0;
FILE* DBFile[5] = {};
// Slot 0 is the configuration file and slots 1 to 4 the database files. DBFile uses the same
// numbering.
char DbName[5][80];
char DBHelp[80];
char YearFile[80];
char KXHelp[80];
char DB_Title[80];
const char KX_Header[] = "KXLOCATE:  CD-ROM SEARCH AND RETRIEVAL SOFTWARE - VERSION 4.6 04/02/94";
unsigned char* WorkBuffer[5] = {};
int Buffers = 0;
unsigned char* WB[4] = {};
LV1Struct LV1Info[kLV1InfoMax];
LV2Struct LV2Info[kLV2InfoMax];
unsigned int LV2StrSize = 32;
int NumFormats = 0;
int BFNum = 0;
char BFHdrs[kMaxFormats][85];
// Each format row holds ten triples of three ints, so triple t starts at element 3 * t. The first
// int of a triple is a field number counted from 0, with -1 as the end mark.
int BFData[kMaxFormats][30];
int Color1 = 0x07, Color2 = 0x0C, Color3 = 0x0F, Color4 = 0x17, Color6 = 0x1F, Color7 = 0x30,
    Color8 = 0x34, Color9 = 0x3F, Color10 = 0x47, Color11 = 0x4F, Color12 = 0x70,
    Color13 = 0x74, Color14 = 0x7F;
int Mono = 0;
int Mouse = 0;
int MouseSense = 8;
int MouseDelay = 100;
// Derived from MouseDelay at the end of the option reading (100 / 25 = 4), so a change to the
// delay has to recompute it.
int MouseDelayDec = 4;
char OutPath[80];
char GRFPath[80];
int DelimChar = '"';
int LLConv = 0;
int LatCoeff = 1, LonCoeff = 1;
// Field numbers found by name in ReadFields, with -1 for a database that has no such field.
int LatField = -1, LonField = -1;
int FD_NameLen = 12;
int FD_LineCol = 15;
int AdjDist = 5;
// After start-up this holds 81 blanks and a terminator for wiping screen text.
// ShowFileErrorMessage borrows it as a message buffer, which is why KxlStartup fills it as its
// last step.
char Blank[82];
char Str10[10];
const char* StrPtr1 = nullptr;
const char AdjStr[] = " ADJ ";
const char ToStr[] = " TO ";
const char* const LogicTxt[4] = {"   ", "AND", "OR ", "NOT"};
char SetName[80];
FILE* FP_Set = nullptr;
long F_Size = 0;
uint16_t F_Time = 0, F_Date = 0;
int16_t F_Attrib = 0;
mmenu mm;
pmenu pm;


// ---- Options -----------------------------------------------------------------------------
namespace {

// The numeric options: letter, setting, and the range a value must lie in.
struct NumOption {
  // Letters are stored in upper case, because TestCommand raises the typed letter before it
  // compares.
  char letter;
  int* value;
  int min, max;
};
const NumOption kNumOptions[] = {
    {'M', &MouseDelay, 1, 1000},
    {'L', &LLConv, 0, 7},
    {'N', &FD_NameLen, 0, 12},
};

// The path options: letter and the 80-byte setting.
struct PathOption {
  char letter;
  char* value;
};
PathOption kPathOptions[] = {
    {'P', OutPath},
    {'G', GRFPath},
};

}  // namespace

// Takes one option from the configuration file or the command line. It returns 1 when the option
// was accepted and 0 when it was refused, and leaves the reaction to the caller. For example
// "/l=5" raises the letter to L, finds it among the numeric options and sets LLConv to 5, while
// "/L=8" lies outside 0 to 7 and is refused with LLConv unchanged.
int TestCommand(const char* com_str) {
  if (com_str[0] == 0x1A) return 1;   // the end-of-file mark of a text file
  if (com_str[0] != '/' || com_str[1] == 0) return 0;
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(com_str[1])));
  // This option carries no value, so it has to be handled before the test for '='.
  if (letter == 'B') {
    Mono = 1;
    return 1;
  }
  if (com_str[2] != '=') return 0;
  const char* arg = com_str + 3;
  if (letter == 'D') {
    // The unsigned cast keeps a character above 127 positive in the int setting.
    DelimChar = static_cast<unsigned char>(arg[0]);
    return 1;
  }
  for (PathOption& p : kPathOptions) {
    if (p.letter != letter) continue;
    // The settings are 80-byte arrays, so 79 characters and the terminator are the most that
    // strcpy may write.
    if (std::strlen(arg) > 79) return 0;
    std::strcpy(p.value, arg);
    return 1;
  }
  for (const NumOption& n : kNumOptions) {
    if (n.letter != letter) continue;
    char* end = nullptr;
    const long v = std::strtol(arg, &end, 10);
    if (end == arg) return 1;          // no number: the setting keeps its value
    if (v < n.min || v > n.max) return 0;
    *n.value = static_cast<int>(v);
    return 1;
  }
  return 0;
}

void EndStartup(int message_row) {
  CUR_SET(0, static_cast<int16_t>(message_row), 0);
  plat::exit_process(kFatalExit);
}

void ShowFileErrorMessage(const char* file_name, int line) {
  std::snprintf(Blank, sizeof Blank, "PROBLEM OPENING FILE %s", file_name);
  SHOWSTR(0, static_cast<int16_t>(line), 10, static_cast<int16_t>(Color1), Blank);
}

// ---- Reading the configuration file ----------------------------------------------------------
namespace {

// The configuration file's text as DOS text mode gives it (CR LF read as LF, the
// end at a Ctrl-Z), scanned the way the reads of the original layout consume it.
class CfgText {
 public:
  // The whole file is read into memory, so that a scan can go back to an earlier position with
  // seek when a guess about the next item fails.
  explicit CfgText(FILE* f) {
    for (int c; (c = plat::text_getc(f)) != EOF;) text_.push_back(static_cast<char>(c));
  }
  bool at_end() const { return pos_ >= text_.size(); }
  size_t tell() const { return pos_; }
  void seek(size_t p) { pos_ = p; }
  void skip_space() {
    while (!at_end() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
  }
  // White space up to and including the next line end; the next line's own
  // leading blanks stay (they belong to a format header).
  void skip_space_line() {
    while (!at_end() && std::isspace(static_cast<unsigned char>(text_[pos_])))
      if (text_[pos_++] == '\n') break;
  }
  // Everything up to the next '~' (kept to size - 1 bytes), and the '~'.
  void upto_tilde(char* out, size_t size) {
    std::string s;
    while (!at_end() && text_[pos_] != '~') s.push_back(text_[pos_++]);
    // Steps over the '~' only if there is one; at the end of the text the field is simply what was
    // left.
    if (!at_end()) ++pos_;
    // A field too long for its buffer is cut only here, after it was consumed whole, so the scan
    // still goes on behind the '~'.
    copy(s, out, size);
  }
  // The rest of the line without its line end, which is consumed.
  std::string rest_of_line() {
    std::string s;
    while (!at_end() && text_[pos_] != '\n') s.push_back(text_[pos_++]);
    if (!at_end()) ++pos_;
    return s;
  }
  // A decimal integer after white space; false (position unchanged) when there is none.
  bool integer(long& v) {
    const size_t start = pos_;
    skip_space();
    size_t p = pos_;
    if (p < text_.size() && (text_[p] == '-' || text_[p] == '+')) ++p;
    const size_t digits = p;
    while (p < text_.size() && std::isdigit(static_cast<unsigned char>(text_[p]))) ++p;
    // A lone sign counts as no number. The position then returns to the start, before the white
    // space, so the caller can read the same text in another way.
    if (p == digits) {
      pos_ = start;
      return false;
    }
    v = std::strtol(text_.substr(pos_, p - pos_).c_str(), nullptr, 10);
    pos_ = p;
    return true;
  }
  // One character after white space.
  char nonspace_char() {
    skip_space();
    return at_end() ? 0 : text_[pos_++];
  }
  // A run of characters without white space, after white space.
  std::string token() {
    skip_space();
    std::string s;
    while (!at_end() && !std::isspace(static_cast<unsigned char>(text_[pos_]))) s.push_back(text_[pos_++]);
    return s;
  }
  // Cuts the text to fit and adds a terminator. The size must be at least 1, since size - 1 is
  // unsigned and would wrap round at 0.
  static void copy(const std::string& s, char* out, size_t size) {
    const size_t n = s.size() < size - 1 ? s.size() : size - 1;
    std::memcpy(out, s.data(), n);
    out[n] = 0;
  }

 private:
  std::string text_;
  size_t pos_ = 0;
};

// The buffer needs width + 1 bytes. A longer name is cut to the width by the terminator, so the
// result has exactly that length.
void PadName(char* name, size_t width) {
  size_t n = std::strlen(name);
  while (n < width) name[n++] = ' ';
  name[width] = 0;
}

// Compares 14 characters without regard to case, with the word padded by blanks like the field
// name. The blanks make it a whole-name match: "LAT" does not match a field called "LATITUDE".
bool SameName(const char* padded, const char* word) {
  char w[15];
  CfgText::copy(word, w, sizeof w);
  PadName(w, 14);
  for (int i = 0; i < 14; ++i)
    if (std::toupper(static_cast<unsigned char>(padded[i])) != std::toupper(static_cast<unsigned char>(w[i])))
      return false;
  return true;
}

// The program's directory as a DOS path: the name it was started by when that
// is a DOS path, else the drive whose host folder holds the executable.
std::string ProgramDir(const char* argv0) {
  std::string self = argv0 ? argv0 : "";
  const size_t bs = self.rfind('\\');
  // "C:\KX\KXLOCATE.EXE" gives "C:\KX" without any search through the drives.
  if (bs != std::string::npos) return self.substr(0, bs);
  std::error_code ec;
  std::string host = std::filesystem::absolute(self, ec).parent_path().string();
  std::string best;
  size_t best_len = 0;
  for (int d = 0; d < 26; ++d) {
    std::string root = plat::drive_root(d);
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    // Only a root at least as long as the best one so far is considered, so the drive mapped
    // deepest in the host tree wins.
    if (root.empty() || root.size() < best_len) continue;
    // A root has to end at a folder boundary: with the root /data/cd, the folder /data/cd/kx is
    // inside but /data/cd2 is not. The root "/" is its own boundary.
    const bool inside = host == root || (host.compare(0, root.size(), root) == 0 &&
                                         (root == "/" || host[root.size()] == '/'));
    if (!inside) continue;
    std::string rest = host.substr(root == "/" ? 0 : root.size());
    for (char& c : rest)
      if (c == '/') c = '\\';
    if (!rest.empty() && rest.back() == '\\') rest.pop_back();
    // With drive C at /data/cd, the host folder /data/cd/kx becomes "C:\kx".
    best = std::string(1, static_cast<char>('A' + d)) + ":" + rest;
    best_len = root.size();
  }
  return best.empty() ? "." : best;
}

// Sets the whole palette from one of the two columns. Start-up runs it with the normal colours
// first, so that messages can be shown, and again for mono once the options are known.
void SetColours(bool mono) {
  struct Set { int* colour; int normal, mono; };
  static const Set kColours[] = {
      {&Color1, 0x07, 0x07},  {&Color2, 0x0C, 0x07},  {&Color3, 0x0F, 0x07},
      {&Color4, 0x17, 0x07},  {&Color6, 0x1F, 0x07},  {&Color7, 0x30, 0x07},
      {&Color8, 0x34, 0x70},  {&Color9, 0x3F, 0x07},  {&Color10, 0x47, 0x07},
      {&Color11, 0x4F, 0x70}, {&Color12, 0x70, 0x70}, {&Color13, 0x74, 0x70},
      {&Color14, 0x7F, 0x70},
  };
  for (const Set& s : kColours) *s.colour = mono ? s.mono : s.normal;
}

// Ends the process with status 0. Both calls in KxlStartup come after the colours, the mouse state
// and KXHelp have been set.
[[noreturn]] void Usage() {
  BEEP();
  HelpScreens(0, 0);
  CUR_SET(0, 23, 0);
  CUR_TYPE(0, 2);
  plat::exit_process(0);
}

// The level files of one build agree: whole records in each, and the last term of
// db_name.LV2 ends its postings where db_name.LV1 ends. A file cut short, or one
// copied from another database, fails this and would otherwise answer searches with
// the wrong records.
bool LevelFilesAgree() {
  const int64_t lv1 = plat::file_size(DBFile[1]), lv2 = plat::file_size(DBFile[2]),
                lv3 = plat::file_size(DBFile[3]);
  if (lv1 % kit::kHitEntrySize != 0 || lv2 % kit::kLV2Size != 0 || lv3 % kit::kLV1Size != 0) return false;
  if (lv2 == 0) return lv1 == 0;
  unsigned char last[kit::kLV2Size];
  if (std::fseek(DBFile[2], static_cast<long>(lv2 - kit::kLV2Size), SEEK_SET) != 0 ||
      std::fread(last, 1, sizeof last, DBFile[2]) != sizeof last)
    return false;
  const LV2Struct t = kit::GetLV2(last);
  return t.Count >= 0 && t.LV1Addr >= 0 &&
         static_cast<int64_t>(t.LV1Addr) + static_cast<int64_t>(kit::kHitEntrySize) * t.Count == lv1;
}

void ReadIndexes(CfgText& cfg) {
  int kept = 0, dropped = 0;
  for (int i = 0; i < NumIndexes; ++i) {
    IndexData& x = Index[kept];
    std::memset(&x, 0, sizeof x);
    x.DataFieldNum = -1;
    cfg.upto_tilde(x.Name, sizeof x.Name);
    long v[7] = {0, 0, 0, 0, 0, 0, -1};   // a field number that cannot be read stays -1
    x.Type = cfg.nonspace_char();
    // A line cut short (a damaged or truncated file) leaves the index without its
    // blocks and addresses; the term dialog would page through whatever it found.
    bool whole = true;
    for (int k = 0; k < 7; ++k) whole = (cfg.integer(v[k]) || k == 6) && whole;
    if (!whole) ShowErrorMessage(9, 1);
    cfg.skip_space();
    x.LV2NumBlks = static_cast<int16_t>(v[0]);
    x.LV2TopBlkSize = static_cast<int16_t>(v[1]);
    x.LV2EndBlkSize = static_cast<int16_t>(v[2]);
    x.LV3Addr = static_cast<int32_t>(static_cast<uint32_t>(v[3]));
    x.LV2Addr = static_cast<int32_t>(static_cast<uint32_t>(v[4]));
    x.MainOffset = static_cast<int32_t>(static_cast<uint32_t>(v[5]));
    x.DataFieldNum = static_cast<int16_t>(v[6]);
    if (x.LV2NumBlks == 0) {
      // An index without blocks has no terms to offer: it is listed and left out.
      SHOWSTR(0, 0, 10, static_cast<int16_t>(Color4), "WARNING:  THE FOLLOWING INDEXES WILL NOT BE USED.");
      const int row = 3 + dropped % 21;
      const int col = 16 * (dropped / 21) - 80 * (dropped / 105);
      SHOWSTR(0, static_cast<int16_t>(row), static_cast<int16_t>(col), static_cast<int16_t>(Color4), x.Name);
      ++dropped;
      continue;
    }
    --x.LV2NumBlks;
    ++kept;
  }
  if (dropped > 0) {
    BEEP();
    STRK_ANY(0, 24, 10, static_cast<int16_t>(Color11));
  }
  NumIndexes = kept;
  if (kept == 0) ShowErrorMessage(9, 1);
}

// Reads each field as a name up to '~' and then a line with its length and type. If two fields
// carry a matching latitude or longitude name, the later one is used.
void ReadFields(CfgText& cfg) {
  LatField = LonField = -1;
  for (int i = 0; i < NumFields; ++i) {
    FieldData& f = Fields[i];
    std::memset(&f, 0, sizeof f);
    cfg.upto_tilde(f.Name, sizeof f.Name);
    const std::string rest = cfg.rest_of_line();
    f.DecPlc = 0;
    char len_text[16] = {};
    char type = 0;
    std::sscanf(rest.c_str(), "%15s %c ", len_text, &type);
    f.Type = type;
    char* slash = std::strchr(len_text, '/');
    // A numeric length may carry decimal places: "8/2 N" has its slash turned into a blank and
    // gives Length 8 and DecPlc 2. Other types keep only the number before a slash, where atoi
    // stops.
    if ((type == 'N' || type == 'n') && slash) {
      *slash = ' ';
      int len = 0, dec = 0;
      std::sscanf(len_text, "%d %d", &len, &dec);
      f.Length = static_cast<int16_t>(len);
      f.DecPlc = static_cast<int16_t>(dec);
    } else {
      f.Length = static_cast<int16_t>(std::atoi(len_text));
    }
    f.Selected[0] = kTagMark;
    f.Selected[1] = ' ';
    // Padding comes before the name tests, because SameName reads 14 characters of the field name.
    PadName(f.Name, 14);
    for (const char* w : {"LAT", "LATITUDE"})
      if (SameName(f.Name, w)) LatField = i;
    for (const char* w : {"LON", "LONG", "LONGITUDE"})
      if (SameName(f.Name, w)) LonField = i;
  }
}

// Reads a header up to '~' and then up to ten triples. A triple written 3 1 10 is stored as 2, 1,
// 10.
void ReadFormats(CfgText& cfg) {
  std::memset(BFHdrs, 0, sizeof BFHdrs);
  std::memset(BFData, 0, sizeof BFData);
  for (int k = 0; k < NumFormats && k < kMaxFormats; ++k) {
    cfg.upto_tilde(BFHdrs[k], sizeof BFHdrs[k]);
    for (int t = 0; t < 10; ++t) {
      int* triple = &BFData[k][3 * t];
      triple[0] = triple[1] = triple[2] = 0;
      // A format can have fewer than ten triples, and only a failed read shows it. One or two
      // numbers may have been taken by then, so the position goes back to this mark.
      const size_t mark = cfg.tell();
      long v[3];
      if (!cfg.integer(v[0]) || !cfg.integer(v[1]) || !cfg.integer(v[2])) {
        cfg.seek(mark);
        break;
      }
      // The kit counts fields from 1 with 0 ending a format; the table keeps field
      // numbers, so the end mark becomes -1.
      triple[0] = static_cast<int>(v[0]) - 1;
      triple[1] = static_cast<int>(v[1]);
      triple[2] = static_cast<int>(v[2]);
    }
    cfg.skip_space_line();
  }
}

}  // namespace

// ---- Start-up ------------------------------------------------------------------------------
void KxlStartup(int argc, char** argv) {
  SETVMODE(3);
  W_CLEAR(0, 0, 0, 23, 79, 0x07);

  Mono = 0;
  MouseSense = 8;
  DelimChar = '"';
  MouseDelay = 100;
  MouseDelayDec = 4;
  LLConv = 0;
  LatCoeff = LonCoeff = 1;
  SetColours(false);
  FD_NameLen = 12;
  FD_LineCol = 15;
  LV2StrSize = 32;
  Mouse = M_EXIST();
  CfgText::copy(ProgramDir(argc > 0 ? argv[0] : nullptr) + "\\KXLOCATE.HLP", KXHelp, sizeof KXHelp);
  NumSets = 0;
  Hits = 0;
  RecTag = nullptr;

  if (argc < 3) Usage();

  OutPath[0] = GRFPath[0] = 0;
  CfgText::copy(std::string(argv[1]) + ".cfg", DbName[0], sizeof DbName[0]);
  DBFile[0] = plat::dos_fopen(DbName[0], "rt");
  if (!DBFile[0]) {
    ShowFileErrorMessage(DbName[0], 10);
    EndStartup(10);
  }
  CfgText cfg(DBFile[0]);

  CfgText::copy(argv[2], DB_Title, sizeof DB_Title);
  const char drive = DB_Title[0];
  char text[80];
  for (int j = 1; j <= 4; ++j) {
    cfg.skip_space();
    cfg.upto_tilde(text, sizeof text - 2);
    cfg.rest_of_line();
    CfgText::copy(std::string(1, drive) + ":" + text, DbName[j], sizeof DbName[j]);
  }
  cfg.skip_space();
  cfg.upto_tilde(text, sizeof text - 2);
  cfg.rest_of_line();
  CfgText::copy(std::string(1, drive) + ":" + text, DBHelp, sizeof DBHelp);
  std::strcpy(YearFile, DBHelp);
  if (char* dot = std::strrchr(YearFile, '.')) *dot = 0;
  if (std::strlen(YearFile) + 4 < sizeof YearFile) std::strcat(YearFile, ".YRS");
  cfg.skip_space();
  cfg.rest_of_line();   // the sixth path is not used here

  int last_failed = 0;
  for (int j = 1; j <= 4; ++j) {
    DBFile[j] = plat::dos_fopen(DbName[j], "rb");
    if (!DBFile[j]) {
      ShowFileErrorMessage(DbName[j], 9 + j);
      last_failed = 9 + j;
    }
  }
  if (last_failed) EndStartup(last_failed);
  if (!LevelFilesAgree()) ShowErrorMessage(18, 1);

  AdjDist = 5;
  long counts[3] = {};
  for (long& n : counts) cfg.integer(n);
  NumFields = static_cast<int>(counts[0]);
  NumIndexes = static_cast<int>(counts[1]);
  NumFormats = static_cast<int>(counts[2]);
  cfg.rest_of_line();
  cfg.upto_tilde(DB_Title, sizeof DB_Title);
  cfg.rest_of_line();
  if (NumFields > kMaxFields) ShowErrorMessage(10, 1);
  if (NumIndexes > kMaxIndexes) ShowErrorMessage(11, 1);
  if (NumFields < 0) NumFields = 0;
  if (NumIndexes < 0) NumIndexes = 0;
  if (NumFormats < 0) NumFormats = 0;
  if (NumFormats > kMaxFormats) NumFormats = kMaxFormats;

  Index = static_cast<IndexData*>(std::calloc(NumIndexes > 0 ? NumIndexes : 1, sizeof(IndexData)));
  if (!Index) ShowErrorMessage(8, 1);
  ReadIndexes(cfg);

  Fields = static_cast<FieldData*>(std::calloc(NumFields > 0 ? NumFields : 1, sizeof(FieldData)));
  if (!Fields) ShowErrorMessage(8, 1);
  ReadFields(cfg);
  ReadFormats(cfg);

  for (std::string tok; !(tok = cfg.token()).empty();)
    if (!TestCommand(tok.c_str())) ShowErrorMessage(14, 1);
  for (int a = 3; a < argc; ++a)
    if (!TestCommand(argv[a])) Usage();

  MouseDelayDec = MouseDelay / 25;
  if (Mono) SetColours(true);
  if (LatField != -1 && LonField != -1 && LLConv != 0) {
    int v = LLConv;
    if (v >= 4) v -= 4;
    if (v >= 2) {
      LonCoeff = -1;
      v -= 2;
    }
    if (v == 1) LatCoeff = -1;
  }

  std::fclose(DBFile[0]);
  DBFile[0] = nullptr;
  BFNum = 0;
  WorkBuffer[0] = static_cast<unsigned char*>(std::malloc(kWorkBufBytes));
  WorkBuffer[1] = static_cast<unsigned char*>(std::malloc(kWorkBufBytes));
  if (!WorkBuffer[0] || !WorkBuffer[1]) ShowErrorMessage(0, 1);
  Buffers = 4;
  WorkBuffer[2] = reinterpret_cast<unsigned char*>(LV1Info);
  WorkBuffer[3] = reinterpret_cast<unsigned char*>(LV2Info);
  WorkBuffer[4] = nullptr;
  for (int i = 0; i < 4; ++i) WB[i] = WorkBuffer[i] + kWBHeader;

  W_CLEAR(0, 0, 0, 24, 79, static_cast<int16_t>(Color4));
  W_CLEAR(0, 3, 0, 20, 79, static_cast<int16_t>(Color9));
  SHOWSTR(0, 0, 2, static_cast<int16_t>(Color4), KX_Header);
  CUR_TYPE(0, 0);
  SHOWSTR(0, 1, static_cast<int16_t>((80 - static_cast<int>(std::strlen(DB_Title))) / 2),
          static_cast<int16_t>(Color4), DB_Title);
  std::memset(Blank, ' ', sizeof Blank - 1);
  Blank[sizeof Blank - 1] = 0;
}

// Each pointer is cleared as it is released, so a second call finds nothing left to free or close.
void KxlShutdown() {
  std::free(RecTag);
  RecTag = nullptr;
  std::free(Fields);
  Fields = nullptr;
  std::free(Index);
  Index = nullptr;
  for (int i = 0; i < 2; ++i) {
    std::free(WorkBuffer[i]);
    WorkBuffer[i] = nullptr;
  }
  for (FILE*& f : DBFile) {
    if (f) std::fclose(f);
    f = nullptr;
  }
}

// Nothing is released here, because MainMenu returns only after its Quit option has run
// KxlShutdown.
int KxlocateMain(int argc, char** argv) {
  KxlStartup(argc, argv);
  MainMenu();
  return 0;
}
