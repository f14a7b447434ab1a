// tinktink on the Linux desktop: the host drives the game's application object.
#include "desktop/GameHostApplication.h"
#include "desktop/Host.h"

int main(int argc, char** argv) {
    return tinktink::desktop::hostMain(argc, argv, [] {
        return std::make_unique<tinktink::desktop::GameHostApplication>();
    });
}
