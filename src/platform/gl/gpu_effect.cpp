/*
 * Compiles one program per pass from a single shared vertex shader and each pass's generated
 * fragment source, and caches each program's uniform locations in m_passes. apply then binds the
 * program of a layer's pass and sets its uniforms. compile and compilePass return true on failure
 * with a log in `error`, and a failed compile leaves no programs behind.
 */
#include "platform/gl/gpu_effect.h"

#include <epoxy/gl.h>

#include <vector>

namespace velnora::gpu {

namespace {

std::string shaderLog(GLuint shader)
{
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // The log length includes the terminating null. At least one byte is allocated so that an
    // empty log still reads as an empty string.
    std::vector<char> text(static_cast<size_t>(length > 0 ? length : 1), '\0');
    glGetShaderInfoLog(shader, static_cast<GLsizei>(text.size()), nullptr, text.data());
    return text.data();
}

std::string programLog(GLuint program)
{
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> text(static_cast<size_t>(length > 0 ? length : 1), '\0');
    glGetProgramInfoLog(program, static_cast<GLsizei>(text.size()), nullptr, text.data());
    return text.data();
}

// 0 on failure, with the log in `error`.
GLuint compileShader(GLenum kind, const std::string& source, std::string& error)
{
    const GLuint shader = glCreateShader(kind);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        error = shaderLog(shader);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

} // namespace

bool CGpuEffect::compilePass(int32_t index, uint32_t vertexShader, std::string& error)
{
    const GLuint fragment = compileShader(GL_FRAGMENT_SHADER, fragmentShaderSource(index), error);
    if (fragment == 0) {
        // The pass name is prefixed to compiler and linker logs so that the failing pass can be
        // found among all the passes.
        error = passName(index) + ": " + error;
        return true;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertexShader);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    // The linked program keeps what it needs, so the fragment shader is freed straight away. The
    // vertex shader is shared by every pass and is deleted by compile.
    glDetachShader(program, vertexShader);
    glDetachShader(program, fragment);
    glDeleteShader(fragment);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        error = passName(index) + ": " + programLog(program);
        glDeleteProgram(program);
        return true;
    }
    // Locations are looked up once here so that apply does no string lookups per layer.
    CPass& pass = m_passes[static_cast<size_t>(index)];
    pass.program = program;
    pass.targetSize = glGetUniformLocation(program, "targetSize");
    pass.alpha = glGetUniformLocation(program, "alpha");
    pass.vague = glGetUniformLocation(program, "maskTransitionVague");
    pass.step = glGetUniformLocation(program, "maskTransitionStep");
    pass.colorMultiply = glGetUniformLocation(program, "colorMultiply");
    pass.sourceRect = glGetUniformLocation(program, "sourceRect");
    pass.sourceOpaque = glGetUniformLocation(program, "sourceOpaque");
    // Sampler units are program state and can only be set with the program bound. They never
    // change, so they are set once here instead of in apply.
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "textureBack"), kUnitBack);
    glUniform1i(glGetUniformLocation(program, "textureFore"), kUnitFore);
    glUniform1i(glGetUniformLocation(program, "textureMask"), kUnitMask);
    return false;
}

bool CGpuEffect::compile(std::string& error)
{
    // Deleting earlier programs first lets compile be called again without leaking them.
    release();
    const GLuint vertex = compileShader(GL_VERTEX_SHADER, vertexShaderSource(), error);
    if (vertex == 0)
        return true;
    bool failed = false;
    // The loop stops at the first failing pass, and that pass's error is the one reported.
    for (int32_t i = 0; i < kPassCount && !failed; ++i)
        failed = compilePass(i, vertex, error);
    glDeleteShader(vertex);
    // compilePass leaves its last program bound; this unbinds it.
    glUseProgram(0);
    if (failed) {
        // Passes linked before the failure are deleted, so the effect is either fully compiled or
        // empty.
        release();
        return true;
    }
    m_compiled = true;
    return false;
}

void CGpuEffect::release()
{
    for (CPass& pass : m_passes) {
        if (pass.program != 0)
            glDeleteProgram(pass.program);
        // The program is reset to 0 and every location to -1, so a released effect holds no stale
        // names.
        pass = {};
    }
    m_compiled = false;
}

void CGpuEffect::apply(const CGpuLayer& layer, int32_t targetWidth, int32_t targetHeight)
{
    // The pass index comes from choosePass. apply sets only the program and its uniforms, not
    // textures or blend state.
    const CPass& pass = m_passes[static_cast<size_t>(layer.pass().pass)];
    glUseProgram(pass.program);
    glUniform2f(pass.targetSize, static_cast<float>(targetWidth), static_cast<float>(targetHeight));
    glUniform1f(pass.alpha, layer.alpha());
    // Unused parameters of a pass are optimised away; their location is -1, which GL ignores.
    glUniform1f(pass.vague, layer.vague());
    glUniform1f(pass.step, layer.step());
    const auto& rgb = layer.colorMultiply();
    glUniform3f(pass.colorMultiply, rgb[0], rgb[1], rgb[2]);
    const auto& rect = layer.sourceRect();
    glUniform4f(pass.sourceRect, rect.left, rect.top, rect.right, rect.bottom);
    glUniform1f(pass.sourceOpaque, layer.opaqueSource() ? 1.0f : 0.0f);
}

} // namespace velnora::gpu
