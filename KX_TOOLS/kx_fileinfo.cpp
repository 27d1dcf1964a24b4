// File information: F_GETDAT (a file's or directory's entry, with the counts of
// a directory), F_SHODAT (the information box) and SKIPREAD (rest of a text line).
#include <cstdint>
#include <string>

#include "KX_TOOLS/kx_poll.h"
#include "KX_TOOLS/kx_prompts.h"
#include "KX_TOOLS/kx_tools.h"
#include "platform/dosfs.h"

namespace {

// A value above 2147483647 is held at that limit instead of wrapping to a negative number. Only
// the upper side is checked.
int32_t clamp32(int64_t v) { return v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v); }

// Pads one digit to two and leaves longer numbers alone, so 7 gives "07" while the year 100 keeps
// its three digits.
std::string fmt02(unsigned v) {
  std::string s = std::to_string(v);
  return s.size() < 2 ? "0" + s : s;
}

}  // namespace

int16_t F_GETDAT(const char* path, int16_t* attrib, uint16_t* time, uint16_t* date,
                 int32_t* size) {
  const std::string p = path;
  // A path that ends in a separator (a drive's root) names no directory entry.
  if (p.empty() || p.back() == '\\' || p.back() == '/' || p.back() == ':') return 0;
  // The outputs are written only after a match, so a caller that gets 0 back still has its old
  // values.
  plat::FindData fd;
  if (!plat::find_first(p, plat::ATTR_DIRECTORY, fd)) return 0;
  plat::find_close(fd);
  *attrib = static_cast<int16_t>(fd.attrib);
  *time = fd.stamp.time;
  *date = fd.stamp.date;
  *size = clamp32(fd.size);
  if (!(fd.attrib & plat::ATTR_DIRECTORY)) return 2;

  // Both counts travel in one number: 3 subdirectories and 12 files give 30012, which F_SHODAT
  // splits again with / and % by 10000. The split holds while the files number fewer than 10000.
  int64_t dirs = 0, files = 0;
  plat::FindData e;
  for (bool more = plat::find_first(p + "\\*.*", plat::ATTR_DIRECTORY, e); more;
       more = plat::find_next(e)) {
    // Directories whose name starts with a dot are left out, which drops the entries "." and "..".
    // The dot test does not apply to files.
    if (!(e.attrib & plat::ATTR_DIRECTORY))
      ++files;
    else if (e.name.empty() || e.name[0] != '.')
      ++dirs;
  }
  *size = clamp32(dirs * 10000 + files);
  return 1;
}

void F_SHODAT(int16_t page, int16_t top, int16_t left, int16_t attr, int16_t kind,
              const char* name, int16_t fattrib, uint16_t time, uint16_t date, int32_t size) {
  if (page < 0 || page > 3 || (kind != 1 && kind != 2)) return;
  SETVPAGE(page);
  // The cells are saved before SHOWBOX draws over them, seven rows by 23 columns, the same
  // rectangle that W_RESTOR gets at the end.
  kx::SavedCells saved(W_SAVE(page, top, left, top + 6, left + 22));
  SHOWBOX(page, top, left, top + 6, left + 22, attr, 1, 2);
  SHOWSTR(page, top, left + 1, attr, kind == 1 ? "\xb4 DIRECTORY INFO \xc3" : "\xb4 FILE INFO \xc3");
  const int col = left + 2;
  SHOWSTR(page, top + 1, col, attr, (std::string("NAME:  ") + name).c_str());
  // The year shows as 80 + years since 1980, so 2000 reads 100, as it always did.
  const std::string when = "DATE:  " + fmt02((date >> 5) & 0x0F) + "/" + fmt02(date & 0x1F) + "/" +
                           fmt02(80 + (date >> 9)) + " ";
  SHOWSTR(page, top + 2, col, attr, when.c_str());
  // The hour sits in the top five bits and the minute in the six below; the seconds are not shown.
  // 0x6BC0 gives 13 and 30, so "13:30".
  SHOWSTR(page, top + 3, col, attr,
          ("TIME:  " + fmt02(time >> 11) + ":" + fmt02((time >> 5) & 0x3F)).c_str());
  if (kind == 1) {
    SHOWSTR(page, top + 4, col, attr, ("DIRS:  " + std::to_string(size / 10000)).c_str());
    SHOWSTR(page, top + 5, col, attr, ("FILES:  " + std::to_string(size % 10000)).c_str());
  } else {
    SHOWSTR(page, top + 4, col, attr, ("SIZE:  " + std::to_string(size)).c_str());
    SHOWSTR(page, top + 5, col, attr, ("ATTRIB:  " + std::to_string(fattrib)).c_str());
  }
  // The key only ends the wait. It is read so that it does not stay queued for the next prompt,
  // and its value is dropped.
  int kind_read, key;
  kx::read_key(kind_read, key);
  W_RESTOR(page, top, left, top + 6, left + 22, saved.release(), 1);
}

// The character is held in an int so that EOF stays distinct from every byte value. EOF also ends
// the loop, for a last line without a line end.
void SKIPREAD(FILE* f) {
  for (int c = plat::text_getc(f); c != EOF && c != '\n'; c = plat::text_getc(f)) {
  }
}
