// What the kit's command-line programs share: the script's field table and its
// reader, the banner/usage start, message filling and the error routine.
//
// How a kit program uses it (VJ_CHAIN, VJJOBGEN, VJPACKER, VJPLUCK, VJWHERE,
// VJSETUP, VJLABELR):
//
//   static const kit::KitProgram kProg = {"VJPLUCK"};        // name without ".EXE"
//   int main(int argc, char** argv) {
//     kit::SetKitProgram(kProg);                            // once, first
//     kit::KitStart(argc, argv, kBanner, kUsage);           // clear screen; usage -> exit 0
//     if (argc - 1 < 3) kit::WriteError(1, "\nCOMMAND LINE ERROR.");
//     ...
//     kit::df_struct* DataFields = kit::AllocFieldTable(); // zero-filled, 512 entries
//     if (!DataFields) kit::ScriptError(kit::ScriptReader::Pluck, kit::ScriptFault::NoMemory, scr);
//     FILE* f = plat::dos_fopen(scr, "rb");
//     if (!f) kit::ScriptError(kit::ScriptReader::Pluck, kit::ScriptFault::CannotOpen, scr);
//     kit::ScriptResult r = kit::ReadScript(f, DataFields, kit::ScriptOptionsFor(kit::ScriptReader::Pluck));
//     std::fclose(f);
//     if (r.fault != kit::ScriptFault::None) kit::ScriptError(kit::ScriptReader::Pluck, r, scr);
//     int TotFlds = r.count;
//   }
//
// Messages: texts of the Parts go through kit::Fill (or are passed whole); a file
// name or a message is only ever an argument, never a format. WriteError never
// returns: it beeps, shows and writes "ERROR IN <NAME>.EXE\n  " (the variants
// below), an optional preface and the message, then ends the process with the
// program's exit code through plat::exit_process (a test's exit hook sees it).
//
// VJSETUP: set first_line "ERROR IN VJSETUP.EXE:  ", exit_code 255 and a
// before_error_file hook that closes its files and, for numbers >= 10, deletes
// the configuration file it began. VJLABELR: first_line "ERROR IN VJLABELR.EXE:  ",
// exit_code 255 and a show hook that draws each piece on its own row with SHOWSTR.
#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <string>

namespace kit {

// ---- The script's field table ---------------------------------------------------

constexpr int kFieldTableSize = 512;  // 511 fields and the end line
constexpr int kMaxFields = 511;
constexpr int kMaxNameLen = 10;
constexpr int kMaxStopChLen = 49;

// One field line of the script. The build driver's and job writer's form
// also carries Len (no script line fills it); it costs the others nothing.
struct df_struct {
  char Name[11];
  int16_t Index;
  int16_t Format;
  char StopCh[50];     // as read, NUL-terminated; after ChooseStopSet the chosen set
                       // plus the paragraph or line byte, NumStopCh bytes long
  int16_t NumStopCh;
  int16_t StopWords;
  char Type;
  int16_t Num;
  int16_t Len;
};

// The 512-entry table, zero-filled; nullptr when memory is short. Free with FreeFieldTable.
df_struct* AllocFieldTable();
void FreeFieldTable(df_struct* table);

enum class ScriptFault {
  None,
  CannotOpen,     // the script cannot be opened
  NoMemory,       // no memory for the table
  Incomplete,     // fewer than eight items (also: the file ends before an end line)
  TooMany,        // a 512th field line
  BadType,        // type letter not one of C c D L M N n
  BadIndex,       // build driver: Index not 0 or 1
  BadFormat,      // build driver: Format not 0 or 1
  BadStopWords,   // build driver: StopWords not 0 or 1
};

struct ScriptResult {
  int count = 0;                       // number of fields (the end line not counted)
  ScriptFault fault = ScriptFault::None;
  int line = 0;                        // 0-based field line of the fault
  std::string name;                    // the Name read from the faulty line, uncut
};

struct ScriptOptions {
  bool set_num = false;          // driver and job writer: Num = line number
  bool test_type = false;        // term extractor: the type test while reading
  bool choose_stop_set = false;  // term extractor: ChooseStopSet for each field
};

// The four script readers and their checks and messages.
enum class ScriptReader { Chain, JobGen, Pluck, Packer };
ScriptOptions ScriptOptionsFor(ScriptReader who);

// Reads field lines into table[0..] and the end line into the entry after the
// last field (the script stream opened in binary mode). A name over 10
// characters or a stop-character item over 49 makes the line incomplete.
ScriptResult ReadScript(FILE* script, df_struct* table, const ScriptOptions& opt);

// After reading: the build driver's flag tests (13..16) or the job writer's type
// test, field by field in order; the first failure is returned.
ScriptResult CheckFields(ScriptReader who, const df_struct* table, int count);

bool IsTypeLetter(char c);  // C c D L M N n

// The stop-character set the first character of StopCh chooses ("S" standard,
// "N" "n" "D" numeric, else as written), then FFh (Format 0) or 00h appended.
void ChooseStopSet(df_struct& field);
extern const char kStandardStopSet[17];  // " ;.:,'?-()*_^\r\n\"" (16 bytes)
extern const char kNumericStopSet[4];    // " \r\n"

// The message of a script fault for that program, through WriteError.
[[noreturn]] void ScriptError(ScriptReader who, ScriptFault fault, const std::string& script_name,
                              int line = 0, const std::string& field_name = "");
[[noreturn]] void ScriptError(ScriptReader who, const ScriptResult& r, const std::string& script_name);

// ---- Program start, messages, the error routine -----------------------------------

struct KitProgram {
  const char* name = "";               // "VJPACKER": error file VJPACKER.ERR
  const char* first_line = nullptr;    // nullptr: "ERROR IN <name>.EXE\n  "
  int exit_code = 1;
  // Runs before the error file is created (VJSETUP closes its files and
  // deletes the configuration file there).
  std::function<void(int error_num)> before_error_file;
  // Shows one piece (first line, preface, message); nullptr writes it to the console.
  std::function<void(const std::string& piece)> show;
};
void SetKitProgram(const KitProgram& prog);
const KitProgram& GetKitProgram();

// Clears the screen; with no argument, or one whose first character is "?",
// shows banner and usage and exits with code 0.
void KitStart(int argc, char** argv, const char* banner, const char* usage);

// Fills a message of the Parts: each %s, %d, %ld, %7ld (a width, a '-' flag) takes
// the next argument as text, right-aligned (or left with '-') to the width;
// %% is one percent sign. The arguments are never read as formats.
std::string Fill(const char* templ, std::initializer_list<std::string> args = {});
inline std::string Num(long long v) { return std::to_string(v); }

// Beeps, shows and writes the error file, ends the process; never returns.
[[noreturn]] void WriteError(int error_num, const std::string& message,
                             const std::string& preface = "");

// ---- Files ---------------------------------------------------------------------

// The next name of a list of file names (the input list; the temporary configuration
// file's first line): white space separates, a Ctrl-Z ends the list (text mode).
// False when no name is left.
bool NextListName(FILE* f, std::string& name);

// True when two DOS names name one file, so that writing the one would destroy
// the other. A name of a file that does not exist yet is compared without regard
// to case, since the file layer matches it so once it is created.
bool SameFile(const std::string& a, const std::string& b);

}  // namespace kit
