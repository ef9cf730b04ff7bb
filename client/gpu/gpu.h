// The GPU objects the renderer speaks: device, queue, buffers, textures, samplers, bind groups,
// pipelines and recorded passes, in WebGPU's shape, implemented over OpenGL 4.5.
#pragma once
#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace quervel::gpu {

struct DeviceState;
struct BufferObject;
struct TextureObject;
struct ViewObject;
struct SamplerObject;
struct LayoutObject;
struct GroupObject;
struct PipelineLayoutObject;
struct ModuleObject;
struct PipelineObject;
struct Command;

enum class TextureFormat : uint8_t { Rgba8UnormSrgb, Rgba16Float, Depth32Float };

namespace BufferUsage {
inline constexpr uint32_t Vertex = 1, Index = 2, Uniform = 4, CopyDst = 8, CopySrc = 16, MapRead = 32;
}
namespace TextureUsage {
inline constexpr uint32_t RenderAttachment = 1, TextureBinding = 2, CopySrc = 4, CopyDst = 8;
}
namespace ShaderStage {
inline constexpr uint32_t Vertex = 1, Fragment = 2;
}

struct Extent {
    uint32_t width = 1, height = 1, layers = 1;
};

class Buffer {
public:
    Buffer() = default;
    explicit Buffer(std::shared_ptr<BufferObject> o) : obj(std::move(o)) {}
    explicit operator bool() const { return obj != nullptr; }
    uint64_t size() const;
    // Unique over the device's life; lets a trace tell buffers apart.
    uint64_t id() const;
    // Mapping for reading: the callback runs inside the next `Device::poll_wait`.
    void map_read_async(std::function<void(std::expected<void, std::string>)> done);
    std::span<const uint8_t> mapped_range() const;
    void unmap();
    std::shared_ptr<BufferObject> obj;
};

class Texture {
public:
    Texture() = default;
    explicit Texture(std::shared_ptr<TextureObject> o) : obj(std::move(o)) {}
    explicit operator bool() const { return obj != nullptr; }
    uint32_t width() const;
    uint32_t height() const;
    uint32_t layers() const;
    uint32_t mip_levels() const;
    TextureFormat format() const;
    uint64_t id() const;
    std::shared_ptr<TextureObject> obj;
};

enum class ViewDimension : uint8_t { D2, D2Array };

struct TextureViewDesc {
    std::string label{};
    ViewDimension dimension = ViewDimension::D2;
    uint32_t base_layer = 0;
    uint32_t layer_count = 1;
};

class TextureView {
public:
    TextureView() = default;
    explicit TextureView(std::shared_ptr<ViewObject> o) : obj(std::move(o)) {}
    explicit operator bool() const { return obj != nullptr; }
    Texture texture() const;
    std::shared_ptr<ViewObject> obj;
};

enum class AddressMode : uint8_t { Repeat, ClampToEdge };
enum class FilterMode : uint8_t { Nearest, Linear };
enum class CompareFunction : uint8_t { Always, LessEqual };

struct SamplerDesc {
    std::string label{};
    AddressMode address = AddressMode::ClampToEdge;  // on u, v and w alike
    FilterMode mag = FilterMode::Nearest;
    FilterMode min = FilterMode::Nearest;
    FilterMode mipmap = FilterMode::Nearest;
    float lod_min = 0.0f;
    float lod_max = 32.0f;
    std::optional<CompareFunction> compare{};
};

class Sampler {
public:
    Sampler() = default;
    explicit Sampler(std::shared_ptr<SamplerObject> o) : obj(std::move(o)) {}
    std::shared_ptr<SamplerObject> obj;
};

// Bind-group layouts. GL has no groups: entry (group g, binding b) lives at GL binding point 4g + b,
// and a sampler filters through the texture unit of the texture it is paired with.
enum class SampleType : uint8_t { Float, UnfilterableFloat, Depth };
enum class SamplerKind : uint8_t { Filtering, NonFiltering, Comparison };

struct UniformBinding {};
struct TextureBinding {
    SampleType sample = SampleType::Float;
    ViewDimension dimension = ViewDimension::D2;
};
struct SamplerBinding {
    SamplerKind kind = SamplerKind::Filtering;
    uint32_t texture_binding = 0;
};

struct LayoutEntry {
    uint32_t binding = 0;
    uint32_t visibility = ShaderStage::Fragment;
    std::variant<UniformBinding, TextureBinding, SamplerBinding> type{};
};

struct BindGroupLayoutDesc {
    std::string label{};
    std::vector<LayoutEntry> entries{};
};

class BindGroupLayout {
public:
    BindGroupLayout() = default;
    explicit BindGroupLayout(std::shared_ptr<LayoutObject> o) : obj(std::move(o)) {}
    std::shared_ptr<LayoutObject> obj;
};

