// The code pages a dBASE table declares for its text (the language driver id of
// its header, or the .cpg file that sits beside it) and the recoder that turns
// such text into code page 437, the character set of every database.
#pragma once
#include <cstdint>
#include <string>

namespace kit {

// Code pages go by their Windows numbers: 437, 850, 1252, ..., 28591 to 28605 for
// ISO 8859-n, 10000 and up for the Macintosh sets, 65001 for UTF-8. 0: none.
constexpr int kCodePageUtf8 = 65001;

// The code page of a language driver id (header byte 29); 0 for an id that names
// none this kit converts (0 itself, the double-byte sets, unknown ids).
int CodePageOfLdid(uint8_t ldid);
// The code page a .cpg file names ("UTF-8", "1252", "CP1252", "ISO-8859-1",
// "ANSI 1251", "88591", ...); 0 when it names none this kit converts.
int CodePageOfName(const std::string& text);

// Recodes a text, piece by piece, into code page 437. A character 437 lacks is
// written as '?' and counted; so is a byte that is no UTF-8. Bytes below 80h are
// ASCII in every code page and pass as they are.
class To437 {
 public:
  // 0 and 437 (and the default): every byte passes as it is.
  To437() = default;
  explicit To437(int code_page);
  bool Passes() const { return passes_; }
  // Appends the 437 form of n bytes to out. A UTF-8 character cut at the end of
  // the piece is finished by the next one.
  void Convert(const unsigned char* p, size_t n, std::string& out);
  // Ends a text: a UTF-8 character left unfinished is one '?'.
  void Finish(std::string& out);
  uint32_t Missing() const { return missing_; }
  // UTF-8: the bytes that were no part of a well-formed character (each counted
  // as missing too), and the characters of two bytes and more that were read.
  uint32_t Malformed() const { return malformed_; }
  uint32_t Wide() const { return wide_; }

 private:
  void PutCodePoint(char32_t cp, std::string& out);
  bool passes_ = true;
  bool utf8_ = false;
  int16_t byte_map_[128] = {};  // single-byte pages: the 437 byte of 80h-FFh, -1 when none
  char32_t cp_ = 0;             // UTF-8: the character being read
  int need_ = 0;                // its continuation bytes still to come
  unsigned char low_ = 0x80, high_ = 0xBF;  // the range of the next continuation byte
  uint32_t missing_ = 0;
  uint32_t malformed_ = 0;
  uint32_t wide_ = 0;
};

}  // namespace kit
