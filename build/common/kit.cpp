// The kit programs' start (banner and usage), message filling, the error
// routine WriteError with its error file, and the same-file test of outputs.
#include "build/common/kit.h"

#include <cctype>
#include <cstdlib>

#include "KX_TOOLS/kx_sound.h"
#include "platform/console.h"
#include "platform/dosfs.h"
#include "platform/process.h"

namespace kit {
namespace {

// The one settings object of the process, built on the first call; SetKitProgram overwrites it
// whole, and show_piece and WriteError read it.
KitProgram& program() {
  static KitProgram prog;
  return prog;
}

void show_piece(const std::string& piece) {
  const KitProgram& p = program();
  if (p.show) {
    p.show(piece);
  } else {
    plat::con_write(piece);
    plat::con_flush();
  }
}

}  // namespace

void SetKitProgram(const KitProgram& prog) { program() = prog; }
const KitProgram& GetKitProgram() { return program(); }

void KitStart(int argc, char** argv, const char* banner, const char* usage) {
  plat::con_clear();
  // The count is tested first, so argv[1] is read only when there is exactly one argument; any
  // such argument that begins with '?' asks for the usage.
  const bool ask = argc <= 1 || (argc == 2 && argv[1][0] == '?');
  if (!ask) return;
  plat::con_write(banner);
  plat::con_write(usage);
  plat::con_flush();
  plat::exit_process(0);
}

// Arguments arrive as text, so s, d, u and c all insert the next one alike, and only width and '-'
// shape it: "%-4s|%3d" with "ab" and "7" gives "ab  |  7". A longer value is never cut.
std::string Fill(const char* templ, std::initializer_list<std::string> args) {
  std::string out;
  auto next = args.begin();
  for (const char* p = templ; *p; ++p) {
    if (*p != '%') {
      out += *p;
      continue;
    }
    if (p[1] == '%') {
      out += '%';
      ++p;
      continue;
    }
    const char* q = p + 1;
    bool left = false;
    if (*q == '-') {
      left = true;
      ++q;
    }
    size_t width = 0;
    while (*q >= '0' && *q <= '9') width = width * 10 + static_cast<size_t>(*q++ - '0');
    while (*q == 'l' || *q == 'h') ++q;
    if (*q != 's' && *q != 'd' && *q != 'u' && *q != 'c') {
      // Only the percent sign is written and p stays on it, so the loop copies the rest as plain
      // text: "%5x" comes out unchanged and uses up no argument.
      out += *p;  // not a conversion of ours: the percent sign stands for itself
      continue;
    }
    // With the arguments used up, a conversion yields an empty text, still padded to its width.
    std::string v = next != args.end() ? *next++ : std::string();
    if (v.size() < width) {
      std::string pad(width - v.size(), ' ');
      v = left ? v + pad : pad + v;
    }
    out += v;
    p = q;
  }
  return out;
}

void WriteError(int error_num, const std::string& message, const std::string& preface) {
  const KitProgram& prog = program();
  BEEP();
  if (prog.before_error_file) prog.before_error_file(error_num);
  const std::string name = prog.name;
  const std::string first = prog.first_line ? std::string(prog.first_line)
                                            : "ERROR IN " + name + ".EXE\n  ";
  // The error file lands in the current directory, where the build looks for it.
  FILE* err = plat::dos_fopen(name + ".ERR", "w");
  // Without an error file the pieces are still shown.
  for (const std::string* piece : {&first, &preface, &message}) {
    if (piece->empty()) continue;
    show_piece(*piece);
    if (err) plat::text_puts(err, *piece);
  }
  if (err) std::fclose(err);
  plat::con_flush();
  plat::exit_process(prog.exit_code);
}

bool SameFile(const std::string& a, const std::string& b) {
  std::string ha, hb;
  if (!plat::resolve(a, ha) || !plat::resolve(b, hb)) return false;
  if (ha == hb) return true;
  // Names that resolve differently are two files once either exists. When neither does, names that
  // differ only in case count as one.
  if (plat::file_exists(a) || plat::file_exists(b)) return false;
  for (std::string* h : {&ha, &hb})
    for (char& c : *h) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return ha == hb;
}

bool NextListName(FILE* f, std::string& name) {
  name.clear();
  int c;
  while ((c = plat::text_getc(f)) != EOF && std::isspace(c)) {
  }
  // c already holds the first character of the name. The blank that ends it is consumed, and a
  // last name ended by EOF still counts.
  while (c != EOF && !std::isspace(c)) {
    name += static_cast<char>(c);
    c = plat::text_getc(f);
  }
  return !name.empty();
}

}  // namespace kit
