// What the game's fuzz targets share: a writable directory of their own, empty at the start and
// in memory where the system offers that (every save reaches the disk), so the documents of the
// machine's real profile are never read or touched.
#pragma once

#include <cstdlib>
#include <string>

#include <unistd.h>

#include "kivo/io/FileUtils.h"

inline void useemptywritabledirectory() {
    std::string pattern =
        ::access("/dev/shm", W_OK) == 0 ? "/dev/shm/tinktink-fuzz-XXXXXX" : "/tmp/tinktink-fuzz-XXXXXX";
    if (!::mkdtemp(pattern.data())) std::abort();
    kivo::FileUtils::getInstance()->setWritablePath(pattern);
}
