// Test helpers for vertex lists: bounds of a run of vertices, and which way its triangles face.
#pragma once
#include <algorithm>
#include <array>
#include <cstddef>
#include <span>

#include "client/render/vertex.h"

namespace quervel::testing {

struct Bounds {
    std::array<float, 3> lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    float centre(int axis) const { return (lo[axis] + hi[axis]) / 2; }
    float extent(int axis) const { return hi[axis] - lo[axis]; }
};

template <typename V>
Bounds bounds_of(std::span<const V> vertices) {
    Bounds b;
    for (const V& v : vertices)
        for (int k = 0; k < 3; ++k) {
            b.lo[k] = std::min(b.lo[k], v.pos[k]);
            b.hi[k] = std::max(b.hi[k], v.pos[k]);
        }
    return b;
}

// The unnormalised normal of triangle (a, b, c) taken counter-clockwise.
template <typename V>
std::array<float, 3> triangle_normal(const V& a, const V& b, const V& c) {
    const float u[3] = {b.pos[0] - a.pos[0], b.pos[1] - a.pos[1], b.pos[2] - a.pos[2]};
    const float w[3] = {c.pos[0] - a.pos[0], c.pos[1] - a.pos[1], c.pos[2] - a.pos[2]};
    return {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
}

// Whether every triangle of a closed convex run faces away from the run's centre.
template <typename V>
bool faces_outward(std::span<const V> vertices) {
    const Bounds b = bounds_of(vertices);
    for (size_t i = 0; i + 2 < vertices.size(); i += 3) {
        const auto n = triangle_normal(vertices[i], vertices[i + 1], vertices[i + 2]);
        float out = 0;
        for (int k = 0; k < 3; ++k) {
            const float mid = (vertices[i].pos[k] + vertices[i + 1].pos[k] + vertices[i + 2].pos[k]) / 3;
            out += n[k] * (mid - b.centre(k));
        }
        if (!(out > 0)) return false;
    }
    return true;
}

}  // namespace quervel::testing
