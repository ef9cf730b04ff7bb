// build_item_drops: one to three copies of each item, lit darker under cover.
#include "client/world_view/item_drops.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "client/game/column_reader.h"
#include "client/world_view/entity_geometry.h"
#include "client/game/plants.h"

namespace quervel {

namespace {

// Turns each entry of the session's items into textured triangles. Every item gets one position,
// size, bob and spin angle; items not in state 2 are moved toward their collector and shrunk
// first. drops_as_picture then picks the shape, and each copy is appended to one vertex list.
// Nothing is kept between calls, so the same session and instant give the same vertices.
constexpr float kPickUpTime = 0.18f;
constexpr uint32_t kLitShade = 0xFFFF;      // sky 255, occlusion 255
constexpr uint32_t kCoveredShade = 0xFF72;  // sky 114, occlusion 255

struct Copy {
    float x, y, z;
};
constexpr Copy kCopies[3] = {{0, 0, 0}, {0.07f, 0.06f, 0.05f}, {-0.06f, 0.11f, -0.04f}};

// One copy for a single item, two for 2 to 15, three from 16 up; the result must not exceed the
// length of kCopies.
int copies_of(uint8_t count) {
    if (count == 1) return 1;
    if (count >= 2 && count <= 15) return 2;
    return 3;
}

// Sky light is cut by any opaque cube up to 47 cells above; sections not here cover nothing.
uint32_t shade_at(const ClientWorld& world, Vec3f p) {
    const BlockPos cell = block_of(p);
    return ColumnReader(world, cell.x, cell.z).roofed_above(cell.y) ? kCoveredShade : kLitShade;
}

TerrainVertex vertex(Vec3f p, float u, float v, uint32_t layer, uint32_t light) {
    return {{p[0], p[1], p[2]}, {u, v}, layer, light};
}

void push_picture(std::vector<TerrainVertex>& out, Block item, Vec3f base, float w, float phi) {
    // Face 2, the top tile, stands for the whole picture, and the light is fixed here because
    // pictures take no shade from the world.
    const uint32_t layer = block_tile(item, 2);
    const uint32_t light = item == Block::Torch ? pack_light(255, 255, 4, kFlagEmissive, 0) : pack_light(229, 255, 2, 0, 0);
    for (float angle : {phi, phi + std::numbers::pi_v<float> / 2}) {
        // The minus sign matches Turn::apply for a local (w/2, 0), so pictures and small blocks
        // spin the same way.
        const float ex = std::cos(angle) * w / 2, ez = -std::sin(angle) * w / 2;
        const TerrainVertex a = vertex({base[0] - ex, base[1], base[2] - ez}, 0, 1, layer, light);
        const TerrainVertex b = vertex({base[0] + ex, base[1], base[2] + ez}, 1, 1, layer, light);
        const TerrainVertex c = vertex({base[0] + ex, base[1] + w, base[2] + ez}, 1, 0, layer, light);
        const TerrainVertex d = vertex({base[0] - ex, base[1] + w, base[2] - ez}, 0, 0, layer, light);
        // Front and back, so it shows from both sides through the culling.
        for (const TerrainVertex& corner : {a, b, c, a, c, d, a, c, b, a, d, c}) out.push_back(corner);
    }
}

void push_small_block(std::vector<TerrainVertex>& out, Block item, Vec3f base, float s, float phi, uint32_t shade) {
    static constexpr float kUv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    static constexpr float kBottomUv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const Turn turn(phi);
    for (uint8_t f = 0; f < 6; ++f) {
        const BoxFace& face = kBoxFaces[f];
        // With the bottom's own table, u follows x and v follows z on both the top and the bottom
        // face.
        const auto& uv = f == 3 ? kBottomUv : kUv;
        // The face number goes above the 16 bits that hold sky light and occlusion.
        const uint32_t layer = block_tile(item, f), light = uint32_t{f} * 0x10000 + shade;
        std::array<TerrainVertex, 4> corner;
        for (int k = 0; k < 4; ++k) {
            const auto& [cu, cv, cw] = face.corners[k];
            // Centred on x and z but not on y, so the block turns about its middle and stands on
            // the base point.
            const auto [dx, dz] = turn.apply(cu * s - s / 2, cw * s - s / 2);
            corner[k] = vertex({base[0] + dx, base[1] + cv * s, base[2] + dz}, uv[k][0], uv[k][1], layer, light);
        }
        for (int k : {0, 1, 2, 0, 2, 3}) out.push_back(corner[k]);
    }
}

}  // namespace

bool drops_as_picture(Block item) {
    // Torch, the closed door and the levers are placeable kinds, so is_item is false for them and
    // they must be named.
    return is_item(item) || is_small_plant(item) || item == Block::Torch || item == Block::DoorClosed ||
           item == Block::LeverOff || item == Block::LeverOn;
}

std::vector<TerrainVertex> build_item_drops(const GameSession& session, Instant now) {
    std::vector<TerrainVertex> out;
    const float t = seconds_since(session.started, now);
    for (const auto& [id, item] : session.items) {
        Vec3f p = item.position;
        float s = 0.25f;
        if (item.state != 2) {
            // Runs from 0 to 1 over the pick-up time and then stays at 1.
            const float g = std::min(seconds_since(item.collected_at, now) / kPickUpTime, 1.0f);
            const Vec3f* collector = nullptr;
            if (item.collector == session.player_id) {
                collector = &session.position;
            } else if (auto it = session.players.find(item.collector); it != session.players.end()) {
                collector = &it->second.position;
            }
            if (collector) {
                // Squaring makes the flight start slowly: halfway through, g = 0.5 gives k = 0.25,
                // a quarter of the way, at size 0.175. Without a known collector the item shrinks
                // where it lies.
                const float k = g * g;
                const Vec3f target{(*collector)[0], (*collector)[1] + 0.9f, (*collector)[2]};
                for (int i = 0; i < 3; ++i) p[i] = p[i] * (1 - k) + target[i] * k;
            }
            s = (1 - 0.6f * g) * 0.25f;
        }
        const float fid = static_cast<float>(id);
        // The id shifts the phase so that neighbouring items don't move in step; the height stays
        // between 0.03 and 0.13.
        const float bob = 0.05f * std::sin(2.4f * t + fid) + 0.08f;
        const float phi = 0.77f * fid + 1.3f * t;
        const bool picture = drops_as_picture(item.item);
        // Looked up once per item, at its position in flight, and skipped for pictures, which
        // don't use it.
        const uint32_t shade = picture ? kLitShade : shade_at(session.world, p);
        for (int c = 0; c < copies_of(item.count); ++c) {
            const Vec3f base{p[0] + kCopies[c].x, p[1] + bob + kCopies[c].y, p[2] + kCopies[c].z};
            if (picture)
                push_picture(out, item.item, base, 1.6f * s, phi);
            else
                push_small_block(out, item.item, base, s, phi, shade);
        }
    }
    return out;
}

std::vector<TerrainVertex> build_item_drops(const GameSession& session) { return build_item_drops(session, Clock::now()); }

}  // namespace quervel
