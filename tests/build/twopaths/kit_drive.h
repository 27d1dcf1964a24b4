// A drive with the kit folder \KXFORGE\ holding the real kit and a small database's
// inputs (script, temporary configuration, stop words, two tagged files), for the
// tests that build a database as a user does and compare what comes out.
#pragma once
#include <cctype>
#include <filesystem>
#include <map>
#include <string>

#include "test_support.h"

namespace kxtest {

inline const char* const kKit[] = {"vjpacker", "vjpluck", "vjorderc", "vjordern", "vjfusec", "vjfusen",
                                   "vjtallyc", "vjtallyn", "vjwhere", "levdump", "vjsetup"};

// Six fields: wrapped and formatted character text, a date, a number and a numeric
// field with every word indexed; five of them indexed, in an order the TMP repeats.
inline const char kScript[] =
    "TITLE~ 1 0 S~ 1 C\r\n"
    "AUTHOR~ 1 0 ;,~ 0 C\r\n"
    "NOTES~ 0 1 S~ 0 c\r\n"
    "YEAR~ 1 0 D~ 0 D\r\n"
    "PAGES~ 1 0 N~ 0 N\r\n"
    "CODES~ 1 0 n~ 0 n\r\n"
    "EOR~ 0 1 S~ 0 C\r\n";

inline const char kTmp[] =
    "DB.CFG\r\n"
    "\r\n"
    "\\DB\\DB.LV1~\r\n\\DB\\DB.LV2~\r\n\\DB\\DB.LV3~\r\n\\DB\\DB.VJD~\r\n\\DB\\DB.HLP~\r\n\\DB\\DB.YRS~\r\n"
    "6\r\n"
    "5\r\n"
    "1\r\n"
    "A small library~\r\n"
    "TITLE~ 3 0\r\n"
    "AUTHOR~ 3 1\r\n"
    "YEAR~ 1 3\r\n"
    "PAGES~ 1 4\r\n"
    "CODES~ 1 5\r\n"
    "TITLE~ 60 C\r\n"
    "AUTHOR~ 40 C\r\n"
    "NOTES~ 200 c\r\n"
    "YEAR~ 4 D\r\n"
    "PAGES~ 6/1 N\r\n"
    "CODES~ 20 n\r\n"
    "Title and author~\r\n"
    "1 2 40 2 44 30 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n";

inline std::string Records(int from, int to) {
  static const char* const kTitles[] = {"The Quiet River", "Notes on Stone and Water", "A Garden in Winter",
                                        "Old Roads of the North", "Counting the Stars",
                                        "The Long Harbour", "Lamps and Lanterns"};
  static const char* const kAuthors[] = {"Ames, Ruth; Brook, Tom", "Carver, Ida", "Dunn, Ola; Ames, Ruth",
                                         "Evans, Pia", "Frost, Ned; Grey, Ann"};
  std::string out = "junk before the first tag\r\n";
  for (int i = from; i < to; ++i) {
    out += "{TITLE}" + std::string(kTitles[i % 7]) + " part " + std::to_string(i) + "\r\n";
    out += "{AUTHOR}" + std::string(kAuthors[i % 5]) + "\r\n";
    if (i % 3 != 0) out += "{NOTES}\r\n  first line of notes " + std::to_string(i) + "\r\n  second line\r\n";
    out += "{YEAR}" + std::to_string(1950 + (i * 7) % 60) + "\r\n";
    out += "{PAGES}" + std::to_string(40 + (i * 37) % 500) + "." + std::to_string(i % 10) + "\r\n";
    out += "{CODES}" + std::to_string(i % 4) + " -" + std::to_string(i * 3) + " 1,20" + std::to_string(i % 9) +
           " x" + std::to_string(i) + "\r\n";
    out += "{EOR}\r\n";
  }
  return out;
}

inline std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

inline bool KitBuilt(std::string& missing) {
  for (const char* p : kKit)
    if (!std::filesystem::exists(kxtest::BinPath(p))) missing += std::string(" ") + p;
  for (const char* p : {"vj_chain", "vjjobgen", "kxcmd"})
    if (!std::filesystem::exists(kxtest::BinPath(p))) missing += std::string(" ") + p;
  return missing.empty();
}

// A drive with the kit folder \KXFORGE\: the kit programs and the database's inputs.
class KitDrive {
 public:
  explicit KitDrive(const std::string& db) : db_(db) {
    std::filesystem::create_directories(kit());
    for (const char* p : kKit) std::filesystem::create_symlink(kxtest::BinPath(p), kit(p));
    WriteFile(kit("DB.SCR"), kScript);
    WriteFile(kit(db + ".TMP"), kTmp);
    WriteFile(kit("STOPWORD.LST"), "A\r\nAND\r\nIN\r\nOF\r\nON\r\nTHE\r\n");
    WriteFile(kit("ONE.TAG"), Records(0, 9));
    WriteFile(kit("TWO.TAG"), Records(9, 23));
    WriteFile(kit("DB.INF"), "ONE.TAG\r\nTWO.TAG\r\n");
  }
  std::string kit(const std::string& name = "") const {
    return root_.file("KXFORGE") + (name.empty() ? "" : "/" + name);
  }
  // A file of the kit folder by its DOS name: the kit writes some names in lower case.
  std::string dos(const std::string& name) const {
    std::string want = Upper(name);
    for (const auto& e : std::filesystem::directory_iterator(kit()))
      if (Upper(e.path().filename().string()) == want) return e.path().string();
    return kit(name);
  }
  std::map<std::string, std::string> env() const {
    return {{"KX_DRIVES", "C=" + root_.path()}, {"COMSPEC", ""}, {"KX_PATH", ""}};
  }
  const std::string& db() const { return db_; }
  const std::string& root() const { return root_.path(); }

 private:
  kxtest::TempDir root_;
  std::string db_;
};

}  // namespace kxtest
