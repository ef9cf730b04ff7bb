// The device: GL conventions set once, error reporting, and creation of every resource kind.
#include <fmt/core.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "client/gpu/gl_objects.h"

namespace quervel::gpu {

namespace {

// Turns a current GL context into a Device, then creates, counts and releases the GL objects
// behind its handles. make_device checks the context and fixes the global conventions, and the
// create functions build on them. A refused descriptor is reported and yields an empty handle.
// Those reports and the driver's faults, which arrive through this callback, meet in
// DeviceState::error. Buffers, textures and samplers share ownership of the device state, so the
// context outlives them and their destructors can still make GL calls.
void GLAPIENTRY on_debug_message(GLenum source, GLenum type, GLuint, GLenum severity, GLsizei length,
                                 const GLchar* message, const void* user) {
    // Compile and link failures are reported with their entry point by the pipeline code.
    if (source == GL_DEBUG_SOURCE_SHADER_COMPILER) return;
    const bool fault = type == GL_DEBUG_TYPE_ERROR || type == GL_DEBUG_TYPE_UNDEFINED_BEHAVIOR ||
                       type == GL_DEBUG_TYPE_DEPRECATED_BEHAVIOR || severity == GL_DEBUG_SEVERITY_HIGH;
    if (!fault) return;
    auto* device = const_cast<DeviceState*>(static_cast<const DeviceState*>(user));
    device->error(length < 0 ? std::string(message) : std::string(message, static_cast<size_t>(length)));
}

// The length is passed explicitly, so the label need not be null-terminated for GL. An empty label
// leaves the object unnamed.
void label_object(GLenum kind, GLuint name, const std::string& label) {
    if (!label.empty()) glObjectLabel(kind, name, static_cast<GLsizei>(label.size()), label.data());
}

GLint gl_filter(FilterMode f) { return f == FilterMode::Linear ? GL_LINEAR : GL_NEAREST; }

// The minification filter combines two choices: how texels are sampled within a level, and whether
// two levels are blended. Linear with nearest mip gives GL_LINEAR_MIPMAP_NEAREST. The mipmap forms
// also work for a texture with one level, because immutable storage makes it complete.
GLint gl_min_filter(FilterMode min, FilterMode mip) {
    if (min == FilterMode::Linear) return mip == FilterMode::Linear ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST;
    return mip == FilterMode::Linear ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST;
}

// Stops the process at the first error unless set_error_handler has installed something else. As
// debug output is synchronous, the stack at the abort still contains the GL call at fault.
void default_error_handler(const std::string& text) {
    std::fprintf(stderr, "[gpu] ERREUR : %s\n", text.c_str());
    std::abort();
}

}  // namespace

// Used for both storage and views, so a view gets the same format as its texture. The return after
// the switch covers a value outside the enumeration.
GLenum gl_internal_format(TextureFormat f) {
    switch (f) {
        case TextureFormat::Rgba8UnormSrgb: return GL_SRGB8_ALPHA8;
        case TextureFormat::Rgba16Float: return GL_RGBA16F;
        case TextureFormat::Depth32Float: return GL_DEPTH_COMPONENT32F;
    }
    return GL_SRGB8_ALPHA8;
}

// The context must already be current on this thread, because every query and setting here applies
// to the current one. On failure the context is destroyed with the parameter.
std::expected<Device, std::string> make_device(std::unique_ptr<GlContext> context) {
    const int version = epoxy_gl_version();
    // epoxy encodes the version as major × 10 + minor, so 4.5 is 45, and a 3.3 context is reported
    // as 33 / 10 = 3 and 33 % 10 = 3.
    if (version < 45) return std::unexpected(fmt::format("OpenGL {}.{} : il faut OpenGL 4.5", version / 10, version % 10));
    GLint profile = 0;
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    if (!(profile & GL_CONTEXT_CORE_PROFILE_BIT)) return std::unexpected("OpenGL : pas de profil core");

    auto state = std::make_shared<DeviceState>();
    state->context = std::move(context);
    // Set before the callback is registered, so a message raised during the remaining setup
    // already has a handler.
    state->on_error = default_error_handler;

    // Enabled explicitly because debug output starts off in a non-debug context, which is what a
    // visible window uses.
    glEnable(GL_DEBUG_OUTPUT);
    glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
    // The callback receives a raw pointer to the state, which the state's destructor withdraws.
    glDebugMessageCallback(on_debug_message, state.get());
    // Turns on every message, including the low severities that GL leaves off by default;
    // on_debug_message does the filtering.
    glDebugMessageControl(GL_DONT_CARE, GL_DONT_CARE, GL_DONT_CARE, 0, nullptr, GL_TRUE);

    // WebGPU's conventions: depth 0..1, framebuffer y down (row 0 is the top), first-vertex flat values.
    glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    // GL's default takes flat values from the last vertex of a primitive, which would give
    // flat-shaded inputs a different source.
    glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    // Shader output is linear and gets encoded when written to an sRGB target; targets in other
    // formats are unaffected.
    glEnable(GL_FRAMEBUFFER_SRGB);
    // Rows in client memory are tightly packed, in place of GL's default 4-byte alignment, for
    // uploads and readbacks alike.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    return Device(state);
}

// The body runs before the members are destroyed, so the context is still there for these
// deletions. The callback is cleared because it holds a pointer to this object.
DeviceState::~DeviceState() {
    for (auto& [key, fb] : framebuffers) glDeleteFramebuffers(1, &fb);
    if (present_framebuffer) glDeleteFramebuffers(1, &present_framebuffer);
    glDebugMessageCallback(nullptr, nullptr);
}

// Returns normally when the handler does, so callers have to leave or carry on by themselves after
// reporting.
void DeviceState::error(const std::string& text) {
    if (on_error) on_error(text);
}

// Drops each cached framebuffer that uses this name as colour or depth. GL reuses deleted names,
// so a stale entry could otherwise match a new texture that got the same number and return a
// framebuffer built for the old one.
void DeviceState::forget_texture_name(GLuint name) {
    for (auto it = framebuffers.begin(); it != framebuffers.end();) {
        if (it->first.first == name || it->first.second == name) {
            glDeleteFramebuffers(1, &it->second);
            // erase returns the next element, so the iterator advances in the other branch alone.
            it = framebuffers.erase(it);
        } else {
            ++it;
        }
    }
}

// Returns the framebuffer for a colour and depth pair, building it on first use. Name 0 means that
// attachment is absent: (7, 0) is colour only and (0, 9) depth only. The cache keeps ownership, so
// callers must not delete the result.
GLuint DeviceState::framebuffer_for(GLuint color, GLuint depth, const std::string& label) {
    auto key = std::make_pair(color, depth);
    if (auto it = framebuffers.find(key); it != framebuffers.end()) return it->second;
    GLuint fb = 0;
    glCreateFramebuffers(1, &fb);
    if (color) glNamedFramebufferTexture(fb, GL_COLOR_ATTACHMENT0, color, 0);
    if (depth) glNamedFramebufferTexture(fb, GL_DEPTH_ATTACHMENT, depth, 0);
    // With depth alone there is no colour buffer to write or read, so both selections become
    // GL_NONE.
    const GLenum draw = color ? GL_COLOR_ATTACHMENT0 : GL_NONE;
    glNamedFramebufferDrawBuffers(fb, 1, &draw);
    glNamedFramebufferReadBuffer(fb, draw);
    const GLenum status = glCheckNamedFramebufferStatus(fb, GL_FRAMEBUFFER);
    // An incomplete framebuffer is still cached when the handler returns, so the same pair is
    // reported once and not on each pass.
    if (status != GL_FRAMEBUFFER_COMPLETE) error(fmt::format("passe « {} » : cible incomplète ({:#x})", label, status));
    framebuffers.emplace(key, fb);
    return fb;
}

BufferObject::~BufferObject() {
    // A buffer may be dropped while still mapped. The counter below balances the increment made at
    // creation.
    if (mapped) glUnmapNamedBuffer(name);
    glDeleteBuffers(1, &name);
    --device->stats.live_buffers;
}

TextureObject::~TextureObject() {
    // The cache entries go first, while the name still belongs to this texture.
    device->forget_texture_name(name);
    glDeleteTextures(1, &name);
    --device->stats.live_textures;
}

ViewObject::~ViewObject() {
    // A view of the whole texture borrows the texture's name, and deleting it here would destroy
    // the texture under its other users. A view with a name of its own can have cached
    // framebuffers too.
    if (owns_name) {
        texture->device->forget_texture_name(name);
        glDeleteTextures(1, &name);
    }
}

SamplerObject::~SamplerObject() { glDeleteSamplers(1, &name); }

PipelineObject::~PipelineObject() {
    glDeleteProgram(program);
    glDeleteVertexArrays(1, &vertex_array);
}

// Size and dimension getters need a non-empty handle, whereas id gives 0 for an empty one.
uint64_t Buffer::size() const { return obj->size; }
uint64_t Buffer::id() const { return obj ? obj->id : 0; }
uint32_t Texture::width() const { return obj->width; }
uint32_t Texture::height() const { return obj->height; }
uint32_t Texture::layers() const { return obj->layers; }
uint32_t Texture::mip_levels() const { return obj->mip_levels; }
TextureFormat Texture::format() const { return obj->format; }
uint64_t Texture::id() const { return obj ? obj->id : 0; }
Texture TextureView::texture() const { return Texture(obj->texture); }

std::string Device::adapter_name() const {
    auto text = [](GLenum e) {
        const GLubyte* s = glGetString(e);
        // glGetString returns null on failure, and std::string must not be built from null.
        return s ? std::string(reinterpret_cast<const char*>(s)) : std::string();
    };
    return text(GL_RENDERER) + " (" + text(GL_VERSION) + ")";
}

// A driver limit of 16384 gives 8192 and one of 4096 stays 4096. If the query fails, size keeps
// its 0 and every texture is then refused.
uint32_t Device::max_texture_dimension_2d() const {
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    // WebGPU's default limit, which the rest of the client assumes.
    return std::min<uint32_t>(static_cast<uint32_t>(std::max(size, 0)), 8192);
}

void Device::set_error_handler(ErrorHandler handler) {
    // An empty handler brings back the aborting default, so errors are not silently dropped.
    state->on_error = handler ? std::move(handler) : ErrorHandler(default_error_handler);
}
void Device::report_error(const std::string& text) { state->error(text); }
DeviceStats Device::stats() const { return state->stats; }
// Clears the trace whether tracing goes on or off, so last_submit does not show a result from
// before the switch.
void Device::set_tracing(bool on) {
    state->tracing = on;
    state->trace = {};
}
const SubmitTrace& Device::last_submit() const { return state->trace; }

// Allocates immutable storage, whose size and access flags are fixed for the buffer's life; the
// usage bits must therefore name every later need. A zero size is refused up front, since GL
// rejects it too.
Buffer Device::create_buffer(const BufferDesc& desc) {
    if (desc.size == 0) {
        state->error(fmt::format("tampon « {} » de taille nulle", desc.label));
        return {};
    }
    auto b = std::make_shared<BufferObject>();
    b->device = state;
    b->size = desc.size;
    b->usage = desc.usage;
    b->id = state->next_id++;
    glCreateBuffers(1, &b->name);
    GLbitfield flags = 0;
    // Without this flag GL refuses direct updates from client memory, and without the next one it
    // refuses mapping for reading.
    if (desc.usage & BufferUsage::CopyDst) flags |= GL_DYNAMIC_STORAGE_BIT;
    if (desc.usage & BufferUsage::MapRead) flags |= GL_MAP_READ_BIT;
    glNamedBufferStorage(b->name, static_cast<GLsizeiptr>(desc.size), nullptr, flags);
    label_object(GL_BUFFER, b->name, desc.label);
    ++state->stats.live_buffers;
    return Buffer(b);
}

// The contents go in with the allocation itself, so a buffer without CopyDst still gets its data
// and can no longer be updated from client memory afterwards.
Buffer Device::create_buffer_init(const std::string& label, uint32_t usage, std::span<const uint8_t> contents) {
    if (contents.empty()) {
        state->error(fmt::format("tampon « {} » de taille nulle", label));
        return {};
    }
    auto b = std::make_shared<BufferObject>();
    b->device = state;
    b->size = contents.size();
    b->usage = usage;
    b->id = state->next_id++;
    glCreateBuffers(1, &b->name);
    GLbitfield flags = (usage & BufferUsage::CopyDst) ? GL_DYNAMIC_STORAGE_BIT : 0;
    glNamedBufferStorage(b->name, static_cast<GLsizeiptr>(contents.size()), contents.data(), flags);
    label_object(GL_BUFFER, b->name, label);
    ++state->stats.live_buffers;
    return Buffer(b);
}

// Zero dimensions, layers or levels are refused, as is a side above the device limit: with a limit
// of 8192, a width of 8193 yields an empty handle.
Texture Device::create_texture(const TextureDesc& desc) {
    const uint32_t max = max_texture_dimension_2d();
    if (desc.width == 0 || desc.height == 0 || desc.layers == 0 || desc.mip_levels == 0 || desc.width > max ||
        desc.height > max) {
        state->error(fmt::format("texture « {} » de taille {} × {} × {} refusée", desc.label, desc.width, desc.height,
                                 desc.layers));
        return {};
    }
    auto t = std::make_shared<TextureObject>();
    t->device = state;
    t->width = desc.width;
    t->height = desc.height;
    t->layers = desc.layers;
    t->mip_levels = desc.mip_levels;
    t->format = desc.format;
    t->id = state->next_id++;
    // One layer makes a plain 2D texture and two or more an array. create_view compares against
    // this target to decide whether it can reuse the name.
    t->target = desc.layers > 1 ? GL_TEXTURE_2D_ARRAY : GL_TEXTURE_2D;
    glCreateTextures(t->target, 1, &t->name);
    const auto levels = static_cast<GLsizei>(desc.mip_levels);
    const auto w = static_cast<GLsizei>(desc.width), h = static_cast<GLsizei>(desc.height);
    if (t->target == GL_TEXTURE_2D_ARRAY)
        glTextureStorage3D(t->name, levels, gl_internal_format(desc.format), w, h, static_cast<GLsizei>(desc.layers));
    else
        glTextureStorage2D(t->name, levels, gl_internal_format(desc.format), w, h);
    label_object(GL_TEXTURE, t->name, desc.label);
    ++state->stats.live_textures;
    return Texture(t);
}

// The texture handle must not be empty. The view shares ownership of the texture, so dropping the
// caller's handle does not free it while the view lives.
TextureView Device::create_view(const Texture& texture, const TextureViewDesc& desc) {
    const TextureObject& t = *texture.obj;
    auto v = std::make_shared<ViewObject>();
    v->texture = texture.obj;
    const GLenum target = desc.dimension == ViewDimension::D2Array ? GL_TEXTURE_2D_ARRAY : GL_TEXTURE_2D;
    // With 4 layers, base 3 and count 1 passes, while base 3 and count 2 reaches 5 and is refused.
    // A D2 view must cover exactly one layer.
    if (desc.base_layer + desc.layer_count > t.layers || desc.layer_count == 0 ||
        (target == GL_TEXTURE_2D && desc.layer_count != 1)) {
        state->error(fmt::format("vue « {} » : couches {}+{} hors de la texture", desc.label, desc.base_layer,
                                 desc.layer_count));
        return {};
    }
    // A view of the whole texture under the same target needs no GL object of its own. An array
    // view of a single-layer texture does, because the targets differ.
    if (target == t.target && desc.base_layer == 0 && desc.layer_count == t.layers) {
        v->name = t.name;
        return TextureView(v);
    }
    // A view name must be generated but never bound before it becomes a view.
    glGenTextures(1, &v->name);
    // GL allows this on immutable storage, which create_texture allocates. The view spans all mip
    // levels and just the chosen layers.
    glTextureView(v->name, target, t.name, gl_internal_format(t.format), 0, t.mip_levels, desc.base_layer,
                  desc.layer_count);
    v->owns_name = true;
    label_object(GL_TEXTURE, v->name, desc.label);
    return TextureView(v);
}

// Matches the dimension to the layer count, so create_view takes its name-sharing path.
TextureView Device::default_view(const Texture& texture) {
    const bool array = texture.layers() > 1;
    return create_view(texture, {.label = "",
                                 .dimension = array ? ViewDimension::D2Array : ViewDimension::D2,
                                 .base_layer = 0,
                                 .layer_count = texture.layers()});
}

Sampler Device::create_sampler(const SamplerDesc& desc) {
    auto s = std::make_shared<SamplerObject>();
    s->device = state;
    glCreateSamplers(1, &s->name);
    const GLint wrap = desc.address == AddressMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glSamplerParameteri(s->name, GL_TEXTURE_WRAP_S, wrap);
    glSamplerParameteri(s->name, GL_TEXTURE_WRAP_T, wrap);
    glSamplerParameteri(s->name, GL_TEXTURE_WRAP_R, wrap);
    glSamplerParameteri(s->name, GL_TEXTURE_MAG_FILTER, gl_filter(desc.mag));
    glSamplerParameteri(s->name, GL_TEXTURE_MIN_FILTER, gl_min_filter(desc.min, desc.mipmap));
    glSamplerParameterf(s->name, GL_TEXTURE_MIN_LOD, desc.lod_min);
    glSamplerParameterf(s->name, GL_TEXTURE_MAX_LOD, desc.lod_max);
    // With comparison on, a shader lookup returns the result of testing its reference value
    // against the stored depth, as shadow samplers expect. Left unset, the sampler returns the
    // texel itself.
    if (desc.compare) {
        glSamplerParameteri(s->name, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glSamplerParameteri(s->name, GL_TEXTURE_COMPARE_FUNC,
                            *desc.compare == CompareFunction::LessEqual ? GL_LEQUAL : GL_ALWAYS);
    }
    label_object(GL_SAMPLER, s->name, desc.label);
    return Sampler(s);
}

BindGroupLayout Device::create_bind_group_layout(const BindGroupLayoutDesc& desc) {
    auto l = std::make_shared<LayoutObject>();
    l->entries = desc.entries;
    return BindGroupLayout(l);
}

// Checks that each binding in the layout has an entry of the right kind before building the group.
// If a binding number occurs twice in the entries, the first one is the one checked.
BindGroup Device::create_bind_group(const BindGroupDesc& desc) {
    const auto& layout = desc.layout.obj->entries;
    for (const LayoutEntry& entry : layout) {
        auto it = std::find_if(desc.entries.begin(), desc.entries.end(),
                               [&](const BindGroupEntry& e) { return e.binding == entry.binding; });
        if (it == desc.entries.end()) {
            state->error(fmt::format("groupe « {} » : liaison {} absente", desc.label, entry.binding));
            return {};
        }
        // The visitor picks the test from the resource's type: a Buffer needs a UniformBinding, a
        // TextureView a TextureBinding, and the remaining kind a SamplerBinding. An empty handle
        // fails as well and is reported with the same message as a wrong kind.
        const bool fits = std::visit(
            [&](const auto& r) {
                using R = std::decay_t<decltype(r)>;
                if constexpr (std::is_same_v<R, Buffer>)
                    return std::holds_alternative<UniformBinding>(entry.type) && r.obj != nullptr;
                else if constexpr (std::is_same_v<R, TextureView>)
                    return std::holds_alternative<TextureBinding>(entry.type) && r.obj != nullptr;
                else
                    return std::holds_alternative<SamplerBinding>(entry.type) && r.obj != nullptr;
            },
            it->resource);
        if (!fits) {
            state->error(fmt::format("groupe « {} » : liaison {} d'un autre genre", desc.label, entry.binding));
            return {};
        }
    }
    auto g = std::make_shared<GroupObject>();
    g->layout = desc.layout.obj;
    // Copying the entries copies their handles, so the group keeps its buffers, views and samplers
    // alive.
    g->entries = desc.entries;
    return BindGroup(g);
}

PipelineLayout Device::create_pipeline_layout(const PipelineLayoutDesc& desc) {
    auto p = std::make_shared<PipelineLayoutObject>();
    p->groups = desc.groups;
    return PipelineLayout(p);
}

// Stores the source and label without calling GL, so faulty source raises no error at this point.
ShaderModule Device::create_shader_module(const std::string& label, std::string source) {
    auto m = std::make_shared<ModuleObject>();
    m->label = label;
    m->source = std::move(source);
    return ShaderModule(m);
}

}  // namespace quervel::gpu
