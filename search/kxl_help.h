// KXL_HELP's own state: the topic text of the help viewer and its line table.
// HelpScreens itself is declared with the other entry points in kxlocate.h.
#pragma once

constexpr int kHelpMaxLines = 512;

extern char* ScreenPtr;                  // the topic being shown, NUL-split into lines
extern char* LNumber[kHelpMaxLines];     // the start of each line of ScreenPtr
