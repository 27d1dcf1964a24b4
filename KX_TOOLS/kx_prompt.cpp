// The prompts: STR_EDIT (one-line editor), GET_LSTR (number within a range),
// STRK_ANY (any-key pause), F_TSTNAM (confirm a name before saving) and
// DISKFREE (free-space test with its message box).
#include <cstdint>
#include <cstring>
#include <string>

#include "KX_TOOLS/kx_poll.h"
#include "KX_TOOLS/kx_prompts.h"
#include "KX_TOOLS/kx_tools.h"
#include "platform/dosfs.h"
#include "platform/dosfs_extra.h"

namespace {

bool valid_page(int page) { return page >= 0 && page <= 3; }

// Word stops of Ctrl-Left and Ctrl-Right: the parts of a DOS path.
bool is_word_stop(char c) { return c == '.' || c == '\\' || c == ':'; }

// Writes character 0 into `n` cells from `col`: the cells a deletion frees.
void blank_cells(int page, int row, int col, int n, int attr) {
  for (int i = 0; i < n; ++i) SHOWCHAR(page, row, col + i, attr, 0);
}

// Called after every key. The text is rewritten in attr before L_REVVID marks its len cells, and
// the cursor comes last because drawing may move it.
void show_field(int page, int row, int col, int attr, const char* text, int len, int pos) {
  SHOWSTR(page, row, col, attr, text);
  L_REVVID(page, row, col, len);
  CUR_SET(page, row, col + pos);
}

// atol over a prompt's text, saturating at the 32-bit limits instead of wrapping.
int32_t to_long(const char* text) {
  // Reads blanks, one sign and then digits up to the first other character: "12A" gives 12, and a
  // text without leading digits gives 0.
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  bool neg = false;
  if (*p == '+' || *p == '-') neg = *p++ == '-';
  int64_t v = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    v = v * 10 + (*p - '0');
    // The cap is one above INT32_MAX so that -2147483648 can still be formed; the positive case is
    // cut to 2147483647 below. Capping at each digit also keeps the 64-bit sum from overflowing on
    // a long text.
    if (v > int64_t{INT32_MAX} + 1) v = int64_t{INT32_MAX} + 1;
  }
  if (neg) v = -v;
  if (v > INT32_MAX) v = INT32_MAX;
  return static_cast<int32_t>(v);
}

// Tells a typed zero from a text that merely converts to 0, such as "ABC". An empty text passes.
bool only_zeros_and_blanks(const char* text) {
  for (const char* p = text; *p; ++p)
    if (*p != '0' && *p != ' ') return false;
  return true;
}

// The folder that the path test checks for a name with a drive: T:\A\B for
// T:\A\B\X.SET, T:\ for T:\X.SET, T: for T:X.SET; "" for a name without a drive,
// which is never tested.
std::string drive_and_dir(const std::string& name) {
  if (name.size() < 2 || name[1] != ':') return "";
  std::string dir, file;
  plat::split_path(name, dir, file);
  if (dir.size() > 3) dir.pop_back();  // a directory of more than one character loses its backslash
  return dir;
}

int str_edit_mouse = -1;
int strk_any_mouse = -1;
int f_tstnam_mouse = -1;

// Asks M_EXIST only while the caller's copy is still -1; each prompt keeps a copy of its own.
int have_mouse(int& copy) {
  if (copy == -1) copy = M_EXIST();
  return copy;
}

}  // namespace

