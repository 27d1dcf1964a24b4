// KXL_MAIN's own entry points: the start-up, the main menu loop and the release of
// what start-up took; tests call them one by one.
#pragma once

void KxlStartup(int argc, char** argv);   // ends the process on a fatal fault or the usage screen
void MainMenu();                           // until Quit
void KxlShutdown();                        // frees the tables and buffers, closes the database files

// A fatal start-up fault ends the program with this exit code, its program cursor on
// the last row its message took, so that the terminal's cursor (which the terminal
// backend leaves on the line after the program's) stands on a clean line below the
// message and the shell's prompt does not overwrite it.
constexpr int kFatalExit = 1;
[[noreturn]] void EndStartup(int message_row);
