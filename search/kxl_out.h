// KXL_OUT's own state: the output choices the dialog hands to the writers (which
// records, the ASCII and delimited options, the open stream and its name, the
// graphics colour) and the hit number the writer walk is at.
#pragma once
#include <cstdio>
#include <cstdlib>

extern int OutRecs;          // 0 the record given, 1 all hits, 2 tagged hits
extern long NumberOut;       // 1 the record given; Hits; 0 for Tagged with no tag
extern int KeepNulls;        // ASCII: 1 names every selected field, present or not
extern int MakeHdr;          // delimited: 1 writes a line of field names first
extern FILE* FP_Out;         // the output file or PRN; the dialog closes it
extern char FileName[80];    // the output file name
extern int ColorCode;        // 0-15, the colour written into graphics files
extern long CurrentRecord;   // hit number the writer is considering

constexpr int kOutFormats = 5;                 // ASCII, fixed, delimited, dBASE, graphics
constexpr int kOutTagged = 0x10;               // output tag and hit tag "chosen"
constexpr int kOutHitsPerBlock = 8000;         // 64000 bytes of hit entries

// A screen area saved with W_SAVE, released however the routine ends (a test's
// script running out unwinds through the dialog).
struct OutScreenCopy {
  char* p;
  explicit OutScreenCopy(char* saved) : p(saved) {}
  ~OutScreenCopy() { std::free(p); }
  OutScreenCopy(const OutScreenCopy&) = delete;
  OutScreenCopy& operator=(const OutScreenCopy&) = delete;
};