int16_t STR_EDIT(int16_t page, int16_t row, int16_t col, int16_t attr, char* text,
                 int16_t cursor, int16_t maxlen) {
  if (!valid_page(page)) return -1;
  char kept[82];
  std::strncpy(kept, text, sizeof kept - 1);
  kept[sizeof kept - 1] = '\0';
  int len = static_cast<int>(std::strlen(text));
  int pos = cursor < 0 ? 0 : (cursor > len ? len : cursor);
  bool insert = false;
  int16_t result = 1;
  bool mouse = have_mouse(str_edit_mouse) == 1;

  SETVPAGE(page);
  show_field(page, row, col, attr, text, len, pos);
  CUR_TYPE(page, 2);
  CUR_SET(page, row, col + pos);
  // Mended fault: a prompt opened by a press (a legend acted on while the button
  // was down) took that press's release as Enter and closed at once.
  kx::OpeningPress opening;
  if (mouse) opening = kx::discard_mouse_counts_at_open();

  for (bool loop = true; loop;) {
    int kind = 0, key = 0;
    if (!kx::next_prompt_key(mouse, kind, key, &opening)) continue;
    if (kind == 0) {
      if (key == 13 || key == 10) {
        loop = false;
      } else if (key == 27) {
        loop = false;
        result = 0;
        std::strcpy(text, kept);
        int old_len = len;
        len = static_cast<int>(std::strlen(text));
        if (pos > len) pos = len;
        // The edited text may have been longer: blank its tail, or it would
        // stay visible after the restored text.
        if (old_len > len) blank_cells(page, row, col + len, old_len - len, attr);
      } else if (key == 8) {
        if (pos > 0) {
          std::memmove(text + pos - 1, text + pos, static_cast<size_t>(len - pos + 1));
          --pos;
          --len;
          SHOWCHAR(page, row, col + len, attr, 0);
        }
      } else if (key >= 32 && key <= 126) {
        if (insert) {
          if (len >= maxlen) {
            BEEP();
          } else {
            std::memmove(text + pos + 1, text + pos, static_cast<size_t>(len - pos + 1));
            text[pos++] = static_cast<char>(key);
            ++len;
          }
        } else if (pos == len && len >= maxlen) {
          BEEP();
        } else {
          if (pos == len) text[++len] = '\0';
          text[pos++] = static_cast<char>(key);
        }
      }
    } else {
      switch (key) {
        case 71: pos = 0; break;                    // Home
        case 75: if (pos > 0) --pos; break;         // Left
        case 77: if (pos < len) ++pos; break;       // Right
        case 79: pos = len; break;                  // End
        case 82: insert = !insert; break;           // Ins
        case 83:                                    // Del
          if (pos < len) {
            std::memmove(text + pos, text + pos + 1, static_cast<size_t>(len - pos));
            --len;
            SHOWCHAR(page, row, col + len, attr, 0);
          }
          break;
        case 115:                                   // Ctrl-Left
          if (pos > 0) {
            --pos;
            while (pos > 0 && !is_word_stop(text[pos])) --pos;
          }
          break;
        case 116:                                   // Ctrl-Right
          if (pos < len) {
            ++pos;
            while (pos < len && !is_word_stop(text[pos])) ++pos;
          }
          break;
        case 117:                                   // Ctrl-End
          if (pos < len) {
            blank_cells(page, row, col + pos, len - pos, attr);
            text[pos] = '\0';
            len = pos;
          }
          break;
        case 119:                                   // Ctrl-Home
          if (pos > 0) {
            std::memmove(text, text + pos, static_cast<size_t>(len - pos + 1));
            blank_cells(page, row, col + len - pos, pos, attr);
            len -= pos;
          }
          pos = 0;
          break;
        default: break;
      }
    }
    show_field(page, row, col, attr, text, len, pos);
  }
  L_REVVID(page, row, col, len);
  CUR_TYPE(page, 0);
  return result;
}

int16_t GET_LSTR(int16_t page, int16_t row, int16_t col, int16_t attr, const char* prompt,
                 char* text, int32_t min, int32_t max, int16_t maxlen) {
  if (!valid_page(page)) return -1;
  SETVPAGE(page);
  SHOWSTR(page, row, col, attr, prompt);
  // Leaves one blank column after the prompt: 6 characters at column 10 put the field at column
  // 17.
  const int edit_col = col + static_cast<int>(std::strlen(prompt)) + 1;
  for (;;) {
    int16_t r = STR_EDIT(page, row, static_cast<int16_t>(edit_col), attr, text, 0, maxlen);
    // Esc always cancels: a restored text that fails the range test would
    // otherwise trap the user in the prompt.
    if (r != 1) return r;
    int32_t n = to_long(text);
    // Zero is accepted even outside the range when written with zeros and blanks only: with min 5,
    // "00" and "" pass but "ABC" does not. After a refusal the text stays as typed for the next
    // round.
    if (n == 0 ? only_zeros_and_blanks(text) : (n >= min && n <= max)) return r;
    BEEP();
  }
}

void STRK_ANY(int16_t page, int16_t row, int16_t col, int16_t attr) {
  kx::SavedCells saved;
  if (valid_page(page)) {
    SETVPAGE(page);
    CUR_TYPE(page, 0);
    saved.reset(L_SAVE(page, row, col, 50));
    SHOWSTR(page, row, col, attr, " Strike any key or mouse button to continue. ");
  }
  bool mouse = have_mouse(strk_any_mouse) == 1;
  kx::OpeningPress opening;
  if (mouse) opening = kx::discard_mouse_counts_at_open();
  for (int kind = 0, key = 0; !kx::next_prompt_key(mouse, kind, key, &opening);) {
  }
  if (saved.held()) L_RESTOR(page, row, col, 50, saved.release(), 1);
}

