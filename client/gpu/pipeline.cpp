// Render pipelines: one program per entry-point pair, cut from the shader text, and its vertex layout.
#include <fmt/core.h>

#include "client/gpu/gl_objects.h"

namespace quervel::gpu {

namespace {

std::string info_log(GLuint object, bool program) {
    GLint length = 0;
    if (program)
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    // GL counts the terminating null in the length and reports 0 when there is no log; the minimum
    // of 1 keeps the buffer non-empty.
    std::string log(static_cast<size_t>(std::max(length, 1)), '\0');
    GLsizei written = 0;
    if (program)
        glGetProgramInfoLog(object, length, &written, log.data());
    else
        glGetShaderInfoLog(object, length, &written, log.data());
    // `written` leaves out the terminator, so this trims it: a three-letter log has length 4 and
    // written 3.
    log.resize(static_cast<size_t>(written));
    return log;
}

// The stage and entry point are macros, so one text yields every shader; #line keeps the
// compiler's line numbers those of the file.
GLuint compile_stage(DeviceState& device, const ModuleObject& module, GLenum stage, const std::string& entry) {
    // `#version` has to come before the module's own text, which therefore must not carry one.
    // `entry` is pasted into a macro name, so it may hold only identifier characters.
    const std::string header = fmt::format("#version 450 core\n#define {} 1\n#define ENTRY_{} 1\n#line 1\n",
                                           stage == GL_VERTEX_SHADER ? "STAGE_VERTEX" : "STAGE_FRAGMENT", entry);
    const char* parts[2] = {header.c_str(), module.source.c_str()};
    GLuint shader = glCreateShader(stage);
    // Null lengths make GL read each part up to its terminating zero.
    glShaderSource(shader, 2, parts, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        // An error handler may return, so the caller still has to test for 0, which is never a
        // shader name.
        device.error(fmt::format("module « {} », {} : compilation refusée :\n{}", module.label, entry,
                                 info_log(shader, false)));
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

void set_attribute(GLuint vao, const VertexAttribute& a) {
    glEnableVertexArrayAttrib(vao, a.location);
    switch (a.format) {
        case VertexFormat::Float32x2: glVertexArrayAttribFormat(vao, a.location, 2, GL_FLOAT, GL_FALSE, a.offset); break;
        case VertexFormat::Float32x3: glVertexArrayAttribFormat(vao, a.location, 3, GL_FLOAT, GL_FALSE, a.offset); break;
        case VertexFormat::Float32x4: glVertexArrayAttribFormat(vao, a.location, 4, GL_FLOAT, GL_FALSE, a.offset); break;
        // Integers stay integers: the I variant, never a conversion to float.
        case VertexFormat::Uint32: glVertexArrayAttribIFormat(vao, a.location, 1, GL_UNSIGNED_INT, a.offset); break;
        case VertexFormat::Sint32: glVertexArrayAttribIFormat(vao, a.location, 1, GL_INT, a.offset); break;
    }
    // Every attribute reads from binding 0, so a pipeline takes one interleaved vertex buffer and
    // `offset` counts from the start of a vertex.
    glVertexArrayAttribBinding(vao, a.location, 0);
}

}  // namespace

const std::string& RenderPipeline::label() const { return obj->label; }

RenderPipeline Device::create_render_pipeline(const RenderPipelineDesc& desc) {
    DeviceState& d = *state;
    const ModuleObject& module = *desc.module.obj;
    GLuint vs = compile_stage(d, module, GL_VERTEX_SHADER, desc.vertex_entry);
    // Both stages are compiled before either result is tested, so one call can report errors in
    // both. Without a fragment entry `fs` stays 0, which is no failure.
    GLuint fs = desc.fragment_entry ? compile_stage(d, module, GL_FRAGMENT_SHADER, *desc.fragment_entry) : 0;
    if (!vs || (desc.fragment_entry && !fs)) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return {};
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    if (fs) glAttachShader(program, fs);
    glLinkProgram(program);
    // A shader deleted while attached would linger until the program dies. The linked program
    // keeps its own executable, so both stages can go at once, whether or not linking worked.
    glDetachShader(program, vs);
    glDeleteShader(vs);
    if (fs) {
        glDetachShader(program, fs);
        glDeleteShader(fs);
    }
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        d.error(fmt::format("pipeline « {} » : édition des liens refusée :\n{}", desc.label, info_log(program, true)));
        glDeleteProgram(program);
        return {};
    }
    glObjectLabel(GL_PROGRAM, program, static_cast<GLsizei>(desc.label.size()), desc.label.data());

    auto p = std::make_shared<PipelineObject>();
    p->device = state;
    p->label = desc.label;
    p->program = program;
    // Made even without a vertex buffer, because the core profile refuses to draw with no vertex
    // array bound.
    glCreateVertexArrays(1, &p->vertex_array);
    if (desc.vertex_buffer) {
        p->stride = desc.vertex_buffer->stride;
        for (const VertexAttribute& a : desc.vertex_buffer->attributes) set_attribute(p->vertex_array, a);
    }
    // A GL program carries none of the state below, so it is kept with the pipeline to be applied
    // at draw time.
    p->mode = desc.topology == Topology::LineList ? GL_LINES : GL_TRIANGLES;
    p->cull_back = desc.cull == CullMode::Back;
    p->blend = desc.color && desc.color->blend == Blend::Alpha;
    p->has_color = desc.color.has_value();
    p->depth = desc.depth;
    return RenderPipeline(p);
}

}  // namespace quervel::gpu
