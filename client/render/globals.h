// The uniform every shader reads, written once per frame; its layout is the shader's std140 block.
#pragma once
#include <array>
#include <cstddef>

#include "client/render/math.h"

namespace quervel {

struct Globals {
    Mat4 view_proj;
    Mat4 inv_view_proj;
    Vec4 cam;          // camera position, w animation time in seconds
    Vec4 sun;          // unit vector towards the sun, w daylight
    Vec4 sky_top;
    Vec4 sky_horizon;
    Vec4 sun_color;
    Vec4 fog;          // start, end, 1 under water, region 0 / 1 / 2
    Vec4 screen;       // width, height, rain 0..1, quality 0 / 1 / 2
    std::array<Mat4, 2> shadow_vp;
};

static_assert(sizeof(Globals) == 368);
static_assert(offsetof(Globals, view_proj) == 0);
static_assert(offsetof(Globals, inv_view_proj) == 64);
static_assert(offsetof(Globals, cam) == 128);
static_assert(offsetof(Globals, sun) == 144);
static_assert(offsetof(Globals, sky_top) == 160);
static_assert(offsetof(Globals, sky_horizon) == 176);
static_assert(offsetof(Globals, sun_color) == 192);
static_assert(offsetof(Globals, fog) == 208);
static_assert(offsetof(Globals, screen) == 224);
static_assert(offsetof(Globals, shadow_vp) == 240);

}  // namespace quervel
