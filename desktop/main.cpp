// tinktink on the Linux desktop: the host drives the game's application object.
#include <malloc.h>

#include "desktop/GameHostApplication.h"
#include "desktop/Host.h"

namespace {

// glibc raises its mmap threshold each time a mapped block is freed, up to 32 MB, so once the
// first decoded picture has gone to the GPU every later picture (ours, and the GL driver's copy
// of it in a software GL) comes from the heap, which keeps the pages after the picture is freed:
// a scene change then holds the last scene's pictures and the next one's at once. A fixed
// threshold keeps blocks of a quarter megabyte and up mapped, so a freed picture returns to the
// system at once; smaller blocks, where mapping would cost, stay on the heap.
void returnFreedPicturesToTheSystem() { mallopt(M_MMAP_THRESHOLD, 256 * 1024); }

}  // namespace

int main(int argc, char** argv) {
    returnFreedPicturesToTheSystem();
    return tinktink::desktop::hostMain(argc, argv,
                                       [] { return std::make_unique<tinktink::desktop::GameHostApplication>(); });
}
