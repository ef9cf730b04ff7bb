// Where a player or an entity stands, in blocks; the store's position files hold it too.
#pragma once

namespace quervel {

struct EntityPos {
    float x = 0, y = 0, z = 0;
    friend constexpr bool operator==(const EntityPos&, const EntityPos&) = default;
};

}  // namespace quervel
