// The menu scene of the automation mode: one title-menu screen over the sky, with made-up worlds.
#pragma once
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "client/scene/scene_world.h"
#include "client/shell/worlds.h"

namespace quervel {

// An in-memory world entry for the pictures: played n hours ago, seed n × 1234567 + 1234567.
WorldEntry demo_world_entry(std::string_view name, bool creative, uint32_t hours);

std::expected<void, std::string> run_menu_scene(const SceneOptions& options, const SceneTarget& target,
                                                const std::string& shot_path);

}  // namespace quervel
