// Message encoding and decoding throughput: a mixed play stream and section messages.
#include <benchmark/benchmark.h>

#include <vector>

#include "common/chunk.h"
#include "common/protocol/client_message.h"
#include "common/protocol/server_message.h"
#include "common/util/numeric.h"

namespace quervel {
namespace {

namespace sm = server_msg;
namespace cm = client_msg;

// Ground with stone, a few ores, dirt and grass under air.
Chunk ground_section() {
    Chunk c;
    // A fixed, nonzero seed: xorshift turns zero into zero forever, and a constant start gives the
    // same section on every run, so figures stay comparable.
    uint64_t rng = 0xC0FFEEu;
    for (int z = 0; z < 16; ++z)
        for (int x = 0; x < 16; ++x) {
            // The surface height stays between 6 and 10, which fits the 16-high section: x = 0, z
            // = 0 gives 6, while x = 3, z = 0 gives 6 + 9 % 5 = 10.
            const int top = 6 + (x * 3 + z * 5) % 5;
            for (int y = 0; y <= top; ++y) {
                rng = xorshift64(rng);
                // The tests run from the surface down, so their order matters. With top = 6, y = 6
                // is grass, y = 3 to 5 dirt, and y = 0 to 2 stone, or coal ore for about one draw
                // in 40. The generator advances for grass and dirt too, though they ignore the
                // draw.
                Block b = y == top ? Block::Grass : y >= top - 3 ? Block::Dirt : rng % 40 ? Block::Stone : Block::CoalOre;
                c.set(x, y, z, b);
            }
        }
    return c;
}

// What a player sees in a busy second: creatures and players moving, a few block
// changes, items, chat and the occasional inventory.
std::vector<ServerMessage> play_stream() {
    std::vector<ServerMessage> out;
    std::vector<Slot> inventory(36);
    inventory[0] = ItemStack{Block::IronPickaxe, 1, 120, 2};
    inventory[5] = ItemStack{Block::FriedEgg, 12, 0, 0};
    // One pass yields 356 messages: 300 moves, 25 block changes, 10 items spawned, 10 removed, 5
    // chats, 2 inventories and 4 time updates. Changing a modulus shifts this mix, and with it the
    // meaning of the throughput figures.
    for (uint32_t i = 0; i < 100; ++i) {
        const float f = static_cast<float>(i);
        out.push_back(sm::MobMoved{i, 10.5f + f, 64.0f, -3.25f * f, 0.1f * f});
        // The offset keeps these ids in 100 to 199, apart from the 0 to 99 used by the line above.
        out.push_back(sm::MobMoved{i + 100, -f, 70.0f, f, 1.0f});
        out.push_back(sm::PlayerMoved{2, f, 65.0f, f, 0.5f, -0.25f});
        if (i % 4 == 0) out.push_back(sm::BlockChange{{int32_t(i), 64, -int32_t(i)}, Block::Air});
        if (i % 10 == 0) out.push_back(sm::ItemSpawned{i, Block::Dirt, 1, f, 64.5f, f});
        // Removes the item spawned five rounds earlier: i = 15 names item 10. The smallest i to
        // get here is 5, so the unsigned subtraction cannot wrap.
        if (i % 10 == 5) out.push_back(sm::ItemRemoved{i - 5, 2u});
        if (i % 20 == 0) out.push_back(sm::Chat{"Zoé", "quelqu'un a du fer ?"});
        if (i % 50 == 0) out.push_back(sm::Inventory{inventory});
        if (i % 25 == 0) out.push_back(sm::SetTime{0.01f * f});
    }
    return out;
}

std::vector<ClientMessage> client_stream() {
    std::vector<ClientMessage> out;
    // One pass yields 140 messages: 100 moves, 20 broken blocks, 15 placed blocks and 5 chats. The
    // loop counter is signed so that -i is a valid negative coordinate.
    for (int i = 0; i < 100; ++i) {
        const float f = static_cast<float>(i);
        out.push_back(cm::Move{f, 64.0f, -f, 0.5f, 0.1f, false});
        if (i % 5 == 0) out.push_back(cm::BreakBlock{{i, 63, -i}, 0});
        if (i % 7 == 0) out.push_back(cm::PlaceBlock{{i, 64, -i}, 1});
        if (i % 20 == 0) out.push_back(cm::Chat{"bonjour à tous"});
    }
    return out;
}

// Times the encoder alone, since the messages are built by the caller before the loop starts. A
// single output buffer serves all messages: clearing it keeps its capacity, so once it has grown
// to the largest message the buffer needs no further allocation.
template <typename Message, typename Encode>
void run_encode(benchmark::State& state, const std::vector<Message>& messages, Encode encode) {
    std::vector<uint8_t> out;
    size_t bytes = 0;
    for (auto _ : state) {
        // Restarted on each pass, so after the loop it holds the size of one pass, which the
        // totals below multiply by the iteration count.
        bytes = 0;
        for (const auto& m : messages) {
            out.clear();
            encode(m, out);
            bytes += out.size();
            // Makes the buffer's address count as used, so the compiler cannot treat the encoded
            // result as dead.
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * messages.size()));
}

// Encodes every message once before the timed loop, each into its own body, then times only the
// decoding of those bodies. Encode and decode must therefore be a matching pair for the same
// message type.
template <typename Message, typename Encode, typename Decode>
void run_decode(benchmark::State& state, const std::vector<Message>& messages, Encode encode, Decode decode) {
    std::vector<std::vector<uint8_t>> bodies;
    size_t bytes = 0;
    for (const auto& m : messages) {
        bodies.emplace_back();
        encode(m, bodies.back());
        bytes += bodies.back().size();
    }
    for (auto _ : state) {
        for (const auto& b : bodies) {
            // The decoded value dies at the end of each round, so freeing what it owns is part of
            // the measured time.
            auto m = decode(b);
            benchmark::DoNotOptimize(m);
        }
    }
    // Counts encoded bytes, as run_encode does, so the two rates can be compared for the same
    // stream.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * messages.size()));
}

void BM_encode_server_message_mixed(benchmark::State& state) {
    // The temporary stream lives until run_encode returns, so passing it by reference is valid,
    // and it is complete before timing begins.
    run_encode(state, play_stream(), encode_server_message);
}
void BM_decode_server_message_mixed(benchmark::State& state) {
    run_decode(state, play_stream(), encode_server_message, decode_server_message);
}
void BM_encode_client_message_mixed(benchmark::State& state) {
    run_encode(state, client_stream(), encode_client_message);
}
void BM_decode_client_message_mixed(benchmark::State& state) {
    run_decode(state, client_stream(), encode_client_message, decode_client_message);
}

// The section is encoded here, outside the timed loop. The ChunkData benchmarks thus measure the
// message that carries the encoded section, not encode_chunk itself. With one message in the
// vector, items per second equals messages per second.
std::vector<ServerMessage> section_messages(const Chunk& c) {
    return {sm::ChunkData{{3, 4, -7}, encode_chunk(c)}};
}

// The counterpart to ground_section: each block is drawn separately from eight values, 0 to 7, so
// there are no layers and few runs of equal blocks.
Chunk noisy_section() {
    Chunk c;
    uint64_t rng = 0x9E3779B97F4A7C15ull;
    for (Block& b : c.blocks) {
        rng = xorshift64(rng);
        b = static_cast<Block>(rng % 8);
    }
    return c;
}

void BM_encode_server_message_ChunkData_ground(benchmark::State& state) {
    run_encode(state, section_messages(ground_section()), encode_server_message);
}
void BM_decode_server_message_ChunkData_ground(benchmark::State& state) {
    run_decode(state, section_messages(ground_section()), encode_server_message, decode_server_message);
}
void BM_encode_server_message_ChunkData_noisy(benchmark::State& state) {
    run_encode(state, section_messages(noisy_section()), encode_server_message);
}
void BM_decode_server_message_ChunkData_noisy(benchmark::State& state) {
    run_decode(state, section_messages(noisy_section()), encode_server_message, decode_server_message);
}

BENCHMARK(BM_encode_server_message_mixed);
BENCHMARK(BM_decode_server_message_mixed);
BENCHMARK(BM_encode_client_message_mixed);
BENCHMARK(BM_decode_client_message_mixed);
BENCHMARK(BM_encode_server_message_ChunkData_ground);
BENCHMARK(BM_decode_server_message_ChunkData_ground);
BENCHMARK(BM_encode_server_message_ChunkData_noisy);
BENCHMARK(BM_decode_server_message_ChunkData_noisy);

}  // namespace
}  // namespace quervel
