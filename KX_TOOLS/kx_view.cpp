// F_VIEW: the full-screen text-file viewer. It indexes the line starts once and
// seeks back to a line whenever it shows it, so only one line is ever in memory.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "KX_TOOLS/kx_poll.h"
#include "KX_TOOLS/kx_prompts.h"
#include "KX_TOOLS/kx_tools.h"
#include "platform/dosfs.h"
#include "platform/dosfs_extra.h"

namespace {

constexpr int kBlockLines = 1000;
constexpr int kMaxBlocks = 25;
constexpr int kMaxLines = kBlockLines * kMaxBlocks;
constexpr int kLineBuf = 1000;      // one line of at most 999 characters
constexpr int kTextRows = 20;       // rows 4 to 23
constexpr int kFirstRow = 4;
constexpr int kLastRow = 23;

// Keys of the viewer (scan codes unless Esc).
enum : int { kHome = 71, kUp = 72, kPgUp = 73, kEnd = 79, kDown = 80, kPgDn = 81, kAltS = 31 };

// The legend's labels as mouse zones; the columns are those of the legend texts.
const mousemap kLegend[] = {
    {19, 19, 1, 1, 1, kUp},   {21, 26, 1, 1, 1, kPgUp}, {28, 33, 1, 1, 1, kHome},
    {39, 43, 1, 1, 0, 27},    {19, 19, 2, 2, 1, kDown}, {21, 26, 2, 2, 1, kPgDn},
    {28, 32, 2, 2, 1, kEnd},  {39, 45, 2, 2, 1, kAltS},
};

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};

std::string fmt5(int v) {
  std::string s = std::to_string(v);
  return s.size() < 5 ? std::string(5 - s.size(), ' ') + s : s;
}

class Viewer {
 public:
  Viewer(int page, FILE* f, char* buf) : page_(page), f_(f), buf_(buf) {}

  // Indexes the line starts; stops at 25000 lines or when a block cannot be had.
  void index() {
    while (count_ < kMaxLines) {
      if (count_ % kBlockLines == 0) {
        std::unique_ptr<int64_t[]> block(new (std::nothrow) int64_t[kBlockLines]());
        if (!block) break;
        blocks_.push_back(std::move(block));
      }
      const int64_t at = plat::text_tell(f_);
      if (plat::text_read_line(f_, buf_, kLineBuf) < 0) break;
      blocks_[count_ / kBlockLines][count_ % kBlockLines] = at;
      ++count_;
    }
  }

  int count() const { return count_; }

  void show_line(int i, int row) {
    if (!plat::text_seek(f_, blocks_[i / kBlockLines][i % kBlockLines]) ||
        plat::text_read_line(f_, buf_, kLineBuf) < 0)
      buf_[0] = '\0';
    SHOWSTRI(page_, row, 1, 0x70, buf_, 78);
  }

  void show_all() {
    W_CLEAR(page_, kFirstRow, 1, kLastRow, 78, 0x70);
    for (int i = top_; i <= bottom_; ++i) show_line(i, kFirstRow + i - top_);
  }

  void home() {
    top_ = 0;
    bottom_ = (count_ < kTextRows ? count_ : kTextRows) - 1;
    show_all();
  }
  void end() {
    if (count_ <= kTextRows) return;
    top_ = count_ - kTextRows;
    bottom_ = count_ - 1;
    show_all();
  }
  bool up() {
    if (top_ <= 0) return false;
    --top_;
    --bottom_;
    W_SCROLL(page_, kFirstRow, 1, kLastRow, 78, 0x70, -1);
    show_line(top_, kFirstRow);
    return true;
  }
  bool down() {
    if (bottom_ >= count_ - 1) return false;
    ++top_;
    ++bottom_;
    W_SCROLL(page_, kFirstRow, 1, kLastRow, 78, 0x70, 1);
    show_line(bottom_, kLastRow);
    return true;
  }

  void status() {
    SHOWSTR(page_, 0, 75, 0x74, fmt5(top_ + 1).c_str());
    if (count_ <= kTextRows) return;
    SHOWCHAR(page_, thumb_, 79, 0x7F, 0xBA);
    thumb_ = kFirstRow + top_ * 18 / (count_ - 19) + 1;
    if (bottom_ < count_ - 1)
      SHOWCHAR(page_, kLastRow, 79, 0x74, 0x1F);
    else
      thumb_ = kLastRow;
    if (top_ > 0)
      SHOWCHAR(page_, kFirstRow, 79, 0x74, 0x1E);
    else
      thumb_ = kFirstRow;
    SHOWCHAR(page_, thumb_, 79, 0x7F, 0xDB);
  }

