// Section meshing: padded copy, sky light, block-light flood fill, then cube faces and small shapes.
#include "client/mesh/mesher.h"

#include <algorithm>
#include <bit>
#include <cstring>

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

struct Emitter {
    Block kind;
    uint8_t level;
};
constexpr Emitter kEmitters[] = {
    {Block::Lantern, 15}, {Block::LampOn, 15}, {Block::Torch, 14}, {Block::LightCrystal, 12}, {Block::Coral, 11},
    {Block::GlowCap, 10}, {Block::Menhir, 8},  {Block::Altar, 8},  {Block::TideStone, 8},     {Block::Conch, 8},
};

// Whether a section holds a light source: 32 bytes at a time, since most sections hold none.
__attribute__((target_clones("avx2", "default"))) bool holds_emitter(const uint8_t* bytes) {
    typedef uint8_t Bytes32 __attribute__((vector_size(32)));
    Bytes32 found{};
    for (int c = 0; c < kChunkVolume; c += 32) {
        Bytes32 v;
        std::memcpy(&v, bytes + c, 32);
        for (const Emitter& e : kEmitters) found |= reinterpret_cast<Bytes32>(v == to_byte(e.kind));
    }
    uint64_t words[4];
    std::memcpy(words, &found, 32);
    return (words[0] | words[1] | words[2] | words[3]) != 0;
}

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
    for (int c = 0; c < kPadCells; ++c) blocks[c] = blocks[c] < kBlockKinds ? blocks[c] : kAir;
    // Nothing exists above the top row of the world.
    if (job.pos.y == kMaxChunkY) std::memset(blocks + pad_index(0, kPad - 1, 0), kAir, kLayer);
}

void compute_sky(const MeshJob& job, const uint8_t* blocks, const float* trans, const uint8_t* opaque_cell, float* sky) {
    // The light that enters each padded column at its top.
    const bool top_row = job.pos.y == kMaxChunkY;
    float entering[kLayer];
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
            entering[k * kPad + i] = a;
        }
    }
    // Down through the padded grid, one layer at a time.
    for (int j = kPad - 1; j >= 0; --j) {
        float* layer = sky + j * kLayer;
        const uint8_t* row = blocks + j * kLayer;
        for (int c = 0; c < kLayer; ++c) {
            layer[c] = entering[c];
            entering[c] *= trans[row[c]];
        }
    }
    // Spread sideways and into overhangs: four in-place passes in j, k, i order over the open cells.
    // A row whose open cells are all at 1 cannot change (a spread value is at most 0.84), so it is
    // skipped. Within a row, everything but the cell at i - 1 is read before the row is written, so
    // that part is gathered for the whole row first and the i - 1 chain follows.
    bool dim_row[kLayer];
    bool any_dim = false;
    for (int r = 0; r < kLayer; ++r) {
        const float* row = sky + r * kRow;
        const uint8_t* shut = opaque_cell + r * kRow;
        bool dim = false;
        for (int i = 0; i < kPad; ++i) dim |= !shut[i] && row[i] < 1.0f;
        dim_row[r] = dim;
        any_dim |= dim;
    }
    if (!any_dim) return;
    for (int pass = 0; pass < 4; ++pass)
        for (int j = 0; j < kPad; ++j)
            for (int k = 0; k < kPad; ++k) {
                const int r = j * kPad + k;
                if (!dim_row[r]) continue;
                float* row = sky + r * kRow;
                const uint8_t* shut = opaque_cell + r * kRow;
                float t[kPad];
                for (int i = 0; i < kPad; ++i) t[i] = row[i];
                for (int i = 0; i + 1 < kPad; ++i) t[i] = std::max(t[i], row[i + 1] - 0.16f);
                const float* around[4] = {k > 0 ? row - kRow : nullptr, k < kPad - 1 ? row + kRow : nullptr,
                                          j > 0 ? row - kLayer : nullptr, j < kPad - 1 ? row + kLayer : nullptr};
                for (const float* nb : around)
                    if (nb)
                        for (int i = 0; i < kPad; ++i) t[i] = std::max(t[i], nb[i] - 0.16f);
                if (!shut[0]) row[0] = t[0];
                for (int i = 1; i < kPad; ++i)
                    if (!shut[i]) row[i] = std::max(t[i], row[i - 1] - 0.16f);
            }
}

