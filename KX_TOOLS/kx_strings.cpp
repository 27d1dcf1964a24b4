// The direct video-memory routines of the toolkit: strings with and without
// highlight runs, attribute runs, reverse video, saving and restoring runs and
// rectangles, and colour codes to attribute bytes.
#include <cstdlib>
#include <cstring>

#include "KX_TOOLS/kx_tools.h"
#include "KX_TOOLS/kx_video.h"

namespace {

// Caps the cells written by one SHOWSTR or SHOWSTRI call; SHOWSTRH does not use it and runs to the
// end of its text.
constexpr int kMaxShown = 80;

// Stops at the terminator or at limit, whichever comes first, so a zero or negative limit shows
// nothing.
void show_n(int16_t page, int16_t row, int16_t col, int16_t attr, const char* text, int limit) {
  if (!kx::page_ok(page) || !text) return;
  for (int i = 0; i < limit && text[i] != '\0'; ++i)
    kx::put_cell(page, row, col, static_cast<uint8_t>(text[i]), attr, i);
}

// Copies n cells between video memory and a buffer; cells outside video memory
// read as blanks in 07h and are not written back.
void save_run(int16_t page, int16_t row, int16_t col, long n, uint8_t* buf) {
  // Cell i takes two bytes, the character at 2*i and its attribute at 2*i+1, so buf must hold 2*n
  // bytes.
  for (long i = 0; i < n; ++i) {
    const uint8_t* p = kx::cell_ptr(page, row, col, i);
    buf[2 * i] = p ? p[0] : ' ';
    buf[2 * i + 1] = p ? p[1] : plat::kBlankAttr;
  }
}

void restore_run(int16_t page, int16_t row, int16_t col, long n, const uint8_t* buf) {
  for (long i = 0; i < n; ++i) {
    // A skipped cell still uses up its pair in buf, which keeps the later cells aligned with what
    // save_run stored.
    if (uint8_t* p = kx::cell_ptr(page, row, col, i)) {
      p[0] = buf[2 * i];
      p[1] = buf[2 * i + 1];
    }
  }
}

// Colour letters K B G C R M Y W are the colours 0 to 7.
constexpr char kColourLetters[] = "KBGCRMYW";

int colour_of(char c) {
  // Folds lower case to upper: 'r' (114) becomes 'R' (82), which is found at index 4.
  if (c > 'Z') c = static_cast<char>(c - 32);
  const char* p = std::strchr(kColourLetters, c);
  // strchr also matches the terminator, so without the zero test a zero byte would count as colour
  // 8.
  return (p && c != '\0') ? static_cast<int>(p - kColourLetters) : -1;
}

struct Prefix {
  char c;
  int intensity;
};
// The value is added to the attribute; 8 sets the foreground intensity bit.
constexpr Prefix kPrefixes[] = {{'-', 0}, {'L', 0}, {'l', 0}, {'+', 8}, {'H', 8}, {'h', 8}};

}  // namespace

void SHOWSTR(int16_t page, int16_t row, int16_t col, int16_t attr, const char* text) {
  show_n(page, row, col, attr, text, kMaxShown);
}

void SHOWSTRI(int16_t page, int16_t row, int16_t col, int16_t attr, const char* text, int16_t n) {
  show_n(page, row, col, attr, text, n < kMaxShown ? n : kMaxShown);
}

// A byte from 1 to 7 is not shown but puts that many following characters in hilite: a byte 1
// before "File" highlights only the F. A later count replaces whatever is left of the current run.
void SHOWSTRH(int16_t page, int16_t row, int16_t col, int16_t attr, const char* text, int16_t hilite) {
  if (!kx::page_ok(page) || !text) return;
  int run = 0;
  long cell = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    uint8_t b = static_cast<uint8_t>(*p);
    if (b < 8) {
      run = b;
      if (*++p == '\0') break;   // a run byte at the very end shows nothing
      // The byte after a count is shown as it is, even when it is below 8 itself.
      b = static_cast<uint8_t>(*p);
    }
    int a = attr;
    if (run > 0) {
      a = hilite;
      --run;
    }
    kx::put_cell(page, row, col, b, a, cell++);
  }
}

