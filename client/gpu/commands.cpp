// Command recording and its execution at submission, queue writes, read-back mapping.
#include <fmt/core.h>

#include "client/gpu/gl_objects.h"

namespace quervel::gpu {

namespace {

// Records GPU commands in an encoder and replays them as OpenGL calls when the buffer is
// submitted. CommandEncoder and RenderPass append to one list and check part of the input;
// Queue::submit visits that list in order with an Execution, which carries the pipeline, buffers
// and pass state from one command to the next. Queue writes act at once instead of being recorded.
// Map requests wait in the device until poll_wait has let GL finish, and then call back. Failed
// checks on commands and writes are reported through the device's error call, not by a return
// value.
bool valid_attachments(const RenderPassDesc& desc) {
    const bool color_ok = !desc.color || desc.color->view;
    const bool depth_ok = !desc.depth || desc.depth->view;
    return (desc.color || desc.depth) && color_ok && depth_ok;
}

// The GL format and type that describe one pixel in a transfer, with its size in bytes there.
struct PixelTransfer {
    GLenum format, type;
    uint32_t bytes;
};

PixelTransfer transfer_of(TextureFormat f) {
    switch (f) {
        case TextureFormat::Rgba8UnormSrgb: return {GL_RGBA, GL_UNSIGNED_BYTE, 4};
        case TextureFormat::Rgba16Float: return {GL_RGBA, GL_HALF_FLOAT, 8};
        case TextureFormat::Depth32Float: return {GL_DEPTH_COMPONENT, GL_FLOAT, 4};
    }
    // Reached only by a value outside the enumerators.
    return {GL_RGBA, GL_UNSIGNED_BYTE, 4};
}

// The last row needs no padding: 100 by 3 pixels of 4 bytes at 512 bytes a row take 2 * 512 + 400
// = 1424 bytes. The height must be at least 1, because height - 1 is unsigned; callers rule out
// zero first.
uint64_t image_bytes(uint32_t bytes_per_row, uint32_t width, uint32_t height, uint32_t pixel) {
    return uint64_t{bytes_per_row} * (height - 1) + uint64_t{width} * pixel;
}

// Halves once per level, rounding down but never below 1: size 100 gives 12 at mip 3 and 1 at mip
// 7. Callers compare mip with the level count before they ask.
uint32_t mip_size(uint32_t size, uint32_t mip) { return std::max(size >> mip, 1u); }

// What the GL state holds while a submission runs.
struct Execution {
    DeviceState& device;
    std::shared_ptr<PipelineObject> pipeline;
    std::shared_ptr<BufferObject> vertices;
    std::shared_ptr<BufferObject> indices;
    std::string pass_label;
    // Also false inside a pass whose attachments were refused, which is how draw knows to reject
    // its draws.
    bool in_pass = false;

    void begin(const RenderPassDesc& desc) {
        pass_label = desc.label;
        if (!valid_attachments(desc)) {
            in_pass = false;  // its draws are refused one by one
            return;
        }
        in_pass = true;
        const GLuint color = desc.color ? desc.color->view.obj->name : 0;
        const GLuint depth = desc.depth ? desc.depth->view.obj->name : 0;
        // The colour target sets the viewport, or the depth target in a depth-only pass; the check
        // above ensures that one of them exists.
        const TextureObject& sized = desc.color ? *desc.color->view.obj->texture : *desc.depth->view.obj->texture;
        GLuint fb = device.framebuffer_for(color, depth, desc.label);
        glBindFramebuffer(GL_FRAMEBUFFER, fb);
        glViewport(0, 0, static_cast<GLsizei>(sized.width), static_cast<GLsizei>(sized.height));
        // GL clears obey the scissor test, so a leftover rectangle would leave part of the target
        // uncleared.
        glDisable(GL_SCISSOR_TEST);
        if (desc.color && desc.color->load == LoadOp::Clear) {
            // The colour mask limits a clear too, so all channels are opened first.
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            glClearNamedFramebufferfv(fb, GL_COLOR, 0, desc.color->clear.data());
        }
        if (desc.depth && desc.depth->load == LoadOp::Clear) {
            // A masked depth write would silently skip the clear.
            glDepthMask(GL_TRUE);
            glClearNamedFramebufferfv(fb, GL_DEPTH, 0, &desc.depth->clear);
        }
        // draw appends to the last pass in the trace, so the entry has to exist before the first
        // draw.
        if (device.tracing) device.trace.passes.push_back({desc.label, {}});
        // Each pass must set its own pipeline; until it does, draw refuses.
        pipeline.reset();
    }

