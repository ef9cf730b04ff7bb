// The GL names behind the gpu handles; private to the gpu layer, the only code that sees GL.
#pragma once
#include <epoxy/gl.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "client/gpu/context.h"
#include "client/gpu/gpu.h"

namespace quervel::gpu {

// Shared by device handles, queues, encoders and the objects that own GL names. Members die in
// reverse order, so `context`, declared first, is destroyed last.
struct DeviceState {
    std::unique_ptr<GlContext> context;
    ErrorHandler on_error;
    DeviceStats stats;
    // Starts at 1 because DrawTrace uses 0 for a draw with no vertex buffer.
    uint64_t next_id = 1;
    bool tracing = false;
    SubmitTrace trace;
    // Framebuffers by (colour view, depth view) GL names; dropped when either name dies.
    std::map<std::pair<GLuint, GLuint>, GLuint> framebuffers;
    // Each entry keeps its buffer alive until the entry is removed, even if the caller has dropped
    // its own handle.
    std::vector<std::pair<std::shared_ptr<BufferObject>, std::function<void(std::expected<void, std::string>)>>>
        pending_maps;
    GLuint present_framebuffer = 0;

    ~DeviceState();
    void error(const std::string& text);
    void forget_texture_name(GLuint name);
    GLuint framebuffer_for(GLuint color, GLuint depth, const std::string& label);
};

// `device` is released after the destructor's body has run, so the device state still exists while
// that body deals with `name`. Textures, samplers and pipelines follow the same pattern.
struct BufferObject {
    std::shared_ptr<DeviceState> device;
    GLuint name = 0;
    uint64_t size = 0;
    uint32_t usage = 0;
    uint64_t id = 0;
    const uint8_t* mapped = nullptr;
    ~BufferObject();
};

struct TextureObject {
    std::shared_ptr<DeviceState> device;
    GLuint name = 0;
    GLenum target = GL_TEXTURE_2D;
    uint32_t width = 1, height = 1, layers = 1, mip_levels = 1;
    TextureFormat format = TextureFormat::Rgba8UnormSrgb;
    uint64_t id = 0;
    ~TextureObject();
};

struct ViewObject {
    std::shared_ptr<TextureObject> texture;
    GLuint name = 0;  // the texture's own name for a default view
    // False while `name` is borrowed from the texture, which stays its owner; deleting a borrowed
    // name with the view would break the texture.
    bool owns_name = false;
    ~ViewObject();
};

struct SamplerObject {
    std::shared_ptr<DeviceState> device;
    GLuint name = 0;
    ~SamplerObject();
};

struct LayoutObject {
    std::vector<LayoutEntry> entries;
};

// No GL object stands behind a group. Its entries hold handles, so the buffers, views and samplers
// live at least as long as the group.
struct GroupObject {
    std::shared_ptr<LayoutObject> layout;
    std::vector<BindGroupEntry> entries;
};

struct PipelineLayoutObject {
    std::vector<BindGroupLayout> groups;
};

struct ModuleObject {
    std::string label;
    std::string source;
};

struct PipelineObject {
    std::shared_ptr<DeviceState> device;
    std::string label;
    GLuint program = 0;
    GLuint vertex_array = 0;
    // Kept beside the vertex array because GL takes the stride when a buffer is bound, not with
    // the attribute formats.
    uint32_t stride = 0;
    GLenum mode = GL_TRIANGLES;
    bool cull_back = false;
    bool blend = false;
    bool has_color = false;
    std::optional<DepthState> depth;
    ~PipelineObject();
};

GLenum gl_internal_format(TextureFormat f);
// Sets the conventions on the context just made current and wraps it; refuses below GL 4.5 core.
std::expected<Device, std::string> make_device(std::unique_ptr<GlContext> context);

// Recorded commands, executed in order at submission.
struct BeginPass {
    RenderPassDesc desc;
};
struct EndPass {};
struct SetPipeline {
    std::shared_ptr<PipelineObject> pipeline;
};
struct SetBindGroup {
    uint32_t index = 0;
    std::shared_ptr<GroupObject> group;
};
struct SetVertexBuffer {
    std::shared_ptr<BufferObject> buffer;
};
struct SetIndexBuffer {
    std::shared_ptr<BufferObject> buffer;
};
struct Draw {
    uint32_t count = 0;
    bool indexed = false;
};
struct CopyTextureToTexture {
    std::shared_ptr<TextureObject> src, dst;
    Extent extent;
};
struct CopyTextureToBuffer {
    std::shared_ptr<TextureObject> src;
    uint32_t mip = 0, layer = 0;
    std::shared_ptr<BufferObject> dst;
    uint32_t bytes_per_row = 0;
    Extent extent;
};

// A struct around the variant, so that gpu.h can forward-declare it; an alias could not be.
struct Command {
    std::variant<BeginPass, EndPass, SetPipeline, SetBindGroup, SetVertexBuffer, SetIndexBuffer, Draw,
                 CopyTextureToTexture, CopyTextureToBuffer>
        op;
};

}  // namespace quervel::gpu
