// Giving the screen to a child program and taking it back: a program that starts
// another one on the same screen brackets the start with this pair.
#pragma once

namespace plat {

// Shows the last frame, flushes standard output and gives the terminal back as the
// shell had it (line mode, cursor shown, mouse reports off).
void suspend_screen();
// Takes the terminal again (raw mode, mouse reports) and draws the displayed page in full.
void resume_screen();

}  // namespace plat