    void use(std::shared_ptr<PipelineObject> p) {
        if (!p) {
            device.error(fmt::format("passe « {} » : pipeline absent", pass_label));
            return;
        }
        // GL state outlasts the pipeline that set it, so culling, blending, depth test and polygon
        // offset are switched off explicitly when this pipeline does not want them.
        pipeline = std::move(p);
        const PipelineObject& q = *pipeline;
        glUseProgram(q.program);
        glBindVertexArray(q.vertex_array);
        if (q.cull_back) {
            glEnable(GL_CULL_FACE);
            glCullFace(GL_BACK);
        } else {
            glDisable(GL_CULL_FACE);
        }
        // Clip control leaves the winding as seen in clip space, so WebGPU's front face stays CCW.
        glFrontFace(GL_CCW);
        if (q.blend) {
            glEnable(GL_BLEND);
            glBlendEquation(GL_FUNC_ADD);
            // Colour is mixed by source alpha, while alpha itself accumulates: 0.5 drawn over 0.5
            // gives 0.5 + 0.5 * 0.5 = 0.75.
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        } else {
            glDisable(GL_BLEND);
        }
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        if (q.depth) {
            glEnable(GL_DEPTH_TEST);
            // Any comparison other than LessEqual becomes GL_ALWAYS, so a new enumerator needs its
            // own case here.
            glDepthFunc(q.depth->compare == CompareFunction::LessEqual ? GL_LEQUAL : GL_ALWAYS);
            glDepthMask(q.depth->write ? GL_TRUE : GL_FALSE);
            if (q.depth->bias != 0 || q.depth->bias_slope_scale != 0.0f) {
                glEnable(GL_POLYGON_OFFSET_FILL);
                // Both calls take the slope factor first and the constant bias second. A clamp of
                // zero means no limit, which is what the plain call does.
                if (q.depth->bias_clamp != 0.0f)
                    glPolygonOffsetClamp(q.depth->bias_slope_scale, static_cast<float>(q.depth->bias), q.depth->bias_clamp);
                else
                    glPolygonOffset(q.depth->bias_slope_scale, static_cast<float>(q.depth->bias));
            } else {
                glDisable(GL_POLYGON_OFFSET_FILL);
            }
        } else {
            glDisable(GL_DEPTH_TEST);
            glDepthMask(GL_FALSE);
            glDisable(GL_POLYGON_OFFSET_FILL);
        }
    }

    void bind(uint32_t index, const GroupObject& group) {
        // Each group has four consecutive binding points: binding 3 of group 2 lands on point 11.
        // A binding of 4 or more would run into the next group's points.
        const uint32_t base = index * 4;
        for (const LayoutEntry& entry : group.layout->entries) {
            // Entries are matched to the layout by binding number, so their order in the group
            // does not matter.
            for (const BindGroupEntry& e : group.entries) {
                if (e.binding != entry.binding) continue;
                const GLuint point = base + entry.binding;
                if (const auto* b = std::get_if<Buffer>(&e.resource)) {
                    glBindBufferRange(GL_UNIFORM_BUFFER, point, b->obj->name, 0, static_cast<GLsizeiptr>(b->obj->size));
                } else if (const auto* v = std::get_if<TextureView>(&e.resource)) {
                    glBindTextureUnit(point, v->obj->name);
                    // Removes a sampler left on this unit by an earlier group; the texture's own
                    // parameters apply unless the second loop binds one.
                    glBindSampler(point, 0);
                }
            }
        }
        // Samplers after textures: each lands on the unit of the texture it filters.
        for (const LayoutEntry& entry : group.layout->entries) {
            // GL pairs a sampler with a texture by unit, so the sampler goes to its texture's
            // point and not its own: in group 0, a sampler at binding 2 for texture binding 1 is
            // bound to unit 1. The matching entry must hold a Sampler, since std::get throws on
            // anything else.
            const auto* kind = std::get_if<SamplerBinding>(&entry.type);
            if (!kind) continue;
            for (const BindGroupEntry& e : group.entries)
                if (e.binding == entry.binding)
                    glBindSampler(base + kind->texture_binding, std::get<Sampler>(e.resource).obj->name);
        }
    }

