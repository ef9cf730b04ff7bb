// The six pieces of music, composed and rendered by the program, and which one fits the moment.
#pragma once
#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stop_token>

#include "client/audio/clip.h"
#include "client/game/game_session.h"

namespace quervel {

inline constexpr size_t kMusicPieces = 6;

// Filled slot by slot as the music thread finishes each piece; never emptied.
struct MusicStore {
    std::mutex mutex;
    bool broken = false;  // a holder failed under the lock; the store then holds nothing
    std::array<std::optional<Clip>, kMusicPieces> slots;
};

// The music's generator: the SplitMix64 finaliser chained on its own output, seeded per piece.
struct MusicRng {
    uint64_t state = 0;
    float next() {
        state = splitmix64_mix(state + 0x9e3779b97f4a7c15ull);
        return static_cast<float>(state >> 40) * 0x1p-24f;
    }
};
inline uint64_t music_seed(size_t piece) { return (static_cast<uint64_t>(piece) * 7919u) | 0x5eed0000ull; }

// One piece (0 to 5) at the rate; none when `stop` is asked first (it is checked once per bar)
// or the piece does not exist.
std::optional<Clip> render_piece(size_t piece, float rate, std::stop_token stop = {});

// The music thread's body: pieces 0 to 5 in order, each put in its slot the moment it is done.
void render_music(MusicStore& store, float rate, std::stop_token stop = {});

// The piece for a game frame: a boss fight, the realms far along x, underground, night, else day.
uint8_t choose_music(const GameSession& session, Instant now);

}  // namespace quervel
