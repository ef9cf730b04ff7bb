// Every shader of the client. The loader puts "#version 450 core", STAGE_VERTEX or STAGE_FRAGMENT
// and ENTRY_<entry point> in front, so each stage compiles only its own main.
// Bind-group entry (group g, binding b) sits at GL binding point 4g + b; a sampler shares the unit
// of the texture it filters, since GLSL samples through combined units.

layout(std140, binding = 0) uniform Globals {
    mat4 view_proj;
    mat4 inv_view_proj;
    vec4 cam;          // xyz camera, w animation time
    vec4 sun;          // xyz towards the sun, w daylight
    vec4 sky_top;
    vec4 sky_horizon;
    vec4 sun_color;
    vec4 fog;          // start, end, under water, region
    vec4 screen;       // width, height, rain, quality
    mat4 shadow_vp[2];
} g;

layout(binding = 4) uniform sampler2DArray blocks;             // group 1: 0 blocks, 1 blocks_sampler
layout(binding = 8) uniform sampler2DArrayShadow shadow_map;   // group 2: 0 shadow_map, 1 shadow_sampler
layout(std140, binding = 10) uniform Cascade {                 // group 2: 2 cascade_vp
    mat4 cascade_vp;
};
layout(binding = 12) uniform sampler2D scene_color;            // group 3: 0, integer loads
layout(binding = 13) uniform sampler2D scene_depth;            // group 3: 1, integer loads
layout(binding = 14) uniform sampler2D hdr;                    // group 3: 2 hdr, 3 hdr_sampler

#ifdef STAGE_VERTEX
#define VARYING out
#else
#define VARYING in
#endif

// ---- shared functions ----

// GLSL leaves smoothstep undefined when e0 >= e1; the falling form is wanted here.
float smooth_step(float e0, float e1, float x) {
    float u = clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return u * u * (3.0 - 2.0 * u);
}

// pow of a negative base is NaN on some GPUs; every base below is meant to be non-negative.
float spow(float x, float y) { return pow(max(x, 0.0), y); }

vec3 normal_of(uint face) {
    if (face == 0u) return vec3(1.0, 0.0, 0.0);
    if (face == 1u) return vec3(-1.0, 0.0, 0.0);
    if (face == 2u) return vec3(0.0, 1.0, 0.0);
    if (face == 3u) return vec3(0.0, -1.0, 0.0);
    if (face == 4u) return vec3(0.0, 0.0, 1.0);
    return vec3(0.0, 0.0, -1.0);
}

vec3 sky_color(vec3 dir) {
    float h = clamp(dir.y, -1.0, 1.0);
    float t = spow(clamp(1.0 - max(h, 0.0), 0.0, 1.0), 2.5);
    vec3 c = mix(g.sky_top.rgb, g.sky_horizon.rgb, t);
    c += g.sun_color.rgb * spow(max(dot(dir, g.sun.xyz), 0.0), 8.0) * 0.35 * (1.0 - abs(h));
    return c;
}

vec3 underwater_tint() {
    if (g.fog.w > 1.5) return vec3(0.03, 0.2, 0.3);
    return vec3(0.06, 0.18, 0.36) * (0.3 + 0.7 * g.sun.w);
}

vec3 apply_fog(vec3 color, vec3 world) {
    float d = distance(world, g.cam.xyz);
    if (g.fog.z > 0.5) {
        float reach = g.fog.w > 1.5 ? 55.0 : 14.0;  // the reef's water is clear
        return mix(color, underwater_tint(), clamp(d / reach, 0.0, 1.0));
    }
    float f = spow(smooth_step(g.fog.x, g.fog.y, d), 1.6);
    vec3 dir = normalize(world - g.cam.xyz);
    return mix(color, sky_color(vec3(dir.x, max(dir.y, 0.0) * 0.4, dir.z)), f);
}