    void draw(const Draw& d) {
        if (!in_pass || !pipeline) {
            device.error(fmt::format("passe « {} » : dessin sans pipeline", pass_label));
            return;
        }
        const PipelineObject& q = *pipeline;
        // A stride of zero marks a pipeline that takes no vertex buffer, so a missing one is an
        // error only when the stride is set.
        if (q.stride) {
            if (!vertices) {
                device.error(fmt::format("pipeline « {} » : aucun tampon de sommets", q.label));
                return;
            }
            // The vertex array belongs to the pipeline, so the buffer is attached at draw time;
            // this lets a pass set its pipeline and buffers in either order.
            glVertexArrayVertexBuffer(q.vertex_array, 0, vertices->name, 0, static_cast<GLsizei>(q.stride));
        }
        if (d.indexed) {
            if (!indices) {
                device.error(fmt::format("pipeline « {} » : aucun tampon d'indices", q.label));
                return;
            }
            glVertexArrayElementBuffer(q.vertex_array, indices->name);
            // With an element buffer attached, the null pointer is an offset: reading starts at
            // the first index, and indices are 32 bits wide.
            glDrawElements(q.mode, static_cast<GLsizei>(d.count), GL_UNSIGNED_INT, nullptr);
        } else {
            glDrawArrays(q.mode, 0, static_cast<GLsizei>(d.count));
        }
        // Refused draws have returned by now, so the trace holds only those passed on to GL. The
        // vertex buffer id is 0 for pipelines without a stride.
        if (device.tracing && !device.trace.passes.empty())
            device.trace.passes.back().draws.push_back(
                {q.label, d.count, q.stride && vertices ? vertices->id : 0, d.indexed});
    }

    void copy(const CopyTextureToTexture& c) {
        // Copies mip level 0 from the origin of one texture to the origin of the other,
        // extent.layers deep.
        glCopyImageSubData(c.src->name, c.src->target, 0, 0, 0, 0, c.dst->name, c.dst->target, 0, 0, 0, 0,
                           static_cast<GLsizei>(c.extent.width), static_cast<GLsizei>(c.extent.height),
                           static_cast<GLsizei>(c.extent.layers));
        if (device.tracing) ++device.trace.copies;
    }

    void copy(const CopyTextureToBuffer& c) {
        const PixelTransfer t = transfer_of(c.src->format);
        // While a pack buffer is bound, the null pointer passed to the read below means offset 0
        // in that buffer, so the pixels land there and not in client memory.
        glBindBuffer(GL_PIXEL_PACK_BUFFER, c.dst->name);
        // GL counts row length in pixels: 512 bytes a row at 4 bytes each make 128. The division
        // is exact, as the encoder accepts only multiples of 256 and the pixel sizes are 4 and 8.
        glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(c.bytes_per_row / t.bytes));
        const uint64_t bytes = image_bytes(c.bytes_per_row, c.extent.width, c.extent.height, t.bytes);
        glGetTextureSubImage(c.src->name, static_cast<GLint>(c.mip), 0, 0, static_cast<GLint>(c.layer),
                             static_cast<GLsizei>(c.extent.width),
                             static_cast<GLsizei>(c.extent.height), 1, t.format, t.type, static_cast<GLsizei>(bytes),
                             nullptr);
        // Row length and pack buffer are context state; left set, they would redirect and misalign
        // later reads.
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        if (device.tracing) ++device.trace.copies;
    }
};

}  // namespace

CommandBuffer::CommandBuffer() = default;
CommandBuffer::~CommandBuffer() = default;
CommandBuffer::CommandBuffer(CommandBuffer&&) noexcept = default;
CommandBuffer& CommandBuffer::operator=(CommandBuffer&&) noexcept = default;

CommandEncoder::CommandEncoder(std::shared_ptr<DeviceState> d) : device_(std::move(d)) {}
CommandEncoder::~CommandEncoder() = default;

// Errors here do not stop the recording. The pass is added and returned anyway, so the caller can
// carry on, and a pass without valid targets has its draws refused at submission.
RenderPass CommandEncoder::begin_render_pass(const RenderPassDesc& desc) {
    if (in_pass_) device_->error(fmt::format("passe « {} » ouverte dans une autre", desc.label));
    if (!valid_attachments(desc))
        device_->error(fmt::format("passe « {} » sans cible valable", desc.label));
    in_pass_ = true;
    buffer_.commands.push_back({BeginPass{desc}});
    // The pass writes into this encoder's buffer, so the encoder must stay alive and in place
    // while the pass is in use.
    return RenderPass(*this);
}

void CommandEncoder::copy_texture_to_texture(const Texture& src, const Texture& dst, Extent extent) {
    // Both textures are tested for presence first, so formats and sizes are read only from ones
    // that exist.
    if (!src || !dst || src.format() != dst.format() || extent.width > std::min(src.width(), dst.width()) ||
        extent.height > std::min(src.height(), dst.height())) {
        device_->error("copie de texture : formats ou tailles incompatibles");
        return;
    }
    buffer_.commands.push_back({CopyTextureToTexture{src.obj, dst.obj, extent}});
}

