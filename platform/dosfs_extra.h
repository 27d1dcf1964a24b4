// DOS services the toolkit's prompts and text viewer need beyond the file layer:
// free space with a test seam, and text-mode line reading that keeps raw byte
// offsets for seeking back to a line.
#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>

namespace plat {

// Free bytes on a drive as DOS numbers them (0 = default drive, 1 = A, ...);
// -1 when the drive is invalid. Asks the hook when a test has set one.
int64_t free_space(int dos_drive_number);
void set_free_space_hook(std::function<int64_t(int)> hook);  // nullptr removes it

// Raw byte position of a text stream, for seeking back to a line start later.
// The host stream is binary, so the position is exact also across CR LF pairs.
int64_t text_tell(FILE* f);
bool text_seek(FILE* f, int64_t offset);

// Reads one text-mode line and consumes its line end. At most size - 1 bytes are
// kept in buf (the rest of a longer line is read and dropped), always terminated.
// Returns the number of bytes kept, or -1 when the stream is at its end (or at a
// Ctrl-Z) before the first byte. An empty line gives 0.
int text_read_line(FILE* f, char* buf, int size);

}  // namespace plat
