// Builds the search tests' databases with the real kit (VJ_CHAIN and its children) on
// a temporary drive, and reads back what the tests need to state their expectations:
// term posting ranges from the level files and record addresses from the data file.
#include "db_fixture.h"

#include <cctype>
#include <filesystem>

#include "platform/dosfs.h"

namespace kxfix {

namespace {

namespace fs = std::filesystem;

// Turns a list of tagged records into a working database and then reads facts back out of the
// files. Build writes the inputs into the kit folder, links these programs beside them, runs
// vj_chain there and keeps the field list and log. Terms, Find and the two record readers decode
// the finished files afresh on each call, so they need a successful Build first. They reach the
// files through host, which maps DOS paths to the host tree. Index numbers depend on field order:
// MakeTmp writes index lines in the order index_of counts them.
const char* const kKit[] = {"vjpacker", "vjpluck", "vjorderc", "vjordern", "vjfusec", "vjfusen",
                            "vjtallyc", "vjtallyn", "vjwhere", "levdump", "vjsetup"};

std::vector<FieldDef> DefaultFields() {
  return {{"TITLE", 'C', true, 60}, {"YEAR", 'N', true, 4}, {"NOTES", 'C', true, 240}};
}

// A line feed that already follows a carriage return is left alone, so "a\r\nb\n" becomes
// "a\r\nb\r\n" and the default stop words pass unchanged.
std::string Crlf(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(' '), e = s.find_last_not_of(' ');
  return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

bool IsNumeric(char type) { return type == 'N' || type == 'n'; }

// Each byte is widened to uint32_t before the shift, because a byte of 0x80 or more moved up 24
// bits would not fit a signed int. The caller must make sure four bytes exist at the position.
int32_t Get32(const std::string& b, size_t at) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
                              static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
                              static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
                              static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24);
}
// The result is signed: bytes FE FF give -2.
int Get16(const std::string& b, size_t at) {
  return static_cast<int16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}

std::string MakeScript(const std::vector<FieldDef>& fields) {
  std::string s;
  for (const FieldDef& f : fields)
    s += f.name + "~ " + (f.indexed ? "1" : "0") + " " + std::to_string(f.format) + " S~ " +
         (f.stop_words ? "1" : "0") + " " + f.type + "\r\n";
  return s + "EOR~ 0 1 S~ 0 C\r\n";
}

// Index and field lines are collected in one pass but written last, since the counts stand before
// them.
std::string MakeTmp(const std::vector<FieldDef>& fields, const std::string& title) {
  int indexes = 0;
  std::string index_lines, field_lines;
  for (size_t i = 0; i < fields.size(); ++i) {
    const FieldDef& f = fields[i];
    if (f.indexed) {
      ++indexes;
      // The last number is the position among all fields, not among the indexed ones. If YEAR were
      // not indexed, NOTES would still get "NOTES~ 3 2" although it is index 1. Type D takes the 3
      // like text.
      index_lines += f.name + "~ " + (IsNumeric(f.type) ? "1" : "3") + " " + std::to_string(i) + "\r\n";
    }
    field_lines += f.name + "~ " + std::to_string(f.length) + " " + f.type + "\r\n";
  }
  std::string s = "DB.CFG\r\n\r\n";
  for (const char* ext : {"LV1", "LV2", "LV3", "VJD", "HLP", "YRS"}) s += std::string("\\DB\\DB.") + ext + "~\r\n";
  s += std::to_string(fields.size()) + "\r\n" + std::to_string(indexes) + "\r\n1\r\n" + title + "~\r\n";
  s += index_lines + field_lines;
  // One browse format: the first field from column 2, 60 wide.
  s += "  " + (fields.empty() ? std::string("Record") : fields[0].name) + "~\r\n";
  s += " 1  2 60";
  for (int i = 0; i < 27; ++i) s += " 0";
  return s + "\r\n";
}

}  // namespace

// Activate changes only this process, so a child program must get the drive map through its
// environment.
std::map<std::string, std::string> TestDb::env() const {
  return {{"KX_DRIVES", drive_map()}, {"COMSPEC", ""}, {"KX_PATH", ""}};
}

// The drive prefix is dropped and each part is replaced by the spelling found on disk. A part with
// no match keeps the spelling given, so a missing file still yields a path that Build can test for
// existence.
std::string TestDb::host(const std::string& dos_path) const {
  std::string p = dos_path;
  if (p.size() >= 2 && p[1] == ':') p = p.substr(2);
  std::string path = root();
  size_t at = 0;
  while (at < p.size()) {
    size_t next = p.find('\\', at);
    if (next == std::string::npos) next = p.size();
    std::string part = p.substr(at, next - at);
    at = next + 1;
    if (part.empty()) continue;
    std::string found = part;
    std::error_code ec;
    if (fs::is_directory(path, ec))
      for (const auto& e : fs::directory_iterator(path, ec))
        if (Upper(e.path().filename().string()) == Upper(part)) { found = e.path().filename().string(); break; }
    path += "/" + found;
  }
  return path;
}

// These settings belong to the whole process, and ~EngineFrame clears the drive map, so a test
// sharing a database must call this again before opening its files.
void TestDb::Activate() const {
  plat::set_drive_map(drive_map());
  plat::set_drive(2);
  plat::change_dir("C:\\KXFORGE");
}

