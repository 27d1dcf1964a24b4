// KXL_SHOW, term highlighting: marks the query's terms inside a cached record with
// the code bytes 1 to 31 (the first letter of each occurrence) and writes such a
// text to page 0 with the marked terms in the highlight attribute.
#include <cstring>

#include "platform/video.h"
#include "search/kxl_show.h"

char HiliteChar[40] = {};
int HiliteLen[20] = {};

namespace {

// ASCII classes as the DOS C library had them: bytes above 127 are no letters.
bool IsAlnum(unsigned char b) {
  return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
}
bool IsLower(unsigned char b) { return b >= 'a' && b <= 'z'; }
unsigned char Upper(unsigned char b) { return IsLower(b) ? static_cast<unsigned char>(b - 32) : b; }
unsigned char Lower(unsigned char b) {
  return b >= 'A' && b <= 'Z' ? static_cast<unsigned char>(b + 32) : b;
}
// What may follow a term: white space or printable punctuation. Bytes 128 to 255
// (the paragraph mark 0xFF among them), NUL and the codes end no word.
bool EndsWord(unsigned char b) {
  if (b == ' ' || (b >= 9 && b <= 13)) return true;
  return b >= 0x21 && b <= 0x7E && !IsAlnum(b);
}

void Unmark(unsigned char* d, int len) {
  for (int i = 0; i < len; ++i)
    if (d[i] >= 1 && d[i] <= 31) d[i] = static_cast<unsigned char>(HiliteChar[d[i]]);
}

void MarkSet(int j, unsigned char* d, int len) {
  const char* t = SearchSet[j].Term1;
  int n = static_cast<int>(strnlen(t, sizeof(SearchSet[j].Term1)));
  int start = 0;
  while (start < n && t[start] == ' ') ++start;
  unsigned char first = static_cast<unsigned char>(start < n ? t[start] : 0);
  unsigned char lc = Lower(first), uc = Upper(first);
  HiliteChar[2 * j + 1] = static_cast<char>(lc);
  HiliteChar[2 * j + 2] = static_cast<char>(uc);
  int end = n;
  while (end > start && t[end - 1] == ' ') --end;
  int term_len = end - start;
  HiliteLen[j] = term_len;
  // An empty term names nothing to mark.
  if (term_len == 0 || len < term_len) return;
  unsigned char term[sizeof(SearchSet[0].Term1)];
  for (int i = 0; i < term_len; ++i) term[i] = Upper(static_cast<unsigned char>(t[start + i]));
  for (int p = 0; p + term_len <= len; ++p) {
    if (d[p] != uc && d[p] != lc) continue;
    if (p > 0 && IsAlnum(d[p - 1])) continue;
    bool same = true;
    for (int i = 0; i < term_len && same; ++i) same = Upper(d[p + i]) == term[i];
    if (!same) continue;
    if (p + term_len != len && !EndsWord(d[p + term_len])) continue;
    d[p] = static_cast<unsigned char>(IsLower(d[p]) ? 2 * j + 1 : 2 * j + 2);
  }
}

}  // namespace

void HiliteRecord(unsigned char* rec_ptr, int hl_type) {
  if (hl_type < 0 || hl_type > 2) return;
  int sets = NumSets < 0 ? 0 : (NumSets > kMaxSets ? kMaxSets : NumSets);
  ForEachField(rec_ptr, [&](int f, const unsigned char* data, int len) {
    unsigned char* d = const_cast<unsigned char*>(data);
    if (hl_type == 0) {
      Unmark(d, len);
      return;
    }
    for (int j = 0; j < sets; ++j)
      if (hl_type == 1 || SearchSet[j].DataFieldNum == f) MarkSet(j, d, len);
  });
}

void WriteStringHilite(int x, int y, int count, int attrib, int hilite,
                       const unsigned char* strptr) {
  if (!strptr) return;
  unsigned char* vm = plat::video_memory();
  long cell = plat::cell_offset(0, x, y);
  int in_use = attrib, saved = attrib;
  int run_len = 0, run = 0;
  bool active = false;
  for (int i = 0; i < count && strptr[i] != 0; ++i, cell += 2) {
    unsigned char b = strptr[i];
    unsigned char shown = b;
    if (b <= 31) {
      saved = in_use;
      in_use = hilite;
      shown = static_cast<unsigned char>(HiliteChar[b]);
      run_len = HiliteLen[(b - 1) / 2];
      run = 1;
      active = true;
    } else if (active) {
      if (run < run_len) {
        ++run;
      } else {
        in_use = saved;
        active = false;
      }
    }
    if (!plat::cell_in_video(cell)) continue;
    vm[cell] = shown;
    vm[cell + 1] = static_cast<unsigned char>(in_use);
  }
}
