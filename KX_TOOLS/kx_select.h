// The toolkit's full-screen file selector F_SELECT and its module routines: the
// sorted name table of directories, files and drives, its panels and help screen.
// Included by kx_tools.h.
#pragma once
#include <cstdint>

// Lists the current directory's subdirectories (directory mask), its files larger
// than `minsize` (file mask, edited in place by Alt-F) and the other drives, and
// lets the user pick a file. 1 chosen (path holds drive, directory and name; also
// at once when the given path already names a file), 0 cancelled (path empty) or
// a bad page. The current drive and directory are put back at the end.
int16_t F_SELECT(int16_t page, char* path, char* mask, const char* caption, int32_t minsize,
                 int16_t browse);

// Module routines, used by F_SELECT on its page.
int16_t FS_FindNames(const char* dirmask, const char* filemask, int32_t minsize);
int FS_Compare(const void* a, const void* b);  // byte order of two entries
void FS_ShowPanel(int16_t panel);
// The name of the entry at a panel cell: 0 empty cell (a buzz when beyond the
// last entry), 1 a drive ("X:"), 2 a directory, 3 a file.
int16_t FS_GetName(char* name, int16_t row, int16_t col);
void FS_ShowHelp(int16_t browse);
