// The tagged-text checker's program entry.
#include "build/vjverify/vjverify.h"

int main(int argc, char** argv) { return VjVerify(argc, argv); }
