// A fresh folder of the test's own under the system temp dir, removed with everything in it.
// mkdtemp makes it private (mode 0700) with a name nobody else holds, so tests run by different
// users, or by parallel test processes, never read or trip over each other's files.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

class TempDir {
public:
    explicit TempDir(const std::string& prefix = "kivo-io") {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (!::mkdtemp(pattern.data())) {
            // A test without its folder would write into the working directory: stop here.
            std::perror(("TempDir: mkdtemp " + pattern).c_str());
            std::abort();
        }
        _path = pattern + "/";
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // Ends with "/".
    const std::string& path() const { return _path; }
    std::string operator/(const std::string& name) const { return _path + name; }

private:
    std::string _path;
};
