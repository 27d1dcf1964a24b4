// GRAPHLIB: board identification, mode setting and the two routine families behind
// the entry slots (planar 16-colour at 80 bytes a row, packed 256-colour through the
// chipsets' 64 KB banks), with the shared line walk and the palette loaders.
#include "search/graphlib.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/vga.h"

namespace {

using plat::vga_inb;
using plat::vga_outb;

using VectorFn = void (*)(int16_t, int16_t, int16_t, int16_t, uint8_t);
using PlotFn = void (*)(int16_t, int16_t, int16_t, int16_t, const uint8_t*);
using ReadLineFn = void (*)(int16_t, int16_t, int16_t, int16_t, uint8_t*);
using PixelFn = void (*)(int16_t, int16_t, uint8_t);
using ReadPixelFn = void (*)(int16_t, int16_t, uint8_t*);
using PaletteFn = void (*)(const uint8_t*);
using BankFn = void (*)(int16_t);

struct Slots {
  VectorFn vector;
  PlotFn plot;
  ReadLineFn read_line;
  PixelFn write_pixel;
  ReadPixelFn read_pixel;
  PaletteFn palette;
};

// What a mode the library cannot draw in gets: nothing is drawn, read buffers and
// the palette are left alone. The slots start out with these too.
void NoVector(int16_t, int16_t, int16_t, int16_t, uint8_t) {}
void NoPlot(int16_t, int16_t, int16_t, int16_t, const uint8_t*) {}
void NoReadLine(int16_t, int16_t, int16_t, int16_t, uint8_t*) {}
void NoPixel(int16_t, int16_t, uint8_t) {}
void NoReadPixel(int16_t, int16_t, uint8_t*) {}
void NoPalette(const uint8_t*) {}
void NoBank(int16_t) {}

constexpr Slots kNone = {NoVector, NoPlot, NoReadLine, NoPixel, NoReadPixel, NoPalette};
constexpr Slots kPlanarEga = {DrawVectorEGA, PlotLineEGA, ReadLineEGA, WritePixelEGA, ReadPixelEGA, WritePaletteEGA};
constexpr Slots kPlanarVga = {DrawVectorEGA, PlotLineEGA, ReadLineEGA, WritePixelEGA, ReadPixelEGA, WritePaletteVGA};
constexpr Slots kPacked = {DrawVectorEXT, PlotLineEXT, ReadLineEXT, WritePixelEXT, ReadPixelEXT, WritePalette256};

struct State {
  int16_t mode = 0;
  int16_t width = 0, height = 0, colours = 0;
  uint8_t board = kBoardUnknown;
  uint8_t tseng_chip = 3;
  int16_t bank = 0;
  BankFn write_bank = NoBank, read_bank = NoBank;
  Slots slots = kNone;
};

State& g() {
  static State s;
  return s;
}

// ---- Video BIOS ----------------------------------------------------------------------
plat::VgaRegs Int10(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
  plat::VgaRegs r;
  r.ax = ax;
  r.bx = bx;
  r.cx = cx;
  r.dx = dx;
  plat::vga_int10(r);
  return r;
}

void OutIndexed(uint16_t port, uint8_t index, uint8_t value) {
  vga_outb(port, index);
  vga_outb(static_cast<uint16_t>(port + 1), value);
}

uint8_t InIndexed(uint16_t port, uint8_t index) {
  vga_outb(port, index);
  return vga_inb(static_cast<uint16_t>(port + 1));
}

// ---- Board identification -------------------------------------------------------------
struct Signature {
  const char* text;
  uint8_t board;
};
// Searched in this order: a Paradise BIOS also holds "VGA".
constexpr Signature kSignatures[] = {
    {"PARADISE", kBoardParadise}, {"EVEREX", kBoardEverex}, {"76129", kBoardAti},
    {"estern", kBoardParadise},   {"ESTERN", kBoardParadise}, {"Tseng", kBoardTseng},
    {"Orchid", kBoardTseng},      {"STB", kBoardTseng},       {"TRIDENT", kBoardTrident},
    {"VGA", kBoardVga},
};

bool RomHolds(const char* text) {
  const size_t n = std::strlen(text);
  for (uint16_t at = 0; at < 256; ++at) {
    size_t k = 0;
    while (k < n && plat::vga_rom(static_cast<uint16_t>(at + k)) == static_cast<uint8_t>(text[k])) ++k;
    if (k == n) return true;
  }
  return false;
}

// Tells an ET4000 from an ET3000: only the ET4000 has CRTC register 33h, and both
// have the segment select register at 3CDh.
void ProbeTseng() {
  bool et4000 = false;
  vga_outb(0x3D4, 0x33);
  const uint8_t saved = vga_inb(0x3D5);
  vga_outb(0x3D5, 0x0A);
  if ((vga_inb(0x3D5) & 0x0F) == 0x0A) {
    vga_outb(0x3D5, 0x05);
    if ((vga_inb(0x3D5) & 0x0F) == 0x05) {
      vga_outb(0x3D5, saved);
      et4000 = true;
      vga_outb(0x3BF, 0x03);  // the ET4000 key
      vga_outb(0x3D8, 0xA0);
    }
  }
  const uint8_t segment = vga_inb(0x3CD);
  vga_outb(0x3CD, 0xAA);
  const bool aa = vga_inb(0x3CD) == 0xAA;
  vga_outb(0x3CD, 0x55);
  const bool fives = vga_inb(0x3CD) == 0x55;
  if (aa && fives) {
    vga_outb(0x3CD, segment);
    if (et4000) g().tseng_chip = 4;
  }
}

// ---- Bank routines ------------------------------------------------------------------------
void BankEverex(int16_t bank) {
  if (bank < 0) return;
  const uint8_t seq = InIndexed(0x3C4, 0x08);
  vga_outb(0x3C5, static_cast<uint8_t>((seq & 0x7F) | ((bank & 1) << 7)));
  const uint8_t misc = vga_inb(0x3CC);
  vga_outb(0x3C2, static_cast<uint8_t>((misc & ~0x20) | ((bank & 2) ? 0 : 0x20)));
}

void BankAti(int16_t bank) {
  if (bank < 0) return;
  const uint8_t v = InIndexed(0x1CE, 0xB2);
  OutIndexed(0x1CE, 0xB2, static_cast<uint8_t>((v & 0xE1) | ((bank & 0x0F) << 1)));
}

void TridentBank(int16_t bank) { OutIndexed(0x3C4, 0x0E, static_cast<uint8_t>(bank ^ 2)); }
void BankTridentWrite(int16_t bank) {
  if (bank >= 0) TridentBank(bank);
}
void BankTridentRead(int16_t bank) { TridentBank(bank); }

void BankTsengWrite(int16_t bank) { vga_outb(0x3CD, static_cast<uint8_t>(bank | 0x40)); }
void BankTsengRead(int16_t bank) {
  const unsigned b = static_cast<uint16_t>(bank);
  vga_outb(0x3CD, static_cast<uint8_t>(g().tseng_chip == 3 ? ((b << 3) | 0x40) : (b << 4)));
}

void BankParadise(int16_t bank) {
  OutIndexed(0x3CE, 0x0F, 0x05);  // unlock PR0-PR4
  OutIndexed(0x3CE, 0x09, static_cast<uint8_t>(static_cast<uint16_t>(bank) * 16));
}

struct BoardBanks {
  uint8_t board;
  BankFn write, read;
};
constexpr BoardBanks kBoardBanks[] = {
    {kBoardParadise, BankParadise, BankParadise}, {kBoardTseng, BankTsengWrite, BankTsengRead},
    {kBoardAti, BankAti, BankAti},                {kBoardTrident, BankTridentWrite, BankTridentRead},
    {kBoardEverex, BankEverex, BankEverex},
};

void InstallBanks(BankFn write, BankFn read) {
  g().write_bank = write;
  g().read_bank = read;
}

void InstallBoardBanks(uint8_t board) {
  InstallBanks(NoBank, NoBank);
  for (const BoardBanks& b : kBoardBanks)
    if (b.board == board) InstallBanks(b.write, b.read);
}

// ---- The line walk ------------------------------------------------------------------------
// Columns only grow: the end with the smaller column goes first (the second point
// when they are equal). point(row, column) is called for each of the N + 1 points.
template <class F>
void Walk(int r1, int c1, int r2, int c2, F&& point) {
  if (!(c2 > c1)) {
    std::swap(r1, r2);
    std::swap(c1, c2);
  }
  const int dr = std::abs(r2 - r1), dc = c2 - c1;
  const int row_step = r2 >= r1 ? 1 : -1;
  const bool rows_major = dr > dc;
  const int major = rows_major ? dr : dc, minor = rows_major ? dc : dr;
  int r = r1, c = c1, sum = 0;
  point(r, c);
  for (int i = 0; i < major; ++i) {
    sum += minor;
    if (sum >= major) {
      sum -= major;
      if (rows_major) ++c;
      else r += row_step;
    }
    if (rows_major) r += row_step;
    else ++c;
    point(r, c);
  }
}

// ---- 256-colour family: one byte a pixel, 64 KB banks --------------------------------------
int32_t Offset(int row, int col) { return static_cast<int32_t>(row) * g().width + col; }
int16_t BankOf(int32_t offset) { return static_cast<int16_t>(offset >> 16); }
uint16_t InWindow(int32_t offset) { return static_cast<uint16_t>(static_cast<uint32_t>(offset) & 0xFFFF); }

// The bank of an operation's first pixel is selected unconditionally; after that a
// bank routine runs only when the walk leaves the window above FFFFh or below 0.
void FirstBank(bool write, int32_t offset) {
  State& s = g();
  s.bank = BankOf(offset);
  (write ? s.write_bank : s.read_bank)(s.bank);
}
void FollowBank(bool write, int32_t offset) {
  State& s = g();
  const int16_t b = BankOf(offset);
  if (b == s.bank) return;
  s.bank = b;
  (write ? s.write_bank : s.read_bank)(b);
}

// ---- 16-colour planar family: 80 bytes a row, four planes --------------------------------
uint16_t PlanarAddress(int row, int col) {
  return static_cast<uint16_t>(row * 80 + (static_cast<uint16_t>(col) >> 3));
}
uint8_t PlanarMask(int col) { return static_cast<uint8_t>(0x80 >> (static_cast<uint16_t>(col) & 7)); }

void PutPlanar(int row, int col, uint8_t colour) {
  const uint16_t at = PlanarAddress(row, col);
  OutIndexed(0x3CE, 0x05, 0x02);  // write mode 2: the colour's bits fill the planes
  OutIndexed(0x3CE, 0x08, PlanarMask(col));
  (void)plat::vga_read(at);       // loads the latches, so the other seven pixels stay
  plat::vga_write(at, colour);
}

uint8_t GetPlanar(int row, int col) {
  const uint16_t at = PlanarAddress(row, col);
  const uint8_t mask = PlanarMask(col);
  uint8_t colour = 0;
  for (int plane = 3; plane >= 0; --plane) {
    OutIndexed(0x3CE, 0x04, static_cast<uint8_t>(plane));
    colour = static_cast<uint8_t>((colour << 1) | ((plat::vga_read(at) & mask) ? 1 : 0));
  }
  return colour;
}

// ---- Palettes -------------------------------------------------------------------------------
void DacEntry(uint8_t index, const uint8_t* rgb) {
  vga_outb(0x3C8, index);
  for (int c = 0; c < 3; ++c) vga_outb(0x3C9, static_cast<uint8_t>(rgb[c] >> 2));
}

// Bit pairs of the EGA's 6-bit rgbRGB palette value: (component, its bit, value bit).
struct EgaBit {
  int component, from, to;
};
constexpr EgaBit kEgaBits[] = {{0, 7, 2}, {0, 6, 5}, {1, 7, 1}, {1, 6, 4}, {2, 7, 0}, {2, 6, 3}};

// ---- Modes set by number ------------------------------------------------------------------
enum class Install { kNothing, kPlanarEga, kPlanarVga, kPackedTseng };
struct FixedMode {
  uint8_t mode;
  int16_t height, width, colours;
  Install install;
};
// Modes the chipsets number for themselves install the do-nothing routines: the
// planar routines assume 80 bytes a row and the packed ones the chip's bank
// routines, which a mode set by number does not name. 2Eh names the Tseng banks.
constexpr FixedMode kFixedModes[] = {
    {0x10, 350, 640, 16, Install::kPlanarEga},   {0x12, 480, 640, 16, Install::kPlanarVga},
    {0x13, 200, 320, 256, Install::kPackedTseng}, {0x2E, 480, 640, 256, Install::kPackedTseng},
    {0x25, 480, 640, 16, Install::kNothing},     {0x29, 600, 800, 16, Install::kNothing},
    {0x54, 600, 800, 16, Install::kNothing},     {0x58, 600, 800, 16, Install::kNothing},
    {0x2D, 350, 640, 256, Install::kNothing},    {0x2F, 512, 720, 256, Install::kNothing},
    {0x30, 600, 800, 256, Install::kNothing},    {0x63, 600, 800, 256, Install::kNothing},
    {0x38, 768, 1024, 256, Install::kNothing},   {0x5E, 400, 640, 256, Install::kNothing},
    {0x61, 400, 640, 256, Install::kNothing},    {0x5F, 480, 640, 256, Install::kNothing},
    {0x62, 480, 640, 256, Install::kNothing},
};

struct Result {
  int16_t height, width, colours;
};
constexpr Result kFailed = {-1, 0, 0};

void InstallSlots(const Slots& slots, BankFn write, BankFn read) {
  g().slots = slots;
  InstallBanks(write, read);
}

Result SetFixedMode(uint8_t mode) {
  Int10(mode);
  for (const FixedMode& m : kFixedModes) {
    if (m.mode != mode) continue;
    switch (m.install) {
      case Install::kPlanarEga: InstallSlots(kPlanarEga, NoBank, NoBank); break;
      case Install::kPlanarVga:
        // Sixteen DAC pages of 16, page 0, and palette register 6 at 6 (the mode's
        // default sends colour 6 to DAC 14h): colour n then shows DAC register n.
        Int10(0x1013, 0x0100);
        Int10(0x1013, 0x0001);
        Int10(0x1000, 0x06C6);
        InstallSlots(kPlanarVga, NoBank, NoBank);
        break;
      case Install::kPackedTseng: InstallSlots(kPacked, BankTsengWrite, BankTsengRead); break;
      case Install::kNothing: InstallSlots(kNone, NoBank, NoBank); break;
    }
    return {m.height, m.width, m.colours};
  }
  InstallSlots(kNone, NoBank, NoBank);
  return kFailed;
}

// The BIOS mode is set and, where the board's BIOS may refuse it, read back.
bool SetBiosMode(uint8_t mode, bool confirm) {
  Int10(mode);
  return !confirm || (Int10(0x0F00).ax & 0xFF) == mode;
}

struct Served {
  bool ok;
  Result result;
  bool packed;
};

Served ServeParadise(int request) {
  const uint8_t memory = Int10(0x007F, 0x0200).ch();
  if (request == 480 && memory >= 5)
    return {SetBiosMode(0x5F, true), {480, 640, 256}, true};
  // 800 x 600 in 16 colours: planar at 100 bytes a row, which neither family draws.
  if (request == 600 && memory >= 5) return {SetBiosMode(0x58, true), {600, 800, 16}, false};
  return {SetBiosMode(0x5E, true), {400, 640, 256}, true};
}

Served ServeTseng(int request) {
  switch (request) {
    case 768: return {SetBiosMode(0x38, false), {768, 1024, 256}, true};
    case 600: return {SetBiosMode(0x30, false), {600, 800, 256}, true};
    case 480: return {SetBiosMode(0x2E, false), {480, 640, 256}, true};
    default:  // not a Tseng mode number: served only if the BIOS takes it
      return {SetBiosMode(0x5E, true), {400, 640, 256}, true};
  }
}

Served ServeTrident(int request) {
  Served s = {true, {480, 640, 256}, true};
  if (request == 768) s = {SetBiosMode(0x62, false), {768, 1024, 256}, true};
  else if (request == 600) s = {SetBiosMode(0x5E, false), {600, 800, 256}, true};
  else SetBiosMode(0x5D, false);
  (void)InIndexed(0x3C4, 0x0B);   // the read switches the chip to its new-mode registers
  OutIndexed(0x3CE, 0x06, 0x05);  // graphics, 64 KB at A000h
  return s;
}

Result SetRequest(int request) {
  const uint8_t board = g().board;
  Served s = {false, kFailed, false};
  switch (board) {
    case kBoardParadise: s = ServeParadise(request); break;
    case kBoardAti: s = {SetBiosMode(0x62, false), {480, 640, 256}, true}; break;
    case kBoardTseng: s = ServeTseng(request); break;
    case kBoardTrident: s = ServeTrident(request); break;
    case kBoardEverex:
      Int10(0x0070, 0x0030);
      s = {true, {480, 640, 256}, true};
      break;
    default: break;
  }
  if (!s.ok || !s.packed) {
    InstallSlots(kNone, NoBank, NoBank);
    return s.ok ? s.result : kFailed;
  }
  g().slots = kPacked;
  InstallBoardBanks(board);
  return s.result;
}

}  // namespace

