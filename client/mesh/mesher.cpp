// Section meshing: padded copy, sky light, block-light flood fill, then cube faces and small shapes.
#include "client/mesh/mesher.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace quervel {
namespace {

constexpr int kPad = 18;  // padded grid edge: the section and a one-block shell
constexpr int kPadCells = kPad * kPad * kPad;
constexpr int kRow = kPad;
constexpr int kLayer = kPad * kPad;
constexpr int kEmit = 48;  // emission grid edge: all 27 sections
constexpr int kEmitCells = kEmit * kEmit * kEmit;

constexpr int pad_index(int i, int j, int k) { return (j * kPad + k) * kPad + i; }
constexpr int emit_index(int x, int y, int z) { return (y * kEmit + z) * kEmit + x; }

constexpr uint8_t kAir = to_byte(Block::Air);
constexpr uint8_t kWater = to_byte(Block::Water);
constexpr uint8_t kGlass = to_byte(Block::Glass);
constexpr uint8_t kStainedGlass = to_byte(Block::StainedGlass);

enum class Draw : uint8_t { Nothing, Torch, Cross, DoorOpen, Cube };

// Everything the mesher asks of a kind byte, looked up once per cell instead of through the property calls.
struct KindTables {
    std::array<Draw, 256> draw{};
    std::array<bool, 256> opaque{};
    std::array<bool, 256> sway{};  // crossed shapes whose tops move
    std::array<uint8_t, 256> cube_flags{};
    std::array<float, 256> transmittance{};
    std::array<float, 256> reef_transmittance{};
    std::array<std::array<uint32_t, 6>, 256> tiles{};
};

bool is_crossed(Block k) {
    switch (k) {
        case Block::TallGrass: case Block::RedFlower: case Block::YellowFlower:
        case Block::Wheat0: case Block::Wheat1: case Block::Wheat2: case Block::Wheat3:
        case Block::Mushroom: case Block::PaleGrass: case Block::Reeds: case Block::Kelp:
        case Block::LeverOff: case Block::LeverOn:
            return true;
        default:
            return false;
    }
}

bool is_leaves(Block k) { return k == Block::OakLeaves || k == Block::PineLeaves || k == Block::AutumnLeaves; }

bool is_emissive_cube(Block k) {
    switch (k) {
        case Block::Lantern: case Block::GlowCap: case Block::LightCrystal: case Block::Menhir: case Block::Altar:
        case Block::LampOn: case Block::TideStone: case Block::Conch: case Block::Coral:
            return true;
        default:
            return false;
    }
}

const KindTables& kind_tables() {
    static const KindTables tables = [] {
        KindTables t;
        for (int b = 0; b < 256; ++b) {
            const Block k = block_from_byte(static_cast<uint8_t>(b));
            const uint8_t shape = render_shape(k);
            Draw d = Draw::Cube;
            if (k == Block::Air || shape == 0 || is_item(k)) d = Draw::Nothing;
            else if (k == Block::Torch) d = Draw::Torch;
            else if (is_crossed(k)) d = Draw::Cross;
            else if (k == Block::DoorOpen) d = Draw::DoorOpen;
            t.draw[b] = d;
            t.opaque[b] = shape == 1;
            t.sway[b] = is_crossed(k) && k != Block::LeverOff && k != Block::LeverOn;
            t.cube_flags[b] = k == Block::Water ? kFlagWave : is_leaves(k) ? kFlagSway : is_emissive_cube(k) ? kFlagEmissive : 0;
            float tr = 1.0f;
            if (shape == 1) tr = 0.0f;
            else if (is_leaves(k)) tr = 0.72f;
            t.transmittance[b] = shape == 3 ? 0.82f : tr;
            t.reef_transmittance[b] = shape == 3 ? 0.985f : tr;
            for (uint8_t f = 0; f < 6; ++f) t.tiles[b][f] = block_tile(k, f);
        }
        return t;
    }();
    return tables;
}

// Which neighbour section (offset) and which local coordinate a padded index falls in.
struct AxisCell {
    int d;
    int local;
};
constexpr AxisCell axis_cell(int i) { return i == 0 ? AxisCell{-1, 15} : i == kPad - 1 ? AxisCell{1, 0} : AxisCell{0, i - 1}; }

uint8_t section_byte(const DecodedChunk& s, int x, int y, int z) {
    return static_cast<uint8_t>(s.chunk.blocks[chunk_index(x, y, z)]);
}

void fill_padded(const MeshJob& job, uint8_t* blocks) {
    for (int j = 0; j < kPad; ++j) {
        const AxisCell ay = axis_cell(j);
        for (int k = 0; k < kPad; ++k) {
            const AxisCell az = axis_cell(k);
            uint8_t* row = blocks + pad_index(0, j, k);
            const SharedSection& west = job.neighbours[neighbour_index(-1, ay.d, az.d)];
            const SharedSection& mid = job.neighbours[neighbour_index(0, ay.d, az.d)];
            const SharedSection& east = job.neighbours[neighbour_index(1, ay.d, az.d)];
            row[0] = west ? section_byte(*west, 15, ay.local, az.local) : kAir;
            if (mid) std::memcpy(row + 1, &mid->chunk.blocks[chunk_index(0, ay.local, az.local)], 16);
            else std::memset(row + 1, kAir, 16);
            row[kPad - 1] = east ? section_byte(*east, 0, ay.local, az.local) : kAir;
        }
    }
    for (int c = 0; c < kPadCells; ++c)
        if (blocks[c] >= kBlockKinds) blocks[c] = kAir;
    // Nothing exists above the top row of the world.
    if (job.pos.y == kMaxChunkY) std::memset(blocks + pad_index(0, kPad - 1, 0), kAir, kLayer);
}

void compute_sky(const MeshJob& job, const uint8_t* blocks, const float* trans, const bool* opaque, float* sky) {
    const bool top_row = job.pos.y == kMaxChunkY;
    for (int k = 0; k < kPad; ++k) {
        const AxisCell az = axis_cell(k);
        for (int i = 0; i < kPad; ++i) {
            const AxisCell ax = axis_cell(i);
            float a = 1.0f;
            for (auto level = job.above.rbegin(); level != job.above.rend() && a > 0.0f; ++level) {
                const SharedSection& s = (*level)[level_index(ax.d, az.d)];
                if (!s || s->non_air == 0) continue;
                for (int y = 15; y >= 0 && a > 0.0f; --y) a *= trans[section_byte(*s, ax.local, y, az.local)];
            }
            if (a > 0.0f && !top_row) {
                const SharedSection& s = job.neighbours[neighbour_index(ax.d, 1, az.d)];
                if (s && s->non_air != 0)
                    for (int y = 15; y >= 1 && a > 0.0f; --y) a *= trans[section_byte(*s, ax.local, y, az.local)];
            }
            for (int j = kPad - 1; j >= 0; --j) {
                const int c = pad_index(i, j, k);
                sky[c] = a;
                a *= trans[blocks[c]];
            }
        }
    }
    // Spread sideways and upward into overhangs; a cell already at 1 cannot grow, so it is skipped.
    for (int pass = 0; pass < 4; ++pass) {
        for (int j = 0; j < kPad; ++j)
            for (int k = 0; k < kPad; ++k)
                for (int i = 0; i < kPad; ++i) {
                    const int c = pad_index(i, j, k);
                    if (opaque[blocks[c]] || sky[c] >= 1.0f) continue;
                    float m = sky[c];
                    if (i > 0) m = std::max(m, sky[c - 1] - 0.16f);
                    if (i < kPad - 1) m = std::max(m, sky[c + 1] - 0.16f);
                    if (k > 0) m = std::max(m, sky[c - kRow] - 0.16f);
                    if (k < kPad - 1) m = std::max(m, sky[c + kRow] - 0.16f);
                    if (j > 0) m = std::max(m, sky[c - kLayer] - 0.16f);
                    if (j < kPad - 1) m = std::max(m, sky[c + kLayer] - 0.16f);
                    sky[c] = m;
                }
    }
}

// Flood fill of block light over the 27 sections; leaves `light` at zero when nothing emits nearby.
void compute_block_light(const MeshJob& job, const bool* opaque, float* light) {
    const auto& emission = light_emission_table();
    std::vector<uint8_t> grid;
    std::vector<uint32_t> queue;
    for (int s = 0; s < 27; ++s) {
        const SharedSection& sec = job.neighbours[s];
        if (!sec || sec->non_air == 0) continue;
        const int ox = 16 * (s % 3), oy = 16 * (s / 3 % 3), oz = 16 * (s / 9);
        for (int c = 0; c < kChunkVolume; ++c) {
            const uint8_t e = emission[static_cast<uint8_t>(sec->chunk.blocks[c])];
            if (e == 0) continue;
            if (grid.empty()) grid.assign(kEmitCells, 0);
            const int g = emit_index(ox + c % 16, oy + c / 256, oz + c / 16 % 16);
            grid[g] = e;
            queue.push_back(static_cast<uint32_t>(g));
        }
    }
    if (grid.empty()) return;

    // A cell of an absent section lets light through.
    auto open_at = [&](int x, int y, int z) {
        const SharedSection& sec = job.neighbours[neighbour_index(x / 16 - 1, y / 16 - 1, z / 16 - 1)];
        return !sec || !opaque[section_byte(*sec, x % 16, y % 16, z % 16)];
    };
    struct Step {
        int dx, dy, dz;
    };
    static constexpr Step kSteps[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (size_t head = 0; head < queue.size(); ++head) {
        const int g = static_cast<int>(queue[head]);
        const uint8_t level = grid[g];
        if (level <= 1) continue;
        const int x = g % kEmit, z = g / kEmit % kEmit, y = g / (kEmit * kEmit);
        for (const Step& st : kSteps) {
            const int nx = x + st.dx, ny = y + st.dy, nz = z + st.dz;
            if (nx < 0 || ny < 0 || nz < 0 || nx >= kEmit || ny >= kEmit || nz >= kEmit) continue;
            const int n = emit_index(nx, ny, nz);
            if (grid[n] >= level - 1 || !open_at(nx, ny, nz)) continue;
            grid[n] = static_cast<uint8_t>(level - 1);
            queue.push_back(static_cast<uint32_t>(n));
        }
    }
    for (int j = 0; j < kPad; ++j)
        for (int k = 0; k < kPad; ++k)
            for (int i = 0; i < kPad; ++i)
                light[pad_index(i, j, k)] = std::min(1.0f, grid[emit_index(15 + i, 15 + j, 15 + k)] / 14.0f);
}

uint32_t light_byte(float v) { return static_cast<uint32_t>(v * 255.0f); }

struct FaceDef {
    int normal[3];
    int tangent1, tangent2;  // the two axes along the face
    int corners[4][3];
};
constexpr FaceDef kFaces[6] = {
    {{1, 0, 0}, 1, 2, {{1, 0, 1}, {1, 0, 0}, {1, 1, 0}, {1, 1, 1}}},
    {{-1, 0, 0}, 1, 2, {{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0}}},
    {{0, 1, 0}, 0, 2, {{0, 1, 1}, {1, 1, 1}, {1, 1, 0}, {0, 1, 0}}},
    {{0, -1, 0}, 0, 2, {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}},
    {{0, 0, 1}, 0, 1, {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}},
    {{0, 0, -1}, 0, 1, {{1, 0, 0}, {0, 0, 0}, {0, 1, 0}, {1, 1, 0}}},
};
constexpr int kStride[3] = {1, kLayer, kRow};  // padded index step along x, y, z
constexpr float kQuadUv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
constexpr uint8_t kOcclusionByte[4] = {107, 158, 209, 255};  // trunc(255 x 0.42, 0.62, 0.82, 1.0)

void add_quad(MeshData& m, const TerrainVertex (&v)[4], bool split_13, bool double_sided) {
    const uint32_t b = static_cast<uint32_t>(m.vertices.size());
    m.vertices.insert(m.vertices.end(), v, v + 4);
    if (split_13) m.indices.insert(m.indices.end(), {b + 1, b + 2, b + 3, b + 1, b + 3, b});
    else m.indices.insert(m.indices.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
    if (double_sided) m.indices.insert(m.indices.end(), {b, b + 2, b + 1, b, b + 3, b + 2});
}

struct Corner {
    float x, y, z;
};

struct CellContext {
    float X, Y, Z;  // world corner of the cell
    int c;          // padded index
    uint8_t block;
};

void mesh_torch(MeshData& m, const CellContext& cell, const float* sky, uint32_t tile) {
    const uint32_t sky_b = light_byte(std::max(sky[cell.c], 0.5f));
    for (int f : {0, 1, 2, 4, 5}) {
        const float v = f == 2 ? 0.5f : 1.0f;
        const float uv[4][2] = {{0.4375f, v}, {0.5625f, v}, {0.5625f, 0.375f}, {0.4375f, 0.375f}};
        TerrainVertex q[4];
        for (int n = 0; n < 4; ++n) {
            const int* o = kFaces[f].corners[n];
            q[n] = {{cell.X + (o[0] ? 0.5625f : 0.4375f), cell.Y + (o[1] ? 0.625f : 0.0f), cell.Z + (o[2] ? 0.5625f : 0.4375f)},
                    {uv[n][0], uv[n][1]},
                    tile,
                    pack_light(sky_b, 255, static_cast<uint32_t>(f), kFlagEmissive, 0)};
        }
        add_quad(m, q, false, false);
    }
    static constexpr Corner kFlames[2][4] = {
        {{0.4375f, 0.625f, 0.5f}, {0.5625f, 0.625f, 0.5f}, {0.5625f, 0.8125f, 0.5f}, {0.4375f, 0.8125f, 0.5f}},
        {{0.5f, 0.625f, 0.5625f}, {0.5f, 0.625f, 0.4375f}, {0.5f, 0.8125f, 0.4375f}, {0.5f, 0.8125f, 0.5625f}},
    };
    static constexpr float kFlameUv[4][2] = {{0.4375f, 0.375f}, {0.5625f, 0.375f}, {0.5625f, 0.1875f}, {0.4375f, 0.1875f}};
    const uint32_t flame_light = pack_light(255, 255, 4, kFlagEmissive, 0);
    for (const auto& flame : kFlames) {
        TerrainVertex q[4];
        for (int n = 0; n < 4; ++n)
            q[n] = {{cell.X + flame[n].x, cell.Y + flame[n].y, cell.Z + flame[n].z}, {kFlameUv[n][0], kFlameUv[n][1]}, tile, flame_light};
        add_quad(m, q, false, true);
    }
}

void mesh_cross(MeshData& m, const CellContext& cell, const float* sky, const float* light, uint32_t tile, bool sway) {
    static constexpr Corner kPlanes[2][4] = {
        {{0.15f, 0, 0.15f}, {0.85f, 0, 0.85f}, {0.85f, 1, 0.85f}, {0.15f, 1, 0.15f}},
        {{0.15f, 0, 0.85f}, {0.85f, 0, 0.15f}, {0.85f, 1, 0.15f}, {0.15f, 1, 0.85f}},
    };
    const uint32_t sky_b = light_byte(sky[cell.c]), block_b = light_byte(light[cell.c]);
    for (const auto& plane : kPlanes) {
        TerrainVertex q[4];
        for (int n = 0; n < 4; ++n) {
            const uint32_t flags = sway && n >= 2 ? kFlagSway : 0;
            q[n] = {{cell.X + plane[n].x, cell.Y + plane[n].y, cell.Z + plane[n].z},
                    {kQuadUv[n][0], kQuadUv[n][1]},
                    tile,
                    pack_light(sky_b, 255, 2, flags, block_b)};
        }
        add_quad(m, q, false, true);
    }
}

void mesh_open_door(MeshData& m, const CellContext& cell, const float* sky, const float* light, uint32_t tile) {
    static constexpr Corner kPanel[4] = {{0.06f, 0, 0}, {0.06f, 0, 1}, {0.06f, 1, 1}, {0.06f, 1, 0}};
    const uint32_t word = pack_light(light_byte(sky[cell.c]), 255, 0, 0, light_byte(light[cell.c]));
    TerrainVertex q[4];
    for (int n = 0; n < 4; ++n)
        q[n] = {{cell.X + kPanel[n].x, cell.Y + kPanel[n].y, cell.Z + kPanel[n].z}, {kQuadUv[n][0], kQuadUv[n][1]}, tile, word};
    add_quad(m, q, false, true);
}

void mesh_cube(MeshData& m, const CellContext& cell, const uint8_t* blocks, const float* sky, const float* light,
               const KindTables& kinds) {
    const uint8_t b = cell.block;
    const bool* opaque = kinds.opaque.data();
    const bool lowered_top = b == kWater && blocks[cell.c + kLayer] != kWater;
    for (int f = 0; f < 6; ++f) {
        const FaceDef& face = kFaces[f];
        const int n = cell.c + face.normal[0] * kStride[0] + face.normal[1] * kStride[1] + face.normal[2] * kStride[2];
        const uint8_t nb = blocks[n];
        if (opaque[nb]) continue;
        if (b == kWater && nb == kWater) continue;
        if ((b == kGlass || b == kStainedGlass) && nb == b) continue;

        TerrainVertex q[4];
        int level[4];
        for (int v = 0; v < 4; ++v) {
            const int* o = face.corners[v];
            const int s1 = (o[face.tangent1] ? 1 : -1) * kStride[face.tangent1];
            const int s2 = (o[face.tangent2] ? 1 : -1) * kStride[face.tangent2];
            const int side1 = n + s1, side2 = n + s2, corner = n + s1 + s2;
            const bool o1 = opaque[blocks[side1]], o2 = opaque[blocks[side2]], oc = opaque[blocks[corner]];
            level[v] = o1 && o2 ? 0 : 3 - (int{o1} + int{o2} + int{oc});

            float sky_sum = 0.0f, light_sum = 0.0f;
            int open = 0;
            for (int p : {n, side1, side2, corner}) {
                if (opaque[blocks[p]]) continue;
                sky_sum += sky[p];
                light_sum += light[p];
                ++open;
            }
            uint32_t sky_b = 0, light_b = 0;
            if (open > 0) {
                sky_b = light_byte(sky_sum / static_cast<float>(open));
                light_b = light_byte(light_sum / static_cast<float>(open));
            }
            const float y = o[1] ? (lowered_top ? cell.Y + 1.0f - 0.12f : cell.Y + 1.0f) : cell.Y;
            q[v] = {{cell.X + static_cast<float>(o[0]), y, cell.Z + static_cast<float>(o[2])},
                    {kQuadUv[v][0], kQuadUv[v][1]},
                    kinds.tiles[b][f],
                    pack_light(sky_b, kOcclusionByte[level[v]], static_cast<uint32_t>(f), kinds.cube_flags[b], light_b)};
        }
        add_quad(m, q, level[0] + level[2] < level[1] + level[3], false);
    }
}

}  // namespace

const std::array<uint8_t, 256>& light_emission_table() {
    static const std::array<uint8_t, 256> table = [] {
        std::array<uint8_t, 256> t{};
        t[to_byte(Block::Lantern)] = 15;
        t[to_byte(Block::LampOn)] = 15;
        t[to_byte(Block::Torch)] = 14;
        t[to_byte(Block::LightCrystal)] = 12;
        t[to_byte(Block::Coral)] = 11;
        t[to_byte(Block::GlowCap)] = 10;
        t[to_byte(Block::Menhir)] = 8;
        t[to_byte(Block::Altar)] = 8;
        t[to_byte(Block::TideStone)] = 8;
        t[to_byte(Block::Conch)] = 8;
        return t;
    }();
    return table;
}

SectionMeshes mesh_section(const MeshJob& job) {
    const KindTables& kinds = kind_tables();
    // Positions come from the network: scale them in 64 bits.
    const int64_t base_x = int64_t{job.pos.x} * 16, base_y = int64_t{job.pos.y} * 16, base_z = int64_t{job.pos.z} * 16;
    const float* trans = base_x < -30499 ? kinds.reef_transmittance.data() : kinds.transmittance.data();

    std::vector<uint8_t> blocks(kPadCells);
    std::vector<float> sky(kPadCells), light(kPadCells, 0.0f);
    fill_padded(job, blocks.data());
    compute_sky(job, blocks.data(), trans, kinds.opaque.data(), sky.data());
    compute_block_light(job, kinds.opaque.data(), light.data());

    SectionMeshes out;
    for (int y = 0; y < 16; ++y)
        for (int z = 0; z < 16; ++z)
            for (int x = 0; x < 16; ++x) {
                const int c = pad_index(x + 1, y + 1, z + 1);
                const uint8_t b = blocks[c];
                const Draw draw = kinds.draw[b];
                if (draw == Draw::Nothing) continue;
                const CellContext cell{static_cast<float>(base_x + x), static_cast<float>(base_y + y),
                                       static_cast<float>(base_z + z), c, b};
                switch (draw) {
                    case Draw::Torch: mesh_torch(out.opaque, cell, sky.data(), kinds.tiles[b][2]); break;
                    case Draw::Cross:
                        mesh_cross(out.opaque, cell, sky.data(), light.data(), kinds.tiles[b][2], kinds.sway[b]);
                        break;
                    case Draw::DoorOpen: mesh_open_door(out.opaque, cell, sky.data(), light.data(), kinds.tiles[b][4]); break;
                    case Draw::Cube:
                        mesh_cube(b == kWater ? out.water : out.opaque, cell, blocks.data(), sky.data(), light.data(), kinds);
                        break;
                    case Draw::Nothing: break;
                }
            }
    return out;
}

}  // namespace quervel
