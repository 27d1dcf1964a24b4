// KXCMD, the system's small DOS command interpreter: `kxcmd /C command line` runs
// one command: CLS, DEL, ECHO, TYPE, PAUSE, a drive change, IF [NOT] EXIST and
// ERRORLEVEL, GOTO, a program or a batch file with %0 to %9, labels, @ and >
// redirection. Nothing it reads ever reaches a host shell.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/dosfs.h"
#include "platform/exec.h"

namespace {

// The interpreter's own messages, worded as DOS worded them.
enum Msg { kBadCommand, kFileNotFound, kLabelNotFound, kSyntax, kInvalidDrive,
           kParamMissing, kTooManyParams, kBatchMissing, kCannotCreate, kUsage };
const char* const kMessages[] = {
    "Bad command or file name\n",
    "File not found\n",
    "Label not found\n",
    "Syntax error\n",
    "Invalid drive\n",
    "Required parameter missing\n",
    "Too many parameters\n",
    "Batch file missing\n",
    "File creation error\n",
    "KXCMD command interpreter\n\n   KXCMD /C command [arguments]\n",
};

void say(Msg m) { plat::con_write(kMessages[m]); }

// Text of ECHO and TYPE: on the screen, or into the redirected file as DOS text.
void show(const std::string& text, FILE* out) {
  if (out) plat::text_puts(out, text);
  else plat::con_write(text);
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

constexpr size_t kLineMax = 127;  // the characters of a DOS command line

// The word that starts at `at` (after any blanks); `at` moves past it and the
// blanks that follow it.
std::string word_at(const std::string& line, size_t& at) {
  while (at < line.size() && is_blank(line[at])) ++at;
  size_t b = at;
  while (at < line.size() && !is_blank(line[at])) ++at;
  std::string word = line.substr(b, at - b);
  while (at < line.size() && is_blank(line[at])) ++at;
  return word;
}

// Splits off the first word (up to a blank or tab) and returns it; `rest` keeps the
// text after the blanks that follow it.
std::string first_word(const std::string& line, std::string& rest) {
  size_t at = 0;
  std::string word = word_at(line, at);
  rest = line.substr(at);  // may be the same string as line
  return word;
}

std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> out;
  std::string rest = text, w;
  while (!(w = first_word(rest, rest)).empty()) out.push_back(w);
  return out;
}

// A running batch file: its lines, its parameters and the next line to run.
struct Batch {
  std::vector<std::string> lines;
  std::string params[10];  // %0 is the batch name as it was typed
  size_t next = 0;
};

class Interpreter {
 public:
  int run_line(const std::string& line);

 private:
  int execute(const std::string& line);
  int del(const std::vector<std::string>& args);
  int echo(const std::string& rest, FILE* out);
  int type(const std::vector<std::string>& args, FILE* out);
  bool condition_holds(const std::string& text, size_t& at, int& code);
  int start(const std::string& word, const std::string& rest, FILE* out);
  bool start_batch(const plat::FoundProgram& found, const std::string& word, const std::string& rest);
  void run_batch();
  int goto_label(const std::string& label);
  std::string substitute(const std::string& line) const;
  std::string prompt() const;

  Batch batch_;
  bool in_batch_ = false;
  bool echo_ = true;      // batch lines are shown before they run (ECHO OFF stops it)
  int last_code_ = 0;
  int errorlevel_ = 0;    // the exit code of the last program run, as IF ERRORLEVEL tests it
};

// %0 to %9 become the batch parameters (missing ones nothing); %% becomes one %.
std::string Interpreter::substitute(const std::string& line) const {
  std::string out;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (c == '%' && i + 1 < line.size()) {
      char n = line[i + 1];
      if (n >= '0' && n <= '9') {
        out += batch_.params[n - '0'];
        ++i;
        continue;
      }
      if (n == '%') {
        out += '%';
        ++i;
        continue;
      }
    }
    out += c;
  }
  return out;
}

std::string Interpreter::prompt() const {
  return std::string(1, static_cast<char>('A' + plat::get_drive())) + ":\\" + plat::get_cwd() + ">";
}

// Runs one command line typed after /C.
int Interpreter::run_line(const std::string& line) {
  execute(line);
  if (in_batch_) run_batch();
  return last_code_;
}

