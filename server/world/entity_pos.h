// Where a player or an entity stands, in blocks; the store's position files hold it too.
#pragma once

namespace quervel {

struct EntityPos {
    float x = 0, y = 0, z = 0;
    friend constexpr bool operator==(const EntityPos&, const EntityPos&) = default;
};

// The coordinates whose floor is a 32-bit cell: the world's range, which "/tp" keeps to.
inline constexpr float kLowestCoord = -2147483648.0f;
inline constexpr float kHighestCoord = 2147483520.0f;  // the largest float below 2^31

constexpr bool within_world(EntityPos p) {
    auto in = [](float v) { return v >= kLowestCoord && v <= kHighestCoord; };
    return in(p.x) && in(p.y) && in(p.z);
}

}  // namespace quervel
