// The interrupt 33h model: driver state over the backend's mouse events, applied
// one per driver call, with positions in 8 units per cell and motion in mickeys.
#include "platform/mouse.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include "platform/input_internal.h"
#include "platform/screen_backend.h"
#include "platform/video.h"

namespace plat {
namespace {

constexpr int kMickeysPerCellX = 8;
constexpr int kMickeysPerCellY = 16;
// Driver calls in a row, with nothing pending and no key-waiting test between them,
// after which the program is taken to be waiting on the driver alone (a loop that
// waits for a release): the backend is then asked to wait for input. A round of a
// routine's reading is up to three calls (both release counts and the motion), and a
// program acting on a key may make a few such rounds before it polls again, so the
// run is long enough that those are not taken for a loop.
constexpr int kDriverPollsBeforeWait = 16;

struct Driver {
  bool present = true;
  bool present_set = false;
  int counter = -1;                  // pointer shown at 0
  int x = 320, y = 96;
  int xmin = 0, xmax = 639, ymin = 0, ymax = 199;
  uint16_t held = 0;
  uint16_t releases[2] = {0, 0};
  int rel_x[2] = {0, 0}, rel_y[2] = {0, 0};
  int mick_x = 0, mick_y = 0;
  int phys_row = -1, phys_col = -1;  // the terminal pointer's last reported cell
  std::deque<MouseEvent> queue;
  bool dropped[2] = {false, false};  // the button's press was not taken: nor is its release
  uint64_t calls = 0;
  int polls_since_wait = 0;
  bool applied_since_wait = false;   // the program may not have read all it changed yet
  bool backend_started = false;

