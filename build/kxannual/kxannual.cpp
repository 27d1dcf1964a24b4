// The year-table maker: start screen and prefix prompt, the checks of YEARS.DAT
// against XTRACTED.TXT, and the year table db_name.YRS (a 6-byte header, then
// one YearRecord of HitEntry and year flags per data-file record).
#include "build/kxannual/kxannual.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "KX_TOOLS/kx_tools.h"
#include "build/common/kit.h"
#include "build/common/le.h"
#include "build/common/terms.h"
#include "platform/console.h"
#include "platform/dosfs.h"
#include "platform/process.h"

namespace {

constexpr int16_t kBlue = 0x17;
constexpr int16_t kRed = 0x47;
constexpr int kPrefixMax = 45;
constexpr int kYearBuf = 1000;
// The term extractor adds a copy of one entry when its extract would be a whole
// number of its sort program's 60000-byte chunks.
constexpr int32_t kSortChunk = 60000;

const struct {
  int16_t row;
  const char* text;
} kHelp[] = {
    {4, "Read XTRACTED.TXT and YEARS.DAT to make a KXLOCATE year table file."},
    {6, "XTRACTED.TXT is a binary file which contains the file address of each "},
    {7, "  record in the database. "},
    {8, "It is made by running EXTRACT.EXE on the first index of the data base."},
    {9, "Use the command:"},
    {10, "         EXTRACT 0 <ENTER> in the KXFORGE directory."},
    {12, "YEARS.DAT is a text file which contains the year table data for each "},
    {13, "  record in the data base.  It must be made by the user."},
    {14, "The first line contains (in order, separated by spaces) the number of  "},
    {15, "  records in the data base (numrecs), the number of years per record  "},
    {16, "  (numyrs), and the start year of the year table. "},
    {17, "Following that are numrecs lines of year table data.  Each line consists "},
    {18, "  of a string of numyrs characters, followed by a carriage return "},
    {19, "  (ASCII 13) and line feed (ASCII 10).  The characters in the string "},
    {20, "  are either an asterisk ('*') which signifies data for that year, or a "},
    {21, "  period ('.'), which signifies no data for that year."},
};

// Faults of the header line of YEARS.DAT, shown on rows 6 and 7 in red as the
// count fault is; the year table then stays empty.
enum HeaderFault { kNotThreeNumbers, kYearsOutOfRange, kRecordsOutOfRange, kStartOutOfRange };
const struct {
  const char* row6;
  const char* row7;
} kHeaderFaults[] = {
    {" Error:  The first line of YEARS.DAT must hold three numbers: numrecs, ",
     "         numyrs and the start year. "},
    {" Error:  Number of years per record (numyrs) in YEARS.DAT is %d; ",
     "         it must be 1 to 999. "},
    {" Error:  Number of records (numrecs) in YEARS.DAT is %d; ",
     "         it must be 0 to 32767. "},
    {" Error:  Start year of the year table in YEARS.DAT is %d; ",
     "         it must be -32768 to 32767. "},
};
constexpr int kMaxYears = kYearBuf - 1;

struct Files {
  FILE* in_txtfile = nullptr;
  FILE* in_datfile = nullptr;
  FILE* outfile = nullptr;
  // The year table was created by this run and nothing is written to it yet:
  // a run that refuses its input takes it away again.
  std::string made;
  void Close() {
    for (FILE** f : {&in_txtfile, &in_datfile, &outfile}) {
      if (*f) std::fclose(*f);
      *f = nullptr;
    }
    if (!made.empty()) plat::dos_remove(made);
    made.clear();
  }
};

[[noreturn]] void Stop(Files& files) {
  files.Close();
  plat::con_flush();
  plat::exit_process(0);
}

[[noreturn]] void HeaderFault(Files& files, HeaderFault fault, int value = 0) {
  SHOWSTR(0, 6, 2, kRed, kit::Fill(kHeaderFaults[fault].row6, {kit::Num(value)}).c_str());
  SHOWSTR(0, 7, 2, kRed, kHeaderFaults[fault].row7);
  Stop(files);
}

void LineFault(Files& files, const std::string& message) {
  BEEP();
  plat::con_write(message);
  Stop(files);
}

}  // namespace