void CommandEncoder::copy_texture_to_buffer(const Texture& src, uint32_t mip, uint32_t layer, const Buffer& dst,
                                            uint32_t bytes_per_row, Extent extent) {
    if (!src || !dst) {
        device_->error("copie vers un tampon : texture ou tampon absent");
        return;
    }
    const uint32_t pixel = transfer_of(src.format()).bytes;
    // Rows must be a multiple of 256 bytes and hold a whole line: 100 pixels of 4 bytes need 400,
    // so 512 is the smallest that passes. The zero tests come before image_bytes, which subtracts
    // 1 from the height.
    if (bytes_per_row % 256 != 0 || bytes_per_row < extent.width * pixel || mip >= src.mip_levels() ||
        layer >= src.layers() || extent.width > mip_size(src.width(), mip) ||
        extent.height > mip_size(src.height(), mip) || extent.width == 0 || extent.height == 0 ||
        image_bytes(bytes_per_row, extent.width, extent.height, pixel) > dst.size()) {
        device_->error("copie vers un tampon : lignes ou tailles incompatibles");
        return;
    }
    buffer_.commands.push_back({CopyTextureToBuffer{src.obj, mip, layer, dst.obj, bytes_per_row, extent}});
}

CommandBuffer CommandEncoder::finish() {
    // An open pass is reported, but the commands recorded so far are handed over all the same.
    if (in_pass_) device_->error("encodeur terminé avec une passe ouverte");
    in_pass_ = false;
    return std::move(buffer_);
}

// The setters record what they are given without checking that it exists; a missing pipeline or
// group is reported at replay, and a missing buffer by the draw that needs it.
void RenderPass::set_pipeline(const RenderPipeline& pipeline) {
    encoder_->buffer_.commands.push_back({SetPipeline{pipeline.obj}});
}
void RenderPass::set_bind_group(uint32_t index, const BindGroup& group) {
    encoder_->buffer_.commands.push_back({SetBindGroup{index, group.obj}});
}
void RenderPass::set_vertex_buffer(uint32_t slot, const Buffer& buffer) {
    if (slot != 0) encoder_->device_->error("un seul emplacement de sommets (0)");
    // The slot is not stored, since replay attaches vertices to binding 0 only.
    encoder_->buffer_.commands.push_back({SetVertexBuffer{buffer.obj}});
}
void RenderPass::set_index_buffer(const Buffer& buffer) {
    encoder_->buffer_.commands.push_back({SetIndexBuffer{buffer.obj}});
}
void RenderPass::draw(uint32_t vertex_count) { encoder_->buffer_.commands.push_back({Draw{vertex_count, false}}); }
void RenderPass::draw_indexed(uint32_t index_count) {
    encoder_->buffer_.commands.push_back({Draw{index_count, true}});
}
void RenderPass::end() {
    encoder_->buffer_.commands.push_back({EndPass{}});
    // Lets the encoder open another pass or finish without reporting one still open.
    encoder_->in_pass_ = false;
}

void Queue::write_buffer(const Buffer& buffer, uint64_t offset, std::span<const uint8_t> bytes) {
    if (!buffer || !(buffer.obj->usage & BufferUsage::CopyDst) || offset + bytes.size() > buffer.size()) {
        device_->error("écriture de tampon hors limites ou sans droit de copie");
        return;
    }
    // Takes effect before any later submission, so of two writes to the same range ahead of one
    // submit, all its draws see only the second.
    glNamedBufferSubData(buffer.obj->name, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(bytes.size()),
                         bytes.data());
}

void Queue::write_texture(const Texture& texture, uint32_t mip, uint32_t layer, uint32_t width, uint32_t height,
                          uint32_t bytes_per_row, std::span<const uint8_t> bytes) {
    if (!texture) {
        device_->error("écriture dans une texture absente");
        return;
    }
    const TextureObject& t = *texture.obj;
    const PixelTransfer x = transfer_of(t.format);
    // The order of tests matters: the mip is known to exist before mip_size shifts by it, and the
    // height to be nonzero before image_bytes uses it.
    if (mip >= t.mip_levels || layer >= t.layers || width == 0 || height == 0 || width > mip_size(t.width, mip) ||
        height > mip_size(t.height, mip) || bytes_per_row < width * x.bytes ||
        bytes.size() < image_bytes(bytes_per_row, width, height, x.bytes)) {
        device_->error("écriture de texture hors limites");
        return;
    }
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(bytes_per_row / x.bytes));
    // A layer of an array texture is addressed as a z offset with depth 1, which takes the 3D call
    // even for a single image.
    if (t.target == GL_TEXTURE_2D_ARRAY)
        glTextureSubImage3D(t.name, static_cast<GLint>(mip), 0, 0, static_cast<GLint>(layer), static_cast<GLsizei>(width),
                            static_cast<GLsizei>(height), 1, x.format, x.type, bytes.data());
    else
        glTextureSubImage2D(t.name, static_cast<GLint>(mip), 0, 0, static_cast<GLsizei>(width),
                            static_cast<GLsizei>(height), x.format, x.type, bytes.data());
    // Zero is the GL default: rows as long as the uploaded image is wide.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

