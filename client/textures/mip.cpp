// The alpha-weighted 2 x 2 filter that makes each smaller mip level of a tile.
#include "client/textures/mip.h"

#include <algorithm>

namespace quervel {

// Shrinks a tile by averaging each 2 x 2 block into one pixel, with colour weighted by alpha and
// alpha averaged plainly. The level builder copies the tile as level 0, then feeds each result
// back in as the next input. Input too short for its size gives an empty vector.
std::vector<uint8_t> mip_down(std::span<const uint8_t> pixels, int size) {
    const int half = size / 2;
    std::vector<uint8_t> out;
    if (half <= 0 || pixels.size() < static_cast<size_t>(size) * static_cast<size_t>(size) * 4) return out;
    out.resize(static_cast<size_t>(half) * static_cast<size_t>(half) * 4);
    for (int y = 0; y < half; ++y) {
        for (int x = 0; x < half; ++x) {
            const std::array<size_t, 4> at{
                (static_cast<size_t>(2 * y) * size + 2 * x) * 4,
                (static_cast<size_t>(2 * y) * size + 2 * x + 1) * 4,
                (static_cast<size_t>(2 * y + 1) * size + 2 * x) * 4,
                (static_cast<size_t>(2 * y + 1) * size + 2 * x + 1) * 4,
            };
            std::array<float, 4> a{};
            float s = 0.0f;
            for (int k = 0; k < 4; ++k) {
                a[k] = static_cast<float>(pixels[at[k] + 3]) / 255.0f;
                s = s + a[k];
            }
            // A fully transparent block has s = 0, and the floor makes its colour 0 instead of
            // dividing by zero. The smallest other sum, 1/255, lies well above it.
            const float weight = std::max(s, 0.0001f);
            const size_t o = (static_cast<size_t>(y) * half + x) * 4;
            for (int c = 0; c < 3; ++c) {
                float sum = 0.0f;
                for (int k = 0; k < 4; ++k) sum = sum + static_cast<float>(pixels[at[k] + c]) * a[k];
                out[o + c] = channel_byte(sum / weight);
            }
            out[o + 3] = channel_byte(s / 4.0f * 255.0f);
        }
    }
    return out;
}

std::array<std::vector<uint8_t>, kTileMipLevels> tile_mip_levels(const Tile& tile) {
    std::array<std::vector<uint8_t>, kTileMipLevels> levels;
    levels[0].assign(tile.rgba.begin(), tile.rgba.end());
    for (int level = 1; level < kTileMipLevels; ++level) {
        // The shift gives the source level's width: 16 for level 1, down to 2 for level 4.
        levels[level] = mip_down(levels[level - 1], kTileSize >> (level - 1));
    }
    return levels;
}

}  // namespace quervel
