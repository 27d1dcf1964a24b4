// The script reader shared by the build driver, the job writer, the packer and
// the term extractor: field lines read as "\n%[^~]%c %d %d %[^~]%c %d %c", the
// stop-character sets, and each program's fault numbers and messages.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <new>

#include "build/common/kit.h"

namespace kit {

const char kStandardStopSet[17] = " ;.:,'?-()*_^\r\n\"";
const char kNumericStopSet[4] = " \r\n";

df_struct* AllocFieldTable() {
  return static_cast<df_struct*>(std::calloc(kFieldTableSize, sizeof(df_struct)));
}

void FreeFieldTable(df_struct* table) { std::free(table); }

bool IsTypeLetter(char c) { return c != '\0' && std::strchr("CcDLMNn", c) != nullptr; }

namespace {

// The rules of formatted input, over one stream, as far as the script's format needs them.
class Scanner {
 public:
  explicit Scanner(FILE* f) : f_(f) {}
  int get() { return std::getc(f_); }
  void unget(int c) {
    if (c != EOF) std::ungetc(c, f_);
  }
  // A white-space directive: any number of white-space characters.
  void skip_space() {
    int c;
    while ((c = get()) != EOF && std::isspace(c)) {
    }
    unget(c);
  }
  // %[^~]: at least one character that is not "~".
  bool scan_to_tilde(std::string& out) {
    out.clear();
    int c;
    while ((c = get()) != EOF && c != '~') out += static_cast<char>(c);
    unget(c);
    return !out.empty();
  }
  // %c: the next character, white space included.
  bool scan_char(char& out) {
    int c = get();
    if (c == EOF) return false;
    out = static_cast<char>(c);
    return true;
  }
  // %d into a 16-bit integer: white space skipped, a sign, digits.
  bool scan_int(int16_t& out) {
    skip_space();
    int c = get();
    bool neg = false;
    if (c == '+' || c == '-') {
      neg = c == '-';
      c = get();
    }
    if (c == EOF || !std::isdigit(c)) {
      unget(c);
      return false;
    }
    unsigned long v = 0;
    while (c != EOF && std::isdigit(c)) {
      v = v * 10 + static_cast<unsigned long>(c - '0');
      v &= 0xFFFFFFFFul;
      c = get();
    }
    unget(c);
    uint16_t u = static_cast<uint16_t>(neg ? (0u - static_cast<unsigned>(v)) : static_cast<unsigned>(v));
    out = static_cast<int16_t>(u);
    return true;
  }
  bool at_eof() {
    int c = get();
    unget(c);
    return c == EOF;
  }

