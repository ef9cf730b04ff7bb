// What the application needs of its window and GPU: sizes, section meshes, one picture a frame, the cursor.
#pragma once
#include <cstddef>
#include <cstdint>

#include "client/render/frame.h"
#include "client/render/vertex.h"
#include "common/chunk.h"

namespace quervel {

// The window, its surface and the renderer behind one interface, so that the frame driver can
// be run against a recording stand-in without a display.
class GpuState {
public:
    virtual ~GpuState() = default;

    // Window pixels per logical pixel.
    virtual float scale_factor() const = 0;
    // The surface configuration's size in pixels.
    virtual uint32_t width() const = 0;
    virtual uint32_t height() const = 0;
    // Configures the surface again for the window's new size (each side at least 1).
    virtual void resize(uint32_t width, uint32_t height) = 0;

    // The renderer's chunk-mesh map and quality.
    virtual void remove_mesh(ChunkPos pos) = 0;
    virtual void upload_mesh(ChunkPos pos, MeshData opaque, MeshData water) = 0;
    virtual void clear_meshes() = 0;
    virtual size_t mesh_count() const = 0;
    virtual void set_quality(uint8_t quality) = 0;

    // Renders one picture into the next surface texture and presents it; false when the frame
    // had to be skipped.
    virtual bool render_and_present(const FrameInputs& frame) = 0;

    // Locked grab, else confined; true when either was accepted. The cursor is hidden either way.
    virtual bool grab_cursor() = 0;
    // No grab, cursor visible; a refusal is ignored.
    virtual void release_cursor() = 0;
};

}  // namespace quervel
