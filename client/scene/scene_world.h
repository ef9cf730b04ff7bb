// The world scene of the automation mode: a fresh solo world, scripted players, stages, one frame.
#pragma once
#include <array>
#include <expected>
#include <string>

#include "client/game/game_session.h"
#include "client/render/renderer.h"
#include "client/shell/options.h"

namespace quervel {

// The capture target and the renderer that draws into it.
struct SceneTarget {
    Renderer* renderer = nullptr;
    const gpu::Texture* texture = nullptr;
    const gpu::TextureView* view = nullptr;
    uint32_t width = 0, height = 0;
};

// How long the wait for the world may take before it gives up and captures all the same.
inline constexpr float kWorldReadyLimitSeconds = 120.0f;

std::expected<void, std::string> run_world_scene(const SceneOptions& options, const SceneTarget& target,
                                                 const std::string& shot_path, float ready_limit_seconds);

// The highest solid block at or below ⌊y + 8⌋ down to y − 89, else (⌊x⌋, trunc(y) − 90, ⌊z⌋).
BlockPos find_ground(Vec3f position, const ClientWorld& world);

// origin + forward × 0 + right × 0, component by component.
Vec3f scene_offset_point(Vec3f origin, Vec3f forward, Vec3f right);

// The sections the wait needs at view distance r: 12 per column within (r + 1)².
uint32_t sections_needed(uint32_t view_distance);

// The creatures "--mobs" summons for a "--page" text, in order.
std::span<const std::string_view> mob_group(const std::optional<std::string>& page);

}  // namespace quervel
