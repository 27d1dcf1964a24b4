// KXAIDGEN, the help-file maker: copies prefix.TXT and prefix0.TXT..prefix511.TXT
// into one help file behind a table of 1000 topic offsets. It owns the help file's
// layout, which the search program's help viewer reads.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "KX_TOOLS/kx_tools.h"
#include "build/common/kit.h"
#include "build/common/le.h"
#include "platform/console.h"
#include "platform/dosfs.h"
#include "platform/process.h"

namespace {

constexpr int kSlots = 1000;             // TopicOffsets: 1000 32-bit offsets
constexpr long kTableBytes = 4 * kSlots;  // the texts start at offset 4000
constexpr int kNumbered = 512;            // prefix0.TXT .. prefix511.TXT
constexpr size_t kBufferSize = 40000;     // one topic is read in one piece
constexpr unsigned char kEof = 0x1A;

// The usage screen: row and text, all at column 3 in white on blue.
struct UsageLine {
  int16_t row;
  const char* text;
};
const UsageLine kUsage[] = {
    {1, "KXAIDGEN v 4.0:  Make a HELP FILE for KXLOCATE from individual help"},
    {2, "                 text files.  The help file may provide general database "},
    {3, "                 help and index-specific help information. "},
    {5, "The general database help text file must have a name format of xxxxx.TXT."},
    {6, "The index-specific help text files must have a name format of  xxxxxN.TXT"},
    {7, "        where   xxxxx   =  help file name prefix (5 character max)"},
    {8, "                N       =  index field number, starting with 0"},
    {9, "                           The number must correspond to the data field"},
    {10, "                             number.  (0 <= N <= 511)"},
    {12, "KXAIDGEN command line format:"},
    {13, "   KXAIDGEN infile_prefix db_name.HLP <ENTER>"},
    {15, "      infile_prefix:  Prefix of input file names "},
    {16, "                       (5 characters max)"},
    {17, "           Example:  WXLM for files WXLM.TXT, WXML0.TXT, WXLM2.TXT,..."},
    {19, "      db_name.HLP:   Name of output help file."},
    {20, "                     db_name is the path/prefix of the data base."},
    {22, "EXAMPLE:  KXAIDGEN WXLM WXLM.HLP <ENTER>"},
};
constexpr int16_t kUsageAttr = 0x17;

// Program state, kept for the whole run.
std::string Prefix;
std::string OutName;
std::string FullName;
unsigned char Buffer[kBufferSize];  // zero at start: its first 4000 bytes are the empty table
int16_t index_offset = 1;           // 1 database help, 0 program help
FILE* fp_out = nullptr;
FILE* fp_in = nullptr;
bool error = false;

[[noreturn]] void ShowUsage() {
  BEEP();
  W_CLEAR(0, 0, 0, 24, 79, kUsageAttr);
  SHOWBOX(0, 0, 0, 23, 79, kUsageAttr, 1, 1);
  for (const UsageLine& l : kUsage) SHOWSTR(0, l.row, 3, kUsageAttr, l.text);
  CUR_SET(0, 23, 0);
  plat::exit_process(0);
}

// The maker's only messages: a run that cannot make its help file says why,
// with a beep, and ends with exit code 1.
enum Fault { kCannotCreate, kCannotWrite, kIsText, kNoText };
const char* const kFaults[] = {
    "\nCould not create help file %s. \n",
    "\nCould not write help file %s. \n",
    "\nHelp file %s is also the help text file %s. \n",
    "\nNo help text was found for help file %s:  no file %s. \n",
};

[[noreturn]] void Refuse(Fault f) {
  BEEP();
  plat::con_write(kit::Fill(kFaults[f], {OutName, FullName}));
  plat::con_flush();
  plat::exit_process(1);
}

// A help file that cannot be written leaves no half-made table behind as if it
// were a help file.
[[noreturn]] void Fail() {
  if (fp_in) std::fclose(fp_in);
  if (fp_out) std::fclose(fp_out);
  fp_in = fp_out = nullptr;
  plat::dos_remove(OutName);
  Refuse(kCannotWrite);
}

void WriteBytes(const void* p, size_t n) {
  if (n && std::fwrite(p, 1, n, fp_out) != n) Fail();
}

long FileEnd() {
  if (std::fseek(fp_out, 0, SEEK_END) != 0) Fail();
  long end = std::ftell(fp_out);
  if (end < 0) Fail();
  return end;
}

void PutSlot(int slot, long offset) {
  unsigned char le[4];
  kit::putu32(le, static_cast<uint32_t>(offset));
  if (std::fseek(fp_out, 4L * slot, SEEK_SET) != 0) Fail();
  WriteBytes(le, 4);
}

// Copies the open text file fp_in as the topic of `slot`: the slot gets the
// text's offset, the text its first 40000 bytes and a closing 1Ah unless the
// copied bytes already end with one.
void CopyTopic(int slot) {
  long FileOffset = FileEnd();
  PutSlot(slot, FileOffset);
  if (std::fseek(fp_out, FileOffset, SEEK_SET) != 0) Fail();
  size_t BytesRead = std::fread(Buffer, 1, kBufferSize, fp_in);
  WriteBytes(Buffer, BytesRead);
  if (BytesRead == 0 || Buffer[BytesRead - 1] != kEof) WriteBytes(&kEof, 1);
  std::fclose(fp_in);
  fp_in = nullptr;
}

bool OpenText(const std::string& number) {
  FullName = Prefix + number + ".TXT";
  fp_in = plat::dos_fopen(FullName, "rb");
  return fp_in != nullptr;
}

// The help file is created before the texts are read: one named like a text
// would be read back as that topic, its text already destroyed.
void RefuseTextAsOutput() {
  for (int n = -1; n < kNumbered; ++n) {
    FullName = Prefix + (n < 0 ? "" : std::to_string(n)) + ".TXT";
    if (kit::SameFile(OutName, FullName)) Refuse(kIsText);
  }
}

// A help file of no text at all would be a bare table that looks like a help
// file: a mistyped prefix is said instead, before anything is written.
void RefuseNoText() {
  for (int n = -1; n < kNumbered; ++n)
    if (OpenText(n < 0 ? "" : std::to_string(n))) {
      std::fclose(fp_in);
      fp_in = nullptr;
      return;
    }
  FullName = Prefix + "*.TXT";
  Refuse(kNoText);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc - 1 != 2) {
    error = true;
  } else {
    Prefix = argv[1];
    if (Prefix[0] == '?') error = true;
    else OutName = argv[2];
  }
  for (char& c : OutName) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (OutName.find("KXLOCATE.HLP") != std::string::npos) {
    BEEP();
    index_offset = 0;
  }
  if (error) ShowUsage();

  RefuseTextAsOutput();
  RefuseNoText();
  fp_out = plat::dos_fopen(OutName, "wb");
  if (!fp_out) Refuse(kCannotCreate);
  WriteBytes(Buffer, kTableBytes);

  if (OpenText("")) CopyTopic(0);
  for (int n = 0; n < kNumbered; ++n) {
    if (OpenText(std::to_string(n))) CopyTopic(n + index_offset);
  }
  PutSlot(kNumbered + index_offset, FileEnd());
  if (std::fclose(fp_out) != 0) {
    fp_out = nullptr;
    Fail();
  }
  return 0;
}
