// The CPU side of a frame over many loaded sections, and whole frames at 1280 × 720 on the
// headless device, at each quality.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>

#include "client/gpu/context.h"
#include "client/mesh/mesher.h"
#include "client/render/frame.h"
#include "client/render/renderer.h"
#include "common/worldgen/generate.h"

namespace quervel {
namespace {

// An empty renderer is the sign that no device could be made; the benchmarks test it before
// touching the device. The renderer is declared after the device so that it is destroyed first.
struct Gpu {
    gpu::Device device;
    std::optional<Renderer> renderer;
};

// One device and renderer for the whole run; none when no GL 4.5 context can be made.
Gpu& shared_gpu() {
    // The lambda runs on the first call only. A failure is kept as well: later calls get the same
    // empty renderer, with neither a new attempt nor a second error line.
    static Gpu gpu = [] {
        Gpu g;
        auto made = gpu::create_headless_device();
        if (!made) {
            std::fprintf(stderr, "pas de contexte OpenGL 4.5 : %s\n", made.error().c_str());
            return g;
        }
        g.device = *made;
        // The colour format given here must match that of the texture render_frame_bench draws
        // into.
        g.renderer.emplace(create_renderer(g.device, g.device.queue(), gpu::TextureFormat::Rgba8UnormSrgb));
        return g;
    }();
    return gpu;
}

// Everything except the eye position is constant, time included, so each iteration plans or draws
// the same view.
FrameInputs frame_at(Vec3 eye) {
    FrameInputs in;
    in.camera = eye;
    in.yaw = 0.6f;
    in.pitch = -0.2f;
    in.time_of_day = 0.4f;
    in.time = 3.0f;
    in.view_distance = 8;
    return in;
}

// `count` sections in a block around the origin, all sharing one small mesh: culling and sorting
// only read positions.
void plan_frame_bench(benchmark::State& state, size_t count) {
    Gpu& gpu = shared_gpu();
    if (!gpu.renderer) return state.SkipWithError("pas de GPU");
    MeshData quad;
    // The two bits of k pick the corner: k = 0, 1, 2, 3 gives (0, 0), (1, 0), (0, 1), (1, 1) in x
    // and z, a flat square at height 0.
    for (int k = 0; k < 4; ++k) quad.vertices.push_back({{float(k & 1), 0, float(k >> 1)}, {0, 0}, 1, 0});
    // Two triangles that share the edge between corners 1 and 2.
    quad.indices = {0, 1, 2, 2, 1, 3};
    const GpuMesh mesh = *create_mesh_buffers(gpu.device, quad);
    ChunkMeshMap meshes;
    // Side of the square of columns, rounded up so that there is room for the requested count:
    // 1000 gives the root of 83.3, so 10, and 10000 gives the root of 833.3, so 29.
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count) / 12.0)));
    // The size is tested in all three loops, so filling stops at exactly the requested count, even
    // in the middle of a column. Subtracting half the side centres the block: a side of 10 covers
    // x from -5 to 4.
    for (int x = 0; x < side && meshes.size() < count; ++x)
        for (int z = 0; z < side && meshes.size() < count; ++z)
            for (int y = kMinChunkY; y <= kMaxChunkY && meshes.size() < count; ++y)
                meshes.emplace(ChunkPos{x - side / 2, y, z - side / 2}, ChunkMeshPair{mesh, std::nullopt});
    Renderer& r = *gpu.renderer;
    const FrameInputs in = frame_at({0, 70, 0});
    size_t visible = 0;
    for (auto _ : state) {
        // The timed part is the plan plus the buffer writes that hand it to the GPU: the globals,
        // then one matrix for each of the two shadow cascades. Nothing is drawn.
        FramePlan plan = plan_frame(meshes, 2, 1280, 720, in);
        r.queue.write_buffer(r.globals_buffer, 0, gpu::object_bytes(plan.globals));
        for (int k = 0; k < 2; ++k) r.queue.write_buffer(r.cascade_buffers[k], 0, gpu::object_bytes(plan.globals.shadow_vp[k]));
        // Inputs do not change between iterations, so the value left by the last one stands for
        // all of them.
        visible = plan.visible.size();
        benchmark::DoNotOptimize(plan);
    }
    state.counters["visible"] = static_cast<double>(visible);
}
void BM_plan_frame_1000Sections(benchmark::State& state) { plan_frame_bench(state, 1000); }
void BM_plan_frame_10000Sections(benchmark::State& state) { plan_frame_bench(state, 10000); }
BENCHMARK(BM_plan_frame_1000Sections)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_plan_frame_10000Sections)->Unit(benchmark::kMicrosecond);

