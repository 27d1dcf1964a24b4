// VJPACKER: packs the tagged text files of an input list into the data file
// db_name.VJD, one VjdRecord per record, after the script's field table.
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "build/common/kit.h"
#include "build/common/vjd.h"
#include "build/vjpacker/tagpack.h"
#include "platform/console.h"
#include "platform/dosfs.h"

namespace {

const char kBanner[] =
    "VJPACKER v 2.0  Reads TAGGED TEXT files and SCRIPT file and      \n"
    "                 generates the db_name.VJD file.      \n\n ";
const char kUsage[] =
    "\nVJPACKER Command Line Format:\n     \n"
    "     VJPACKER input_filename db_name script_filename [/a] <ENTER>\n     \n"
    "         input_filename:   ASCII file containing the path/names of     \n"
    "                           input tagged data files.  VJPACKER will process     \n"
    "                           all of the listed files, to produce a single     \n"
    "                           db_name.VJD file.       \n"
    "                           Default name:  db_name.INF\n     \n"
    "         db_name:          This is the path/prefix to which .VJD will be     \n"
    "                           appended to make the db_name.VJD file.\n     \n"
    "         script_filename:  Name of the script file for the data base.     \n"
    "                           Default name:  db_name.SCR \n     \n"
    "         option:  /a       Append to an existing db_name.VJD file      \n"
    "                           Otherwise write a new db_name.VJD file.     \n";

struct Message {
  int num;
  const char* text;
};

// The program's numbered messages. 31 to 34 refuse what the buffers cannot
// hold or the 32-bit record addresses cannot reach, named like 20 and 30.
const Message kMessages[] = {
    {1, "\nCOMMAND LINE ERROR."},
    {2, "CANNOT OPEN INPUT FILE %s"},
    {4, "CANNOT OPEN OUTPUT FILE %s"},
    {5, "CANNOT OPEN INPUT FILE %s"},
    {9, "\nINSUFFICIENT DISK SPACE AVAILABLE."},
    {10, "\nINSUFFICIENT RAM MEMORY AVAILABLE."},
    {20, "  Unknown data field name:  %s. \n"},
    {30, "  Data field name too long:  %s. \n"},
    {31, "  Record too long:  more than 24576 bytes. \n"},
    {32, "  Too many data fields in record:  more than 512. \n"},
    {33, "  Data field name not ended by }:  %s. \n"},
    {34, "  Data file %s would pass 2147483647 bytes. \n"},
};
// The record number filled in here is the count of records already packed from that file, so it
// starts at 0: a fault in a file's third record is reported as record 2.
const char kRecordPreface[] = "\nERROR in %s file, record %ld: ";

const char* MessageText(int num) {
  for (const Message& m : kMessages)
    if (m.num == num) return m.text;
  return "";
}

// Callers count on this not returning: they go on to use the file or table they have just tested.
[[noreturn]] void Fail(int num, const std::string& arg = "") {
  kit::WriteError(num, kit::Fill(MessageText(num), {arg}));
}

struct FaultNumber {
  vjpacker::RecFault fault;
  int num;
};
// PackFile looks the fault up here and main reports only a nonzero error, so each RecFault that
// Pack can return needs a row; without one the packing would stop with no message.
const FaultNumber kFaultNumbers[] = {
    {vjpacker::RecFault::UnknownTag, 20},     {vjpacker::RecFault::LongName, 30},
    {vjpacker::RecFault::TooLong, 31},        {vjpacker::RecFault::TooManyEntries, 32},
    {vjpacker::RecFault::OpenTag, 33},
};

// The data file, written in large blocks. A block that reaches the disk only
// in part is cut back to the end of its last whole record, so no torn record stays.
class VjdWriter {
 public:
  // base is the file's length before the first write, so in append mode the old records count in
  // size() and are never cut away. The stream is unbuffered because this class does its own
  // blocking, and Flush must see what really reached the disk.
  VjdWriter(FILE* f, int64_t base) : f_(f), base_(base) {
    std::setvbuf(f_, nullptr, _IONBF, 0);
    // Add flushes at kBlock, so the buffer holds less than that before each record; the extra
    // 65536 bytes take the record that crosses the mark without reallocation.
    buf_.reserve(kBlock + 65536);
  }
  // Counts the records still in memory too, so the size limit can be tested before anything is
  // written.
  int64_t size() const { return base_ + static_cast<int64_t>(buf_.size()); }
  bool Add(const vjpacker::RecordPacker& rec) {
    rec.EmitRecord(buf_);
    // Ends are offsets within the buffer, not the file; Flush adds base_ to compare them with the
    // length on disk.
    ends_.push_back(buf_.size());
    return buf_.size() < kBlock || Flush();
  }
  // Returns false when the block was not written whole. The buffer is emptied in that case too, so
  // a later call cannot write records behind the cut.
  bool Flush() {
    if (buf_.empty()) return true;
    size_t put = std::fwrite(buf_.data(), 1, buf_.size(), f_);
    if (put == buf_.size()) {
      base_ += static_cast<int64_t>(put);
      buf_.clear();
      ends_.clear();
      return true;
    }
    int64_t on_disk = plat::file_size(f_);
    // The length on disk is used only when it can be read and is no more than fwrite reported;
    // otherwise the reported count decides.
    if (on_disk < 0 || on_disk > base_ + static_cast<int64_t>(put)) on_disk = base_ + static_cast<int64_t>(put);
    // With base_ 1000, ends 300, 700 and 1200, and 1900 bytes on disk, keep becomes 1700. If not
    // even the first record fits, keep stays at base_ and the whole block goes.
    int64_t keep = base_;
    for (size_t e : ends_)
      if (base_ + static_cast<int64_t>(e) <= on_disk) keep = base_ + static_cast<int64_t>(e);
    plat::truncate_file(f_, keep);
    buf_.clear();
    ends_.clear();
    return false;
  }