// One comparison tap; explicit zero gradients keep it valid in non-uniform control flow.
float shadow_tap(vec2 uv, float layer, float depth) {
    return textureGrad(shadow_map, vec4(uv, layer, depth), vec2(0.0), vec2(0.0));
}

float sun_visibility(vec3 world, vec3 n) {
    if (g.sun.y < -0.02) return 0.0;
    float quality = g.screen.w;
    if (quality < 0.5) return 1.0;
    vec4 near = g.shadow_vp[0] * vec4(world + n * 0.04, 1.0);
    vec2 uv = near.xy * vec2(0.5, -0.5) + 0.5;
    float depth = near.z;
    float layer = 0.0;
    bool far_used = false;
    bool medium = quality < 1.5;
    if (!medium && (uv.x < 0.01 || uv.x > 0.99 || uv.y < 0.01 || uv.y > 0.99)) {
        vec4 far = g.shadow_vp[1] * vec4(world + n * 0.14, 1.0);
        uv = far.xy * vec2(0.5, -0.5) + 0.5;
        depth = far.z;
        layer = 1.0;
        far_used = true;
    }
    float spread = 1.0 / 2048.0;
    float sum = shadow_tap(uv, layer, depth);
    for (int k = 0; k < 4; ++k) {
        float a = float(k) * 1.5708 + 0.6;
        sum += shadow_tap(uv + vec2(cos(a), sin(a)) * spread * 1.4, layer, depth);
    }
    float edge = 2.0 * max(abs(uv.x - 0.5), abs(uv.y - 0.5));
    float fade = (far_used || medium) ? smooth_step(0.8, 1.0, edge) : 0.0;
    return mix(sum / 5.0, 1.0, fade);
}

vec3 lighting(float sky, float ao, vec3 n, bool emissive, bool sway, float sun_vis) {
    if (emissive) return vec3(1.9, 1.7, 1.3);
    float sun_up = smooth_step(-0.02, 0.1, g.sun.y);
    float ndl = max(dot(n, g.sun.xyz), 0.0);
    if (sway) ndl = 0.3 + 0.7 * ndl;  // leaves let some light through
    vec3 sun_light = g.sun_color.rgb * ndl * sun_vis * sun_up * 1.35;
    float up = n.y * 0.5 + 0.5;
    float grey = dot(g.sky_horizon.rgb, vec3(0.33));
    vec3 sky_glow = mix(mix(g.sky_top.rgb, g.sky_horizon.rgb, 0.6), vec3(grey), 0.55);
    vec3 hemi = mix(vec3(0.30, 0.27, 0.22), sky_glow * 1.3, up);
    vec3 moon = vec3(0.10, 0.13, 0.24) * (0.45 + 0.55 * max(dot(n, -g.sun.xyz), 0.0));
    vec3 ambient = mix(moon, hemi, g.sun.w);
    vec3 lit = (ambient * ao + sun_light * mix(1.0, ao, 0.5)) * spow(sky, 1.5);
    return max(lit, vec3(0.07, 0.07, 0.09) * ao);
}

vec3 torch_glow(float level, float ao) {
    // Cold crystal light in the pale lands, warm elsewhere.
    vec3 tint = mix(vec3(1.0, 0.66, 0.34), vec3(0.45, 0.85, 1.0), min(g.fog.w, 1.0));
    return tint * spow(level, 2.4) * 1.7 * ao;
}

vec3 animated(vec3 p, uint flags) {
    float t = g.cam.w;
    if ((flags & 1u) != 0u) {
        float w = sin(1.7 * t + 0.8 * p.x + 0.6 * p.z + 0.3 * p.y);
        p.x += 0.035 * w;
        p.z += 0.035 * cos(1.3 * t + 0.5 * p.x + 0.9 * p.z);
    }
    if ((flags & 2u) != 0u && fract(p.y) > 0.5) {
        p.y += 0.03 * sin(1.4 * t + 0.9 * p.x) + 0.03 * cos(1.1 * t + 0.7 * p.z) - 0.03;
    }
    return p;
}

