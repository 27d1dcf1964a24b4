// Hand-offs inside the platform's input side: the keyboard tells the mouse driver
// that the program waited, so that a loop that polls only the driver can be told
// apart from the driver calls of one keyboard-and-mouse polling round.
#pragma once

namespace plat {

void mouse_note_wait();   // the key-waiting test has just waited on the backend

}  // namespace plat
