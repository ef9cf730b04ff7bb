// Small single-precision vectors and column-major 4 x 4 matrices, as the shaders store them.
#pragma once
#include <array>
#include <cmath>

namespace quervel {

struct Vec3 {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    friend constexpr Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend constexpr Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend constexpr Vec3 operator-(Vec3 a) { return {-a.x, -a.y, -a.z}; }
    friend constexpr Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
    friend constexpr bool operator==(Vec3, Vec3) = default;
};

struct Vec4 {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
    friend constexpr bool operator==(Vec4, Vec4) = default;
};

constexpr Vec4 vec4(Vec3 v, float w) { return {v.x, v.y, v.z, w}; }
constexpr float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
constexpr Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline float length(Vec3 v) { return std::sqrt(dot(v, v)); }
inline Vec3 normalize(Vec3 v) { return v * (1.0f / length(v)); }
constexpr float mix(float a, float b, float t) { return a + (b - a) * t; }
constexpr Vec3 mix(Vec3 a, Vec3 b, float t) { return {mix(a.x, b.x, t), mix(a.y, b.y, t), mix(a.z, b.z, t)}; }

// u²(3 − 2u) with u = clamp((x − e0)/(e1 − e0), 0, 1); falling edges (e0 > e1) are meant.
constexpr float smoothstep(float e0, float e1, float x) {
    float u = (x - e0) / (e1 - e0);
    u = u < 0.0f ? 0.0f : (u > 1.0f ? 1.0f : u);
    return u * u * (3.0f - 2.0f * u);
}

// m[c * 4 + r] is row r of column c.
struct Mat4 {
    std::array<float, 16> m{};
    static constexpr Mat4 identity() { return {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}; }
    constexpr float at(int row, int col) const { return m[col * 4 + row]; }
    constexpr float& at(int row, int col) { return m[col * 4 + row]; }
    // The i-th components of the four columns.
    constexpr Vec4 row(int i) const { return {at(i, 0), at(i, 1), at(i, 2), at(i, 3)}; }
    friend constexpr bool operator==(const Mat4&, const Mat4&) = default;
};

constexpr Mat4 operator*(const Mat4& a, const Mat4& b) {
    Mat4 out;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k) s += a.at(r, k) * b.at(k, c);
            out.at(r, c) = s;
        }
    return out;
}

constexpr Vec4 operator*(const Mat4& a, Vec4 v) {
    const float in[4] = {v.x, v.y, v.z, v.w};
    float out[4] = {};
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k) out[r] += a.at(r, k) * in[k];
    return {out[0], out[1], out[2], out[3]};
}

// The general inverse by cofactors; a singular matrix gives non-finite entries.
Mat4 inverse(const Mat4& a);

}  // namespace quervel
