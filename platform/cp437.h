// Code page 437, the character set of the text screen: the glyph of every byte
// (0-255, the control range 1-31 and 127 included) as Unicode, and back.
#pragma once
#include <cstdint>
#include <string>

namespace plat {

// The Unicode code point shown for a screen byte. Byte 0 and 255 show as a blank,
// as on the screen.
char32_t cp437_to_unicode(uint8_t byte);
// The same as UTF-8 (1 to 3 bytes).
const char* cp437_utf8(uint8_t byte);
// The byte whose glyph is the code point; false when code page 437 has none.
// Printable ASCII maps to itself; control characters below 32 have no byte here.
bool unicode_to_cp437(char32_t cp, uint8_t& byte);
// A byte string of the screen as UTF-8, every byte through the table.
std::string cp437_string_to_utf8(const std::string& bytes);

}  // namespace plat