// Runs the batch from its next line until its end, a missing label or a chain to
// another batch file (which, as on DOS, takes over without returning).
void Interpreter::run_batch() {
  while (in_batch_ && batch_.next < batch_.lines.size()) {
    std::string text = substitute(batch_.lines[batch_.next++]);
    // A DOS command line held 127 characters; COMMAND.COM read a batch line into
    // it with its parameters filled in and cut what did not fit.
    if (text.size() > kLineMax) text.resize(kLineMax);
    std::string rest;
    std::string word = first_word(text, rest);
    if (word.empty() || word[0] == ':') continue;  // empty lines and labels are not echoed
    size_t b = text.find_first_not_of(" \t");
    // A line that begins with @ is not shown, whatever ECHO says.
    if (text[b] == '@') {
      execute(text.substr(b + 1));
      continue;
    }
    if (echo_) plat::con_write("\n" + prompt() + text.substr(b) + "\n");
    execute(text);
  }
  in_batch_ = false;
}

int Interpreter::goto_label(const std::string& label) {
  if (!in_batch_) return 0;
  // DOS compares the first eight characters of a label, without regard to case.
  std::string want = upper(label.substr(label[0] == ':' ? 1 : 0)).substr(0, 8);
  for (size_t i = 0; i < batch_.lines.size(); ++i) {
    std::string rest;
    std::string w = first_word(batch_.lines[i], rest);
    if (w.size() > 1 && w[0] == ':' && upper(w.substr(1)).substr(0, 8) == want) {
      batch_.next = i + 1;
      return 0;
    }
  }
  say(kLabelNotFound);
  in_batch_ = false;
  return 1;
}

int Interpreter::execute(const std::string& text) {
  // IF EXIST file command: each test that holds is stripped off in turn, so a
  // line of nested IFs costs no depth; the command keeps its own redirection.
  size_t at = 0;
  for (;;) {
    const size_t start = at;
    std::string word = word_at(text, at);
    if (word.empty() || word[0] == ':') return last_code_ = 0;
    if (upper(word) != "IF") {
      at = start;
      break;
    }
    int code = 0;
    if (!condition_holds(text, at, code)) return last_code_ = code;
  }
  const std::string raw = text.substr(at);

  // Output redirection: ">file" or "> file" anywhere on the line (">>" appends).
  std::string line;
  std::string redirect;
  bool append = false;
  for (size_t i = 0; i < raw.size(); ++i) {
    char c = raw[i];
    if (c == '<' || c == '|') {  // no input redirection or pipes here
      say(kSyntax);
      return last_code_ = 1;
    }
    if (c != '>') {
      line += c;
      continue;
    }
    if (i + 1 < raw.size() && raw[i + 1] == '>') {
      append = true;
      ++i;
    }
    size_t b = i + 1;
    while (b < raw.size() && is_blank(raw[b])) ++b;
    size_t e = b;
    while (e < raw.size() && !is_blank(raw[e]) && raw[e] != '>' && raw[e] != '<' && raw[e] != '|') ++e;
    if (e == b) {
      say(kSyntax);
      return last_code_ = 1;
    }
    redirect = raw.substr(b, e - b);
    i = e - 1;
    // The name is gone from the line; a blank keeps the words on either side apart
    // (one blank only: ECHO shows the rest of its line as it stands).
    if (!line.empty() && !is_blank(line.back())) line += ' ';
  }

  std::string rest;
  std::string word = first_word(line, rest);
  std::string cmd = upper(word);
  FILE* out = nullptr;
  if (!redirect.empty()) {
    out = plat::dos_fopen(redirect, append ? "ab" : "wb");
    if (!out) {
      say(kCannotCreate);
      return last_code_ = 1;
    }
  }
  int code = 0;
  if (cmd == "CLS") {
    plat::con_clear();
  } else if (cmd == "ECHO" || cmd.compare(0, 5, "ECHO.") == 0) {
    code = echo(line.substr(line.find_first_not_of(" \t") + 4), out);
  } else if (cmd == "TYPE") {
    code = type(words(rest), out);
  } else if (cmd == "PAUSE") {
    plat::con_write("Press any key to continue . . .");
    plat::con_flush();
    plat::con_wait_key();
    plat::con_write("\n");
  } else if (cmd == "DEL") {
    code = del(words(rest));
  } else if (cmd == "GOTO") {
    std::string label = first_word(rest, rest);
    if (label.empty()) {
      say(kSyntax);
      code = 1;
    } else {
      code = goto_label(label);
    }
  } else if (cmd.size() == 2 && cmd[1] == ':' && cmd[0] >= 'A' && cmd[0] <= 'Z') {
    if (!plat::set_drive(cmd[0] - 'A')) {
      say(kInvalidDrive);
      code = 1;
    }
  } else {
    code = start(word, rest, out);
  }
  if (out) std::fclose(out);
  return last_code_ = code;
}