// Script or TMP text given verbatim does not alter fields_, so recipe.fields must describe the
// same fields or index_of will give wrong numbers.
bool TestDb::Build(const std::vector<std::string>& records, const DbSpec& recipe) {
  fields_ = recipe.fields.empty() ? DefaultFields() : recipe.fields;
  log_.clear();
  for (const char* p : kKit)
    if (!fs::exists(kxtest::BinPath(p))) log_ += std::string("kit program not built: ") + p + "\n";
  for (const char* p : {"vj_chain", "kxcmd"})
    if (!fs::exists(kxtest::BinPath(p))) log_ += std::string("kit program not built: ") + p + "\n";
  if (!log_.empty()) return false;

  fs::create_directories(kit_dir());
  fs::create_directories(root() + "/DB");
  for (const char* p : kKit) {
    std::error_code ec;
    // The error code keeps a link left by an earlier Build on this object from throwing.
    fs::create_symlink(kxtest::BinPath(p), kit_dir() + "/" + p, ec);
  }
  kxtest::WriteFile(kit_dir() + "/DB.SCR", recipe.script.empty() ? MakeScript(fields_) : Crlf(recipe.script));
  kxtest::WriteFile(root() + "/DB/DB.TMP", recipe.tmp.empty() ? MakeTmp(fields_, recipe.title) : Crlf(recipe.tmp));
  kxtest::WriteFile(kit_dir() + "/STOPWORD.LST", Crlf(recipe.stopwords));
  std::string tagged;
  for (const std::string& r : records) {
    tagged += Crlf(r);
    // The emptiness test protects back() when the first record is "". A record without a final
    // line feed gets one, so that {EOR} starts its own line.
    if (!tagged.empty() && tagged.back() != '\n') tagged += "\r\n";
    tagged += "{EOR}\r\n";
  }
  kxtest::WriteFile(kit_dir() + "/DB.TAG", tagged);
  kxtest::WriteFile(kit_dir() + "/DB.INF", "DB.TAG\r\n");

  kxtest::RunResult r = kxtest::Run("vj_chain", {"DB.INF", "\\DB\\DB", "DB.SCR"}, kit_dir(), env());
  log_ = r.out + r.err;
  if (r.exit_code != 0 || !fs::exists(cfg_host())) {
    log_ += "\nvj_chain exit code " + std::to_string(r.exit_code);
    for (const auto& e : fs::directory_iterator(kit_dir()))
      if (e.path().extension() == ".ERR" || e.path().extension() == ".err")
        log_ += "\n" + e.path().filename().string() + ": " + kxtest::ReadFile(e.path().string());
    return false;
  }
  // The tail is added after the kit has finished, so vj_chain does not see these options.
  if (!recipe.cfg_tail.empty()) {
    std::string cfg = kxtest::ReadFile(cfg_host());
    kxtest::WriteFile(cfg_host(), cfg + Crlf(recipe.cfg_tail));
  }
  Activate();
  return true;
}

int TestDb::index_of(const std::string& field) const {
  int n = 0;
  for (const FieldDef& f : fields_) {
    if (!f.indexed) continue;
    if (Upper(f.name) == Upper(field)) return n;
    ++n;
  }
  return -1;
}

// Each 18-byte LV4 entry holds its index's LV2 start at byte 4, and the next entry's start is the
// end. For index 1 of 3 these are read at bytes 22 and 40; the last index runs to the end of LV2.
std::vector<TermRange> TestDb::Terms(int index_num) const {
  std::vector<TermRange> out;
  const std::string lv4 = kxtest::ReadFile(host(dos_lv(4)));
  const std::string lv2 = kxtest::ReadFile(host(dos_lv(2)));
  const size_t n4 = lv4.size() / 18;
  if (index_num < 0 || static_cast<size_t>(index_num) >= n4) return out;
  const size_t start = static_cast<size_t>(Get32(lv4, 18 * index_num + 4));
  const size_t end = static_cast<size_t>(index_num) + 1 < n4
                         ? static_cast<size_t>(Get32(lv4, 18 * (index_num + 1) + 4))
                         : lv2.size();
  for (size_t at = start; at + 32 <= end; at += 32) {
    TermRange t;
    std::string term = lv2.substr(at, 23);
    term = term.substr(0, term.find('\0'));
    t.term = Trim(term);
    t.count = Get32(lv2, at + 24);
    t.lv1_addr = Get32(lv2, at + 28);
    out.push_back(t);
  }
  return out;
}

// Stored terms have at most 23 bytes, so a longer word is not found.
TermRange TestDb::Find(int index_num, const std::string& word) const {
  for (const TermRange& t : Terms(index_num))
    if (Upper(t.term) == Upper(Trim(word))) return t;
  TermRange none;
  none.term = word;
  return none;
}

// A record starts with a 16-bit field count, then four bytes per field whose second half is the
// field's length, then the text. Three fields of 13, 4 and 21 bytes take 2 + 12 + 38 = 52, so the
// next record starts at 52.
std::vector<int32_t> TestDb::RecordOffsets() const {
  std::vector<int32_t> out;
  const std::string vjd = kxtest::ReadFile(host(dos_vjd()));
  size_t at = 0;
  while (at + 2 <= vjd.size()) {
    out.push_back(static_cast<int32_t>(at));
    const int n = Get16(vjd, at);
    size_t len = 2 + 4 * static_cast<size_t>(n);
    for (int i = 0; i < n && at + 6 + 4 * i <= vjd.size(); ++i) len += static_cast<size_t>(Get16(vjd, at + 4 + 4 * i));
    at += len;
  }
  return out;
}

// A length is the distance to the next record, header included, or to the end of the file for the
// last one.
std::vector<uint16_t> TestDb::RecordLengths() const {
  std::vector<uint16_t> out;
  const std::vector<int32_t> offs = RecordOffsets();
  const int64_t size = static_cast<int64_t>(kxtest::ReadFile(host(dos_vjd())).size());
  for (size_t i = 0; i < offs.size(); ++i)
    out.push_back(static_cast<uint16_t>((i + 1 < offs.size() ? offs[i + 1] : size) - offs[i]));
  return out;
}

}  // namespace kxfix
