// The VGA stand-in: register files, planar and packed video memory, the chipsets'
// bank decoding, their BIOS ROM images and modes, and the int 10h calls. Faithful to
// what the graphics library programs, nothing more; nothing presents these pixels.
#include "platform/vga.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace plat {
namespace {

// Models one video adapter in a single Vga object, built on first use and shared by the port,
// memory, BIOS and display calls. Port writes fill register arrays, and an int 10h mode set picks
// a row of the mode table. That row's family then decides how vga_read and vga_write turn a window
// offset into bytes of ram: through four planes and their latches, straight, or through the chip's
// bank registers. The readers at the end look at the same state but leave latches and DAC counters
// alone. Power-up leaves text mode, so a graphics mode has to be set before the window reaches
// memory.
enum class Family { kText, kPlanar, kLinear, kBanked };

// Gives each adapter its own bit, so one mask can name several chips: kEga is 1, kVga is 2,
// kParadise is 4.
constexpr unsigned bit(VgaAdapter a) { return 1u << static_cast<unsigned>(a); }
constexpr unsigned kAllVga = bit(VgaAdapter::kVga) | bit(VgaAdapter::kParadise) |
                             bit(VgaAdapter::kWesternDigital) | bit(VgaAdapter::kAti) |
                             bit(VgaAdapter::kEt3000) | bit(VgaAdapter::kEt4000) |
                             bit(VgaAdapter::kTrident) | bit(VgaAdapter::kEverex);
constexpr unsigned kAll = kAllVga | bit(VgaAdapter::kEga);
constexpr unsigned kWd = bit(VgaAdapter::kParadise) | bit(VgaAdapter::kWesternDigital);
constexpr unsigned kTseng = bit(VgaAdapter::kEt3000) | bit(VgaAdapter::kEt4000);

// The modes each BIOS knows. A mode also needs the memory its pixels take; the
// Everex row is reached only through its extended call (AL 70h, mode in BL).
struct ModeRow {
  // Not unique by itself: 30h, 5Eh and 62h each stand in two rows, told apart by the adapter mask
  // and, for the Everex, by everex_ext.
  int mode;
  unsigned adapters;
  Family family;
  // Both are 0 in the text row, which makes its memory need 0 and lets vga_pixel treat it as
  // having no pixels.
  int width, height;
  bool everex_ext;
};
// The text row has to stay first, because power_up takes kModes[0] as the starting mode. Vga::mode
// points into this table.
constexpr ModeRow kModes[] = {
    {0x03, kAll, Family::kText, 0, 0, false},
    {0x0D, kAll, Family::kPlanar, 320, 200, false},
    {0x0E, kAll, Family::kPlanar, 640, 200, false},
    {0x10, kAll, Family::kPlanar, 640, 350, false},
    {0x12, kAllVga, Family::kPlanar, 640, 480, false},
    {0x13, kAllVga, Family::kLinear, 320, 200, false},
    {0x58, kWd, Family::kPlanar, 800, 600, false},
    {0x5E, kWd, Family::kBanked, 640, 400, false},
    {0x5F, kWd, Family::kBanked, 640, 480, false},
    {0x54, bit(VgaAdapter::kAti), Family::kPlanar, 800, 600, false},
    {0x61, bit(VgaAdapter::kAti), Family::kBanked, 640, 400, false},
    {0x62, bit(VgaAdapter::kAti), Family::kBanked, 640, 480, false},
    {0x63, bit(VgaAdapter::kAti), Family::kBanked, 800, 600, false},
    {0x25, kTseng, Family::kPlanar, 640, 480, false},
    {0x29, kTseng, Family::kPlanar, 800, 600, false},
    {0x2D, kTseng, Family::kBanked, 640, 350, false},
    {0x2E, kTseng, Family::kBanked, 640, 480, false},
    {0x2F, kTseng, Family::kBanked, 720, 512, false},
    {0x30, kTseng, Family::kBanked, 800, 600, false},
    {0x38, bit(VgaAdapter::kEt4000), Family::kBanked, 1024, 768, false},
    {0x5B, bit(VgaAdapter::kTrident), Family::kPlanar, 800, 600, false},
    {0x5C, bit(VgaAdapter::kTrident), Family::kBanked, 640, 400, false},
    {0x5D, bit(VgaAdapter::kTrident), Family::kBanked, 640, 480, false},
    {0x5E, bit(VgaAdapter::kTrident), Family::kBanked, 800, 600, false},
    {0x62, bit(VgaAdapter::kTrident), Family::kBanked, 1024, 768, false},
    {0x30, bit(VgaAdapter::kEverex), Family::kBanked, 640, 480, true},
};

struct AdapterRow {
  const char* setting;
  VgaAdapter adapter;
  int memory_kb;
  // load_rom copies the whole text to this offset, so offset plus length must stay within
  // kVgaRomBytes.
  int sig_at;           // where the BIOS text stands in the ROM
  const char* bios_text;
};
// Texts made for the stand-in; each holds the signature a chip is known by. The
// Paradise one also holds "VGA", and ahead of its maker's name.
constexpr AdapterRow kAdapters[] = {
    {"ega", VgaAdapter::kEga, 256, 0x40, "ENHANCED COLOR ADAPTER BIOS"},
    {"vga", VgaAdapter::kVga, 256, 0x40, "VGA COMPATIBLE VIDEO BIOS"},
    {"paradise", VgaAdapter::kParadise, 512, 0x40, "VGA= PARADISE SYSTEMS"},
    {"wd", VgaAdapter::kWesternDigital, 512, 0x40, "Western Digital VGA"},
    {"ati", VgaAdapter::kAti, 512, 0x30, "76129 ATI VGA BIOS"},
    {"et3000", VgaAdapter::kEt3000, 512, 0x40, "Tseng Labs ET3000 VGA"},
    {"et4000", VgaAdapter::kEt4000, 1024, 0x40, "Tseng Labs ET4000 VGA"},
    {"trident", VgaAdapter::kTrident, 1024, 0x40, "TRIDENT MICROSYSTEMS VGA"},
    {"everex", VgaAdapter::kEverex, 512, 0x40, "EVEREX VGA BIOS"},
};

// The 16-colour modes' palette registers after a mode set (colour 6 reaches DAC 14h,
// colours 8-15 reach 38h-3Fh), and the 64 rgbRGB colours the BIOS loads into the DAC.
constexpr uint8_t kPlanarPalette[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                        0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

struct Vga {
  VgaAdapter adapter = VgaAdapter::kVga;
  uint32_t memory = 256 * 1024;
  std::vector<uint8_t> ram;                    // packed pixels, or four planes of memory/4
  uint8_t rom[kVgaRomBytes] = {};
  // Set by power_up before vga() hands the object out, so the other functions use it without a
  // null test.
  const ModeRow* mode = nullptr;
  // 256 entries let a byte-sized index reach no further than the array, whatever a program writes
  // to an index port. The attribute registers have 32, matching the five-bit mask in bios_palette.
  uint8_t seq[256] = {}, gc[256] = {}, crtc[256] = {}, ati[256] = {}, ac[32] = {};
  uint8_t seq_index = 0, gc_index = 0, crtc_index = 0, ati_index = 0;
  uint8_t misc = 0x63;
  uint8_t segment = 0;                         // Tseng 3CDh
  bool trident_new = false;                    // Trident: read of sequencer 0Bh seen
  uint8_t trident_bank = 0;
  // One byte per plane from the last planar_read; planar_write mixes them into what it stores.
  uint8_t latch[4] = {};
  uint8_t dac[256][3] = {};
  // dac_part counts 0 red, 1 green, 2 blue, and is shared by reads and writes, so a half-finished
  // triple in one direction shifts the other unless an index port is written first.
  int dac_write = 0, dac_read = 0, dac_part = 0;
  bool dac_reading = false;
  uint8_t last_out[65536] = {};
};

bool is(const Vga& v, unsigned mask) { return (bit(v.adapter) & mask) != 0; }

Vga& vga();

// Builds the image from zeros: the option ROM mark 55h AAh, the length in 512-byte blocks (32768 /
// 512 = 64), then the maker's text without its terminating zero.
void load_rom(Vga& v, const AdapterRow& a) {
  std::memset(v.rom, 0, sizeof v.rom);
  v.rom[0] = 0x55;
  v.rom[1] = 0xAA;
  v.rom[2] = kVgaRomBytes / 512;
  std::memcpy(v.rom + a.sig_at, a.bios_text, std::strlen(a.bios_text));
}

void load_ega_dac(Vga& v) {
  std::memset(v.dac, 0, sizeof v.dac);
  for (int i = 0; i < 64; ++i) {
    const int shifts[3] = {2, 1, 0};  // red, green, blue bits of rgbRGB
    // The low three bits add 2Ah and the high three add 15h to their component. Colour 14h has
    // bits 2 and 4 set, giving red 2Ah, green 15h, blue 0, which is brown. Entries 64 to 255 stay
    // black.
    for (int c = 0; c < 3; ++c)
      v.dac[i][c] = static_cast<uint8_t>(((i >> shifts[c]) & 1) * 0x2A + ((i >> (shifts[c] + 3)) & 1) * 0x15);
  }
}

const AdapterRow& adapter_row(VgaAdapter a) {
  for (const AdapterRow& r : kAdapters)
    if (r.adapter == a) return r;
  // An adapter without a row gets the plain VGA one, so that row has to keep its place as the
  // second.
  return kAdapters[1];
}

void power_up(Vga& v, VgaAdapter a, int memory_kb) {
  const AdapterRow& row = adapter_row(a);
  v.adapter = a;
  // Never under 256 KB: the four planes each hold the whole 64 KB window.
  const int kb = memory_kb > 0 ? memory_kb : row.memory_kb;
  // memory and the size of ram must stay equal, since every bounds test compares with memory and
  // then indexes ram.
  v.memory = static_cast<uint32_t>(kb < 256 ? 256 : kb) * 1024u;
  v.ram.assign(v.memory, 0);
  load_rom(v, row);
  std::memset(v.seq, 0, sizeof v.seq);
  std::memset(v.gc, 0, sizeof v.gc);
  std::memset(v.crtc, 0, sizeof v.crtc);
  std::memset(v.ati, 0, sizeof v.ati);
  std::memset(v.ac, 0, sizeof v.ac);
  std::memset(v.last_out, 0, sizeof v.last_out);
  v.seq_index = v.gc_index = v.crtc_index = v.ati_index = 0;
  v.misc = 0x63;
  v.dac_write = v.dac_read = v.dac_part = 0;
  v.dac_reading = false;
  v.mode = &kModes[0];
  load_ega_dac(v);
}

// The initializer runs once, so KX_VGA is read only at first use; a later vga_select replaces its
// choice. The object is never deleted, which keeps references and the ROM pointer valid until the
// process ends.
Vga& vga() {
  static Vga* v = [] {
    Vga* n = new Vga;
    VgaAdapter a = VgaAdapter::kVga;
    int kb = 0;
    if (const char* env = std::getenv("KX_VGA")) {
      std::string s(env);
      const size_t comma = s.find(',');
      if (comma != std::string::npos) {
        // The number is read before the string is cut at the comma. Text that is no number gives
        // 0, which power_up takes as the adapter's usual size.
        kb = std::atoi(s.c_str() + comma + 1);
        s.resize(comma);
      }
      // The name must match exactly, case included; an unknown one leaves the plain VGA.
      for (const AdapterRow& r : kAdapters)
        if (s == r.setting) a = r.adapter;
    }
    power_up(*n, a, kb);
    return n;
  }();
  return *v;
}

// ---- Which registers the pretended chip has ------------------------------------------
bool has_seq(const Vga& v, int i) {
  if (i <= 4) return true;
  if (i == 0x08) return v.adapter == VgaAdapter::kEverex;
  if (i == 0x0B || i == 0x0E) return v.adapter == VgaAdapter::kTrident;
  return false;
}
bool has_gc(const Vga& v, int i) { return i <= 8 || (i <= 0x0F && is(v, kWd)); }
// The ET4000 answers at 33h without its key: the identification probes it before
// writing the key.
bool has_crtc(const Vga& v, int i) { return i <= 0x18 || (i == 0x33 && v.adapter == VgaAdapter::kEt4000); }
// The key is 5 in the low three bits of register 0Fh; the upper bits do not matter, so A5h unlocks
// as well.
bool paradise_unlocked(const Vga& v) { return (v.gc[0x0F] & 0x07) == 0x05; }

// ---- Bank decoding: the byte address the window at A000h reaches ------------------------
uint32_t bank_base(const Vga& v, bool write) {
  // Only the Tseng chips keep separate read and write banks, so write makes no difference to the
  // others.
  switch (v.adapter) {
    case VgaAdapter::kParadise:
    case VgaAdapter::kWesternDigital:
      return static_cast<uint32_t>(v.gc[0x09]) * 4096u;  // PR0A counts 4 KB steps
    case VgaAdapter::kAti:
      // Bits 1 to 4 of register B2h hold the bank: 06h selects bank 3, base 30000h.
      return static_cast<uint32_t>((v.ati[0xB2] >> 1) & 0x0F) << 16;
    case VgaAdapter::kEt3000:
      // Write bank in bits 0-2, read bank in bits 3-5: 0Ah writes to bank 2 and reads from bank 1,
      // which lets a program copy between banks without switching.
      return static_cast<uint32_t>(write ? (v.segment & 0x07) : ((v.segment >> 3) & 0x07)) << 16;
    case VgaAdapter::kEt4000:
      // The same split in four-bit halves: 21h writes to bank 1 and reads from bank 2.
      return static_cast<uint32_t>(write ? (v.segment & 0x0F) : (v.segment >> 4)) << 16;
    case VgaAdapter::kTrident:
      return static_cast<uint32_t>(v.trident_bank) << 16;
    case VgaAdapter::kEverex: {
      // Bank bit 0 is sequencer 08h bit 7, and bank bit 1 is the inverse of miscellaneous output
      // bit 5. The power-up value 63h has that bit set, so the bank starts at 0.
      const unsigned bank = ((v.seq[0x08] >> 7) & 1u) | ((((v.misc >> 5) & 1u) ^ 1u) << 1);
      return static_cast<uint32_t>(bank) << 16;
    }
    default:
      return 0;
  }
}

uint32_t plane_bytes(const Vga& v) { return v.memory / 4; }

uint8_t planar_read(Vga& v, uint16_t offset) {
  // All four planes are latched on each read, whichever one is returned, because the next write
  // may need the bits of each plane.
  for (int p = 0; p < 4; ++p) v.latch[p] = v.ram[p * plane_bytes(v) + offset];
  return v.latch[v.gc[0x04] & 0x03];
}

void planar_write(Vga& v, uint16_t offset, uint8_t value) {
  const int wmode = v.gc[0x05] & 0x03;
  const uint8_t mask = v.gc[0x08];
  const int func = (v.gc[0x03] >> 3) & 0x03;
  for (int p = 0; p < 4; ++p) {
    // A plane whose map mask bit is clear keeps its byte in every write mode.
    if (!(v.seq[0x02] & (1 << p))) continue;
    uint8_t& cell = v.ram[p * plane_bytes(v) + offset];
    // Write mode 1 stores the latches and ignores the CPU's value, the bit mask and the function.
    // One read of the source followed by one write copies eight pixels in all four planes.
    if (wmode == 1) {
      cell = v.latch[p];
      continue;
    }
    uint8_t data = value;
    // Mode 2 takes the value as a colour: 05h gives FFh for planes 0 and 2 and 00h for the others.
    // Otherwise set/reset replaces the CPU byte in the planes enabled by register 01h.
    if (wmode == 2) data = (value >> p) & 1 ? 0xFF : 0x00;
    else if (v.gc[0x01] & (1 << p)) data = (v.gc[0x00] >> p) & 1 ? 0xFF : 0x00;
    switch (func) {
      case 1: data &= v.latch[p]; break;
      case 2: data |= v.latch[p]; break;
      case 3: data ^= v.latch[p]; break;
      default: break;
    }
    // Bits outside the mask come from the latch, not from the cell. To keep neighbouring pixels, a
    // program must read the same offset before writing; mask 80h then changes only the leftmost
    // pixel.
    cell = static_cast<uint8_t>((data & mask) | (v.latch[p] & ~mask));
  }
}

// The packed byte address of a window offset, or memory's size when it lies past the end.
uint32_t packed_address(const Vga& v, uint16_t offset, bool write) {
  const uint32_t a = (v.mode->family == Family::kLinear ? 0 : bank_base(v, write)) + offset;
  // The memory size serves as the mark for an address out of range, and both callers test for it
  // before touching ram.
  return a < v.memory ? a : v.memory;
}

void set_mode(Vga& v, const ModeRow& m, bool clear) {
  v.mode = &m;
  if (clear) std::fill(v.ram.begin(), v.ram.end(), 0);
  // Clears graphics registers 0 to 8 and so has to come before the lines that give 05h to 08h
  // their values.
  std::memset(v.gc, 0, 9);
  v.seq[0x02] = 0x0F;
  v.seq[0x04] = m.family == Family::kPlanar ? 0x06 : 0x0E;
  v.gc[0x05] = m.family == Family::kPlanar ? 0x00 : 0x40;
  v.gc[0x06] = m.family == Family::kText ? 0x0E : 0x05;
  v.gc[0x07] = 0x0F;
  v.gc[0x08] = 0xFF;
  // A mode set leaves the chips' banks at 0, the Paradise registers locked and the
  // Trident in its old-mode register set.
  v.gc[0x09] = v.gc[0x0F] = 0;
  v.seq[0x08] = 0;
  v.ati[0xB2] = 0;
  v.segment = 0;
  v.trident_new = false;
  v.trident_bank = 0;
  std::memset(v.ac, 0, sizeof v.ac);
  for (int i = 0; i < 16; ++i)
    v.ac[i] = m.family == Family::kPlanar ? kPlanarPalette[i] : static_cast<uint8_t>(i);
  // Bit 6 (in 41h) marks 256-colour modes for vga_dac_index. Bit 7 is clear in each value, so
  // colour paging starts as four pages of 64.
  v.ac[0x10] = m.family == Family::kText ? 0x0C : m.family == Family::kPlanar ? 0x01 : 0x41;
  v.ac[0x12] = 0x0F;
  // Colours a program loaded into the DAC are lost at each mode set, even one that keeps memory.
  load_ega_dac(v);
}

void bios_set_mode(Vga& v, VgaRegs& r) {
  // Bit 7 is only the keep-memory flag: AL 93h sets mode 13h without clearing.
  int mode = r.al() & 0x7F;
  const bool clear = !(r.al() & 0x80);
  bool ext = false;
  // Has to be caught before the table search, since it is a query and not a mode. With 512 KB, CH
  // becomes 8 and CL is kept; other BH values change nothing.
  if (r.al() == 0x7F && is(v, kWd)) {
    if (r.bh() == 0x02) r.cx = static_cast<uint16_t>((r.cx & 0x00FF) | ((v.memory / 65536u) << 8));
    return;
  }
  if (r.al() == 0x70 && v.adapter == VgaAdapter::kEverex) {
    mode = r.bl();
    ext = true;
  }
  for (const ModeRow& m : kModes) {
    if (m.mode != mode || m.everex_ext != ext || !is(v, m.adapters)) continue;
    // Planar modes take half a byte a pixel, packed ones a whole byte. 800 by 600 needs 240000
    // bytes planar but 480000 packed, so with 256 KB (262144) only the planar mode is set.
    const uint32_t need = static_cast<uint32_t>(m.width) * static_cast<uint32_t>(m.height) /
                          (m.family == Family::kPlanar ? 2u : 1u);
    if (need <= v.memory) set_mode(v, m, clear);
    return;
  }
}

void bios_palette(Vga& v, VgaRegs& r) {
  const bool dac = v.adapter != VgaAdapter::kEga;
  switch (r.al()) {
    case 0x00:
      v.ac[r.bl() & 0x1F] = r.bh();
      break;
    case 0x10:
      if (dac) {
        uint8_t* e = v.dac[r.bx & 0xFF];
        e[0] = r.dh() & 0x3F;
        e[1] = r.ch() & 0x3F;
        e[2] = r.cl() & 0x3F;
      }
      break;
    case 0x13:
      if (!dac) break;
      // Register 14h is encoded for the paging mode in force, so the mode should be chosen before
      // the page: page 1 is stored as 01h with sixteen pages but as 04h with four.
      if (r.bl() == 0x00) v.ac[0x10] = static_cast<uint8_t>((v.ac[0x10] & 0x7F) | ((r.bh() & 1) << 7));
      else if (r.bl() == 0x01) v.ac[0x14] = (v.ac[0x10] & 0x80) ? (r.bh() & 0x0F) : ((r.bh() & 0x03) << 2);
      break;
    default:
      break;
  }
}

}  // namespace

void vga_select(VgaAdapter adapter, int memory_kb) { power_up(vga(), adapter, memory_kb); }
VgaAdapter vga_adapter() { return vga().adapter; }

// Two reads change state: sequencer 0Bh on a Trident switches its register set, and 3C9h steps
// through the DAC.
uint8_t vga_inb(uint16_t port) {
  Vga& v = vga();
  switch (port) {
    case 0x3C4: return v.seq_index;
    case 0x3C5:
      if (!has_seq(v, v.seq_index)) return 0xFF;
      if (v.seq_index == 0x0B) {
        v.trident_new = true;
        return 0x04;  // the chip's version byte
      }
      return v.seq[v.seq_index];
    case 0x3CE: return v.gc_index;
    case 0x3CF: return has_gc(v, v.gc_index) ? v.gc[v.gc_index] : 0xFF;
    case 0x3D4: return v.crtc_index;
    case 0x3D5: return has_crtc(v, v.crtc_index) ? v.crtc[v.crtc_index] : 0xFF;
    case 0x3CC: return v.misc;
    case 0x3CD: return is(v, kTseng) ? v.segment : 0xFF;
    case 0x1CE: return v.adapter == VgaAdapter::kAti ? v.ati_index : 0xFF;
    case 0x1CF: return v.adapter == VgaAdapter::kAti ? v.ati[v.ati_index] : 0xFF;
    case 0x3C8: return static_cast<uint8_t>(v.dac_write);
    case 0x3C9: {
      if (v.adapter == VgaAdapter::kEga) return 0xFF;
      const uint8_t c = v.dac[v.dac_read][v.dac_part];
      // After blue the index moves to the next entry, wrapping from 255 to 0, so a whole palette
      // can be read after one write to 3C7h.
      if (++v.dac_part == 3) {
        v.dac_part = 0;
        v.dac_read = (v.dac_read + 1) & 0xFF;
      }
      return c;
    }
    default: return 0xFF;
  }
}

void vga_outb(uint16_t port, uint8_t value) {
  Vga& v = vga();
  // Recorded before any check, so bytes sent to an unmodelled port or a refused register can still
  // be seen through vga_last_out.
  v.last_out[port] = value;
  switch (port) {
    case 0x3C4: v.seq_index = value; break;
    case 0x3C5:
      if (!has_seq(v, v.seq_index)) break;
      if (v.seq_index == 0x0B) {
        v.trident_new = false;  // a write to 0Bh goes back to the old-mode registers
        break;
      }
      // The raw value is kept for reading back, while the bank gets the decoded one: in the
      // new-mode set 02h selects bank 0 and 01h selects bank 3. In the old-mode set the bank does
      // not move.
      v.seq[v.seq_index] = value;
      // In its new-mode set the Trident inverts bit 1 of what reaches 0Eh.
      if (v.seq_index == 0x0E && v.trident_new) v.trident_bank = (value ^ 0x02) & 0x0F;
      break;
    case 0x3CE: v.gc_index = value; break;
    case 0x3CF:
      if (!has_gc(v, v.gc_index)) break;
      // Register 0Fh is outside this range, so the key itself can be written while the others are
      // locked.
      if (v.gc_index >= 0x09 && v.gc_index <= 0x0E && !paradise_unlocked(v)) break;
      v.gc[v.gc_index] = value;
      break;
    case 0x3D4: v.crtc_index = value; break;
    case 0x3D5:
      if (has_crtc(v, v.crtc_index)) v.crtc[v.crtc_index] = value;
      break;
    case 0x3C2: v.misc = value; break;
    case 0x3CD:
      if (is(v, kTseng)) v.segment = value;
      break;
    case 0x1CE:
      if (v.adapter == VgaAdapter::kAti) v.ati_index = value;
      break;
    case 0x1CF:
      if (v.adapter == VgaAdapter::kAti) v.ati[v.ati_index] = value;
      break;
    case 0x3C7:
      // Restarting at red lets a program drop a half-read triple by writing the index again.
      v.dac_read = value;
      v.dac_part = 0;
      break;
    case 0x3C8:
      v.dac_write = value;
      v.dac_part = 0;
      break;
    case 0x3C9:
      if (v.adapter == VgaAdapter::kEga) break;
      v.dac[v.dac_write][v.dac_part] = value & 0x3F;
      if (++v.dac_part == 3) {
        v.dac_part = 0;
        v.dac_write = (v.dac_write + 1) & 0xFF;
      }
      break;
    default: break;
  }
}

uint8_t vga_last_out(uint16_t port) { return vga().last_out[port]; }

uint8_t vga_read(uint16_t offset) {
  Vga& v = vga();
  switch (v.mode->family) {
    case Family::kPlanar: return planar_read(v, offset);
    case Family::kLinear:
    case Family::kBanked: {
      const uint32_t a = packed_address(v, offset, false);
      return a < v.memory ? v.ram[a] : 0xFF;
    }
    default: return 0xFF;
  }
}

void vga_write(uint16_t offset, uint8_t value) {
  Vga& v = vga();
  switch (v.mode->family) {
    case Family::kPlanar: planar_write(v, offset, value); break;
    case Family::kLinear:
    case Family::kBanked: {
      const uint32_t a = packed_address(v, offset, true);
      if (a < v.memory) v.ram[a] = value;
      break;
    }
    default: break;
  }
}

uint8_t vga_rom(uint16_t offset) { return offset < kVgaRomBytes ? vga().rom[offset] : 0xFF; }
// Points into the live image; vga_select rebuilds it, and changes made through the pointer are
// then lost.
uint8_t* vga_rom_image() { return vga().rom; }

void vga_int10(VgaRegs& r) {
  Vga& v = vga();
  switch (r.ah()) {
    case 0x00: bios_set_mode(v, r); break;
    case 0x0F:
      // Columns are pixels divided by 8: mode 0Dh gives 320 / 8 = 40, so AX is 280Dh. Text has
      // width 0 and reports a fixed 80.
      r.ax = static_cast<uint16_t>(((v.mode->family == Family::kText ? 80 : v.mode->width / 8) << 8) |
                                   (v.mode->mode & 0xFF));
      r.bx &= 0x00FF;
      break;
    case 0x10: bios_palette(v, r); break;
    default: break;
  }
}

int vga_mode() { return vga().mode->mode; }
int vga_width() { return vga().mode->width; }
int vga_height() { return vga().mode->height; }

uint8_t vga_pixel(int row, int col) {
  const Vga& v = vga();
  const ModeRow& m = *v.mode;
  if (m.family == Family::kText || row < 0 || col < 0 || row >= m.height || col >= m.width) return 0;
  if (m.family == Family::kPlanar) {
    // In a 640-pixel mode, row 2, column 10 is byte 2 * 80 + 1 = 161, bit 80h >> 2 = 20h. Plane p
    // supplies bit p of the colour.
    const uint32_t at = static_cast<uint32_t>(row) * static_cast<uint32_t>(m.width / 8) + static_cast<uint32_t>(col / 8);
    uint8_t c = 0;
    for (int p = 0; p < 4; ++p)
      if (vga_plane(p, at) & (0x80 >> (col % 8))) c = static_cast<uint8_t>(c | (1 << p));
    return c;
  }
  // Reads ram directly, as the screen may span several 64 KB banks and the bank registers may
  // point elsewhere.
  return vga_ram(static_cast<uint32_t>(row) * static_cast<uint32_t>(m.width) + static_cast<uint32_t>(col));
}

uint8_t vga_plane(int plane, uint32_t offset) {
  const Vga& v = vga();
  // The offset is checked against one plane, so it cannot run on into the next plane's bytes.
  if (plane < 0 || plane > 3 || offset >= plane_bytes(v)) return 0;
  return v.ram[static_cast<uint32_t>(plane) * plane_bytes(v) + offset];
}

uint8_t vga_ram(uint32_t address) {
  const Vga& v = vga();
  return address < v.memory ? v.ram[address] : 0;
}

uint8_t vga_palette_reg(int index) { return index >= 0 && index <= 0x14 ? vga().ac[index] : 0; }

void vga_dac(int index, uint8_t rgb[3]) { std::memcpy(rgb, vga().dac[index & 0xFF], 3); }

int vga_dac_index(int colour) {
  const Vga& v = vga();
  if (v.ac[0x10] & 0x40) return colour & 0xFF;  // 8-bit colour: the palette is bypassed
  const uint8_t c = v.ac[colour & 0x0F];
  // Sixteen pages: the palette gives the low four bits and register 14h the high four, so 3Fh with
  // page 2 reaches 2Fh. With four pages, below, 3Fh and 14h holding 04h reach 7Fh.
  if (v.ac[0x10] & 0x80) return (c & 0x0F) | ((v.ac[0x14] & 0x0F) << 4);
  return (c & 0x3F) | ((v.ac[0x14] & 0x0C) << 4);
}

// Reads the arrays without the port rules: nothing switches or steps, and a register the chip
// lacks shows its stored byte, not FFh.
uint8_t vga_reg(VgaBlock block, int index) {
  const Vga& v = vga();
  const int i = index & 0xFF;
  switch (block) {
    case VgaBlock::kSequencer: return v.seq[i];
    case VgaBlock::kGraphics: return v.gc[i];
    case VgaBlock::kCrtc: return v.crtc[i];
    case VgaBlock::kAtiExtended: return v.ati[i];
  }
  return 0;
}

}  // namespace plat