// A generated world around the spawn point, meshed by the section mesher, view distance 8.
Vec3 load_world(Renderer& r) {
    // The world is built and uploaded on the first call only; later calls just return the eye and
    // ignore their argument. This works because all callers pass the renderer of shared_gpu, which
    // keeps the uploaded meshes.
    static Vec3 eye = [&] {
        const WorldGen gen = worldgen_new(42);
        const SpawnPoint spawn = find_spawn_point(gen);
        // Floor rather than a plain cast, which would round towards zero: x = -5 lies in section
        // -1, not 0.
        const int cx = static_cast<int>(std::floor(spawn.x / 16)), cz = static_cast<int>(std::floor(spawn.z / 16));
        constexpr int reach = 8;
        std::map<ChunkPos, SharedSection> sections;
        // Generates one section more on each side than is meshed, 19 by 19 columns for 17 by 17,
        // so that sections at the border still have their horizontal neighbours.
        for (int x = cx - reach - 1; x <= cx + reach + 1; ++x)
            for (int z = cz - reach - 1; z <= cz + reach + 1; ++z)
                for (int y = kMinChunkY; y <= kMaxChunkY; ++y)
                    sections[{x, y, z}] = std::make_shared<DecodedChunk>(generate_chunk(gen, {x, y, z}));
        // Null for a position that was not generated, which happens directly below the lowest
        // layer and above the highest.
        auto at = [&](int x, int y, int z) -> SharedSection {
            auto it = sections.find({x, y, z});
            return it == sections.end() ? nullptr : it->second;
        };
        for (int x = cx - reach; x <= cx + reach; ++x)
            for (int z = cz - reach; z <= cz + reach; ++z)
                for (int y = kMinChunkY; y <= kMaxChunkY; ++y) {
                    MeshJob job;
                    job.pos = {x, y, z};
                    // Fills the 27 slots of the 3 by 3 by 3 cube around the section, the section
                    // itself included at offset 0, 0, 0.
                    for (int dx = -1; dx <= 1; ++dx)
                        for (int dy = -1; dy <= 1; ++dy)
                            for (int dz = -1; dz <= 1; ++dz) job.neighbours[neighbour_index(dx, dy, dz)] = at(x + dx, y + dy, z + dz);
                    // Starts two layers up because the neighbours already hold layer y + 1. The
                    // levels go in from the lowest to the highest, each with its 3 by 3 sections,
                    // and the list stays empty for the top two layers.
                    for (int level = y + 2; level <= kMaxChunkY; ++level) {
                        std::array<SharedSection, 9> above{};
                        for (int dx = -1; dx <= 1; ++dx)
                            for (int dz = -1; dz <= 1; ++dz) above[level_index(dx, dz)] = at(x + dx, level, z + dz);
                        job.above.push_back(above);
                    }
                    SectionMeshes meshes = mesh_section(job);
                    upload_chunk_mesh(r, job.pos, std::move(meshes.opaque), std::move(meshes.water));
                }
        return Vec3{spawn.x, spawn.y + 1.62f, spawn.z};
    }();
    return eye;
}

void render_frame_bench(benchmark::State& state, uint8_t quality) {
    Gpu& gpu = shared_gpu();
    if (!gpu.renderer) return state.SkipWithError("pas de GPU");
    Renderer& r = *gpu.renderer;
    const Vec3 eye = load_world(r);
    // Set on each run, since the renderer is shared and still has the quality of the benchmark
    // before.
    r.quality = quality;
    gpu::Texture target = gpu.device.create_texture({.label = "capture",
                                                     .width = 1280,
                                                     .height = 720,
                                                     .format = gpu::TextureFormat::Rgba8UnormSrgb,
                                                     .usage = gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::CopySrc});
    const gpu::TextureView view = gpu.device.default_view(target);
    const FrameInputs in = frame_at(eye);
    for (auto _ : state) {
        (void)render_frame(r, view, 1280, 720, in);
        (void)gpu.device.poll_wait();  // the frame is done only when the GPU is
    }
    // Counts all sections the renderer holds, not those visible from the eye.
    state.counters["sections"] = static_cast<double>(r.chunk_meshes.size());
}
void BM_render_frame_Quality0(benchmark::State& state) { render_frame_bench(state, 0); }
void BM_render_frame_Quality1(benchmark::State& state) { render_frame_bench(state, 1); }
void BM_render_frame_Quality2(benchmark::State& state) { render_frame_bench(state, 2); }
// Wall-clock time is the measure here because the thread spends part of each frame waiting for the
// GPU, which CPU time would leave out.
BENCHMARK(BM_render_frame_Quality0)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_render_frame_Quality1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_render_frame_Quality2)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace
}  // namespace quervel
