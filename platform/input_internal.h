// Hand-offs inside the platform's input side: the keyboard tells the mouse driver
// that the program waited, so that a loop that polls only the driver can be told
// apart from the driver calls of one keyboard-and-mouse polling round; and how long
// a program that found no input is to wait (kIdleWaitMs or kWaitForInput).
#pragma once

namespace plat {

void mouse_note_wait();   // the key-waiting test has just waited on the backend
bool mouse_buttons_held();   // the driver counts a button as held down
bool mouse_take_applied();   // an event was applied since the last call
bool kb_buffered();          // a key (or an extended key's scan code) waits in the buffer
int idle_wait_ms();          // the wait for a program that found no input

}  // namespace plat