float hash2(vec2 p) { return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453); }
float hash3(vec3 p) { return fract(sin(dot(p, vec3(127.1, 311.7, 74.7))) * 43758.5453); }

float value_noise(vec2 p) {
    vec2 c = floor(p);
    vec2 f = fract(p);
    vec2 u = f * f * (3.0 - 2.0 * f);
    float a = hash2(c);
    float b = hash2(c + vec2(1.0, 0.0));
    float d = hash2(c + vec2(0.0, 1.0));
    float e = hash2(c + vec2(1.0, 1.0));
    return mix(mix(a, b, u.x), mix(d, e, u.x), u.y);
}

float fbm(vec2 p, int octaves) {
    float sum = 0.0;
    float amplitude = 0.5;
    for (int i = 0; i < octaves; ++i) {
        sum += value_noise(p) * amplitude;
        amplitude *= 0.5;
        p = p * 2.03 + vec2(17.3, 9.1);
    }
    return sum;
}

// ---- inter-stage records ----

#if defined(ENTRY_vs_terrain) || defined(ENTRY_fs_terrain) || defined(ENTRY_fs_water)
layout(location = 0) VARYING vec2 t_uv;
layout(location = 1) flat VARYING uint t_layer;
layout(location = 2) flat VARYING uint t_face;
layout(location = 3) flat VARYING uint t_flags;
layout(location = 4) VARYING float t_sky;
layout(location = 5) VARYING float t_ao;
layout(location = 6) VARYING vec3 t_world;
layout(location = 7) VARYING float t_torch;
#endif

#if defined(ENTRY_vs_shadow) || defined(ENTRY_fs_shadow)
layout(location = 0) VARYING vec2 s_uv;
layout(location = 1) flat VARYING uint s_layer;
#endif

#if defined(ENTRY_vs_sky) || defined(ENTRY_fs_sky) || defined(ENTRY_fs_post)
layout(location = 0) VARYING vec2 v_ndc;
#endif

#if defined(ENTRY_vs_color) || defined(ENTRY_fs_color) || defined(ENTRY_fs_line)
layout(location = 0) VARYING vec4 c_color;
layout(location = 1) VARYING vec3 c_world;
#endif

#if defined(ENTRY_vs_ui) || defined(ENTRY_fs_ui)
layout(location = 0) VARYING vec2 u_uv;
layout(location = 1) flat VARYING int u_layer;
layout(location = 2) VARYING vec4 u_color;
#endif

#ifdef STAGE_FRAGMENT
layout(location = 0) out vec4 out_color;
#endif

// ---- terrain ----

#if defined(ENTRY_vs_terrain) || defined(ENTRY_vs_shadow)
layout(location = 0) in vec3 in_pos;
layout(location = 1) in vec2 in_uv;
layout(location = 2) in uint in_layer;
layout(location = 3) in uint in_light;
#endif

#ifdef ENTRY_vs_terrain
void main() {
    uint flags = (in_light >> 19) & 31u;
    vec3 p = animated(in_pos, flags);
    gl_Position = g.view_proj * vec4(p, 1.0);
    t_uv = in_uv;
    t_layer = in_layer;
    t_face = (in_light >> 16) & 7u;
    t_flags = flags;
    t_sky = float(in_light & 255u) / 255.0;
    t_ao = float((in_light >> 8) & 255u) / 255.0;
    t_world = p;
    t_torch = float(in_light >> 24) / 255.0;
}
#endif

