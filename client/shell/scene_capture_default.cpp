// Stand-in for the scene capture until the automation mode exists.
#include "client/shell/entry_points.h"

namespace quervel {

std::expected<void, std::string> run_scene_capture(SceneOptions, const std::string&) {
    return std::unexpected(std::string("le mode automatique n'est pas encore disponible"));
}

}  // namespace quervel