int KxAnnual() {
  W_CLEAR(0, 0, 0, 24, 79, kBlue);
  SHOWBOX(0, 0, 0, 2, 79, kBlue, 2, 2);
  SHOWSTR(0, 1, 2, kBlue, "KXANNUL 1.0");
  for (const auto& h : kHelp) SHOWSTR(0, h.row, 2, kBlue, h.text);

  SHOWSTR(0, 23, 2, kRed, " Enter the name of the data base (file name prefix):  ");
  CUR_SET(0, 23, 56);
  char prefix[kPrefixMax + 1] = "";
  STR_EDIT(0, 23, 56, kRed, prefix, 0, kPrefixMax);  // Esc leaves the prefix empty; the run goes on
  const std::string yrsname = std::string(prefix) + ".YRS";
  W_CLEAR(0, 6, 0, 24, 79, kBlue);
  CUR_TYPE(0, 2);

  Files files;
  files.in_txtfile = plat::dos_fopen("XTRACTED.TXT", "rb");
  files.in_datfile = plat::dos_fopen("YEARS.DAT", "rb");
  // Mended fault: a run whose YEARS.DAT turns out faulty used to leave an older
  // year table of that name cut to nothing. The table is opened without cutting it
  // and is cut only once the header and the extract have passed their checks.
  files.outfile = plat::dos_fopen(yrsname, "r+b");
  if (!files.outfile) {
    files.outfile = plat::dos_fopen(yrsname, "wb");
    if (files.outfile) files.made = yrsname;
  }
  if (!files.in_txtfile) SHOWSTR(0, 6, 2, kRed, " Can't open XTRACTED.TXT file. ");
  if (!files.in_datfile) SHOWSTR(0, 7, 2, kRed, " Can't open YEARS.DAT file. ");
  if (!files.outfile) {
    const std::string instr = kit::Fill(" Can't open output file %s. ", {yrsname});
    SHOWSTR(0, 8, 2, kRed, instr.c_str());
  }
  if (!files.in_txtfile || !files.in_datfile || !files.outfile) Stop(files);

  SHOWSTR(0, 6, 2, kBlue, "Writing output year table file ");
  SHOWSTR(0, 6, 33, kBlue, yrsname.c_str());

  int numrecs = 0, numyears = 0, startyear = 0;
  // A header that is not three numbers, or names no year a line can hold, would
  // give a year table of garbage.
  if (std::fscanf(files.in_datfile, "%d %d %d \n", &numrecs, &numyears, &startyear) != 3)
    HeaderFault(files, kNotThreeNumbers);
  if (numyears < 1 || numyears > kMaxYears) HeaderFault(files, kYearsOutOfRange, numyears);
  // The header's numbers are 16-bit: a larger one would be written cut, silently.
  if (numrecs < 0 || numrecs > INT16_MAX) HeaderFault(files, kRecordsOutOfRange, numrecs);
  if (startyear < INT16_MIN || startyear > INT16_MAX) HeaderFault(files, kStartOutOfRange, startyear);
  const int16_t nrecs = static_cast<int16_t>(numrecs);
  const int16_t nyears = static_cast<int16_t>(numyears);
  const int16_t start = static_cast<int16_t>(startyear);

  const int64_t f_len = plat::file_size(files.in_txtfile);
  const int32_t want = static_cast<int32_t>(static_cast<uint32_t>(nrecs) * kit::kTermRecSize);
  // An extract of a whole number of sort chunks carries the extractor's one
  // copied entry at its end; it belongs to no year line and is passed over.
  const bool padded = want > 0 && want % kSortChunk == 0 && f_len == int64_t{want} + kit::kTermRecSize;
  if (f_len != want && !padded) {
    SHOWSTR(0, 6, 2, kRed, " Error:  Number or records specified in YEARS.DAT does not agree with ");
    SHOWSTR(0, 7, 2, kRed, "         length of XTRACTED.TXT file. ");
    Stop(files);
  }

  files.made.clear();   // from here on a faulty year line leaves the records before it
  plat::truncate_file(files.outfile, 0);
  std::rewind(files.outfile);
  unsigned char head[6];
  kit::put16(head, nrecs);
  kit::put16(head + 2, nyears);
  kit::put16(head + 4, start);
  std::fwrite(head, 1, sizeof head, files.outfile);

  char year_buff[kYearBuf];
  unsigned char addr_buff[50];
  for (int k = 1; k <= nrecs; ++k) {
    if (std::fread(addr_buff, 1, kit::kTermRecSize, files.in_txtfile) == 0) break;
    // A year line that cannot be read (YEARS.DAT ends early) counts as empty.
    if (std::fscanf(files.in_datfile, "%999s\n", year_buff) != 1) year_buff[0] = '\0';
    int count = 0;
    while (year_buff[count] == '.' || year_buff[count] == '*') ++count;
    if (year_buff[count] != '\0') {
      LineFault(files, kit::Fill("\n\nERROR:  Bad character at line %d, position %d.  %d\n\n",
                                 {kit::Num(k), kit::Num(count),
                                  kit::Num(static_cast<unsigned char>(year_buff[count]))}));
    }
    if (count != nyears) {
      LineFault(files, kit::Fill("\n\nERROR:  Incorrect line length at line %d, position %d.\n\n",
                                 {kit::Num(k), kit::Num(count)}));
    }
    unsigned char rec[8];
    kit::TermToHit(addr_buff, rec);
    std::fwrite(rec, 1, sizeof rec, files.outfile);
    std::fwrite(year_buff, 1, static_cast<size_t>(count), files.outfile);
  }
  files.Close();
  plat::con_flush();
  return 0;
}