// ---- Entry points -------------------------------------------------------------------------
uint8_t GetVideoBoardID() {
  uint8_t board = kBoardNone;
  for (const Signature& s : kSignatures) {
    if (RomHolds(s.text)) {
      board = s.board;
      break;
    }
  }
  g().board = board;
  g().tseng_chip = 3;
  if (board == kBoardTseng) ProbeTseng();
  return board;
}

int16_t SetVideoMode(uint16_t mode, int16_t* info) {
  if (mode == 0) {
    Int10(0x0003);
    return 0;
  }
  State& s = g();
  s.mode = static_cast<int16_t>(mode);
  const Result r = mode <= 200 ? SetFixedMode(static_cast<uint8_t>(mode)) : SetRequest(mode);
  s.height = r.height;
  s.width = r.width;
  s.colours = r.colours;
  if (info) {
    info[0] = r.height;
    info[1] = r.width;
    info[2] = r.colours;
  }
  return r.height;
}

void DrawVector(int16_t row1, int16_t col1, int16_t row2, int16_t col2, uint8_t colour) {
  g().slots.vector(row1, col1, row2, col2, colour);
}
void PlotLine(int16_t row1, int16_t col1, int16_t row2, int16_t col2, const uint8_t* pixels) {
  g().slots.plot(row1, col1, row2, col2, pixels);
}
void ReadLine(int16_t row1, int16_t col1, int16_t row2, int16_t col2, uint8_t* buffer) {
  g().slots.read_line(row1, col1, row2, col2, buffer);
}
void WritePixel(int16_t row, int16_t col, uint8_t colour) { g().slots.write_pixel(row, col, colour); }
void ReadPixel(int16_t row, int16_t col, uint8_t* buffer) { g().slots.read_pixel(row, col, buffer); }
void WritePalette(const uint8_t* table) { g().slots.palette(table); }
void WritePaletteIndex(const uint8_t* entry, int16_t index) { DacEntry(static_cast<uint8_t>(index), entry); }

