// The Ogg Vorbis decoder the game links from Debian's libstb, built here from the same header so
// that the fuzzer sees its branches and the sanitizers its memory.
#include <stb/stb_vorbis.h>