// Flood fill of block light over the 27 sections; leaves `light` at zero when nothing emits nearby.
void compute_block_light(const MeshJob& job, const bool* opaque, float* light) {
    const uint8_t* emission = light_emission_table().data();
    std::vector<uint8_t> grid;
    std::vector<uint32_t> queue;
    for (int s = 0; s < 27; ++s) {
        const SharedSection& sec = job.neighbours[s];
        if (!sec || sec->non_air == 0) continue;
        const auto* bytes = reinterpret_cast<const uint8_t*>(sec->chunk.blocks.data());
        if (!holds_emitter(bytes)) continue;
        if (grid.empty()) grid.assign(kEmitCells, 0);
        const int ox = 16 * (s % 3), oy = 16 * (s / 3 % 3), oz = 16 * (s / 9);
        for (int c = 0; c < kChunkVolume; ++c) {
            const uint8_t e = emission[bytes[c]];
            if (e == 0) continue;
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

// sum / count for count 0 to 4, 0 when nothing counts; halving and quartering are exact products.
float mean_of(float sum, int count) {
    static constexpr float kExact[5] = {0.0f, 1.0f, 0.5f, 0.0f, 0.25f};
    return count == 3 ? sum / 3.0f : sum * kExact[count];
}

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

constexpr int face_step(const FaceDef& f) {
    return f.normal[0] * kStride[0] + f.normal[1] * kStride[1] + f.normal[2] * kStride[2];
}

// Per face and vertex, the padded-index steps from N to side1, side2 and the corner.
struct VertexSamples {
    int side1, side2, corner;
};
constexpr std::array<std::array<VertexSamples, 4>, 6> kSamples = [] {
    std::array<std::array<VertexSamples, 4>, 6> t{};
    for (int f = 0; f < 6; ++f)
        for (int v = 0; v < 4; ++v) {
            const FaceDef& face = kFaces[f];
            const int s1 = (face.corners[v][face.tangent1] ? 1 : -1) * kStride[face.tangent1];
            const int s2 = (face.corners[v][face.tangent2] ? 1 : -1) * kStride[face.tangent2];
            t[f][v] = {s1, s2, s1 + s2};
        }
    return t;
}();

// Occlusion level by opaque side1 (bit 0), side2 (bit 1) and corner (bit 2).
constexpr int kOcclusionLevel[8] = {3, 2, 2, 0, 2, 1, 1, 0};

// Writes quads into storage sized beforehand.
struct QuadWriter {
    TerrainVertex* vertex;
    uint32_t* index;
    uint32_t base = 0;

    explicit QuadWriter(MeshData& m) : vertex(m.vertices.data()), index(m.indices.data()) {}
    void add(const TerrainVertex (&v)[4], bool split_13, bool double_sided) {
        std::memcpy(vertex, v, sizeof v);
        vertex += 4;
        const uint32_t b = base;
        const uint32_t one_sided[2][6] = {{b, b + 1, b + 2, b, b + 2, b + 3}, {b + 1, b + 2, b + 3, b + 1, b + 3, b}};
        std::memcpy(index, one_sided[split_13], sizeof one_sided[0]);
        index += 6;
        if (double_sided) {
            const uint32_t back[6] = {b, b + 2, b + 1, b, b + 3, b + 2};
            std::memcpy(index, back, sizeof back);
            index += 6;
        }
        base += 4;
    }
};

struct Corner {
    float x, y, z;
};

// The working grids of one call, indexed like the padded grid.
struct Grids {
    const uint8_t* blocks;
    const uint8_t* opaque;  // 1 for an opaque cube
    const float* sky;    // zero in opaque cells
    const float* light;  // zero in opaque cells
};

struct CellContext {
    float X, Y, Z;  // world corner of the cell
    int c;          // padded index
    uint8_t block;
};

void mesh_torch(QuadWriter& w, const CellContext& cell, const Grids& g, uint32_t tile) {
    const uint32_t sky_b = light_byte(std::max(g.sky[cell.c], 0.5f));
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
        w.add(q, false, false);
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
        w.add(q, false, true);
    }
}

void mesh_cross(QuadWriter& w, const CellContext& cell, const Grids& g, uint32_t tile, bool sway) {
    static constexpr Corner kPlanes[2][4] = {
        {{0.15f, 0, 0.15f}, {0.85f, 0, 0.85f}, {0.85f, 1, 0.85f}, {0.15f, 1, 0.15f}},
        {{0.15f, 0, 0.85f}, {0.85f, 0, 0.15f}, {0.85f, 1, 0.15f}, {0.15f, 1, 0.85f}},
    };
    const uint32_t sky_b = light_byte(g.sky[cell.c]), block_b = light_byte(g.light[cell.c]);
    for (const auto& plane : kPlanes) {
        TerrainVertex q[4];
        for (int n = 0; n < 4; ++n) {
            const uint32_t flags = sway && n >= 2 ? kFlagSway : 0;
            q[n] = {{cell.X + plane[n].x, cell.Y + plane[n].y, cell.Z + plane[n].z},
                    {kQuadUv[n][0], kQuadUv[n][1]},
                    tile,
                    pack_light(sky_b, 255, 2, flags, block_b)};
        }
        w.add(q, false, true);
    }
}

void mesh_open_door(QuadWriter& w, const CellContext& cell, const Grids& g, uint32_t tile) {
    static constexpr Corner kPanel[4] = {{0.06f, 0, 0}, {0.06f, 0, 1}, {0.06f, 1, 1}, {0.06f, 1, 0}};
    const uint32_t word = pack_light(light_byte(g.sky[cell.c]), 255, 0, 0, light_byte(g.light[cell.c]));
    TerrainVertex q[4];
    for (int n = 0; n < 4; ++n)
        q[n] = {{cell.X + kPanel[n].x, cell.Y + kPanel[n].y, cell.Z + kPanel[n].z}, {kQuadUv[n][0], kQuadUv[n][1]}, tile, word};
    w.add(q, false, true);
}

// Bit f set when cube `b` at padded cell c shows face f.
uint8_t visible_faces(const Grids& g, int c, uint8_t b) {
    const uint8_t* o = g.opaque;
    if (o[c + 1] & o[c - 1] & o[c + kLayer] & o[c - kLayer] & o[c + kRow] & o[c - kRow]) return 0;
    uint8_t mask = 0;
    for (int f = 0; f < 6; ++f) {
        const int n = c + face_step(kFaces[f]);
        const uint8_t nb = g.blocks[n];
        if (o[n]) continue;
        if (b == kWater && nb == kWater) continue;
        if ((b == kGlass || b == kStainedGlass) && nb == b) continue;
        mask |= static_cast<uint8_t>(1u << f);
    }
    return mask;
}

void mesh_cube(QuadWriter& w, const CellContext& cell, const Grids& g, const KindTables& kinds, uint8_t faces) {
    const uint8_t b = cell.block;
    const float top = b == kWater && g.blocks[cell.c + kLayer] != kWater ? cell.Y + 1.0f - 0.12f : cell.Y + 1.0f;
    const uint8_t* opaque = g.opaque;
    for (int f = 0; f < 6; ++f) {
        if (!(faces >> f & 1)) continue;
        const FaceDef& face = kFaces[f];
        const int n = cell.c + face_step(face);
        const uint32_t face_bits = pack_light(0, 0, static_cast<uint32_t>(f), kinds.cube_flags[b], 0);
        const uint32_t tile = kinds.tiles[b][f];
        TerrainVertex q[4];
        int level[4];
        for (int v = 0; v < 4; ++v) {
            const VertexSamples& sm = kSamples[f][v];
            const int p1 = n + sm.side1, p2 = n + sm.side2, pc = n + sm.corner;
            const int shut1 = opaque[p1], shut2 = opaque[p2], shut_c = opaque[pc];
            level[v] = kOcclusionLevel[shut1 | shut2 << 1 | shut_c << 2];
            // Means over the open samples: an opaque cell's values are zero in these grids.
            const int count = 4 - opaque[n] - shut1 - shut2 - shut_c;
            const float sky_sum = 0.0f + g.sky[n] + g.sky[p1] + g.sky[p2] + g.sky[pc];
            const float light_sum = 0.0f + g.light[n] + g.light[p1] + g.light[p2] + g.light[pc];
            const uint32_t sky_b = light_byte(mean_of(sky_sum, count)), light_b = light_byte(mean_of(light_sum, count));
            const int* o = face.corners[v];
            q[v] = {{cell.X + static_cast<float>(o[0]), o[1] ? top : cell.Y, cell.Z + static_cast<float>(o[2])},
                    {kQuadUv[v][0], kQuadUv[v][1]},
                    tile,
                    face_bits | sky_b | uint32_t{kOcclusionByte[level[v]]} << 8 | light_b << 24};
        }
        w.add(q, level[0] + level[2] < level[1] + level[3], false);
    }
}

// One cell of the section that has something to draw.
struct DrawnCell {
    uint16_t n;      // index inside the section
    uint8_t faces;   // visible faces of a cube
};

}  // namespace

const std::array<uint8_t, 256>& light_emission_table() {
    static const std::array<uint8_t, 256> table = [] {
        std::array<uint8_t, 256> t{};
        for (const Emitter& e : kEmitters) t[to_byte(e.kind)] = e.level;
        return t;
    }();
    return table;
}

SectionMeshes mesh_section(const MeshJob& job) {
    const KindTables& kinds = kind_tables();
    // Positions come from the network: scale them in 64 bits.
    const int64_t base_x = int64_t{job.pos.x} * 16, base_y = int64_t{job.pos.y} * 16, base_z = int64_t{job.pos.z} * 16;
    const float* trans = base_x < -30499 ? kinds.reef_transmittance.data() : kinds.transmittance.data();

    std::vector<uint8_t> blocks(kPadCells), opaque(kPadCells);
    std::vector<float> sky(kPadCells), light(kPadCells, 0.0f);
    fill_padded(job, blocks.data());
    for (int c = 0; c < kPadCells; ++c) opaque[c] = kinds.opaque[blocks[c]];
    compute_sky(job, blocks.data(), trans, opaque.data(), sky.data());
    compute_block_light(job, kinds.opaque.data(), light.data());
    // Opaque cells never count in a vertex mean, and every shape other than a cube reads only its own
    // open cell: zeroing them here keeps the means free of tests.
    for (int c = 0; c < kPadCells; ++c) {
        const float keep = static_cast<float>(1 - opaque[c]);
        sky[c] *= keep;
        light[c] *= keep;
    }
    const Grids g{blocks.data(), opaque.data(), sky.data(), light.data()};

    // First what is drawn and how much, so that each mesh is allocated once.
    std::vector<DrawnCell> drawn;
    size_t quads[2] = {0, 0}, indices[2] = {0, 0};  // opaque, water
    for (int y = 0, n = 0; y < 16; ++y)
        for (int z = 0; z < 16; ++z)
            for (int x = 0; x < 16; ++x, ++n) {
                const int c = pad_index(x + 1, y + 1, z + 1);
                const uint8_t b = blocks[c];
                uint8_t faces = 0;
                switch (kinds.draw[b]) {
                    case Draw::Nothing: continue;
                    case Draw::Torch: quads[0] += 7, indices[0] += 5 * 6 + 2 * 12; break;
                    case Draw::Cross: quads[0] += 2, indices[0] += 2 * 12; break;
                    case Draw::DoorOpen: quads[0] += 1, indices[0] += 12; break;
                    case Draw::Cube: {
                        faces = visible_faces(g, c, b);
                        if (faces == 0) continue;
                        const int shown = std::popcount(faces);
                        quads[b == kWater] += shown;
                        indices[b == kWater] += 6 * shown;
                        break;
                    }
                }
                drawn.push_back({static_cast<uint16_t>(n), faces});
            }

    SectionMeshes out;
    out.opaque.vertices.resize(4 * quads[0]);
    out.opaque.indices.resize(indices[0]);
    out.water.vertices.resize(4 * quads[1]);
    out.water.indices.resize(indices[1]);
    QuadWriter solid(out.opaque), water(out.water);
    for (const DrawnCell& d : drawn) {
        const int x = d.n % 16, y = d.n / 256, z = d.n / 16 % 16;
        const int c = pad_index(x + 1, y + 1, z + 1);
        const uint8_t b = blocks[c];
        const CellContext cell{static_cast<float>(base_x + x), static_cast<float>(base_y + y), static_cast<float>(base_z + z),
                               c, b};
        switch (kinds.draw[b]) {
            case Draw::Torch: mesh_torch(solid, cell, g, kinds.tiles[b][2]); break;
            case Draw::Cross: mesh_cross(solid, cell, g, kinds.tiles[b][2], kinds.sway[b]); break;
            case Draw::DoorOpen: mesh_open_door(solid, cell, g, kinds.tiles[b][4]); break;
            case Draw::Cube: mesh_cube(b == kWater ? water : solid, cell, g, kinds, d.faces); break;
            case Draw::Nothing: break;
        }
    }
    return out;
}

}  // namespace quervel