void L_ATTRIB(int16_t page, int16_t row, int16_t col, int16_t n, int16_t attr) {
  if (!kx::page_ok(page)) return;
  for (long i = 0; i < n; ++i)
    if (uint8_t* p = kx::cell_ptr(page, row, col, i)) p[1] = static_cast<uint8_t>(attr);
}

void L_REVVID(int16_t page, int16_t row, int16_t col, int16_t n) {
  if (!kx::page_ok(page)) return;
  for (long i = 0; i < n; ++i) {
    if (uint8_t* p = kx::cell_ptr(page, row, col, i)) {
      uint8_t a = p[1];
      // Swaps the foreground and background colours and leaves bits 7 and 3 in place: 0x17 becomes
      // 0x71, 0x1E becomes 0x69.
      p[1] = static_cast<uint8_t>((a & 0x80) | ((a & 0x07) << 4) | (a & 0x08) | ((a & 0x70) >> 4));
    }
  }
}

char* L_SAVE(int16_t page, int16_t row, int16_t col, int16_t n) {
  if (!kx::page_ok(page)) return nullptr;
  long cells = n > 0 ? n : 0;
  // An empty run still gets one byte, so null means a bad page or a failed allocation.
  uint8_t* buf = static_cast<uint8_t*>(std::malloc(cells > 0 ? 2 * cells : 1));
  if (!buf) return nullptr;
  save_run(page, row, col, cells, buf);
  return reinterpret_cast<char*>(buf);
}

// The buffer must come from malloc if release is set, as L_SAVE's does. The null returned after
// freeing lets the caller overwrite its pointer with the result.
char* L_RESTOR(int16_t page, int16_t row, int16_t col, int16_t n, char* buffer, int16_t release) {
  if (!kx::page_ok(page) || !buffer) return nullptr;
  restore_run(page, row, col, n > 0 ? n : 0, reinterpret_cast<uint8_t*>(buffer));
  if (release != 0) {
    std::free(buffer);
    return nullptr;
  }
  return buffer;
}

char* W_SAVE(int16_t page, int16_t top, int16_t left, int16_t bottom, int16_t right) {
  if (!kx::page_ok(page)) return nullptr;
  // Both corners are inclusive: rows 5 to 7 and columns 10 to 19 give 3 by 10 cells, 60 bytes.
  long rows = bottom - top + 1, width = right - left + 1;
  if (rows < 0) rows = 0;
  if (width < 0) width = 0;
  uint8_t* buf = static_cast<uint8_t*>(std::malloc(rows * width > 0 ? 2 * rows * width : 1));
  if (!buf) return nullptr;
  for (long r = 0; r < rows; ++r)
    save_run(page, static_cast<int16_t>(top + r), left, width, buf + 2 * r * width);
  return reinterpret_cast<char*>(buf);
}

char* W_RESTOR(int16_t page, int16_t top, int16_t left, int16_t bottom, int16_t right,
               char* buffer, int16_t release) {
  if (!kx::page_ok(page) || !buffer) return nullptr;
  // The width sets the row stride in the buffer, so it must match the one given to W_SAVE; the
  // position may differ.
  long rows = bottom - top + 1, width = right - left + 1;
  if (rows > 0 && width > 0) {
    const uint8_t* buf = reinterpret_cast<const uint8_t*>(buffer);
    for (long r = 0; r < rows; ++r)
      restore_run(page, static_cast<int16_t>(top + r), left, width, buf + 2 * r * width);
  }
  if (release != 0) {
    std::free(buffer);
    return nullptr;
  }
  return buffer;
}

// Takes an optional intensity prefix, a foreground letter and a background letter: "WB" gives 7 +
// 16 = 0x17 and "+YB" gives 8 + 6 + 16 = 0x1E. Anything else returns -1.
int16_t MAKEATTR(const char* code) {
  if (!code) return -1;
  size_t len = std::strlen(code);
  if (len != 2 && len != 3) return -1;
  int intensity = 0;
  if (len == 3) {
    // Stays -1 when no prefix matches, which rejects the code.
    intensity = -1;
    for (const Prefix& p : kPrefixes)
      if (p.c == code[0]) intensity = p.intensity;
    if (intensity < 0) return -1;
    ++code;
  }
  int fg = colour_of(code[0]), bg = colour_of(code[1]);
  if (fg < 0 || bg < 0) return -1;
  return static_cast<int16_t>(intensity + fg + 16 * bg);
}
