/*
 * Checks mesh_section on small hand-built worlds, where the expected counts, positions and light
 * bytes can be worked out on paper. A test writes blocks into a TestWorld, whose mesh() gathers
 * the sections around one position and the levels over it into a MeshJob and runs the mesher on
 * it. Small readers then unpack the packed light word of a vertex or find one quad by face, tile
 * or position. The tests depend on the order in which the mesher emits faces, vertices and
 * indices, so a reordering fails them even if the picture stays the same.
 */
#include "client/mesh/mesher.h"

#include <gtest/gtest.h>
#include <oneapi/tbb/parallel_for.h>

#include <cmath>
#include <cstring>
#include <map>

#include "common/util/numeric.h"

namespace quervel {
namespace {

// A little client world: sections by position, each created on first write.
struct TestWorld {
    // The pointers are shared with the jobs built from this world, so a later set() in a present
    // section also shows in an earlier job.
    std::map<ChunkPos, std::shared_ptr<DecodedChunk>> sections;

    // Indexing the map inserts a null pointer for a new position, which is then filled. Calling
    // this without writing anything is how a test makes a section that is present but empty, as
    // opposed to absent.
    DecodedChunk& section(ChunkPos p) {
        auto& s = sections[p];
        if (!s) s = std::make_shared<DecodedChunk>();
        return *s;
    }
    // Takes world coordinates, negative ones too, and splits them into a section and a cell within
    // it. The count is taken anew after every write, because the mesher relies on non_air and a
    // stale 0 would make it skip the section for light.
    void set(int x, int y, int z, Block b) {
        const BlockPos l = local_pos(x, y, z);
        DecodedChunk& s = section(chunk_pos_of(x, y, z));
        s.chunk.set(l.x, l.y, l.z, b);
        s.non_air = count_non_air(s.chunk);
    }
    // Both ends are included: y from 4 to 4 is one layer, x from -16 to 31 spans three sections.
    void fill(int x0, int y0, int z0, int x1, int y1, int z1, Block b) {
        for (int y = y0; y <= y1; ++y)
            for (int z = z0; z <= z1; ++z)
                for (int x = x0; x <= x1; ++x) set(x, y, z, b);
    }
    // Uses find, not indexing, so that asking for an absent section leaves it absent and yields
    // null.
    SharedSection get(ChunkPos p) const {
        auto it = sections.find(p);
        return it == sections.end() ? nullptr : it->second;
    }
    // Built the way the gameplay view builds it.
    MeshJob job(ChunkPos p) const {
        MeshJob j;
        j.pos = p;
        for (int dz = -1; dz <= 1; ++dz)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    j.neighbours[neighbour_index(dx, dy, dz)] = get({p.x + dx, p.y + dy, p.z + dz});
        // The row at p.y + 1 is already among the 27 neighbours, so the list starts at p.y + 2,
        // lowest row first. It stays empty when the section is in the top row or the one below it.
        for (int row = p.y + 2; row <= kMaxChunkY; ++row) {
            std::array<SharedSection, 9> level;
            for (int dz = -1; dz <= 1; ++dz)
                for (int dx = -1; dx <= 1; ++dx) level[level_index(dx, dz)] = get({p.x + dx, row, p.z + dz});
            j.above.push_back(level);
        }
        return j;
    }
    SectionMeshes mesh(ChunkPos p = {}) const { return mesh_section(job(p)); }
};

// Layout of the light word from the low bit: 8 bits sky, 8 bits occlusion, 3 bits face, 5 bits
// flags, 8 bits torch. For example, 0x24ffff reads as sky 255, occlusion 255, face 4, flags 4,
// torch 0.
uint32_t sky_of(uint32_t w) { return w & 0xFF; }
uint32_t ao_of(uint32_t w) { return w >> 8 & 0xFF; }
uint32_t face_of(uint32_t w) { return w >> 16 & 7; }
uint32_t flags_of(uint32_t w) { return w >> 19 & 0x1F; }
uint32_t torch_of(uint32_t w) { return w >> 24; }

size_t quads(const MeshData& m) { return m.vertices.size() / 4; }

// The quad (four vertices from `first`) whose face bits are f, or null.
const TerrainVertex* face_quad(const MeshData& m, uint32_t f, size_t first = 0) {
    // Looks at the first vertex of each quad only, so `first` must be a multiple of 4. The result
    // points into the mesh and must not outlive it.
    for (size_t v = first; v + 3 < m.vertices.size(); v += 4)
        if (face_of(m.vertices[v].light) == f) return &m.vertices[v];
    return nullptr;
}

// Picks one shape out of a mesh that also holds other blocks; the tile must not be shared with
// them.
const TerrainVertex* first_with_tile(const MeshData& m, uint32_t tile) {
    for (const TerrainVertex& v : m.vertices)
        if (v.layer == tile) return &v;
    return nullptr;
}

// The top face of the cube whose corner is at (x, y, z).
const TerrainVertex* top_face_at(const MeshData& m, float x, float y, float z) {
    // Vertex 3 of a top face is its corner with the lowest x and z, hence the test on q[3]. Exact
    // float comparison works because these corners are small whole numbers; a lowered water
    // surface would not match.
    for (size_t v = 0; v + 3 < m.vertices.size(); v += 4) {
        const TerrainVertex* q = &m.vertices[v];
        if (face_of(q->light) == 2 && q[3].pos[0] == x && q[3].pos[1] == y + 1 && q[3].pos[2] == z) return q;
    }
    return nullptr;
}

// The sizes are compared first, so memcmp never reads past the shorter mesh. Bytes are stricter
// than float equality: 0.0 and -0.0 would count as different.
bool same_mesh(const MeshData& a, const MeshData& b) {
    return a.indices == b.indices && a.vertices.size() == b.vertices.size() &&
           std::memcmp(a.vertices.data(), b.vertices.data(), a.vertices.size() * sizeof(TerrainVertex)) == 0;
}

TEST(Mesher, LightEmissionTable) {
    const auto& t = light_emission_table();
    // Both calls must hand out the same table, not a fresh copy.
    EXPECT_EQ(&t, &light_emission_table());
    EXPECT_EQ(t[to_byte(Block::Lantern)], 15);
    EXPECT_EQ(t[to_byte(Block::LampOn)], 15);
    EXPECT_EQ(t[to_byte(Block::Torch)], 14);
    EXPECT_EQ(t[to_byte(Block::LightCrystal)], 12);
    EXPECT_EQ(t[to_byte(Block::Coral)], 11);
    EXPECT_EQ(t[to_byte(Block::GlowCap)], 10);
    for (Block b : {Block::Menhir, Block::Altar, Block::TideStone, Block::Conch}) EXPECT_EQ(t[to_byte(b)], 8);
    int lit = 0;
    for (uint8_t v : t) lit += v != 0;
    // The six kinds checked one by one plus the four at level 8 make ten, so no further kind may
    // emit light.
    EXPECT_EQ(lit, 10);
}

TEST(Mesher, EmptyAndItemOnlySectionsGiveEmptyMeshes) {
    TestWorld w;
    EXPECT_TRUE(w.mesh().opaque.empty());
    w.section({});  // present but all air
    w.set(3, 3, 3, Block::IronPickaxe);  // never stands in a section, but must not be drawn
    auto m = w.mesh();
    EXPECT_TRUE(m.opaque.empty());
    EXPECT_TRUE(m.water.empty());
}

TEST(Mesher, OneBlockInOpenAir) {
    TestWorld w;
    const ChunkPos p{2, -1, -3};
    // Section (2, -1, -3) starts at world (32, -16, -48); the block is its cell (5, 5, 5).
    w.set(32 + 5, -16 + 5, -48 + 5, Block::Grass);
    auto m = w.mesh(p);
    ASSERT_EQ(m.opaque.vertices.size(), 24u);
    ASSERT_EQ(m.opaque.indices.size(), 36u);
    EXPECT_TRUE(m.water.empty());
    // Indexed by face: 2 is the top and 3 the bottom, the others are sides.
    const uint32_t tiles[6] = {1, 1, 0, 2, 1, 1};
    // Under the block the sky comes back sideways: (0.84 + 3 x 1.0) / 4.
    const uint32_t sky[6] = {255, 255, 255, 244, 255, 255};
    // Quads come in face order with nothing culled, so face f owns vertices 4f to 4f + 3 and
    // indices 6f to 6f + 5. The bottom's mean of 0.96 gives 244.8, which is cut to 244, not
    // rounded.
    for (uint32_t f = 0; f < 6; ++f) {
        const TerrainVertex* q = &m.opaque.vertices[4 * f];
        for (int v = 0; v < 4; ++v) {
            EXPECT_EQ(q[v].layer, tiles[f]);
            EXPECT_EQ(q[v].light, pack_light(sky[f], 255, f, 0, 0)) << "face " << f;
        }
        // Unoccluded: split along 0-2.
        const uint32_t b = 4 * f;
        const std::vector<uint32_t> want{b, b + 1, b + 2, b, b + 2, b + 3};
        EXPECT_EQ(std::vector<uint32_t>(m.opaque.indices.begin() + 6 * f, m.opaque.indices.begin() + 6 * f + 6), want);
    }
    // Top face in absolute world coordinates, with the quad's uv order.
    const TerrainVertex* top = &m.opaque.vertices[8];
    const float want[4][5] = {{37, -10, -42, 0, 1}, {38, -10, -42, 1, 1}, {38, -10, -43, 1, 0}, {37, -10, -43, 0, 0}};
    for (int v = 0; v < 4; ++v) {
        EXPECT_EQ(top[v].pos[0], want[v][0]);
        EXPECT_EQ(top[v].pos[1], want[v][1]);
        EXPECT_EQ(top[v].pos[2], want[v][2]);
        EXPECT_EQ(top[v].uv[0], want[v][3]);
        EXPECT_EQ(top[v].uv[1], want[v][4]);
    }
}

TEST(Mesher, FarSectionPositionsDoNotOverflow) {
    TestWorld w;
    const ChunkPos p{200'000'000, 0, -200'000'000};  // 16x is beyond 32 bits
    const DecodedChunk one = [] {
        DecodedChunk d;
        d.chunk.set(0, 0, 0, Block::Stone);
        d.non_air = 1;
        return d;
    }();
    // Put into the map directly, since set() takes int world coordinates and 3.2e9 does not fit in
    // one. That is also why non_air is filled in by hand above.
    w.sections[p] = std::make_shared<DecodedChunk>(one);
    auto m = w.mesh(p);
    ASSERT_EQ(quads(m.opaque), 6u);
    EXPECT_EQ(m.opaque.vertices[8].pos[0], 3.2e9f);
    // Vertex 8 is the first of the top face and lies at local z 1, but floats of this size are 256
    // apart, so the 1 is rounded away.
    EXPECT_EQ(m.opaque.vertices[8].pos[2], -3.2e9f);
}

TEST(Mesher, CullingBetweenKinds) {
    struct Case {
        Block a, b;
        size_t opaque_quads, water_quads;
    };
    // Two touching cubes have 12 faces. A total of 10 means both touching faces are culled, 11
    // that one is, and 12 that neither is. Water beside stone shows the rule has a direction:
    // water loses its face, while stone keeps all six because it can be seen through the water.
    const Case cases[] = {
        {Block::Stone, Block::Stone, 10, 0},
        {Block::OakLeaves, Block::OakLeaves, 12, 0},
        {Block::OakLeaves, Block::PineLeaves, 12, 0},
        {Block::OakLeaves, Block::Stone, 11, 0},
        {Block::Glass, Block::Glass, 10, 0},
        {Block::StainedGlass, Block::StainedGlass, 10, 0},
        {Block::Glass, Block::StainedGlass, 12, 0},
        {Block::Glass, Block::Stone, 11, 0},
        {Block::Water, Block::Water, 0, 10},
        {Block::Water, Block::Stone, 6, 5},
        {Block::Water, Block::Glass, 6, 6},
        {Block::DoorClosed, Block::Stone, 11, 0},
    };
    for (const Case& c : cases) {
        TestWorld w;
        w.set(5, 5, 5, c.a);
        w.set(6, 5, 5, c.b);
        auto m = w.mesh();
        EXPECT_EQ(quads(m.opaque), c.opaque_quads) << block_enum_name(c.a) << "/" << block_enum_name(c.b);
        EXPECT_EQ(quads(m.water), c.water_quads) << block_enum_name(c.a) << "/" << block_enum_name(c.b);
        // Six indices for four vertices: cubes are drawn from one side only, unlike flames and
        // open doors.
        EXPECT_EQ(m.opaque.indices.size(), 6 * m.opaque.vertices.size() / 4);
    }
}

TEST(Mesher, AbsentNeighbourFacesAreDrawn) {
    TestWorld w;
    w.set(0, 5, 5, Block::Stone);
    EXPECT_EQ(quads(w.mesh().opaque), 6u);  // section -x is absent: reads as air
    w.set(-1, 5, 5, Block::Stone);          // now present, with stone across the face
    EXPECT_EQ(quads(w.mesh().opaque), 5u);
    // The top row of the world has nothing above it, whatever a job carries.
    TestWorld top;
    // y 143 is the last cell of row 8 and y 144 the first of row 9. The job does carry the stone
    // of row 9 as a neighbour, yet the top face must still be drawn.
    top.set(5, 143, 5, Block::Stone);
    top.set(5, 144, 5, Block::Stone);
    auto m = top.mesh({0, 8, 0});
    ASSERT_EQ(quads(m.opaque), 6u);
    EXPECT_NE(face_quad(m.opaque, 2), nullptr);
}

TEST(Mesher, WaterSurfaceIsLowered) {
    TestWorld w;
    w.set(5, 5, 5, Block::Water);
    w.set(5, 4, 5, Block::Water);
    w.set(5, 3, 5, Block::Stone);
    auto m = w.mesh();
    // Upper block: top and four sides; lower block: four sides.
    ASSERT_EQ(quads(m.water), 9u);
    int lowered = 0, full = 0;
    for (const TerrainVertex& v : m.water.vertices) {
        EXPECT_EQ(flags_of(v.light), kFlagWave);
        EXPECT_EQ(v.layer, 7u);
        // Compared exactly, so the mesher has to arrive at the very float that 6.0f - 0.12f gives.
        if (v.pos[1] == 6.0f - 0.12f) ++lowered;
        if (v.pos[1] == 5.0f) ++full;  // top edge of the lower block stays in place
    }
    // The top face has four lowered vertices and each of the upper block's four sides has two.
    // With the 16 at y 5, that leaves 8 of the 36 vertices at y 4, the foot of the lower block.
    EXPECT_EQ(lowered, 4 + 4 * 2);
    EXPECT_EQ(full, 4 * 2 + 4 * 2);  // lower block's tops and upper block's bottoms
    const TerrainVertex* top = face_quad(m.water, 2);
    ASSERT_NE(top, nullptr);
    for (int v = 0; v < 4; ++v) EXPECT_EQ(top[v].pos[1], 6.0f - 0.12f);
}

TEST(Mesher, AmbientOcclusionCorners) {
    struct Case {
        std::vector<BlockPos> walls;  // opaque blocks above the floor
        uint32_t ao[4];
        // True when the quad is split along 1-3. In these cases that happens when ao[0] + ao[2] is
        // less than ao[1] + ao[3]: {158, 255, 255, 209} gives 413 against 464. A tie, as with one
        // side wall (464 each), keeps the split along 0-2.
        bool split_13;
    };
    // The top face of floor cell (6, 4, 5); its vertices are (0,1,1), (1,1,1), (1,1,0), (0,1,0).
    const Case cases[] = {
        {{}, {255, 255, 255, 255}, false},
        {{{5, 5, 5}}, {209, 255, 255, 209}, false},                       // one side on -x
        {{{7, 5, 6}}, {255, 209, 255, 255}, false},                       // a corner only
        {{{5, 5, 5}, {5, 5, 6}}, {158, 255, 255, 209}, true},             // a side and the corner
        {{{5, 5, 5}, {6, 5, 6}}, {107, 209, 255, 209}, true},             // both sides: darkest
        {{{5, 5, 5}, {6, 5, 6}, {5, 5, 6}}, {107, 209, 255, 209}, true},  // both sides, corner or not
        {{{5, 5, 6}, {7, 5, 4}}, {209, 255, 209, 255}, true},
        {{{5, 5, 5}, {6, 5, 4}}, {209, 255, 209, 107}, false},
    };
    for (const Case& c : cases) {
        TestWorld w;
        w.fill(0, 4, 0, 15, 4, 15, Block::Stone);
        for (const BlockPos& p : c.walls) w.set(p.x, p.y, p.z, Block::Stone);
        auto m = w.mesh();
        const TerrainVertex* q = top_face_at(m.opaque, 6, 4, 5);
        ASSERT_NE(q, nullptr);
        for (int v = 0; v < 4; ++v) EXPECT_EQ(ao_of(q[v].light), c.ao[v]) << "vertex " << v;
        // The position in the vertex array leads to the quad's indices, at six per four vertices.
        // This holds because the world has only cubes; a double-sided shape earlier in the mesh
        // would shift it.
        const uint32_t b = static_cast<uint32_t>(q - m.opaque.vertices.data());
        const size_t first = b / 4 * 6;
        const std::vector<uint32_t> got(m.opaque.indices.begin() + first, m.opaque.indices.begin() + first + 6);
        const std::vector<uint32_t> want = c.split_13 ? std::vector<uint32_t>{b + 1, b + 2, b + 3, b + 1, b + 3, b}
                                                      : std::vector<uint32_t>{b, b + 1, b + 2, b, b + 2, b + 3};
        EXPECT_EQ(got, want);
    }
}

TEST(Mesher, SmoothLightSkipsOpaqueSamples) {
    TestWorld w;
    w.fill(0, 4, 0, 15, 4, 15, Block::Stone);
    w.set(5, 5, 5, Block::Stone);
    w.set(6, 5, 6, Block::Stone);
    w.set(5, 5, 6, Block::Stone);
    w.set(6, 6, 5, Block::Lantern);
    // Vertex 0 of the top face of (6, 4, 5): only N is open, and it is lit at 1.0.
    const SectionMeshes m = w.mesh();
    const TerrainVertex* q = top_face_at(m.opaque, 6, 4, 5);
    ASSERT_NE(q, nullptr);
    // If the three stone cells counted as dark samples, the mean would be a quarter, or 63. Vertex
    // 1 has open cells beside it that are farther from the lantern, so its mean is below full.
    EXPECT_EQ(torch_of(q[0].light), 255u);
    EXPECT_LT(torch_of(q[1].light), 255u);
}

TEST(Mesher, SkyLightUnderAnOverhang) {
    // A two-block roof over z 0..7 of all nine columns of sections; open sky beyond z 7.
    TestWorld w;
    // The roof spans the whole neighbourhood in x and reaches its edge at z -16, so light can
    // enter only from z 8 onwards.
    w.fill(-16, 14, -16, 31, 15, 7, Block::Stone);
    w.fill(-16, 4, -16, 31, 4, 31, Block::Stone);
    auto m = w.mesh();
    // The spread reaches four cells under the roof: 0.84, 0.68, 0.52, 0.36, then nothing.
    const TerrainVertex* deep = top_face_at(m.opaque, 8, 4, 2);
    const TerrainVertex* edge = top_face_at(m.opaque, 8, 4, 6);
    const TerrainVertex* open = top_face_at(m.opaque, 8, 4, 10);
    ASSERT_TRUE(deep && edge && open);
    for (int v = 0; v < 4; ++v) {
        // The vertices of this face sample z 1 to 3, and the last cell that gets any light is z 4.
        EXPECT_EQ(sky_of(deep[v].light), 0u);
        EXPECT_EQ(sky_of(open[v].light), 255u);
    }
    // Vertices 0 and 1 of (8, 4, 6) average two cells at z 6 (0.68) and two at z 7 (0.84).
    EXPECT_EQ(sky_of(edge[0].light), 193u);
    // The mean is 0.76, and 0.76 x 255 = 193.8 is cut to 193.
    EXPECT_EQ(sky_of(edge[1].light), 193u);
}

TEST(Mesher, SkyLightThroughLevelsAbove) {
    struct Case {
        std::vector<int> leaf_rows;  // section rows with one layer of leaves
        uint32_t sky;
    };
    const Case cases[] = {
        {{}, 255},
        {{2}, 183},     // 0.72
        {{5}, 183},     // any level of the list
        {{2, 7}, 132},  // 0.72 x 0.72
        {{1}, 183},     // the row just above goes through the neighbours
    };
    for (const Case& c : cases) {
        TestWorld w;
        w.set(5, 5, 5, Block::Stone);
        // Each layer covers all nine columns, so no brighter light can come in from the side and
        // hide the loss.
        for (int row : c.leaf_rows) w.fill(-16, 16 * row + 5, -16, 31, 16 * row + 5, 31, Block::OakLeaves);
        const SectionMeshes m = w.mesh();
        const TerrainVertex* q = top_face_at(m.opaque, 5, 5, 5);
        ASSERT_NE(q, nullptr);
        for (int v = 0; v < 4; ++v) EXPECT_EQ(sky_of(q[v].light), c.sky) << "rows " << c.leaf_rows.size();
    }
    // A level missing from the list lets the light through unchanged.
    TestWorld w;
    w.set(5, 5, 5, Block::Stone);
    // y 48 is the bottom of row 3, which reaches the mesher only through the list of levels, not
    // through the neighbours.
    w.fill(-16, 48, -16, 31, 48, 31, Block::Stone);
    MeshJob job = w.job({});
    // The mesh is a temporary that lasts until the end of this expression, by which time sky_of
    // has returned its byte by value.
    EXPECT_EQ(sky_of(face_quad(mesh_section(job).opaque, 2)->light), 0u);
    job.above.clear();
    EXPECT_EQ(sky_of(face_quad(mesh_section(job).opaque, 2)->light), 255u);
}

TEST(Mesher, ReefWaterIsClearer) {
    // Ten layers of water over one air layer and a stone floor, over all nine sections.
    auto sky_under_water = [](int cx) {
        TestWorld w;
        const int x0 = 16 * cx;
        w.fill(x0 - 16, 6, -16, x0 + 31, 15, 31, Block::Water);
        w.fill(x0 - 16, 4, -16, x0 + 31, 4, 31, Block::Stone);
        const SectionMeshes m = w.mesh({cx, 0, 0});
        const TerrainVertex* q = top_face_at(m.opaque, static_cast<float>(x0 + 8), 4, 8);
        // No sky byte can be 999, so a missing face fails the comparison instead of dereferencing
        // null.
        return q ? sky_of(q->light) : 999u;
    };
    // Multiplied layer by layer in float rather than with a power function, since the product is
    // cut to a whole number and rounding could tip it. The results are about 0.860 and 0.137, or
    // 219 and 35.
    float reef = 1.0f, open = 1.0f;
    for (int n = 0; n < 10; ++n) {
        reef *= 0.985f;
        open *= 0.82f;
    }
    EXPECT_EQ(sky_under_water(-1907), static_cast<uint32_t>(reef * 255.0f));  // 16 x -1907 < -30499
    EXPECT_EQ(sky_under_water(-1906), static_cast<uint32_t>(open * 255.0f));  // -30496 is not the reef
    EXPECT_EQ(sky_under_water(0), 35u);
}

TEST(Mesher, BlockLightFromALantern) {
    // The lantern's own faces: the open cell in front at level 14 (1.0), sides 13, corner 12.
    TestWorld w;
    w.set(8, 8, 8, Block::Lantern);
    auto m = w.mesh();
    ASSERT_EQ(quads(m.opaque), 6u);
    for (const TerrainVertex& v : m.opaque.vertices) {
        // The mean level is (14 + 13 + 13 + 12) / 4 = 13, and 13 / 14 x 255 = 236.8 is cut to 236.
        EXPECT_EQ(torch_of(v.light), 236u);
        EXPECT_EQ(flags_of(v.light), kFlagEmissive);
    }
    // Crossed plants read their own cell: one level less per step, 14 steps at most.
    struct Case {
        BlockPos plant;
        uint32_t torch;
    };
    // The lantern is at (0, 8, 8) with level 15, and level 14 counts as 1.0. The plant at (3, 10,
    // 8) is 3 + 2 = 5 steps away, so it gets level 10: 10 / 14 x 255 = 182.1, cut to 182.
    const Case cases[] = {
        {{1, 8, 8}, 255}, {{2, 8, 8}, 236}, {{14, 8, 8}, 18}, {{15, 8, 8}, 0}, {{3, 10, 8}, 182},
    };
    for (const Case& c : cases) {
        TestWorld lit;
        lit.set(0, 8, 8, Block::Lantern);
        lit.set(c.plant.x, c.plant.y, c.plant.z, Block::TallGrass);
        auto pm = lit.mesh();
        const TerrainVertex* q = first_with_tile(pm.opaque, block_tile(Block::TallGrass, 2));
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(torch_of(q->light), c.torch) << c.plant.x << "," << c.plant.y;
    }
}

TEST(Mesher, BlockLightGoesRoundOpaqueCubesAndThroughAbsentSections) {
    // The lantern at (0, 8, 8) is walled in but for -x; a 3 x 3 wall stands at x = 1.
    auto torch_at_plant = [](int west) {
        TestWorld w;
        w.set(0, 8, 8, Block::Lantern);
        // These four stones and the wall at x = 1 close five sides. The shortest way out goes to x
        // -1, up to y 10, over the wall to x 2 and down to the plant: 1 + 2 + 3 + 2 = 8 steps.
        for (BlockPos p : {BlockPos{0, 9, 8}, {0, 7, 8}, {0, 8, 9}, {0, 8, 7}}) w.set(p.x, p.y, p.z, Block::Stone);
        w.fill(1, 7, 7, 1, 9, 9, Block::Stone);
        w.set(2, 8, 8, Block::TallGrass);
        // West 0 leaves the section at -x absent, 1 makes it present but empty, and 2 fills it
        // with stone.
        if (west == 1) w.section({-1, 0, 0});
        if (west == 2) w.fill(-16, 0, 0, -1, 15, 15, Block::Stone);
        const SectionMeshes m = w.mesh();
        const TerrainVertex* q = first_with_tile(m.opaque, block_tile(Block::TallGrass, 2));
        return q ? torch_of(q->light) : 999u;
    };
    // Level 15 - 8 = 7 is half of 14, and 127.5 is cut to 127.
    EXPECT_EQ(torch_at_plant(0), 127u);  // absent: eight steps round the wall, level 7
    EXPECT_EQ(torch_at_plant(1), 127u);  // present and empty: the same
    EXPECT_EQ(torch_at_plant(2), 0u);    // solid: no way out
}

TEST(Mesher, TorchShape) {
    struct Case {
        bool roofed;
        uint32_t sky;
    };
    // Under a solid roof the post keeps a sky value of one half, 127.5 cut to 127, instead of
    // going dark.
    for (const Case& c : {Case{false, 255}, Case{true, 127}}) {
        TestWorld w;
        w.set(4, 4, 4, Block::Torch);
        if (c.roofed) w.fill(-16, 32, -16, 31, 33, 31, Block::Stone);
        auto m = w.mesh();
        // Five post quads and two flame quads make 28 vertices. The post has no bottom, so face 3
        // is missing from post_faces below.
        ASSERT_EQ(m.opaque.vertices.size(), 28u);
        ASSERT_EQ(m.opaque.indices.size(), 5u * 6 + 2u * 12);
        const uint32_t tile = block_tile(Block::Torch, 2);
        const uint32_t post_faces[5] = {0, 1, 2, 4, 5};
        for (int qd = 0; qd < 5; ++qd)
            for (int v = 0; v < 4; ++v) {
                const TerrainVertex& tv = m.opaque.vertices[4 * qd + v];
                EXPECT_EQ(tv.layer, tile);
                // The torch byte is 0 although the block emits light; the glow is marked by the
                // emissive flag alone.
                EXPECT_EQ(tv.light, pack_light(c.sky, 255, post_faces[qd], kFlagEmissive, 0));
            }
        // The post's top is a small square at 0.625.
        const TerrainVertex* top = &m.opaque.vertices[8];
        EXPECT_EQ(top[0].pos[0], 4.4375f);
        EXPECT_EQ(top[1].pos[0], 4.5625f);
        EXPECT_EQ(top[0].pos[1], 4.625f);
        EXPECT_EQ(top[0].uv[1], 0.5f);
        EXPECT_EQ(m.opaque.vertices[0].uv[1], 1.0f);
        // The flames start after the 20 post vertices. Their word is the same in both cases, so
        // the roof does not dim them.
        for (size_t v = 20; v < 28; ++v) EXPECT_EQ(m.opaque.vertices[v].light, 0x24ffffu);
        EXPECT_EQ(m.opaque.vertices[22].pos[1], 4.8125f);
        // The flames are double-sided.
        const std::vector<uint32_t> flame(m.opaque.indices.begin() + 30, m.opaque.indices.begin() + 42);
        // The second pair of triangles repeats the first with the winding reversed, which adds
        // indices but no vertices.
        EXPECT_EQ(flame, (std::vector<uint32_t>{20, 21, 22, 20, 22, 23, 20, 22, 21, 20, 23, 22}));
    }
}

TEST(Mesher, CrossedPlantsLeversAndOpenDoors) {
    struct Case {
        Block kind;
        size_t vertices;
        uint32_t tile_face, face;
        bool sway;
    };
    const Case cases[] = {
        {Block::TallGrass, 8, 2, 2, true},  {Block::Wheat3, 8, 2, 2, true}, {Block::Kelp, 8, 2, 2, true},
        {Block::LeverOn, 8, 2, 2, false},   {Block::DoorOpen, 4, 4, 0, false},
    };
    for (const Case& c : cases) {
        TestWorld w;
        // The ground and the stone beside the plant would darken a cube's vertices, so an
        // occlusion of 255 shows that these shapes skip that step.
        w.fill(-16, 3, -16, 31, 3, 31, Block::Stone);  // ground around: plants are never occluded
        w.set(2, 4, 2, c.kind);
        w.set(2, 4, 3, Block::Stone);
        auto m = w.mesh();
        MeshData shape;
        // Keeps only the vertices with the shape's own tile, leaving out those of the stone. Whole
        // quads pass, so v % 4 below is still the place within the quad.
        for (size_t v = 0; v < m.opaque.vertices.size(); ++v)
            if (m.opaque.vertices[v].layer == block_tile(c.kind, static_cast<uint8_t>(c.tile_face)))
                shape.vertices.push_back(m.opaque.vertices[v]);
        ASSERT_EQ(shape.vertices.size(), c.vertices) << block_enum_name(c.kind);
        for (size_t v = 0; v < shape.vertices.size(); ++v) {
            const uint32_t l = shape.vertices[v].light;
            EXPECT_EQ(ao_of(l), 255u);
            EXPECT_EQ(face_of(l), c.face);
            EXPECT_EQ(sky_of(l), 255u);
            // Only vertices 2 and 3 of each plant quad sway; the other two stay fixed.
            EXPECT_EQ(flags_of(l), c.sway && v % 4 >= 2 ? kFlagSway : 0u) << block_enum_name(c.kind) << v;
        }
    }
    TestWorld w;
    w.set(0, 0, 0, Block::DoorOpen);
    auto m = w.mesh();
    ASSERT_EQ(m.opaque.vertices.size(), 4u);
    // One quad drawn from both sides: four vertices and twelve indices, the last six with reversed
    // winding.
    EXPECT_EQ(m.opaque.indices, (MeshIndices{0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2}));
    EXPECT_EQ(m.opaque.vertices[0].pos[0], 0.06f);
    EXPECT_EQ(m.opaque.vertices[0].layer, 116u);
}

TEST(Mesher, FlagsOfCubes) {
    struct Case {
        Block kind;
        uint32_t flags;
    };
    for (const Case& c : {Case{Block::OakLeaves, kFlagSway}, Case{Block::AutumnLeaves, kFlagSway},
                          Case{Block::GlowCap, kFlagEmissive}, Case{Block::Coral, kFlagEmissive},
                          Case{Block::Glass, 0}, Case{Block::LampOff, 0}}) {
        TestWorld w;
        w.set(1, 1, 1, c.kind);
        auto m = w.mesh();
        ASSERT_EQ(quads(m.opaque), 6u);
        for (const TerrainVertex& v : m.opaque.vertices) EXPECT_EQ(flags_of(v.light), c.flags) << block_enum_name(c.kind);
    }
}

TEST(Mesher, ConcurrentMeshingGivesIdenticalMeshes) {
    // A busy neighbourhood: random stone, leaves, water, glass, plants and light sources.
    TestWorld w;
    const Block kinds[] = {Block::Stone, Block::OakLeaves, Block::Water, Block::Glass, Block::TallGrass,
                           Block::Lantern, Block::Torch, Block::Air, Block::Air, Block::Air, Block::Dirt};
    // A fixed seed makes each run build the same world. It must not be 0, because xorshift never
    // leaves 0.
    uint64_t r = 0x1234567;
    for (int cz = -1; cz <= 1; ++cz)
        for (int cy = -1; cy <= 3; ++cy)
            for (int cx = -1; cx <= 1; ++cx) {
                DecodedChunk& s = w.section({cx, cy, cz});
                for (auto& b : s.chunk.blocks) {
                    r = xorshift64(r);
                    b = kinds[(r >> 40) % std::size(kinds)];
                }
                // The loop writes the blocks directly, bypassing set(), so the count has to be
                // brought up to date here.
                s.non_air = count_non_air(s.chunk);
            }
    const MeshJob job = w.job({});
    const SectionMeshes reference = mesh_section(job);
    // Two empty meshes would compare equal, so the reference must hold something of both kinds.
    ASSERT_FALSE(reference.opaque.empty());
    ASSERT_FALSE(reference.water.empty());
    std::vector<SectionMeshes> results(48);
    // The tasks share one const job and each writes only its own element of a vector sized
    // beforehand, so the test needs no lock. The comparisons wait until parallel_for has returned.
    tbb::parallel_for(size_t{0}, results.size(), [&](size_t n) { results[n] = mesh_section(job); });
    for (const SectionMeshes& m : results) {
        EXPECT_TRUE(same_mesh(m.opaque, reference.opaque));
        EXPECT_TRUE(same_mesh(m.water, reference.water));
    }
}

}  // namespace
}  // namespace quervel
