// The toolkit's prompts (line editor, number prompt, any-key pause, save-name
// confirmation, free-space test), its pop-up menu, and its file information and
// text viewer routines. Included by kx_tools.h; the menu records live there.
#pragma once
#include <cstdint>
#include <cstdio>

struct pmenu;
struct mmenu;

// ---- Prompts ------------------------------------------------------------------
// One-line editor of a zero-terminated text in place (at most `maxlen` <= 80
// characters; the buffer holds maxlen + 1). 1 accepted (Enter, Ctrl-Enter, left
// button), 0 cancelled (Esc, right button; the text is as it was), -1 bad page.
int16_t STR_EDIT(int16_t page, int16_t row, int16_t col, int16_t attr, char* text,
                 int16_t cursor, int16_t maxlen);
// Prompt at (row, col), then the number edited after it until it lies within
// [min, max], or is written as zeros and blanks only (an empty text too).
// 1 accepted, 0 cancelled (Esc always cancels), -1 bad page. The number stays in `text`.
int16_t GET_LSTR(int16_t page, int16_t row, int16_t col, int16_t attr, const char* prompt,
                 char* text, int32_t min, int32_t max, int16_t maxlen);
// " Strike any key or mouse button to continue. " at (row, col) until a key or a
// button release; page -1 only waits.
void STRK_ANY(int16_t page, int16_t row, int16_t col, int16_t attr);
// Confirms the name of a file about to be written, on rows row..row+3.
// 1 write it (new or overwrite), 2 append (only when `append` is not 0), 0 skip, -1 bad page.
int16_t F_TSTNAM(int16_t page, int16_t row, int16_t attr, char* name, const char* desc,
                 int16_t cursor, int16_t append, int16_t maxlen);
// 1 when `needed` bytes are free on the drive (0 default, 1 A, ...), else beeps and 0;
// with a page 0..3 it also leaves a message box on rows 4-8.
int16_t DISKFREE(int16_t page, int16_t drive, int32_t needed);

// ---- Pop-up menu ----------------------------------------------------------------
// 1..n the option chosen, 0 Esc or right button, a scan code above 26 (only with
// `extkeys`), (ext + 1) * 1000 + key for a click in a zone of `mm`, -1 bad page.
// Pads the options of `pm` in place with blanks to one width.
int16_t M_MENU(int16_t page, int16_t dflt, int16_t save, int16_t extkeys, pmenu* pm,
               const mmenu* mm);

// ---- File information and text viewer -------------------------------------------
// 0 nothing found (outputs untouched), 1 a directory (size = subdirectories * 10000
// + files), 2 a file.
int16_t F_GETDAT(const char* path, int16_t* attrib, uint16_t* time, uint16_t* date,
                 int32_t* size);
// The information box of a directory (kind 1) or file (kind 2) until a key.
void F_SHODAT(int16_t page, int16_t top, int16_t left, int16_t attr, int16_t kind,
              const char* name, int16_t fattrib, uint16_t time, uint16_t date, int32_t size);
// Skips the rest of the current line of a text stream, its line end included.
void SKIPREAD(FILE* f);
// Full-screen viewer of a text file of up to 25000 lines; `other` is the page
// that Alt-S shows. 0 when the file cannot be opened, 1 after viewing.
int16_t F_VIEW(int16_t page, const char* path, int16_t other);