struct BindGroupEntry {
    uint32_t binding = 0;
    std::variant<Buffer, TextureView, Sampler> resource{};
};

struct BindGroupDesc {
    std::string label{};
    BindGroupLayout layout{};
    std::vector<BindGroupEntry> entries{};
};

class BindGroup {
public:
    BindGroup() = default;
    explicit BindGroup(std::shared_ptr<GroupObject> o) : obj(std::move(o)) {}
    explicit operator bool() const { return obj != nullptr; }
    std::shared_ptr<GroupObject> obj;
};

struct PipelineLayoutDesc {
    std::string label{};
    std::vector<BindGroupLayout> groups{};
};

class PipelineLayout {
public:
    PipelineLayout() = default;
    explicit PipelineLayout(std::shared_ptr<PipelineLayoutObject> o) : obj(std::move(o)) {}
    std::shared_ptr<PipelineLayoutObject> obj;
};

// One shader text holding every entry point; each stage is compiled with its entry defined.
class ShaderModule {
public:
    ShaderModule() = default;
    explicit ShaderModule(std::shared_ptr<ModuleObject> o) : obj(std::move(o)) {}
    std::shared_ptr<ModuleObject> obj;
};

enum class VertexFormat : uint8_t { Float32x2, Float32x3, Float32x4, Uint32, Sint32 };

struct VertexAttribute {
    VertexFormat format = VertexFormat::Float32x3;
    uint32_t offset = 0;
    uint32_t location = 0;
};

struct VertexBufferLayout {
    uint32_t stride = 0;
    std::vector<VertexAttribute> attributes{};
};

enum class Topology : uint8_t { TriangleList, LineList };
enum class CullMode : uint8_t { None, Back };
enum class Blend : uint8_t { Replace, Alpha };

struct ColorTargetState {
    TextureFormat format = TextureFormat::Rgba16Float;
    Blend blend = Blend::Replace;
};

struct DepthState {
    TextureFormat format = TextureFormat::Depth32Float;
    bool write = true;
    CompareFunction compare = CompareFunction::LessEqual;
    int32_t bias = 0;
    float bias_slope_scale = 0.0f;
    float bias_clamp = 0.0f;
};

// Front faces are counter-clockwise, polygons filled, one sample, no stencil, all channels written.
struct RenderPipelineDesc {
    std::string label{};
    PipelineLayout layout{};
    ShaderModule module{};
    std::string vertex_entry{};
    std::optional<VertexBufferLayout> vertex_buffer{};
    std::optional<std::string> fragment_entry{};
    std::optional<ColorTargetState> color{};
    Topology topology = Topology::TriangleList;
    CullMode cull = CullMode::None;
    std::optional<DepthState> depth{};
};

class RenderPipeline {
public:
    RenderPipeline() = default;
    explicit RenderPipeline(std::shared_ptr<PipelineObject> o) : obj(std::move(o)) {}
    explicit operator bool() const { return obj != nullptr; }
    const std::string& label() const;
    std::shared_ptr<PipelineObject> obj;
};

enum class LoadOp : uint8_t { Clear, Load };

struct ColorAttachment {
    TextureView view{};
    LoadOp load = LoadOp::Clear;
    std::array<float, 4> clear{0.0f, 0.0f, 0.0f, 1.0f};
};

struct DepthAttachment {
    TextureView view{};
    LoadOp load = LoadOp::Clear;
    float clear = 1.0f;
};

// Attachments are always stored.
struct RenderPassDesc {
    std::string label{};
    std::optional<ColorAttachment> color{};
    std::optional<DepthAttachment> depth{};
};

class CommandBuffer {
public:
    std::vector<Command> commands;
    CommandBuffer();
    ~CommandBuffer();
    CommandBuffer(CommandBuffer&&) noexcept;
    CommandBuffer& operator=(CommandBuffer&&) noexcept;
};

class RenderPass;

// Records commands; nothing reaches GL before the finished buffer is submitted.
class CommandEncoder {
public:
    explicit CommandEncoder(std::shared_ptr<DeviceState> d);
    ~CommandEncoder();
    RenderPass begin_render_pass(const RenderPassDesc& desc);
    // Whole mip 0 of layer 0 of both textures; origin (0, 0).
    void copy_texture_to_texture(const Texture& src, const Texture& dst, Extent extent);
    // One mip level of one layer, from origin (0, 0), into the buffer at offset 0; `bytes_per_row`
    // is a multiple of 256.
    void copy_texture_to_buffer(const Texture& src, uint32_t mip, uint32_t layer, const Buffer& dst,
                                uint32_t bytes_per_row, Extent extent);
    CommandBuffer finish();

private:
    friend class RenderPass;
    std::shared_ptr<DeviceState> device_;
    CommandBuffer buffer_;
    bool in_pass_ = false;
};