void Queue::submit(CommandBuffer&& commands) {
    DeviceState& d = *device_;
    // The trace describes the latest submission only.
    if (d.tracing) d.trace = {};
    // Starts without pipeline or buffers, so a submission cannot draw with what an earlier one had
    // set.
    Execution run{d, {}, {}, {}, {}, false};
    for (const Command& c : commands.commands) {
        std::visit(
            [&](const auto& op) {
                using Op = std::decay_t<decltype(op)>;
                if constexpr (std::is_same_v<Op, BeginPass>) {
                    run.begin(op.desc);
                } else if constexpr (std::is_same_v<Op, EndPass>) {
                    run.in_pass = false;
                } else if constexpr (std::is_same_v<Op, SetPipeline>) {
                    run.use(op.pipeline);
                } else if constexpr (std::is_same_v<Op, SetBindGroup>) {
                    if (op.group)
                        run.bind(op.index, *op.group);
                    else
                        d.error(fmt::format("passe « {} » : groupe {} absent", run.pass_label, op.index));
                } else if constexpr (std::is_same_v<Op, SetVertexBuffer>) {
                    run.vertices = op.buffer;
                } else if constexpr (std::is_same_v<Op, SetIndexBuffer>) {
                    run.indices = op.buffer;
                } else if constexpr (std::is_same_v<Op, Draw>) {
                    run.draw(op);
                } else {
                    // Both copy commands end here and overload resolution picks the function; a
                    // new command type without its own branch or copy overload fails to compile.
                    run.copy(op);
                }
            },
            c.op);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Sends the work on its way without waiting for it; the waiting is done in poll_wait.
    glFlush();
}

void Buffer::map_read_async(std::function<void(std::expected<void, std::string>)> done) {
    if (!(obj->usage & BufferUsage::MapRead) || obj->mapped) {
        // A refused request calls back at once, inside this function, whereas an accepted one
        // calls back from poll_wait. Callers must cope with both.
        done(std::unexpected("tampon non lisible ou déjà projeté"));
        return;
    }
    obj->device->pending_maps.emplace_back(obj, std::move(done));
}

// Empty before a successful mapping and after unmap. The span points straight into the mapped
// memory, so it must not be used once the buffer is unmapped.
std::span<const uint8_t> Buffer::mapped_range() const {
    if (!obj->mapped) return {};
    return {obj->mapped, static_cast<size_t>(obj->size)};
}

void Buffer::unmap() {
    if (!obj->mapped) return;
    glUnmapNamedBuffer(obj->name);
    // Clearing the pointer is what allows the next map_read_async on this buffer.
    obj->mapped = nullptr;
}

std::expected<void, std::string> Device::poll_wait() {
    // Blocks until GL has completed everything issued so far, including copies into the buffers
    // about to be mapped.
    glFinish();
    const GLenum reset = glGetGraphicsResetStatus();
    // On a lost device this returns before the queue is touched, so no callback runs and the
    // requests stay pending.
    if (reset != GL_NO_ERROR) return std::unexpected(fmt::format("périphérique perdu ({:#x})", reset));
    // The list is taken out before the loop because a callback may ask for another mapping. That
    // request joins the new list and waits for the next call, without disturbing the iteration.
    auto pending = std::move(state->pending_maps);
    state->pending_maps.clear();
    for (auto& [buffer, done] : pending) {
        void* p = glMapNamedBufferRange(buffer->name, 0, static_cast<GLsizeiptr>(buffer->size), GL_MAP_READ_BIT);
        if (!p) {
            // One failed mapping is told to its own callback only; the rest of the queue is still
            // served.
            done(std::unexpected(fmt::format("projection du tampon refusée ({:#x})", glGetError())));
            continue;
        }
        // Set before the callback, so that it can already read mapped_range and call unmap.
        buffer->mapped = static_cast<const uint8_t*>(p);
        done({});
    }
    return {};
}

}  // namespace quervel::gpu