// ---- 256-colour routines ------------------------------------------------------------------
void DrawVectorEXT(int16_t row1, int16_t col1, int16_t row2, int16_t col2, uint8_t colour) {
  const State& s = g();
  bool first = true;
  Walk(row1, col1, row2, col2, [&](int r, int c) {
    const int32_t off = Offset(r, c);
    if (first) FirstBank(true, off);
    else FollowBank(true, off);
    first = false;
    // Points off the screen are walked through (the bank follows them) but not written.
    if (r >= 0 && r < s.height && c >= 0 && c < s.width) plat::vga_write(InWindow(off), colour);
  });
}

void PlotLineEXT(int16_t row1, int16_t col1, int16_t row2, int16_t col2, const uint8_t* pixels) {
  bool first = true;
  Walk(row1, col1, row2, col2, [&](int r, int c) {
    const int32_t off = Offset(r, c);
    if (first) FirstBank(true, off);
    else FollowBank(true, off);
    first = false;
    plat::vga_write(InWindow(off), *pixels++);
  });
}

void ReadLineEXT(int16_t row1, int16_t col1, int16_t row2, int16_t col2, uint8_t* buffer) {
  bool first = true;
  Walk(row1, col1, row2, col2, [&](int r, int c) {
    const int32_t off = Offset(r, c);
    if (first) FirstBank(false, off);
    else FollowBank(false, off);
    first = false;
    *buffer++ = plat::vga_read(InWindow(off));
  });
}