#ifdef ENTRY_fs_terrain
void main() {
    vec4 texel = texture(blocks, vec3(t_uv, float(t_layer)));
    if (texel.a < 0.5) discard;
    vec3 n = normal_of(t_face);
    float patches = fbm(t_world.xz / 22.0, 3);
    vec3 tint = mix(vec3(1.10, 1.04, 0.84), vec3(0.86, 1.0, 1.02), smooth_step(0.25, 0.7, patches));
    // The block behind the face, so a whole block shares one shade.
    float cell = hash2(floor(t_world.xz - n.xz * 0.5) + floor(t_world.y - n.y * 0.5) * 7.0);
    vec3 albedo = texel.rgb * tint * (0.94 + 0.12 * cell);
    vec3 light = lighting(t_sky, t_ao, n, (t_flags & 4u) != 0u, (t_flags & 1u) != 0u, sun_visibility(t_world, n)) +
                 torch_glow(t_torch, t_ao);
    out_color = vec4(apply_fog(albedo * light, t_world), 1.0);
}
#endif

// ---- water: drawn over copies of the opaque scene ----

#ifdef ENTRY_fs_water
float water_height(vec2 p) {
    float t = g.cam.w;
    return value_noise(0.55 * p + vec2(0.22 * t, 0.13 * t)) + 0.5 * value_noise(1.3 * p - vec2(0.27 * t, -0.19 * t));
}

vec3 water_normal(vec2 p, float dist) {
    float e = 0.15;
    float h = water_height(p);
    vec2 slope = vec2(water_height(p + vec2(e, 0.0)) - h, water_height(p + vec2(0.0, e)) - h) / e;
    float k = 0.16 / (1.0 + 0.035 * dist);  // ripples flatten with distance
    return normalize(vec3(-slope.x * k, 1.0, -slope.y * k));
}

vec3 world_at(vec2 pixel, float depth) {
    vec2 uv = pixel / g.screen.xy;
    vec4 p = g.inv_view_proj * vec4(2.0 * uv.x - 1.0, 1.0 - 2.0 * uv.y, depth, 1.0);
    return p.xyz / p.w;
}

void main() {
    float t = g.cam.w;
    vec3 to_cam = g.cam.xyz - t_world;
    float dist = length(to_cam);
    vec3 v = to_cam / dist;
    bool top = t_face == 2u;
    bool above = g.fog.z < 0.5;
    vec3 n = top ? water_normal(t_world.xz, dist) : normal_of(t_face);

    ivec2 size = ivec2(g.screen.xy);
    ivec2 here = ivec2(gl_FragCoord.xy);
    ivec2 bent = clamp(here + ivec2(vec2(n.x, n.z) * 90.0 / (1.0 + 0.12 * dist)), ivec2(0), size - 1);
    // Only refract towards something behind the water, never towards what stands in front of it.
    ivec2 pixel = texelFetch(scene_depth, bent, 0).r >= gl_FragCoord.z ? bent : here;
    vec3 behind = world_at(vec2(pixel) + 0.5, texelFetch(scene_depth, pixel, 0).r);
    float thickness = min(distance(behind, t_world), 80.0);

    float sun_vis = sun_visibility(t_world, vec3(0.0, 1.0, 0.0));
    vec3 light = lighting(t_sky, 1.0, vec3(0.0, 1.0, 0.0), false, false, sun_vis) + torch_glow(t_torch, 1.0);
    vec3 c = texelFetch(scene_color, pixel, 0).rgb;
    if (above) {
        // Red is absorbed first, then the water's own colour fills in.
        c = c * exp(-vec3(0.46, 0.13, 0.09) * thickness) +
            vec3(0.018, 0.105, 0.17) * light * (1.0 - exp(-0.3 * thickness));
        if (top) {
            float foam = smooth_step(0.35, 0.0, thickness) *
                         smooth_step(0.3, 0.7, value_noise(2.5 * t_world.xz + 0.15 * t));
            c = mix(c, 0.9 * light, 0.55 * foam);
            float fresnel = 0.02 + 0.98 * spow(1.0 - max(dot(v, n), 0.0), 5.0);
            vec3 r = reflect(-v, n);
            c = mix(c, sky_color(vec3(r.x, abs(r.y), r.z)) * max(t_sky, 0.15), fresnel);
            c += g.sun_color.rgb * spow(max(dot(r, g.sun.xyz), 0.0), 600.0) * 14.0 * sun_vis *
                 smooth_step(-0.02, 0.1, g.sun.y);
        }
    }
    out_color = vec4(apply_fog(c, t_world), 1.0);
}
#endif

