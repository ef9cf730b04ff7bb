// The three vertex records the pipelines read, and the CPU form of one section mesh.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace quervel {

// Terrain and water vertex. light: sky 0-7, occlusion 8-15, face 16-18, flags 19-23, block light 24-31.
struct TerrainVertex {
    float pos[3];
    float uv[2];
    uint32_t layer;
    uint32_t light;
};

// Coloured boxes and lines; colour is linear RGBA.
struct ColorVertex {
    float pos[3];
    float color[4];
};

// Interface vertex: surface pixels, origin top-left; layer -1 is a flat colour.
struct UiVertex {
    float pos[2];
    float uv[2];
    int32_t layer;
    float color[4];
};

static_assert(sizeof(TerrainVertex) == 28);
static_assert(offsetof(TerrainVertex, pos) == 0);
static_assert(offsetof(TerrainVertex, uv) == 12);
static_assert(offsetof(TerrainVertex, layer) == 20);
static_assert(offsetof(TerrainVertex, light) == 24);

static_assert(sizeof(ColorVertex) == 28);
static_assert(offsetof(ColorVertex, pos) == 0);
static_assert(offsetof(ColorVertex, color) == 12);

static_assert(sizeof(UiVertex) == 36);
static_assert(offsetof(UiVertex, pos) == 0);
static_assert(offsetof(UiVertex, uv) == 8);
static_assert(offsetof(UiVertex, layer) == 16);
static_assert(offsetof(UiVertex, color) == 20);

// Light-word flag values (bits 19-23).
inline constexpr uint32_t kFlagSway = 1;
inline constexpr uint32_t kFlagWave = 2;
inline constexpr uint32_t kFlagEmissive = 4;

constexpr uint32_t pack_light(uint32_t sky, uint32_t occlusion, uint32_t face, uint32_t flags, uint32_t block_light) {
    return (sky & 0xFF) | (occlusion & 0xFF) << 8 | (face & 7) << 16 | (flags & 0x1F) << 19 | (block_light & 0xFF) << 24;
}

// Leaves the elements that a resize adds uninitialised: the mesher sizes a mesh first and then
// writes every element, and zeroing it beforehand cost a tenth of its time.
template <class T>
struct UninitialisedAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UninitialisedAllocator<U>;
    };
    UninitialisedAllocator() = default;
    template <class U>
    UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

using MeshVertices = std::vector<TerrainVertex, UninitialisedAllocator<TerrainVertex>>;
using MeshIndices = std::vector<uint32_t, UninitialisedAllocator<uint32_t>>;

// One section mesh; three indices per triangle, counted from 0. No indices means empty.
struct MeshData {
    MeshVertices vertices;
    MeshIndices indices;
    bool empty() const { return indices.empty(); }
};

}  // namespace quervel