class RenderPass {
public:
    void set_pipeline(const RenderPipeline& pipeline);
    void set_bind_group(uint32_t index, const BindGroup& group);
    void set_vertex_buffer(uint32_t slot, const Buffer& buffer);
    void set_index_buffer(const Buffer& buffer);  // 32-bit indices
    void draw(uint32_t vertex_count);
    void draw_indexed(uint32_t index_count);
    void end();

private:
    friend class CommandEncoder;
    explicit RenderPass(CommandEncoder& e) : encoder_(&e) {}
    CommandEncoder* encoder_;
};

// What one submission drew: for tests and frame statistics, recorded only while tracing is on.
struct DrawTrace {
    std::string pipeline{};
    uint32_t count = 0;
    uint64_t vertex_buffer = 0;  // 0 when none is bound
    bool indexed = false;
};
struct PassTrace {
    std::string label{};
    std::vector<DrawTrace> draws{};
};
struct SubmitTrace {
    std::vector<PassTrace> passes{};
    uint32_t copies = 0;
};

struct DeviceStats {
    int64_t live_buffers = 0;
    int64_t live_textures = 0;
};

class Queue {
public:
    Queue() = default;
    explicit Queue(std::shared_ptr<DeviceState> d) : device_(std::move(d)) {}
    void write_buffer(const Buffer& buffer, uint64_t offset, std::span<const uint8_t> bytes);
    // One mip level of one layer from origin (0, 0), rows of `bytes_per_row` bytes.
    void write_texture(const Texture& texture, uint32_t mip, uint32_t layer, uint32_t width, uint32_t height,
                       uint32_t bytes_per_row, std::span<const uint8_t> bytes);
    void submit(CommandBuffer&& commands);

private:
    std::shared_ptr<DeviceState> device_;
};

struct BufferDesc {
    std::string label{};
    uint64_t size = 0;
    uint32_t usage = 0;
};

struct TextureDesc {
    std::string label{};
    uint32_t width = 1, height = 1, layers = 1, mip_levels = 1;
    TextureFormat format = TextureFormat::Rgba8UnormSrgb;
    uint32_t usage = 0;
};

// What the GPU failed at, as text; the default handler prints it and stops the program.
using ErrorHandler = std::function<void(const std::string&)>;

// A shared handle to the device; the GL context lives as long as any object made from it.
class Device {
public:
    Device() = default;
    explicit Device(std::shared_ptr<DeviceState> d) : state(std::move(d)) {}
    explicit operator bool() const { return state != nullptr; }
    Queue queue() const { return Queue(state); }
    std::string adapter_name() const;
    uint32_t max_texture_dimension_2d() const;

    Buffer create_buffer(const BufferDesc& desc);
    Buffer create_buffer_init(const std::string& label, uint32_t usage, std::span<const uint8_t> contents);
    Texture create_texture(const TextureDesc& desc);
    TextureView create_view(const Texture& texture, const TextureViewDesc& desc);
    // The view of every layer and level, as a 2D texture when the texture has one layer.
    TextureView default_view(const Texture& texture);
    Sampler create_sampler(const SamplerDesc& desc);
    BindGroupLayout create_bind_group_layout(const BindGroupLayoutDesc& desc);
    BindGroup create_bind_group(const BindGroupDesc& desc);
    PipelineLayout create_pipeline_layout(const PipelineLayoutDesc& desc);
    ShaderModule create_shader_module(const std::string& label, std::string source);
    RenderPipeline create_render_pipeline(const RenderPipelineDesc& desc);
    CommandEncoder create_command_encoder() { return CommandEncoder(state); }

    // Blocks until the device has finished all submitted work, then settles pending mappings.
    std::expected<void, std::string> poll_wait();

    void set_error_handler(ErrorHandler handler);
    void report_error(const std::string& text);
    DeviceStats stats() const;
    void set_tracing(bool on);
    const SubmitTrace& last_submit() const;

    std::shared_ptr<DeviceState> state;
};

// The bytes of a contiguous range of plain records (vectors, arrays, spans).
template <typename Range>
std::span<const uint8_t> as_bytes(const Range& values) {
    return {reinterpret_cast<const uint8_t*>(std::data(values)), std::size(values) * sizeof(*std::data(values))};
}
template <typename T>
std::span<const uint8_t> object_bytes(const T& value) {
    return {reinterpret_cast<const uint8_t*>(&value), sizeof(T)};
}

}  // namespace quervel::gpu
