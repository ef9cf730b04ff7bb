// Fuzzes the client's "settings.txt" and "world.txt" readers; whatever they read must write
// back and read again the same.
#include <cstdlib>
#include <span>
#include <string_view>

#include "client/shell/settings.h"
#include "client/shell/worlds.h"
#include "common/protocol/wire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quervel;
    // Both files are read as UTF-8 text: anything else never reaches the readers.
    if (!is_valid_utf8(std::span(data, size))) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const Settings settings = parse_settings(text);
    if (parse_settings(settings_text(settings)) != settings) std::abort();

    // The entry as the world list starts it: the folder's name and time.
    auto start = [] {
        WorldEntry w;
        w.name = "dossier";
        return w;
    };
    WorldEntry world = start();
    read_world_txt(text, world);
    WorldEntry again = start();
    read_world_txt(world_txt_text(world), again);
    if (again.name != world.name || again.creative != world.creative || again.last_played != world.last_played)
        std::abort();
    return 0;
}