// ---- shadows ----

#ifdef ENTRY_vs_shadow
void main() {
    // Swaying leaves and waves cast matching shadows.
    gl_Position = cascade_vp * vec4(animated(in_pos, (in_light >> 19) & 31u), 1.0);
    s_uv = in_uv;
    s_layer = in_layer;
}
#endif

#ifdef ENTRY_fs_shadow
void main() {
    if (texture(blocks, vec3(s_uv, float(s_layer))).a < 0.5) discard;
}
#endif

#if defined(ENTRY_vs_shadow_color) || defined(ENTRY_vs_color)
layout(location = 0) in vec3 in_pos;
layout(location = 1) in vec4 in_color;
#endif

#ifdef ENTRY_vs_shadow_color
void main() { gl_Position = cascade_vp * vec4(in_pos, 1.0); }
#endif

// ---- sky, also the full-screen triangle of the final image ----

#ifdef ENTRY_vs_sky
void main() {
    int i = gl_VertexID;
    float x = float(2 * ((i * 2) & 2) - 1);
    float y = float(2 * (i & 2) - 1);
    gl_Position = vec4(x, y, 0.0, 1.0);
    v_ndc = vec2(x, y);
}
#endif

#ifdef ENTRY_fs_sky
void main() {
    vec4 far = g.inv_view_proj * vec4(v_ndc, 1.0, 1.0);
    vec3 dir = normalize(far.xyz / far.w - g.cam.xyz);
    if (g.fog.z > 0.5) {
        out_color = vec4(underwater_tint(), 1.0);
        return;
    }
    float t = g.cam.w;
    float daylight = g.sun.w;
    float rain = g.screen.z;
    vec3 c = sky_color(dir);

    float sd = dot(dir, g.sun.xyz);
    float above = smooth_step(-0.03, 0.01, dir.y);
    c += g.sun_color.rgb * (4.0 * smooth_step(0.9993, 0.9997, sd) + 0.6 * spow(max(sd, 0.0), 300.0)) * above;

    c += vec3(0.85, 0.9, 1.0) * smooth_step(0.9994, 0.9997, dot(dir, -g.sun.xyz)) * 1.2 * (1.0 - daylight) * above;

    if (dir.y > 0.0) {
        float s = hash3(floor(220.0 * dir));
        float twinkle = 0.6 + 0.4 * sin(2.0 * t + 40.0 * s);
        c += vec3((s >= 0.9975 ? 1.0 : 0.0) * twinkle * (1.0 - daylight) * smooth_step(0.0, 0.2, dir.y));
    }

    if (dir.y > 0.01 && g.cam.y < 230.0 && g.fog.w < 0.5 && g.screen.w > 0.5) {
        vec2 p = (g.cam.xz + dir.xz * (230.0 - g.cam.y) / dir.y + vec2(1.6 * t, 0.5 * t)) / 260.0;
        float d = fbm(p, 5);
        float cover = smooth_step(0.46 - 0.3 * rain, 0.68 - 0.26 * rain, d);
        if (cover > 0.0) {
            float toward = fbm(p + g.sun.xz * 0.18, 4);
            float bright = clamp(0.62 + 3.2 * (d - toward), 0.3, 1.0);
            vec3 cloud = mix(vec3(0.05, 0.07, 0.12) * bright,
                             mix(0.75 * g.sky_horizon.rgb, 1.5 * g.sun_color.rgb, bright), daylight) *
                         (1.0 - 0.45 * rain);
            c = mix(c, cloud, 0.92 * cover * smooth_step(0.01, 0.16, dir.y));
        }
    }
    out_color = vec4(c, 1.0);
}
#endif

