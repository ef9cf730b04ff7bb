// create_renderer on the headless device: a clean log, every tile level on the GPU, mesh bookkeeping,
// and the scene targets' life.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include "client/gpu/gl_objects.h"
#include "client/render/globals.h"

#include "client/render/frame.h"
#include "client/render/gpu_mesh.h"
#include "client/render/renderer.h"
#include "client/tests/gl_fixture.h"
#include "client/textures/catalogue.h"
#include "client/textures/mip.h"

namespace quervel {
namespace {

using testing::GlTest;
using Creation = GlTest;

TEST_F(Creation, CreateRendererUploadsEveryTileLevel) {
    const std::vector<Tile> tiles = build_block_tiles();
    Renderer r = create_renderer(device, queue, gpu::TextureFormat::Rgba8UnormSrgb);
    EXPECT_TRUE(errors.empty());
    // The targets depend on the frame size, which is not known at creation; ensure_scene_targets
    // makes them.
    EXPECT_FALSE(r.targets.has_value());
    EXPECT_TRUE(r.chunk_meshes.empty());
    EXPECT_EQ(r.quality, 2);
    ASSERT_EQ(r.tile_texture.layers(), 166u);
    // Tiles are 16 by 16, so halving gives 16, 8, 4, 2 and 1.
    ASSERT_EQ(r.tile_texture.mip_levels(), 5u);
    // Counted rather than checked one by one, so a broken upload gives one failure instead of up
    // to 166 * 5 = 830.
    int mismatches = 0;
    for (uint32_t i = 0; i < 166; ++i) {
        // The expected bytes come from the CPU mip code, so each level on the GPU must match it
        // exactly, not just look alike.
        const auto levels = tile_mip_levels(tiles[i]);
        for (uint32_t level = 0; level < 5; ++level)
            if (read_back(r.tile_texture, level, i) != levels[level]) ++mismatches;
    }
    EXPECT_EQ(mismatches, 0);
}

// A small synthetic set: tile i is one flat colour with alpha i.
std::vector<Tile> flat_tiles() {
    // As many tiles as the texture has layers.
    std::vector<Tile> tiles(166);
    for (size_t i = 0; i < tiles.size(); ++i)
        for (size_t p = 0; p < 256; ++p) {
            // Red carries the tile's number, which fits a byte as the last is 165; alpha is 255
            // for every tile.
            tiles[i].rgba[p * 4] = static_cast<uint8_t>(i);
            tiles[i].rgba[p * 4 + 1] = 255;
            tiles[i].rgba[p * 4 + 2] = 0;
            tiles[i].rgba[p * 4 + 3] = 255;
        }
    return tiles;
}

// A unit square at height y. The low bit of k gives x and the high bit z, so corner 1 is (1, y, 0)
// and corner 2 is (0, y, 1); the two triangles share the edge between them.
MeshData quad_mesh(float y) {
    MeshData m;
    for (int k = 0; k < 4; ++k)
        m.vertices.push_back({{float(k & 1), y, float(k >> 1)}, {0, 0}, 1, pack_light(255, 255, 2, 0, 0)});
    m.indices = {0, 1, 2, 2, 1, 3};
    return m;
}

// The compiled block's layout is the C++ record's, member by member.
TEST_F(Creation, GlobalsLayoutMatchesTheShaders) {
    // Default tiles will do, since only the compiled program is examined.
    Renderer r = create_renderer_with_tiles(device, queue, gpu::TextureFormat::Rgba8UnormSrgb, std::vector<Tile>(166));
    const GLuint program = r.terrain.obj->program;
    const GLuint block = glGetProgramResourceIndex(program, GL_UNIFORM_BLOCK, "Globals");
    ASSERT_NE(block, GL_INVALID_INDEX);
    // The results arrive in the order of this list: size first, then binding.
    const GLenum props[] = {GL_BUFFER_DATA_SIZE, GL_BUFFER_BINDING};
    GLint values[2] = {};
    glGetProgramResourceiv(program, GL_UNIFORM_BLOCK, block, 2, props, 2, nullptr, values);
    // The size covers what the offsets cannot: a last array longer in the shader than in the
    // record would still start at the right place.
    EXPECT_EQ(values[0], 368) << "size";
    EXPECT_EQ(values[1], 0) << "binding";
    struct Member {
        const char* name;
        size_t offset;
    };
    // OpenGL reports members of a block with an instance name as "Block.member", and an array
    // under its first element, hence the "[0]".
    const Member members[] = {{"Globals.view_proj", offsetof(Globals, view_proj)},
                              {"Globals.inv_view_proj", offsetof(Globals, inv_view_proj)},
                              {"Globals.cam", offsetof(Globals, cam)},
                              {"Globals.sun", offsetof(Globals, sun)},
                              {"Globals.sky_top", offsetof(Globals, sky_top)},
                              {"Globals.sky_horizon", offsetof(Globals, sky_horizon)},
                              {"Globals.sun_color", offsetof(Globals, sun_color)},
                              {"Globals.fog", offsetof(Globals, fog)},
                              {"Globals.screen", offsetof(Globals, screen)},
                              {"Globals.shadow_vp[0]", offsetof(Globals, shadow_vp)}};
    for (const Member& m : members) {
        // std140 keeps every member active, read or not.
        const GLuint index = glGetProgramResourceIndex(program, GL_UNIFORM, m.name);
        ASSERT_NE(index, GL_INVALID_INDEX) << m.name;
        const GLenum offset_prop = GL_OFFSET;
        GLint offset = -1;
        glGetProgramResourceiv(program, GL_UNIFORM, index, 1, &offset_prop, 1, nullptr, &offset);
        EXPECT_EQ(offset, static_cast<GLint>(m.offset)) << m.name;
    }
}

// Uses the flat tiles, so no real tile set has to be built for tests that look only at meshes and
// targets.
class Meshes : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        if (IsSkipped()) return;
        renderer.emplace(create_renderer_with_tiles(device, queue, gpu::TextureFormat::Rgba8UnormSrgb, flat_tiles()));
    }
    std::optional<Renderer> renderer;
};

