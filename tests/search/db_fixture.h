// Small databases for the search program's tests, built by the real kit: records of
// tagged text and a field list go in, VJ_CHAIN builds the data, level and configuration
// files on a temporary DOS drive C, and the paths, postings and record addresses come out.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "test_support.h"

namespace kxfix {

// One field of the database: one script line, one field line of the TMP and, when
// indexed, one index line named like the field.
struct FieldDef {
  std::string name;         // the tag, at most 10 characters
  char type = 'C';          // 'C', 'c', 'N', 'D' (the kit's letters)
  bool indexed = true;
  int length = 60;          // the TMP's length text
  int format = 0;           // 0 wrapped, 1 formatted text
  bool stop_words = false;  // drop the words of STOPWORD.LST
};

// What to build. Everything has a default: three fields TITLE (C), YEAR (N), NOTES (C),
// all indexed, the database \DB\DB with the configuration file DB.CFG in the kit folder.
struct DbSpec {
  std::vector<FieldDef> fields;   // empty: the three default fields
  std::string script;             // db_name.SCR verbatim; "" = made from fields
  std::string tmp;                // db_name.TMP verbatim; "" = made from fields
  std::string title = "Search test database";
  std::string stopwords = "A\r\nAND\r\nOF\r\nTHE\r\n";
  std::string cfg_tail;           // option lines appended to the configuration file ("\n" is CR LF)
};

// A posting range of one term (an LV2Struct).
struct TermRange {
  std::string term;         // the stored term, trailing blanks removed
  int32_t count = 0;
  int32_t lv1_addr = 0;
};

// A built database on drive C = root(): the kit in C:\KXFORGE, the database files in
// C:\DB. Build() also sets the process's drive map (plat::set_drive_map) to "C=root()"
// and makes C:\KXFORGE the current directory of drive C, so the search's work files land
// there.
class TestDb {
 public:
  TestDb() = default;
  TestDb(const TestDb&) = delete;
  TestDb& operator=(const TestDb&) = delete;

  // records[i] is the tagged text of one record without its end tag ("{TITLE}x\n{YEAR}1990\n");
  // "{EOR}" is appended to each and every LF becomes CR LF. False (and log()) when the kit fails.
  bool Build(const std::vector<std::string>& records, const DbSpec& recipe = {});
  const std::string& log() const { return log_; }

  const std::string& root() const { return root_.path(); }
  std::string drive_map() const { return "C=" + root(); }
  // Settings for kxtest::Run of a program that should see this drive.
  std::map<std::string, std::string> env() const;
  // Host path of a DOS path on drive C ("C:\DB\DB.LV1" or "\DB\DB.LV1"), matched without regard to case.
  std::string host(const std::string& dos_path) const;
  std::string kit_dir() const { return root() + "/KXFORGE"; }   // host path of C:\KXFORGE

  // DOS paths of the database's files.
  static std::string dos_vjd() { return "C:\\DB\\DB.VJD"; }
  static std::string dos_lv(int level) { return "C:\\DB\\DB.LV" + std::to_string(level); }
  static std::string dos_cfg() { return "C:\\KXFORGE\\DB.CFG"; }
  std::string cfg_host() const { return host(dos_cfg()); }

  // Re-applies the drive map and current directory (after another test changed them).
  void Activate() const;

  // The field list the database was built with, and the index number of a field (the
  // order of the index lines, -1 when not indexed).
  const std::vector<FieldDef>& fields() const { return fields_; }
  int index_of(const std::string& field) const;

  // Every term of index `index_num` (0-based, build order) in key order.
  std::vector<TermRange> Terms(int index_num) const;
  // The term equal to `word` (compared without regard to case and outer blanks); count 0 when absent.
  TermRange Find(int index_num, const std::string& word) const;
  // Addresses (VjdOffset) of the records in data-file order: record i of Build's list.
  std::vector<int32_t> RecordOffsets() const;
  // Record lengths, as the postings carry them.
  std::vector<uint16_t> RecordLengths() const;

 private:
  kxtest::TempDir root_;
  std::vector<FieldDef> fields_;
  std::string log_;
};

}  // namespace kxfix
