// KXL_MAIN's search-set files: the query saved as text with a stamp (path, date,
// time, size) of the four database files, and loaded back through the file
// selector onto the end of the query when the stamps match the open database.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dosfs.h"
#include "search/kxlocate.h"

// Writes the current query to a text file and reads such a file back. SaveSetFile puts down this
// label, one stamp line for each of the four database files and then one line per set; LoadSetFile
// checks them in the same order and takes no sets before the label and the stamps have matched.
// StampLine with ReadStamp and SetLine with ReadSet are pairs, so a change to one side's layout
// needs the same change on the other. Both directions share the globals SetName and FP_Set, and
// FP_Set is null again when either returns.
const char SetLabel[] = "KXLOCATE SEARCH SET FILE";

namespace {

// A file's stamp as the set file holds it: modification date and time without
// seconds, and the size.
struct Stamp {
  int month, day, year, hour, minute;  // year - 1900
  long size;
};

// False when the path is not a plain file.
bool GetStamp(const char* path, Stamp& s) {
  int32_t size = 0;
  // A result of 2 stands for a plain file here. The call also leaves the file's attributes, date
  // and time in the F_ globals.
  if (F_GETDAT(path, &F_Attrib, &F_Time, &F_Date, &size) != 2) return false;
  F_Size = size;
  // A DOS date packs years since 1980, month and day into 7, 4 and 5 bits: 0x1C84 gives 14 + 80 =
  // 94, month 4, day 4. The time is packed as 5 bits of hours and 6 of minutes above the seconds,
  // so 0x6D60 is 13:43.
  s.year = (F_Date >> 9) + 80;
  s.month = (F_Date >> 5) & 15;
  s.day = F_Date & 31;
  s.hour = F_Time >> 11;
  s.minute = (F_Time >> 5) & 63;
  s.size = F_Size;
  return true;
}

// The two digits are a minimum width: a file from 2004 is written with year 124, and ReadStamp
// takes it back as the same number.
std::string StampLine(const char* path, const Stamp& s) {
  char buf[160];
  std::snprintf(buf, sizeof buf, "%s  %02d/%02d/%02d  %02d:%02d  %ld bytes\n", path, s.month, s.day,
                s.year, s.hour, s.minute, s.size);
  return buf;
}

std::string SetLine(const SearchSetData& s) {
  char buf[256];
  std::string line;
  std::snprintf(buf, sizeof buf, "\"%s\" %d %d \"%s\" ", s.IndexName, s.IndexNum, s.DataFieldNum, s.Term1);
  line = buf;
  // An empty second term is written as the word NULL, which LoadSetFile turns back into an empty
  // text.
  std::snprintf(buf, sizeof buf, "\"%s\" ", s.Term2[0] ? s.Term2 : "NULL");
  line += buf;
  std::snprintf(buf, sizeof buf, "%c %d %ld %ld %ld %ld %d %d \n", s.IndexType, s.SearchType,
                static_cast<long>(s.Count), static_cast<long>(s.Count2), static_cast<long>(s.MainAddr),
                static_cast<long>(s.Address2), s.Logic, s.AdjDist);
  return line + buf;
}

// Reading the rest of a set file the way formatted input does: numbers and words
// after white space, single characters as they come.
class Scanner {
 public:
  // Reads from where the stream stands, so LoadSetFile has to take the label line off first.
  explicit Scanner(FILE* f) {
    for (int c = plat::text_getc(f); c != EOF; c = plat::text_getc(f)) text_ += static_cast<char>(c);
  }
  void SkipWs() {
    while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
  }
  bool Word(std::string& w) {
    SkipWs();
    size_t start = pos_;
    while (pos_ < text_.size() && !std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    w = text_.substr(start, pos_ - start);
    return !w.empty();
  }
  bool Long(long& v) {
    SkipWs();
    const char* begin = text_.c_str() + pos_;
    char* end = nullptr;
    // Base 10 is stated because stamps hold zero-padded numbers: "08" has to read as 8, not as a
    // broken octal number.
    v = std::strtol(begin, &end, 10);
    if (end == begin) return false;
    pos_ += static_cast<size_t>(end - begin);
    return true;
  }
  bool Int(int& v) {
    long l = 0;
    if (!Long(l)) return false;
    v = static_cast<int>(l);
    return true;
  }
  bool Char(char& c, bool skip_ws) {
    if (skip_ws) SkipWs();
    if (pos_ >= text_.size()) return false;
    c = text_[pos_++];
    return true;
  }
  // A field between double quotes, whatever stands before the first one; the text
  // is cut to fit `size` bytes with its terminator.
  bool Quoted(char* out, size_t size) {
    SkipWs();
    size_t open = text_.find('"', pos_);
    if (open == std::string::npos) return false;
    size_t close = text_.find('"', open + 1);
    if (close == std::string::npos) return false;
    std::string t = text_.substr(open + 1, close - open - 1);
    std::snprintf(out, size, "%s", t.c_str());
    // Continues behind the closing quote even when the text was cut to fit, so the next item is
    // read from its proper place.
    pos_ = close + 1;
    return true;
  }

 private:
  std::string text_;
  size_t pos_ = 0;
};

// Takes a path, three date numbers, two time numbers, the size and the word "bytes". The
// characters between date and time numbers are consumed without being compared.
bool ReadStamp(Scanner& in, std::string& path, Stamp& s) {
  char sep;
  std::string word;
  long v[5];
  if (!in.Word(path)) return false;
  if (!in.Long(v[0]) || !in.Char(sep, false) || !in.Long(v[1]) || !in.Char(sep, false) || !in.Long(v[2]))
    return false;
  if (!in.Long(v[3]) || !in.Char(sep, false) || !in.Long(v[4]) || !in.Long(s.size) || !in.Word(word))
    return false;
  s.month = static_cast<int>(v[0]);
  s.day = static_cast<int>(v[1]);
  s.year = static_cast<int>(v[2]);
  s.hour = static_cast<int>(v[3]);
  s.minute = static_cast<int>(v[4]);
  return word == "bytes";
}

bool SameStamp(const Stamp& a, const Stamp& b) {
  return a.month == b.month && a.day == b.day && a.year == b.year && a.hour == b.hour &&
         a.minute == b.minute && a.size == b.size;
}

bool SamePath(const std::string& a, const char* b) {
  if (a.size() != std::strlen(b)) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// One set line; false at the end of the file or on a line that is not whole.
bool ReadSet(Scanner& in, SearchSetData& s) {
  // The line is collected in a local record and copied out only when whole, so a failed read
  // leaves the caller's table row as it was.
  SearchSetData r{};
  int num[4];
  long cnt[4];
  if (!in.Quoted(r.IndexName, sizeof r.IndexName) || !in.Int(num[0]) || !in.Int(num[1]) ||
      !in.Quoted(r.Term1, sizeof r.Term1) || !in.Quoted(r.Term2, sizeof r.Term2) ||
      !in.Char(r.IndexType, true) || !in.Int(num[2]))
    return false;
  for (long& c : cnt)
    if (!in.Long(c)) return false;
  int logic = 0, dist = 0;
  if (!in.Int(logic) || !in.Int(dist)) return false;
  r.IndexNum = static_cast<int16_t>(num[0]);
  r.DataFieldNum = static_cast<int16_t>(num[1]);
  r.SearchType = static_cast<int16_t>(num[2]);
  r.Count = static_cast<int32_t>(cnt[0]);
  r.Count2 = static_cast<int32_t>(cnt[1]);
  r.MainAddr = static_cast<int32_t>(cnt[2]);
  r.Address2 = static_cast<int32_t>(cnt[3]);
  r.Logic = static_cast<int16_t>(logic);
  r.AdjDist = static_cast<int16_t>(dist);
  s = r;
  return true;
}

void CouldNotOpen(int page, const char* name) {
  char line[40];
  // The fixed text takes 16 characters and the name at most 16 more, which fits the 40 bytes.
  std::snprintf(line, sizeof line, " COULD NOT OPEN %.16s", name);
  SHOWSTR(static_cast<int16_t>(page), 21, 1, static_cast<int16_t>(Color1), line);
  STRK_ANY(static_cast<int16_t>(page), 22, 4, static_cast<int16_t>(Color1));
}

// The common way out of LoadSetFile: it closes the file if one is open, brings page 0 back and
// passes the result through.
int EndLoad(int result) {
  if (FP_Set) std::fclose(FP_Set);
  FP_Set = nullptr;
  SETVPAGE(0);
  CUR_TYPE(0, 0);
  return result;
}

}  // namespace

// Returns 1 when the file was written, and 0 when the name dialog was left or a database file's
// stamp could not be read. The default name is built once; later calls offer whatever SetName
// holds by then.
int SaveSetFile() {
  static int firsttime = 1;
  char* saved = W_SAVE(0, 21, 0, 24, 79);
  if (firsttime) {
    // The directory part is held to 52 characters, so that the name fits its 80 bytes.
    std::string dir = std::string(1, static_cast<char>('A' + plat::get_drive())) + ":\\" + plat::get_cwd();
    if (dir.size() > 52) dir.resize(52);
    // In a drive's root the path already ends in a backslash, as in "C:\", and must not get a
    // second one.
    if (dir.back() != '\\') dir += '\\';
    std::snprintf(SetName, sizeof SetName, "%sSEARCH.SET", dir.c_str());
    firsttime = 0;
  }
  for (;;) {
    // Puts the cursor on the last character of the name, or at 0 when the name is empty.
    int16_t cursor = static_cast<int16_t>(std::strlen(SetName) > 0 ? std::strlen(SetName) - 1 : 0);
    if (F_TSTNAM(0, 21, static_cast<int16_t>(Color12), SetName, "Search Set", cursor, 0, 79) != 1) {
      W_RESTOR(0, 21, 0, 24, 79, saved, 1);
      return 0;
    }
    FP_Set = plat::dos_fopen(SetName, "wt");
    if (FP_Set) break;
    // A name that cannot be opened leads back to the dialog, which is why the saved screen is
    // restored only on the two ways out of the loop.
    CouldNotOpen(0, SetName);
  }
  W_RESTOR(0, 21, 0, 24, 79, saved, 1);
  plat::text_puts(FP_Set, std::string(SetLabel) + "\n");
  for (int i = 1; i <= 4; ++i) {
    Stamp s;
    if (!GetStamp(DbName[i], s)) {
      std::fclose(FP_Set);
      FP_Set = nullptr;
      return 0;
    }
    plat::text_puts(FP_Set, StampLine(DbName[i], s));
  }
  for (int i = 0; i < NumSets; ++i) plat::text_puts(FP_Set, SetLine(SearchSet[i]));
  std::fclose(FP_Set);
  FP_Set = nullptr;
  return 1;
}

int LoadSetFile() {
  SETVPAGE(1);
  std::strcpy(SetName, "ABCDEFGH.IJK");
  char mask[13] = "*.SET";
  if (F_SELECT(1, SetName, mask, "SearchSet File Load", 1, 1) != 1) return EndLoad(0);
  FP_Set = plat::dos_fopen(SetName, "rt");
  if (!FP_Set) {
    CouldNotOpen(1, SetName);
    return EndLoad(0);
  }
  std::string label;
  if (!plat::text_getline(FP_Set, label) || label != SetLabel) return EndLoad(-1);
  Scanner in(FP_Set);
  for (int i = 1; i <= 4; ++i) {
    Stamp disk, file;
    if (!GetStamp(DbName[i], disk)) return EndLoad(0);
    std::string path;
    if (!ReadStamp(in, path, file) || !SamePath(path, DbName[i]) || !SameStamp(disk, file))
      return EndLoad(-2);
  }
  // Every set is read and checked before any is appended: numbers that stay inside
  // the level files may still be another term's postings, or codes no dialog writes.
  const bool had_sets = NumSets > 0;
  std::vector<SearchSetData> sets;
  for (int at = NumSets; at <= kMaxSets - 1; ++at) {
    SearchSetData s;
    if (!ReadSet(in, s)) break;
    if (std::strlen(s.Term2) >= 4 && SamePath(std::string(s.Term2, 4), "NULL")) s.Term2[0] = '\0';
    if (had_sets && sets.empty()) {
      s.Logic = 2;
      s.SearchType = static_cast<int16_t>(2 + s.SearchType / 10 * 10);
    }
    if (const int refused = CheckLoadedSet(s, at)) return EndLoad(refused == 18 ? -3 : -2);
    sets.push_back(s);
  }
  W_CLEAR(0, 3, 0, 20, 79, static_cast<int16_t>(Color9));
  ShowMainBox(0);
  for (const SearchSetData& s : sets) {
    SearchSet[NumSets] = s;
    ShowSearchSet(0, NumSets, Color7);
    ++NumSets;
  }
  return EndLoad(2);
}