// ---- entities and the block outline ----

#ifdef ENTRY_vs_color
void main() {
    gl_Position = g.view_proj * vec4(in_pos, 1.0);
    c_color = in_color;
    c_world = in_pos;
}
#endif

#ifdef ENTRY_fs_color
void main() {
    vec3 n = normalize(cross(dFdx(c_world), dFdy(c_world)));
    if (dot(n, g.cam.xyz - c_world) < 0.0) n = -n;
    vec3 lit = c_color.rgb * lighting(1.0, 1.0, n, false, false, sun_visibility(c_world, n));
    out_color = vec4(apply_fog(lit, c_world), c_color.a);
}
#endif

#ifdef ENTRY_fs_line
void main() { out_color = c_color; }
#endif

// ---- final image: exposure, tone mapping, FXAA ----

#ifdef ENTRY_fs_post
vec3 graded(vec2 uv) {
    vec3 x = 0.74 * textureLod(hdr, uv, 0.0).rgb;
    return clamp(x * (2.51 * x + 0.03) / (x * (2.43 * x + 0.59) + 0.14), 0.0, 1.0);
}

float luma(vec3 c) { return dot(sqrt(c), vec3(0.299, 0.587, 0.114)); }

void main() {
    vec2 uv = v_ndc * vec2(0.5, -0.5) + 0.5;
    vec2 px = 1.0 / g.screen.xy;
    float nw = luma(graded(uv + vec2(-1.0, -1.0) * px));
    float ne = luma(graded(uv + vec2(1.0, -1.0) * px));
    float sw = luma(graded(uv + vec2(-1.0, 1.0) * px));
    float se = luma(graded(uv + vec2(1.0, 1.0) * px));
    vec3 centre = graded(uv);
    float m = luma(centre);
    float lo = min(m, min(min(nw, ne), min(sw, se)));
    float hi = max(m, max(max(nw, ne), max(sw, se)));
    if (g.screen.w < 0.5 || hi - lo < max(0.04, 0.12 * hi)) {
        out_color = vec4(centre, 1.0);
        return;
    }
    vec2 dir = vec2((sw + se) - (nw + ne), (nw + sw) - (ne + se));
    float reduce = max(0.03125 * (nw + ne + sw + se), 0.0078125);
    dir = clamp(dir / (min(abs(dir.x), abs(dir.y)) + reduce), -8.0, 8.0) * px;
    vec3 a = 0.5 * (graded(uv + dir * (1.0 / 3.0 - 0.5)) + graded(uv + dir * (2.0 / 3.0 - 0.5)));
    vec3 b = 0.5 * a + 0.25 * (graded(uv - 0.5 * dir) + graded(uv + 0.5 * dir));
    float lb = luma(b);
    out_color = vec4((lb < lo || lb > hi) ? a : b, 1.0);
}
#endif

// ---- interface ----

#ifdef ENTRY_vs_ui
layout(location = 0) in vec2 in_pos;
layout(location = 1) in vec2 in_uv;
layout(location = 2) in int in_layer;
layout(location = 3) in vec4 in_color;

void main() {
    vec2 p = in_pos / g.screen.xy * 2.0 - 1.0;
    gl_Position = vec4(p.x, -p.y, 0.0, 1.0);
    u_uv = in_uv;
    u_layer = in_layer;
    u_color = in_color;
}
#endif

#ifdef ENTRY_fs_ui
void main() {
    if (u_layer < 0) {
        out_color = u_color;
        return;
    }
    vec4 texel = textureLod(blocks, vec3(u_uv, float(u_layer)), 0.0);
    if (texel.a < 0.1) discard;
    out_color = vec4(texel.rgb * u_color.rgb, texel.a * u_color.a);
}
#endif
