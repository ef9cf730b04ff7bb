// Arithmetic helpers that the game rules rely on: saturating casts, floor division,
// wrapping arithmetic, the shared generators and the shortest float text.
#pragma once
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace quervel {

// Float to integer with saturation at the type's bounds; NaN gives 0.
template <typename Int, typename Float>
constexpr Int saturating_cast(Float v) {
    static_assert(std::is_integral_v<Int> && std::is_floating_point_v<Float>);
    if (v != v) return 0;
    if (v <= static_cast<Float>(std::numeric_limits<Int>::min())) return std::numeric_limits<Int>::min();
    if (v >= static_cast<Float>(std::numeric_limits<Int>::max())) return std::numeric_limits<Int>::max();
    return static_cast<Int>(v);
}

// Floor division and modulo for signed integers (the modulo is never negative for b > 0).
constexpr int32_t floor_div(int32_t a, int32_t b) {
    int32_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}
constexpr int64_t floor_div(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}
constexpr int32_t floor_mod(int32_t a, int32_t b) { return a - floor_div(a, b) * b; }
constexpr int64_t floor_mod(int64_t a, int64_t b) { return a - floor_div(a, b) * b; }

// Wrapping 32-bit arithmetic, done on unsigned values.
constexpr int32_t wrap_add(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
constexpr int32_t wrap_sub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
constexpr int32_t wrap_mul(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

// The SplitMix64 finaliser (the published constants).
constexpr uint64_t splitmix64_mix(uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// The SplitMix64 generator: advance by the golden gamma, then finalise.
struct SplitMix64 {
    uint64_t state = 0;
    constexpr uint64_t next() {
        state += 0x9E3779B97F4A7C15ull;
        return splitmix64_mix(state);
    }
};

// One xorshift64 step (shifts 13, 7, 17).
constexpr uint64_t xorshift64(uint64_t x) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    return x;
}

// `steps` xorshift64 steps at once. The step is linear over bits, so 2^k steps are one 64×64
// bit matrix, held as the images of the 64 single bits; the table holds 2^0 .. 2^63 steps.
inline uint64_t xorshift64_jump(uint64_t x, uint64_t steps) {
    using Matrix = std::array<uint64_t, 64>;
    auto apply = [](const Matrix& m, uint64_t v) {
        uint64_t r = 0;
        for (size_t bit = 0; v; ++bit, v >>= 1)
            if (v & 1) r ^= m[bit];
        return r;
    };
    static const std::array<Matrix, 64> powers = [&] {
        std::array<Matrix, 64> p{};
        for (size_t bit = 0; bit < 64; ++bit) p[0][bit] = xorshift64(uint64_t{1} << bit);
        for (size_t k = 1; k < 64; ++k)
            for (size_t bit = 0; bit < 64; ++bit) p[k][bit] = apply(p[k - 1], p[k - 1][bit]);
        return p;
    }();
    for (size_t k = 0; steps; ++k, steps >>= 1)
        if (steps & 1) x = apply(powers[k], x);
    return x;
}

// The shortest decimal text that reads back as the same float, never with an exponent.
inline std::string float_text(float v) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    if (ec != std::errc{}) return "0";
    return std::string(buf, end);
}

// Number parsing for the text files: one optional leading '+', the whole token must parse.
template <typename T>
std::optional<T> parse_number(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && (text.front() == '+' || text.front() == '-')) return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    T value{};
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || ptr != text.data() + text.size()) return std::nullopt;
    if constexpr (std::is_floating_point_v<T>) {
        if (!std::isfinite(value)) return std::nullopt;
    }
    return value;
}

// A whole decimal number with an optional sign, whatever its size: a word the number rules
// skip only because it is out of range, where skipping it would let the next number take its field.
inline bool integer_word(std::string_view word) {
    if (!word.empty() && (word.front() == '+' || word.front() == '-')) word.remove_prefix(1);
    return !word.empty() && std::ranges::all_of(word, [](char c) { return c >= '0' && c <= '9'; });
}

// A float of the text files: none when the token is not a number; a number that is not finite
// (an infinity, NaN, or beyond the float range either way) reads as `fallback`.
inline std::optional<float> parse_float_or(std::string_view text, float fallback) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && (text.front() == '+' || text.front() == '-')) return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    float value = 0.0f;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ptr != text.data() + text.size()) return std::nullopt;
    if (ec == std::errc::result_out_of_range) return fallback;
    if (ec != std::errc{}) return std::nullopt;
    return std::isfinite(value) ? value : fallback;
}

// ASCII white space as the text formats tokenise it (CR included).
constexpr bool is_ascii_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

inline std::string_view trim_ascii(std::string_view s) {
    while (!s.empty() && is_ascii_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_ascii_space(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace quervel