 private:
  FILE* f_;
};

// One field line into `e`; returns the number of items read (0..8), -1 when the
// input ended before the first. `name` gets the name item uncut.
int scan_line(Scanner& in, df_struct& e, std::string& name, bool& too_long) {
  too_long = false;
  std::string stop;
  char tilde = 0;
  in.skip_space();
  if (in.at_eof()) return -1;
  if (!in.scan_to_tilde(name)) return 0;
  std::strncpy(e.Name, name.c_str(), kMaxNameLen);
  e.Name[kMaxNameLen] = '\0';
  if (name.size() > static_cast<size_t>(kMaxNameLen)) too_long = true;
  int items = 1;
  if (!in.scan_char(tilde)) return items;
  ++items;
  if (!in.scan_int(e.Index)) return items;
  ++items;
  if (!in.scan_int(e.Format)) return items;
  ++items;
  in.skip_space();
  if (!in.scan_to_tilde(stop)) return items;
  std::strncpy(e.StopCh, stop.c_str(), kMaxStopChLen);
  e.StopCh[kMaxStopChLen] = '\0';
  if (stop.size() > static_cast<size_t>(kMaxStopChLen)) too_long = true;
  ++items;
  if (!in.scan_char(tilde)) return items;
  ++items;
  if (!in.scan_int(e.StopWords)) return items;
  ++items;
  in.skip_space();
  if (!in.scan_char(e.Type)) return items;
  return ++items;
}

bool is_end_name(const char* name) {
  return std::toupper(static_cast<unsigned char>(name[0])) == 'E' &&
         std::toupper(static_cast<unsigned char>(name[1])) == 'O' &&
         std::toupper(static_cast<unsigned char>(name[2])) == 'R';
}

}  // namespace

ScriptOptions ScriptOptionsFor(ScriptReader who) {
  ScriptOptions o;
  o.set_num = who == ScriptReader::Chain || who == ScriptReader::JobGen;
  o.test_type = who == ScriptReader::Pluck;
  o.choose_stop_set = who == ScriptReader::Pluck;
  return o;
}

ScriptResult ReadScript(FILE* script, df_struct* table, const ScriptOptions& opt) {
  Scanner in(script);
  ScriptResult r;
  for (int k = 0;; ++k) {
    df_struct& e = table[k];
    std::string name;
    bool too_long = false;
    int items = scan_line(in, e, name, too_long);
    if (opt.set_num) e.Num = static_cast<int16_t>(k);
    if (items >= 1 && is_end_name(e.Name)) {
      r.count = k;
      return r;
    }
    // A name or stop-character item too long for the table refuses the line
    // rather than overrun it or cut it silently.
    if (items < 8 || too_long) {
      r.fault = ScriptFault::Incomplete;
      r.line = k;
      r.name = items >= 1 ? name : std::string();
      r.count = k;
      return r;
    }
    if (opt.test_type && !IsTypeLetter(e.Type)) {
      r.fault = ScriptFault::BadType;
      r.line = k;
      r.name = name;
      r.count = k;
      return r;
    }
    if (opt.choose_stop_set) ChooseStopSet(e);
    if (k == kMaxFields) {
      r.fault = ScriptFault::TooMany;
      r.line = k;
      r.name = name;
      r.count = k;
      return r;
    }
  }
}

ScriptResult CheckFields(ScriptReader who, const df_struct* table, int count) {
  ScriptResult r;
  r.count = count;
  auto flag_ok = [](int16_t v) { return v == 0 || v == 1; };
  for (int k = 0; k < count; ++k) {
    const df_struct& e = table[k];
    ScriptFault f = ScriptFault::None;
    if (who == ScriptReader::Chain) {
      if (!IsTypeLetter(e.Type)) f = ScriptFault::BadType;
      else if (!flag_ok(e.Index)) f = ScriptFault::BadIndex;
      else if (!flag_ok(e.Format)) f = ScriptFault::BadFormat;
      else if (!flag_ok(e.StopWords)) f = ScriptFault::BadStopWords;
    } else if (who == ScriptReader::JobGen) {
      if (!IsTypeLetter(e.Type)) f = ScriptFault::BadType;
    }
    if (f != ScriptFault::None) {
      r.fault = f;
      r.line = k;
      r.name = e.Name;
      return r;
    }
  }
  return r;
}

void ChooseStopSet(df_struct& field) {
  const char* set = field.StopCh;
  size_t len = std::strlen(field.StopCh);
  switch (field.StopCh[0]) {
    case 'S': set = kStandardStopSet; len = 16; break;
    case 'N': case 'n': case 'D': set = kNumericStopSet; len = 3; break;
    default: break;
  }
  char chosen[50];
  std::memcpy(chosen, set, len);
  chosen[len] = field.Format == 0 ? static_cast<char>(0xFF) : '\0';
  std::memset(field.StopCh, 0, sizeof field.StopCh);
  std::memcpy(field.StopCh, chosen, len + 1);
  field.NumStopCh = static_cast<int16_t>(len + 1);
}

// ---- Fault messages ---------------------------------------------------------------

namespace {

struct FaultMessage {
  ScriptFault fault;
  int num[4];               // Chain, JobGen, Pluck, Packer; 0 = that program has no such fault
  const char* text[4];
};

constexpr const char* kLinePreface = "\nERROR in %s file: \n";

const FaultMessage kFaultMessages[] = {
    {ScriptFault::CannotOpen, {4, 4, 4, 3},
     {"\nData file %s cannot be opened. \n", "\nData file %s cannot be opened. \n",
      "\nScript file %s cannot be opened. \n", "CANNOT OPEN INPUT FILE %s"}},
    {ScriptFault::NoMemory, {10, 10, 11, 10},
     {"\nINSUFFICIENT MEMORY AVAILABLE.", "\nINSUFFICIENT MEMORY AVAILABLE.",
      "\nINSUFFICIENT RAM MEMORY AVAILABLE.", "\nINSUFFICIENT RAM MEMORY AVAILABLE."}},
    {ScriptFault::Incomplete, {11, 11, 21, 11},
     {"Improper number of arguments on field line %d.\n",
      "Improper number of arguments on field line %d.\n",
      "Improper number of arguments on field line %d.\n", "\nERROR in %s file, field %s \n"}},
    {ScriptFault::TooMany, {12, 13, 23, 12},
     {"Too many data fields.\n", "Too many data fields.\n", "Too many data fields.\n",
      "\nERROR in %s file:  Too many fields."}},
    {ScriptFault::BadType, {13, 12, 22, 0},
     {"Data field type not C, c, D, M, N, or n on field line %d.\n",
      "Data field type not C, c, D, M, N, or n on field line %d.\n",
      "Data field type not C, c, D, M, N, or n on field line %d.\n", nullptr}},
    {ScriptFault::BadIndex, {14, 0, 0, 0},
     {"Data field index flag not 0 or 1 on field line %d.\n", nullptr, nullptr, nullptr}},
    {ScriptFault::BadFormat, {15, 0, 0, 0},
     {"Data field format flag not 0 or 1 on field line %d.\n", nullptr, nullptr, nullptr}},
    {ScriptFault::BadStopWords, {16, 0, 0, 0},
     {"Data field stopword flag not 0 or 1 on field line %d.\n", nullptr, nullptr, nullptr}},
};

}  // namespace

void ScriptError(ScriptReader who, ScriptFault fault, const std::string& script_name, int line,
                 const std::string& field_name) {
  const int w = static_cast<int>(who);
  for (const FaultMessage& m : kFaultMessages) {
    if (m.fault != fault || m.num[w] == 0) continue;
    if (who == ScriptReader::Packer) {
      // The packer names the script (and the field) in the message itself.
      WriteError(m.num[w], Fill(m.text[w], {script_name, field_name}));
    }
    // "line %d" faults, and the too-many-fields fault, are prefaced by the script's name.
    const bool preface = std::strstr(m.text[w], "%d") != nullptr || fault == ScriptFault::TooMany;
    WriteError(m.num[w], Fill(m.text[w], {fault == ScriptFault::CannotOpen ? script_name : Num(line)}),
               preface ? Fill(kLinePreface, {script_name}) : std::string());
  }
  // A fault the program does not test for has no message; reaching here is a caller's slip.
  std::abort();
}

void ScriptError(ScriptReader who, const ScriptResult& r, const std::string& script_name) {
  ScriptError(who, r.fault, script_name, r.line, r.name);
}

}  // namespace kit