void WritePixelEXT(int16_t row, int16_t col, uint8_t colour) {
  const int32_t off = Offset(row, col);
  FirstBank(true, off);
  plat::vga_write(InWindow(off), colour);
}

void ReadPixelEXT(int16_t row, int16_t col, uint8_t* buffer) {
  const int32_t off = Offset(row, col);
  FirstBank(false, off);
  buffer[0] = plat::vga_read(InWindow(off));
  buffer[1] = 0;
}

void WritePalette256(const uint8_t* table) {
  for (int i = 0; i < 256; ++i) DacEntry(static_cast<uint8_t>(i), table + 3 * i);
}

// ---- Planar routines ----------------------------------------------------------------------
void DrawVectorEGA(int16_t row1, int16_t col1, int16_t row2, int16_t col2, uint8_t colour) {
  Walk(row1, col1, row2, col2, [&](int r, int c) { PutPlanar(r, c, colour); });
}

void PlotLineEGA(int16_t row1, int16_t col1, int16_t row2, int16_t col2, const uint8_t* pixels) {
  Walk(row1, col1, row2, col2, [&](int r, int c) { PutPlanar(r, c, *pixels++); });
}

void ReadLineEGA(int16_t row1, int16_t col1, int16_t row2, int16_t col2, uint8_t* buffer) {
  Walk(row1, col1, row2, col2, [&](int r, int c) { *buffer++ = GetPlanar(r, c); });
}

void WritePixelEGA(int16_t row, int16_t col, uint8_t colour) { PutPlanar(row, col, colour); }
void ReadPixelEGA(int16_t row, int16_t col, uint8_t* buffer) { buffer[0] = GetPlanar(row, col); }

void WritePaletteEGA(const uint8_t* table) {
  for (int i = 0; i < 16; ++i) {
    const uint8_t* e = table + 3 * i;
    unsigned v = 0;
    for (const EgaBit& b : kEgaBits) v |= ((e[b.component] >> b.from) & 1u) << b.to;
    Int10(0x1000, static_cast<uint16_t>((v << 8) | static_cast<unsigned>(i)));
  }
}

void WritePaletteVGA(const uint8_t* table) {
  for (int i = 0; i < 16; ++i) {
    const uint8_t* e = table + 3 * i;
    Int10(0x1010, static_cast<uint16_t>(i), static_cast<uint16_t>(((e[1] >> 2) << 8) | (e[2] >> 2)),
          static_cast<uint16_t>((e[0] >> 2) << 8));
  }
}