 private:
  static constexpr size_t kBlock = size_t{1} << 20;
  FILE* f_;
  int64_t base_;
  std::string buf_;
  std::vector<size_t> ends_;
};

// Carries the output, the screen row and the first fault from one input file to the next. main
// must set out and records before calling PackFile, and reports the fault itself after the last
// flush.
struct Packer {
  VjdWriter* out = nullptr;
  vjpacker::RecordPacker* records = nullptr;
  std::string vjd_name;
  int line = 4;
  // The fault that ended the packing.
  int error = 0;
  std::string error_text;
  std::string error_preface;

  // Column 70 follows the 7 characters of "Record " written at column 63, so each count overwrites
  // the one before.
  void ShowCount(int32_t n) {
    plat::con_goto(line, 70);
    plat::con_write(kit::Fill("%7ld", {kit::Num(n)}));
    if (plat::con_is_terminal()) plat::con_flush();
  }

  // Packs one tagged file; false when a fault ended the packing.
  bool PackFile(const std::string& name) {
    FILE* tf = plat::dos_fopen(name, "rb");
    if (!tf) {
      // Fail ends the program before main's final Flush, so the buffered records have to be
      // written here.
      if (!out->Flush()) Fail(9);  // the records before stay whole
      Fail(5, name);
    }
    const int64_t len = plat::file_size(tf);
    plat::con_goto(line, 0);
    plat::con_write(kit::Fill("Reading %s.\n", {name}));
    plat::con_goto(line, 63);
    plat::con_write("Record ");
    vjpacker::TagFile file(tf, len < 0 ? 0 : len);
    int32_t NumRecs = 0;
    int64_t pos = 0;
    // An empty file never enters the loop: its count is shown once, at the end.
    while (file.length() > 0) {
      // A multiple of ten is shown before the next record is packed; the call after the loop shows
      // the final count, such as 23.
      if (NumRecs % 10 == 0) ShowCount(NumRecs);
      if (pos >= file.length()) break;
      vjpacker::PackOutcome o = records->Pack(file, pos);
      if (o.kind == vjpacker::PackOutcome::Fault) {
        for (const auto& fn : kFaultNumbers)
          if (fn.fault == o.fault) error = fn.num;
        error_text = kit::Fill(MessageText(error), {o.name});
        error_preface = kit::Fill(kRecordPreface, {name, kit::Num(NumRecs)});
        std::fclose(tf);
        return false;
      }
      // NoRecord writes nothing but still moves pos; the loop ends when pos reaches the file's
      // length, so next must always advance.
      pos = o.next;
      if (o.kind != vjpacker::PackOutcome::Record) continue;
      // Tested before Add, so the record that would pass the limit never enters the buffer and
      // those before it stay valid.
      if (out->size() + static_cast<int64_t>(records->RecordSize()) > kit::kMaxVjdBytes) {
        error = 34;
        error_text = kit::Fill(MessageText(34), {vjd_name});
        error_preface = kit::Fill(kRecordPreface, {name, kit::Num(NumRecs)});
        std::fclose(tf);
        return false;
      }
      if (!out->Add(*records)) Fail(9);
      ++NumRecs;
    }
    std::fclose(tf);
    ShowCount(NumRecs);
    // Files take rows 4 to 23 in turn; from then on they share row 24.
    if (line < 24) ++line;
    return true;
  }
};

}  // namespace

