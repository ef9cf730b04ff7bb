// Pins every output byte of the mesher over a few hundred random neighbourhoods, so that speed work cannot change a mesh.
#include <gtest/gtest.h>

#include "client/mesh/mesher.h"
#include "common/util/numeric.h"
#include "common/util/vector_isa.h"

namespace quervel {
namespace {

struct Fnv1a {
    uint64_t h = 0xcbf29ce484222325ull;
    void add(const void* data, size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001b3ull;
    }
    template <class T, class Allocator>
    void add(const std::vector<T, Allocator>& v) {
        const uint64_t n = v.size();
        add(&n, sizeof n);
        add(v.data(), v.size() * sizeof(T));
    }
};

// The kinds whose handling differs: culling pairs, see-through cubes, light sources and small shapes.
constexpr Block kTelling[] = {
    Block::Stone,       Block::Dirt,        Block::Grass,      Block::Water,        Block::OakLeaves,
    Block::PineLeaves,  Block::AutumnLeaves, Block::Glass,     Block::StainedGlass, Block::Torch,
    Block::Lantern,     Block::LampOn,      Block::LampOff,    Block::LightCrystal, Block::Coral,
    Block::GlowCap,     Block::Menhir,      Block::TallGrass,  Block::Wheat2,       Block::Kelp,
    Block::LeverOff,    Block::DoorOpen,    Block::DoorClosed, Block::Sword,        Block::Chest,
};

struct Rng {
    SplitMix64 g;
    uint64_t next() { return g.next(); }
    int below(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }
    bool chance(int percent) { return below(100) < percent; }
};

// A few kinds with weights, plus how much of a section is air.
struct Palette {
    uint8_t kinds[6];
    int count;
    int air_percent;
};

Palette random_palette(Rng& r) {
    Palette p{};
    p.count = 1 + r.below(6);
    for (int n = 0; n < p.count; ++n)
        p.kinds[n] = r.chance(70) ? to_byte(kTelling[r.below(std::size(kTelling))]) : static_cast<uint8_t>(r.below(256));
    const int airs[] = {0, 20, 50, 80, 95, 99};
    p.air_percent = airs[r.below(std::size(airs))];
    return p;
}

SharedSection random_section(Rng& r, const Palette& p) {
    auto s = std::make_shared<DecodedChunk>();
    for (auto& b : s->chunk.blocks)
        b = static_cast<Block>(r.chance(p.air_percent) ? to_byte(Block::Air) : p.kinds[r.below(p.count)]);
    // A count of 0 skips the section for sky and block light, whatever it holds.
    s->non_air = r.chance(3) ? 0 : count_non_air(s->chunk);
    return s;
}

// Ground at a random height with water, trees of leaves, glass and lights: the shapes of a real surface.
SharedSection terrain_section(Rng& r, int ground, int sea) {
    auto s = std::make_shared<DecodedChunk>();
    for (int z = 0; z < 16; ++z)
        for (int x = 0; x < 16; ++x) {
            const int h = ground + r.below(3) - 1;
            for (int y = 0; y < 16; ++y) {
                Block b = Block::Air;
                if (y < h - 2) b = r.chance(3) ? Block::Air : Block::Stone;
                else if (y < h) b = Block::Dirt;
                else if (y == h) b = h < sea ? Block::Sand : Block::Grass;
                else if (y <= sea) b = Block::Water;
                else if (y == h + 1 && r.chance(8)) b = r.chance(50) ? Block::TallGrass : Block::Torch;
                else if (y > h + 3 && r.chance(4)) b = r.chance(80) ? Block::OakLeaves : Block::Glass;
                s->chunk.set(x, y, z, b);
            }
        }
    s->non_air = count_non_air(s->chunk);
    return s;
}

ChunkPos random_pos(Rng& r) {
    ChunkPos p{r.below(64) - 32, kMinChunkY + r.below(kMaxChunkY - kMinChunkY + 1), r.below(64) - 32};
    switch (r.below(8)) {
        case 0: p.x = -1907 - r.below(100); break;  // the sunken reef
        case 1: p.y = kMaxChunkY; break;
        case 2: p.x = INT32_MAX - r.below(2), p.z = INT32_MIN + r.below(2); break;
        default: break;
    }
    return p;
}

MeshJob random_job(Rng& r) {
    MeshJob job;
    job.pos = random_pos(r);
    const bool terrain = r.chance(30);
    const int ground = r.below(16), sea = r.below(16);
    const Palette palette = random_palette(r);
    for (SharedSection& s : job.neighbours) {
        if (r.chance(12)) continue;  // absent
        if (r.chance(8)) {
            s = std::make_shared<DecodedChunk>();  // present and empty
            continue;
        }
        s = terrain ? terrain_section(r, ground, sea) : random_section(r, r.chance(80) ? palette : random_palette(r));
    }
    int levels = std::max(0, kMaxChunkY - (job.pos.y + 2) + 1);
    if (r.chance(20)) levels = r.below(levels + 1);  // levels missing from the top of the list
    for (int l = 0; l < levels; ++l) {
        std::array<SharedSection, 9> level;
        const Palette sky_palette = random_palette(r);
        for (SharedSection& s : level)
            if (!r.chance(25)) s = r.chance(30) ? std::make_shared<DecodedChunk>() : random_section(r, sky_palette);
        job.above.push_back(level);
    }
    return job;
}

// On every vector path that the CPU has: each is compiled apart and must give the same bytes.
TEST(MesherDigest, RandomNeighbourhoodsMeshToPinnedBytes) {
    const VectorIsa widest = widest_vector_isa();
    for (int isa = 0; isa <= static_cast<int>(widest); ++isa) {
        limit_vector_isa(static_cast<VectorIsa>(isa));
        Rng r{{0x5eed0fa11u}};
        Fnv1a digest;
        size_t vertices = 0, water_vertices = 0;
        for (int n = 0; n < 300; ++n) {
            const SectionMeshes m = mesh_section(random_job(r));
            digest.add(m.opaque.vertices);
            digest.add(m.opaque.indices);
            digest.add(m.water.vertices);
            digest.add(m.water.indices);
            vertices += m.opaque.vertices.size();
            water_vertices += m.water.vertices.size();
        }
        EXPECT_EQ(vertices, 3350072u) << "isa " << isa;
        EXPECT_EQ(water_vertices, 214216u) << "isa " << isa;
        EXPECT_EQ(digest.h, 5036309166751421418ull) << "isa " << isa;
    }
    limit_vector_isa(widest);
}

}  // namespace
}  // namespace quervel
