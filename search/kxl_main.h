// KXL_MAIN's own entry points: the start-up, the main menu loop and the release of
// what start-up took; tests call them one by one.
#pragma once

void KxlStartup(int argc, char** argv);   // ends the process on a fatal fault or the usage screen
void MainMenu();                           // until Quit
void KxlShutdown();                        // frees the tables and buffers, closes the database files