int main(int argc, char** argv) {
  kit::KitProgram prog;
  prog.name = "VJPACKER";
  kit::SetKitProgram(prog);
  kit::KitStart(argc, argv, kBanner, kUsage);
  const int nargs = argc - 1;
  if (nargs != 3 && nargs != 4) Fail(1);
  const std::string inf_name = argv[1];
  const std::string scr_name = argv[3];
  // Only the first two characters count, so "/a" and "/A" both append.
  const bool append = nargs == 4 && argv[4][0] == '/' && (argv[4][1] == 'a' || argv[4][1] == 'A');

  FILE* inf = plat::dos_fopen(inf_name, "r");
  if (!inf) Fail(2, inf_name);
  Packer packer;
  packer.vjd_name = std::string(argv[2]) + ".VJD";

  kit::df_struct* DataFields = kit::AllocFieldTable();
  if (!DataFields) Fail(10);

  plat::con_write(kit::Fill("\nReading %s.\n", {scr_name}));
  FILE* scr = plat::dos_fopen(scr_name, "rb");
  if (!scr) kit::ScriptError(kit::ScriptReader::Packer, kit::ScriptFault::CannotOpen, scr_name);
  const kit::ScriptResult script =
      kit::ReadScript(scr, DataFields, kit::ScriptOptionsFor(kit::ScriptReader::Packer));
  std::fclose(scr);
  if (script.fault != kit::ScriptFault::None) kit::ScriptError(kit::ScriptReader::Packer, script, scr_name);
  const int EOR_Num = script.count;

  // Opened only after the list has opened and the script has been read without fault, because "wb"
  // empties an existing data file at once.
  FILE* vjd = plat::dos_fopen(packer.vjd_name, append ? "ab" : "wb");
  if (!vjd) Fail(4, packer.vjd_name);
  plat::con_write(kit::Fill("\nWriting %s.\n", {packer.vjd_name}));

  const int64_t existing = plat::file_size(vjd);
  VjdWriter out(vjd, existing < 0 ? 0 : existing);
  vjpacker::RecordPacker records(DataFields, EOR_Num);
  packer.out = &out;
  packer.records = &records;

  std::string name;
  // A fault in one file ends the run; the files listed after it are not read.
  while (kit::NextListName(inf, name))
    if (!packer.PackFile(name)) break;

  plat::con_goto(packer.line + 1, 0);
  std::fclose(inf);
  // Runs after a packing fault as well, so the records completed before it reach the disk before
  // the error is reported. If this write fails, message 9 is given instead of the fault.
  if (!out.Flush()) Fail(9);
  std::fclose(vjd);
  kit::FreeFieldTable(DataFields);
  if (packer.error) kit::WriteError(packer.error, packer.error_text, packer.error_preface);
  plat::con_flush();
  return 0;
}