  // The key that a held left button at a cell stands for; 0 for none.
  int left_click_key(int row, int col, int& kind) const {
    if (row == 1 || row == 2) {
      for (const mousemap& z : kLegend) {
        if (z.x_min <= col && col <= z.x_max && z.y_min <= row && row <= z.y_max) {
          kind = z.ext;
          return z.key;
        }
      }
    }
    if (col == 79 && row < 24) {
      kind = 1;
      if (row == kFirstRow) return kUp;
      if (row == kLastRow) return kDown;
      if (row < thumb_) return kPgUp;
      if (row > thumb_) return kPgDn;
    }
    return 0;
  }

 private:
  int page_;
  FILE* f_;
  char* buf_;
  std::vector<std::unique_ptr<int64_t[]>> blocks_;
  int count_ = 0;
  int top_ = 0;
  int bottom_ = -1;
  int thumb_ = kFirstRow;
};

}  // namespace

int16_t F_VIEW(int16_t page, const char* path, int16_t other) {
  std::unique_ptr<FILE, FileCloser> file(plat::dos_fopen(path, "rt"));
  if (!file) return 0;
  FILE* f = file.get();
  std::unique_ptr<char[]> buf(new (std::nothrow) char[kLineBuf]);
  if (!buf) return 0;  // nothing can be shown without the line buffer
  buf[0] = '\0';
  Viewer view(page, f, buf.get());
  view.index();

  const bool mouse = M_EXIST() == 1;
  SETVPAGE(page);
  W_CLEAR(page, 0, 0, 24, 79, 0x7F);
  SHOWBOX(page, 3, 0, 24, 79, 0x7F, 2, 2);
  CUR_TYPE(page, 0);
  W_CLEAR(page, 0, 0, 2, 79, 0x4F);
  SHOWSTR(page, 0, 0, 0x4F, "FILE:  ");
  SHOWSTR(page, 0, 7, 0x74, path);
  SHOWSTR(page, 0, 65, 0x4F, "Top line = ");
  SHOWSTR(page, 1, 72, 0x4F, ("of " + fmt5(view.count())).c_str());
  SHOWSTR(page, 1, 0, 0x4F, "SCROLL:  MOUSE, or \x18,<PgUp>,<HOME>     <ESC>,<RMouse> - exit ");
  SHOWSTR(page, 2, 0, 0x4F, " INFO :            \x19,<PgDn>,<END>        ");
  if (other != page) SHOWSTR(page, 2, 39, 0x4F, "<Alt S> - exchange Screen  ");
  if (mouse) {
    M_RESET();
    M_SETLIM(0, 79, 0, 23);
    M_CURSET(0, 0);
    M_CURSHO(1);
  }

  int last_row = 0, last_col = 0;  // the pointer's last cell
  int wait = 100;                  // repeat pause of a held left button, ms
  // The next key, from the keyboard or, when none waits, from the buttons held.
  auto next_input = [&](int& kind, int& key) {
    for (;;) {
      if (kx::key_waiting()) {
        kx::read_key(kind, key);
        return;
      }
      if (!mouse) continue;
      int16_t ax = 3, bx = 0, cx = 0, dx = 0;
      M_STATUS(&ax, &bx, &cx, &dx);
      if ((bx & 3) == 2) {
        kind = 0;
        key = 27;
        return;
      }
      if ((bx & 3) != 1) {
        wait = 100;
        continue;
      }
      const int row = dx / 8, col = cx / 8;
      key = view.left_click_key(row, col, kind);
      // A held button repeats, faster the longer it stays on one cell.
      if (row != last_row || col != last_col) {
        wait = 100;
        last_row = row;
        last_col = col;
      } else if (wait > 5) {
        wait -= 2;
      }
      kx::pause_ms(static_cast<unsigned>(wait));
      if (key != 0) return;
    }
  };

  // The viewer starts as if Home was pressed and runs until Esc.
  for (int kind = 1, key = kHome; kind != 0 || key != 27; next_input(kind, key)) {
    if (kind != 1) continue;
    switch (key) {
      case kHome: view.home(); break;
      case kEnd: view.end(); break;
      case kUp: view.up(); break;
      case kDown: view.down(); break;
      case kPgUp: for (int i = 0; i < kTextRows && view.up(); ++i) {} break;
      case kPgDn: for (int i = 0; i < kTextRows && view.down(); ++i) {} break;
      case kAltS:
        if (other != page) {
          if (mouse) M_CURSHO(0);
          SETVPAGE(other);
          STRK_ANY(other, 0, 0, 0x0C);
          SETVPAGE(page);
          if (mouse) {
            kx::pause_ms(100);
            M_RESET();
            M_CURSHO(1);
          }
        }
        continue;
      default: continue;
    }
    view.status();
    if (mouse) M_CURSET(last_col, last_row);
  }

  file.reset();
  if (mouse) {
    M_CURSHO(0);
    // The release of the button that ended the viewer must not reach the caller.
    kx::wait_buttons_up();
    kx::discard_mouse_counts();
    M_RESET();
  }
  SETVPAGE(0);
  CUR_TYPE(0, 2);
  return 1;
}
