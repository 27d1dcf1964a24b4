// KXPICK's entry point: the process exit code is the top menu's result (1 after a
// normal end, 0 after the usage screen or a faulty top menu file).
#include "menu/kxpick.h"

int main(int argc, char** argv) { return kxpick_main(argc, argv); }
