// A temporary XDG_DATA_HOME for one test, so the data folder lands in a fresh folder.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

#include "server/tests/temp_dir.h"

namespace quervel::testing {

struct DataHome {
    TempDir home;
    std::optional<std::string> previous;

    DataHome() {
        if (const char* v = ::getenv("XDG_DATA_HOME")) previous = v;
        ::setenv("XDG_DATA_HOME", home.path.c_str(), 1);
    }
    ~DataHome() {
        if (previous) ::setenv("XDG_DATA_HOME", previous->c_str(), 1);
        else ::unsetenv("XDG_DATA_HOME");
    }
    // The data folder inside the temporary home.
    std::filesystem::path data() const { return home.path / "quervel"; }
};

}  // namespace quervel::testing