  void reset_state() {
    counter = -1;
    x = 320;
    y = 96;
    xmin = 0;
    xmax = 639;
    ymin = 0;
    ymax = 199;
    held = 0;
    releases[0] = releases[1] = 0;
    rel_x[0] = rel_x[1] = rel_y[0] = rel_y[1] = 0;
    mick_x = mick_y = 0;
  }
  // Text mode keeps the pointer on whole cells, inside the limits.
  void place(int nx, int ny) {
    x = std::clamp(nx, xmin, xmax) & ~7;
    y = std::clamp(ny, ymin, ymax) & ~7;
    if (x < xmin) x += 8;
    if (y < ymin) y += 8;
  }
  void apply(const MouseEvent& ev) {
    if (phys_row >= 0) {
      mick_x += (ev.col - phys_col) * kMickeysPerCellX;
      mick_y += (ev.row - phys_row) * kMickeysPerCellY;
    }
    phys_row = ev.row;
    phys_col = ev.col;
    place(ev.col * 8, ev.row * 8);
    if (ev.button > 1) return;
    uint16_t bit = static_cast<uint16_t>(1u << ev.button);
    if (ev.type == MouseEvent::Press) {
      held |= bit;
    } else if (ev.type == MouseEvent::Release) {
      // Mended fault: a reset under a held button (a menu opened by a press) forgot
      // the press, and its release was still counted: the menu took it, at the next
      // press, for a click where the button had been let go. A release counts only
      // for a press the driver holds.
      if (!(held & bit)) return;
      held &= static_cast<uint16_t>(~bit);
      ++releases[ev.button];
      rel_x[ev.button] = x;
      rel_y[ev.button] = y;
    }
  }
};

Driver& drv() {
  static Driver d;
  if (!d.present_set) {
    d.present_set = true;
    const char* s = std::getenv("KX_MOUSE");
    if (s) {
      std::string v(s);
      for (auto& c : v) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (v == "off" || v == "0" || v == "no" || v == "none") d.present = false;
    }
  }
  return d;
}

}  // namespace

void mouse_note_wait() { drv().polls_since_wait = 0; }

bool mouse_take_applied() {
  bool was = drv().applied_since_wait;
  drv().applied_since_wait = false;
  return was;
}

static std::function<void(MouseRegs&)>& stand_in() {
  static std::function<void(MouseRegs&)> fn;
  return fn;
}

void mouse_int33(MouseRegs& r) {
  Driver& d = drv();
  ++d.calls;
  if (stand_in()) {
    stand_in()(r);
    return;
  }
  if (!d.backend_started) {
    d.backend_started = true;
    screen_backend().pump(0);   // the backend decides first whether there is a mouse at all
  }
  if (!d.present) return;  // no driver: the registers come back as they went in (AX 0 for function 0)
  // Only the reading functions (state, presses, releases, motion) take input in:
  // the set-up calls a routine makes before it polls must not use up a scripted event.
  const bool reads = r.ax == 0x03 || r.ax == 0x05 || r.ax == 0x06 || r.ax == 0x0B;
  if (reads && d.queue.empty()) {
    ScreenBackend& b = screen_backend();
    b.pump(0);
    if (d.queue.empty() && ++d.polls_since_wait >= kDriverPollsBeforeWait) {
      d.polls_since_wait = 0;
      b.pump(idle_wait_ms());
    }
  }
  if (reads && !d.queue.empty()) {
    d.polls_since_wait = 0;
    MouseEvent ev = d.queue.front();
    d.queue.pop_front();
    d.apply(ev);
    d.applied_since_wait = true;
  }
  switch (r.ax) {
    case 0x00:
    case 0x21:
      d.reset_state();
      r.ax = 0xFFFF;
      r.bx = 2;
      break;
    case 0x01:
      if (d.counter < 0) ++d.counter;
      break;
    case 0x02:
      --d.counter;
      break;
    case 0x03:
      r.bx = d.held;
      r.cx = static_cast<uint16_t>(d.x);
      r.dx = static_cast<uint16_t>(d.y);
      break;
    case 0x04:
      d.place(static_cast<int16_t>(r.cx), static_cast<int16_t>(r.dx));
      break;
    case 0x06: {
      int b = r.bx;
      r.ax = d.held;
      if (b < 0 || b > 1) {
        r.bx = 0;
        break;
      }
      r.bx = d.releases[b];
      r.cx = static_cast<uint16_t>(d.rel_x[b]);
      r.dx = static_cast<uint16_t>(d.rel_y[b]);
      d.releases[b] = 0;
      break;
    }
    case 0x07:
    case 0x08: {
      int lo = static_cast<int16_t>(r.cx), hi = static_cast<int16_t>(r.dx);
      if (lo > hi) std::swap(lo, hi);
      if (r.ax == 0x07) {
        d.xmin = lo;
        d.xmax = hi;
      } else {
        d.ymin = lo;
        d.ymax = hi;
      }
      d.place(d.x, d.y);
      break;
    }
    case 0x0B:
      r.cx = static_cast<uint16_t>(static_cast<int16_t>(d.mick_x));
      r.dx = static_cast<uint16_t>(static_cast<int16_t>(d.mick_y));
      d.mick_x = d.mick_y = 0;
      break;
    default:
      break;
  }
}

bool mouse_present() { return drv().present; }
void mouse_set_present(bool present) { drv().present = present; }

// Moves in a row are taken as one: positions are absolute and the motion counts
// come from the cells travelled, so nothing is lost, and a fast pointer cannot
// pile up a queue that the program then works through long after.
// Mended fault: a press beside or below the 80 x 25 screen on a larger terminal
// was clamped onto an edge cell (a scroll bar, a legend) and acted there. Such a
// press is dropped, and so is its release; a move there still takes the pointer
// to the edge, as a pointer held at the edge of a DOS screen stays there.
void mouse_feed(const MouseEvent& ev, bool screen_shown) {
  Driver& d = drv();
  if (ev.type == MouseEvent::Move && !screen_shown) return;
  if (ev.type != MouseEvent::Move && ev.button < 2) {
    bool& dropped = d.dropped[ev.button];
    if (ev.type == MouseEvent::Press) {
      dropped = !screen_shown || ev.row < 0 || ev.row >= kScreenRows || ev.col < 0 || ev.col >= kScreenCols;
      if (dropped) return;
    } else if (dropped) {
      dropped = false;
      return;
    }
  }
  auto& q = d.queue;
  if (ev.type == MouseEvent::Move && !q.empty() && q.back().type == MouseEvent::Move) q.back() = ev;
  else q.push_back(ev);
}

bool mouse_buttons_held() { return drv().present && drv().held != 0; }
int mouse_pending() { return static_cast<int>(drv().queue.size()); }

bool mouse_pointer_visible() { return drv().present && drv().counter == 0; }

void mouse_pointer_cell(int& row, int& col) {
  row = drv().y / 8;
  col = drv().x / 8;
}

uint64_t mouse_driver_calls() { return drv().calls; }

void set_mouse_driver(std::function<void(MouseRegs&)> driver) { stand_in() = std::move(driver); }

void mouse_reset_model() {
  Driver& d = drv();
  d.reset_state();
  d.queue.clear();
  d.dropped[0] = d.dropped[1] = false;
  d.applied_since_wait = false;
  d.calls = 0;
  d.polls_since_wait = 0;
  d.phys_row = d.phys_col = -1;
}

}  // namespace plat