int16_t F_TSTNAM(int16_t page, int16_t row, int16_t attr, char* name, const char* desc,
                 int16_t cursor, int16_t append, int16_t maxlen) {
  if (!valid_page(page)) return -1;
  SETVPAGE(page);
  bool mouse = have_mouse(f_tstnam_mouse) == 1;
  // The length of this text is also the column where the name field starts: with "MAP" as desc it
  // is 14.
  const std::string head = std::string("Saving ") + desc + " to ";
  for (;;) {
    W_CLEAR(page, row, 0, row + 3, 79, attr);
    SHOWSTR(page, row, 0, attr, head.c_str());
    SHOWSTR(page, row + 1, 0, attr,
            "Edit name if desired.          \xb3  Cursor:  <\x1b>,<\x1a>,<^\x1b>,<^\x1a>,<HOME>,<END>");
    SHOWSTR(page, row + 2, 0, attr,
            "<ENTER>,<LMouse> = Save file   \xb3  Insert:  <INS> toggles Insert/Overstrike");
    SHOWSTR(page, row + 3, 0, attr,
            "<ESC>,  <RMouse> = Skip save   \xb3  Delete:  <DEL>,<BkSp>,<^HOME>,<^END>");
    // Esc or a right release ends the whole question here, and STR_EDIT has already put the name
    // back.
    if (STR_EDIT(page, row, static_cast<int16_t>(head.size()), attr, name, cursor, maxlen) == 0)
      return 0;
    // A left release still counted from the editor would otherwise answer the question below as
    // Enter, and so overwrite the file.
    if (mouse) kx::discard_mouse_counts();

    const std::string path = drive_and_dir(name);
    // The folder is tested before the file, because a name in a missing folder would look like a
    // new file and be accepted below.
    if (!path.empty() && !plat::file_exists(path)) {
      BEEP();
      W_CLEAR(page, row, 0, row + 3, 79, attr);
      const std::string msg = " " + path + " PATH DOES NOT EXIST.  DEFINE A GOOD PATH.";
      // The message takes the complement of the colours, so 0x17 shows as 0xE8 and stands out from
      // the cleared rows.
      SHOWSTR(page, row, 1, static_cast<int16_t>(~attr & 0xFF), msg.c_str());
      STRK_ANY(page, static_cast<int16_t>(row + 2), 30, attr);
      continue;
    }
    // A name that does not exist yet needs no further question.
    if (!plat::file_exists(name)) return 1;

    BEEP();
    W_CLEAR(page, row, 0, row + 3, 79, attr);
    SHOWSTR(page, row, 0, attr, (std::string(name) + " ALREADY EXISTS.").c_str());
    SHOWSTR(page, row + 2, 0, attr, "<SPACE>  Change file name  \xb3    <ENTER>      Overwrite file");
    SHOWSTR(page, row + 3, 0, attr, "<ESCape> Skip save         \xb3");
    if (append) SHOWSTR(page, row + 3, 28, attr, "    <ALT ENTER>  Append file");
    // Only the offered keys leave this loop. Space goes back to the editor with the name as it
    // stands, and Alt-Enter (extended code 28) counts only when append is set.
    for (bool edit_again = false; !edit_again;) {
      int kind = 0, key = 0;
      if (!kx::next_prompt_key(mouse, kind, key)) continue;
      if (kind == 0 && key == 13) return 1;
      if (kind == 0 && key == 27) return 0;
      if (kind == 1 && key == 28 && append) return 2;
      edit_again = kind == 0 && key == 32;
    }
  }
}

int16_t DISKFREE(int16_t page, int16_t drive, int32_t needed) {
  if (valid_page(page)) SETVPAGE(page);
  // An invalid drive has no free space at all.
  int64_t free_bytes = plat::free_space(drive);
  if (free_bytes < 0) free_bytes = 0;
  // Compared in 64 bits, so free space beyond the 32-bit range is not cut off. A need of exactly
  // the free amount passes.
  if (int64_t{needed} <= free_bytes) return 1;
  BEEP();
  // Without a valid page the beep and the 0 are the whole answer.
  if (!valid_page(page)) return 0;
  SHOWBOX(page, 4, 0, 8, 79, 0x17, 1, 1);
  SHOWSTR(page, 5, 3, 0x17, "There is insufficient disk space to successfully run this program.");
  SHOWSTR(page, 6, 3, 0x17, "Delete files or move them to another drive until at least");
  SHOWSTR(page, 7, 5, 0x17, (std::to_string(needed) + " bytes of disk space is available. ").c_str());
  return 0;
}