// The test of an IF after the word IF: [NOT] EXIST file, or [NOT] ERRORLEVEL n, which
// holds when the last program's exit code is n or more. `at` moves past it; a test
// that cannot be read is a syntax error (false, with code 1).
bool Interpreter::condition_holds(const std::string& text, size_t& at, int& code) {
  std::string kw = upper(word_at(text, at));
  const bool negate = kw == "NOT";
  if (negate) kw = upper(word_at(text, at));
  const std::string operand = word_at(text, at);
  bool holds = false;
  if (kw == "EXIST" && !operand.empty() && at < text.size()) {
    plat::FindData fd;
    holds = plat::find_first(operand, 0, fd);
    plat::find_close(fd);
  } else if (kw == "ERRORLEVEL" && !operand.empty() && at < text.size() &&
             operand.find_first_not_of("0123456789") == std::string::npos && operand.size() <= 3) {
    holds = errorlevel_ >= std::stoi(operand);
  } else {
    say(kSyntax);
    code = 1;
    return false;
  }
  code = 0;
  return holds != negate;
}

// ECHO alone tells the state, ECHO ON and OFF set it, ECHO. an empty line, and any
// other text after ECHO and one separator is shown as it stands.
int Interpreter::echo(const std::string& after, FILE* out) {
  std::string text = after.empty() ? after : after.substr(1);
  const std::string word = upper(words(after).empty() ? "" : words(after)[0]);
  if (after.empty() || after.find_first_not_of(" \t") == std::string::npos) {
    text = echo_ ? "ECHO is on" : "ECHO is off";
  } else if (after[0] != '.' && (word == "ON" || word == "OFF") && words(after).size() == 1) {
    echo_ = word == "ON";
    return 0;
  }
  show(text + "\n", out);
  return 0;
}

// DEL and TYPE take one name: false, with the message, for none or more.
bool one_name(const std::vector<std::string>& args) {
  if (args.size() != 1) say(args.empty() ? kParamMissing : kTooManyParams);
  return args.size() == 1;
}

// The file's text as DOS text mode reads it: to its first Ctrl-Z.
int Interpreter::type(const std::vector<std::string>& args, FILE* out) {
  if (!one_name(args)) return 1;
  FILE* f = plat::dos_fopen(args[0], "rb");
  if (!f) {
    say(kFileNotFound);
    return 1;
  }
  std::string text;
  for (int c; (c = plat::text_getc(f)) != EOF;) text += static_cast<char>(c);
  std::fclose(f);
  show(text, out);
  return 0;
}

int Interpreter::del(const std::vector<std::string>& args) {
  if (!one_name(args)) return 1;
  const std::string& pattern = args[0];
  std::string dir, name;
  plat::split_path(pattern, dir, name);
  std::vector<std::string> victims;
  if (!name.empty()) {
    // Collect first: removing entries while the folder is listed would disturb the list.
    plat::FindData fd;
    for (bool more = plat::find_first(pattern, 0, fd); more; more = plat::find_next(fd)) {
      victims.push_back(dir + fd.name);
    }
    plat::find_close(fd);
  }
  if (victims.empty()) {
    say(kFileNotFound);
    return 0;  // harmless, as on DOS: the batch goes on
  }
  for (const std::string& v : victims) plat::dos_remove(v);
  return 0;
}

int Interpreter::start(const std::string& word, const std::string& rest, FILE* out) {
  plat::FoundProgram found;
  if (!plat::find_program(word, found, true)) {
    say(kBadCommand);
    return 1;
  }
  if (found.batch) return start_batch(found, word, rest) ? 0 : 1;
  std::vector<std::string> argv{word};
  for (const std::string& a : words(rest)) argv.push_back(a);
  plat::ExecOptions opt;
  opt.out = out;
  plat::ExecStatus st = plat::exec_host_wait(found.host_path, argv, opt);
  if (!st.ran()) {
    plat::con_write(std::string(std::strerror(st.error)) + "\n");
    return 1;
  }
  errorlevel_ = st.exit_code;
  return st.exit_code;
}

// A batch file named as a command replaces the running one, as on DOS (no CALL).
bool Interpreter::start_batch(const plat::FoundProgram& found, const std::string& word,
                              const std::string& rest) {
  FILE* f = plat::dos_fopen(found.dos_path, "rb");
  if (!f) {
    say(kBatchMissing);
    return false;
  }
  Batch b;
  std::string text;
  while (plat::text_getline(f, text)) b.lines.push_back(text);
  std::fclose(f);
  b.params[0] = word;
  std::vector<std::string> params = words(rest);
  for (size_t i = 0; i < params.size() && i < 9; ++i) b.params[i + 1] = params[i];
  batch_ = std::move(b);
  in_batch_ = true;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || upper(argv[1]) != "/C") {
    say(kUsage);
    plat::con_flush();
    return 1;
  }
  std::string line;
  for (int i = 2; i < argc; ++i) {
    if (i > 2) line += ' ';
    line += argv[i];
  }
  Interpreter shell;
  int code = shell.run_line(line);
  plat::con_flush();
  return code;
}