TEST_F(Meshes, UploadBookkeeping) {
    Renderer& r = *renderer;
    // Buffer counts are compared with this starting value, because the renderer may hold buffers
    // of its own.
    const int64_t base = device.stats().live_buffers;
    const ChunkPos a{0, 0, 0}, b{1, 0, 0};

    // Vertices without indices count as empty: nothing is created or stored.
    MeshData vertices_only = quad_mesh(0);
    vertices_only.indices.clear();
    upload_chunk_mesh(r, a, vertices_only, MeshData{});
    EXPECT_TRUE(r.chunk_meshes.empty());
    EXPECT_EQ(device.stats().live_buffers, base);

    // Only water: a pair without the opaque mesh; buffers sized exactly.
    upload_chunk_mesh(r, a, MeshData{}, quad_mesh(0));
    ASSERT_EQ(r.chunk_meshes.size(), 1u);
    const ChunkMeshPair& pair = r.chunk_meshes.at(a);
    EXPECT_FALSE(pair.first);
    ASSERT_TRUE(pair.second);
    // Four vertices of 28 bytes make 112, and six 32-bit indices make 24.
    EXPECT_EQ(pair.second->vertex_buffer.size(), 4u * 28);
    EXPECT_EQ(pair.second->index_buffer.size(), 6u * 4);
    EXPECT_EQ(pair.second->index_count, 6u);
    // Each stored mesh owns two buffers, one for vertices and one for indices.
    EXPECT_EQ(device.stats().live_buffers, base + 2);

    // A second upload replaces the pair and releases the first one's buffers.
    const uint64_t first = pair.second->vertex_buffer.id();
    // The old id was saved beforehand because pair refers into the map, whose entry this call
    // replaces.
    upload_chunk_mesh(r, a, quad_mesh(1), quad_mesh(2));
    ASSERT_EQ(r.chunk_meshes.size(), 1u);
    EXPECT_NE(r.chunk_meshes.at(a).second->vertex_buffer.id(), first);
    // Two meshes with two buffers each; had the first water mesh been kept, this would be base +
    // 6.
    EXPECT_EQ(device.stats().live_buffers, base + 4);

    // Two empty meshes remove an entry, and change nothing where there is none.
    upload_chunk_mesh(r, b, MeshData{}, MeshData{});
    EXPECT_EQ(r.chunk_meshes.size(), 1u);
    upload_chunk_mesh(r, a, MeshData{}, MeshData{});
    EXPECT_TRUE(r.chunk_meshes.empty());
    EXPECT_EQ(device.stats().live_buffers, base);

    // Removing and emptying release too.
    upload_chunk_mesh(r, a, quad_mesh(0), MeshData{});
    upload_chunk_mesh(r, b, quad_mesh(0), MeshData{});
    r.chunk_meshes.erase(a);
    // Erasing the entry is enough to release its two buffers; only those of b remain.
    EXPECT_EQ(device.stats().live_buffers, base + 2);
    r.chunk_meshes.clear();
    EXPECT_EQ(device.stats().live_buffers, base);
}

TEST_F(Meshes, SceneTargetsFollowTheSize) {
    Renderer& r = *renderer;
    EXPECT_FALSE(ensure_scene_targets(r, 0, 10).has_value());
    EXPECT_FALSE(ensure_scene_targets(r, 10, 0).has_value());
    EXPECT_FALSE(r.targets.has_value()) << "a refused size creates nothing";

    ASSERT_TRUE(ensure_scene_targets(r, 64, 32).has_value());
    const uint64_t color = r.targets->color.id(), depth = r.targets->depth.id();
    const uint64_t color_copy = r.targets->color_copy.id(), depth_copy = r.targets->depth_copy.id();
    EXPECT_EQ(r.targets->color.width(), 64u);
    EXPECT_EQ(r.targets->depth_copy.height(), 32u);
    // Holding the old groups keeps their addresses in use, so a new group cannot land on the same
    // one and pass for the old in the comparisons below.
    auto water = r.targets->water_group.obj, post = r.targets->post_group.obj;

    ASSERT_TRUE(ensure_scene_targets(r, 64, 32).has_value());
    EXPECT_EQ(r.targets->color.id(), color) << "same size, same textures";
    EXPECT_EQ(r.targets->water_group.obj, water);

    // Counted while the first set is alive: four new textures for four old ones must bring the
    // total back to this.
    const int64_t textures = device.stats().live_textures;
    ASSERT_TRUE(ensure_scene_targets(r, 64, 33).has_value());
    // Every old id is compared with all four new textures, which also catches one being reused in
    // another role.
    for (uint64_t old : {color, depth, color_copy, depth_copy}) {
        EXPECT_NE(r.targets->color.id(), old);
        EXPECT_NE(r.targets->depth.id(), old);
        EXPECT_NE(r.targets->color_copy.id(), old);
        EXPECT_NE(r.targets->depth_copy.id(), old);
    }
    EXPECT_NE(r.targets->water_group.obj, water);
    EXPECT_NE(r.targets->post_group.obj, post);
    // Let go before counting, so that these two references cannot keep any old texture alive.
    water.reset();
    post.reset();
    EXPECT_EQ(device.stats().live_textures, textures) << "the old four are released";
}

}  // namespace
}  // namespace quervel
