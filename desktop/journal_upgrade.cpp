// Writes an input journal of an older format anew in this build's: the same run, the data
// folder's keys left out (a journal of format 1 copied them). For developers holding journals
// recorded before, and for the committed fixtures.
// usage: tinktink-journal-upgrade OLD.journal NEW.journal
#include <cstdio>
#include <string>

#include "desktop/GameHostApplication.h"
#include "desktop/Journaling.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s OLD.journal NEW.journal\n", argv[0]);
        return 2;
    }
    tinktink::desktop::GameHostApplication app;
    std::string why;
    if (!tinktink::desktop::upgradeJournal(argv[1], argv[2], app, &why)) {
        std::fprintf(stderr, "tinktink: %s\n", why.c_str());
        return 1;
    }
    return 0;
}
