/*
 * Turns three macro lists of OpenGL ES and EGL signatures into one struct of plain function
 * pointers, so that a call such as table.Clear(mask) runs whichever function that table holds.
 * Each list takes a macro as X and applies it to each of its rows, so the code that passes X
 * decides what a row becomes; here a row becomes a member. OpenGL rows land directly in the
 * struct, EGL rows in a nested one, and two thread queries are written by hand beside them. A
 * context must be current before the system table is first asked for, and an extension entry must
 * be tested for null before it is called.
 */
#pragma once
// The one table through which the OpenGL drivers reach OpenGL ES and EGL. A driver keeps a
// pointer to a table for its whole life; the system table calls the platform libraries, and a
// test may hand the driver a table of its own (a recorder that forwards, or one that injects
// errors) to see exactly which calls a driver makes.
//
// Every entry is listed once below; the table's members and the system table are generated
// from the list, so a new call cannot be added to one and forgotten in the other. Extension
// entries are looked up with eglGetProcAddress and stay null when the implementation lacks them.
#include <EGL/egl.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

namespace lumora::video {

// X(return type, name without the "gl" prefix, (parameters), (arguments)).
#define LUMORA_GL_CORE_FUNCTIONS(X) \
    X(void, ActiveTexture, (GLenum texture), (texture)) \
    X(void, AttachShader, (GLuint program, GLuint shader), (program, shader)) \
    X(void, BindBuffer, (GLenum target, GLuint buffer), (target, buffer)) \
    X(void, BindFramebuffer, (GLenum target, GLuint framebuffer), (target, framebuffer)) \
    X(void, BindRenderbuffer, (GLenum target, GLuint renderbuffer), (target, renderbuffer)) \
    X(void, BindTexture, (GLenum target, GLuint texture), (target, texture)) \
    X(void, BlendColor, (GLfloat r, GLfloat g, GLfloat b, GLfloat a), (r, g, b, a)) \
    X(void, BlendEquation, (GLenum mode), (mode)) \
    X(void, BlendFunc, (GLenum sfactor, GLenum dfactor), (sfactor, dfactor)) \
    X(void, BufferData, (GLenum target, GLsizeiptr size, const void* data, GLenum usage), (target, size, data, usage)) \
    X(void, BufferSubData, (GLenum target, GLintptr offset, GLsizeiptr size, const void* data), \
      (target, offset, size, data)) \
    X(GLenum, CheckFramebufferStatus, (GLenum target), (target)) \
    X(void, Clear, (GLbitfield mask), (mask)) \
    X(void, ClearColor, (GLfloat r, GLfloat g, GLfloat b, GLfloat a), (r, g, b, a)) \
    X(void, ClearDepthf, (GLfloat d), (d)) \
    X(void, ClearStencil, (GLint s), (s)) \
    X(void, ColorMask, (GLboolean r, GLboolean g, GLboolean b, GLboolean a), (r, g, b, a)) \
    X(void, CompileShader, (GLuint shader), (shader)) \
    X(void, CompressedTexImage2D, \
      (GLenum target, GLint level, GLenum internalformat, GLsizei width, GLsizei height, GLint border, \
       GLsizei imageSize, const void* data), \
      (target, level, internalformat, width, height, border, imageSize, data)) \
    X(void, CompressedTexSubImage2D, \
      (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height, GLenum format, \
       GLsizei imageSize, const void* data), \
      (target, level, xoffset, yoffset, width, height, format, imageSize, data)) \
    X(void, CopyTexSubImage2D, \
      (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x, GLint y, GLsizei width, GLsizei height), \
      (target, level, xoffset, yoffset, x, y, width, height)) \
    X(GLuint, CreateProgram, (), ()) \
    X(GLuint, CreateShader, (GLenum type), (type)) \
    X(void, CullFace, (GLenum mode), (mode)) \
    X(void, DeleteBuffers, (GLsizei n, const GLuint* buffers), (n, buffers)) \
    X(void, DeleteFramebuffers, (GLsizei n, const GLuint* framebuffers), (n, framebuffers)) \
    X(void, DeleteProgram, (GLuint program), (program)) \
    X(void, DeleteRenderbuffers, (GLsizei n, const GLuint* renderbuffers), (n, renderbuffers)) \
    X(void, DeleteShader, (GLuint shader), (shader)) \
    X(void, DeleteTextures, (GLsizei n, const GLuint* textures), (n, textures)) \
    X(void, DepthFunc, (GLenum func), (func)) \
    X(void, DepthMask, (GLboolean flag), (flag)) \
    X(void, DepthRangef, (GLfloat n, GLfloat f), (n, f)) \
    X(void, Disable, (GLenum cap), (cap)) \
    X(void, DisableVertexAttribArray, (GLuint index), (index)) \
    X(void, DrawArrays, (GLenum mode, GLint first, GLsizei count), (mode, first, count)) \
    X(void, DrawElements, (GLenum mode, GLsizei count, GLenum type, const void* indices), (mode, count, type, indices)) \
    X(void, Enable, (GLenum cap), (cap)) \
    X(void, EnableVertexAttribArray, (GLuint index), (index)) \
    X(void, Finish, (), ()) \
    X(void, Flush, (), ()) \
    X(void, FramebufferRenderbuffer, \
      (GLenum target, GLenum attachment, GLenum renderbuffertarget, GLuint renderbuffer), \
      (target, attachment, renderbuffertarget, renderbuffer)) \
    X(void, FramebufferTexture2D, (GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level), \
      (target, attachment, textarget, texture, level)) \
    X(void, FrontFace, (GLenum mode), (mode)) \
    X(void, GenBuffers, (GLsizei n, GLuint* buffers), (n, buffers)) \
    X(void, GenFramebuffers, (GLsizei n, GLuint* framebuffers), (n, framebuffers)) \
    X(void, GenRenderbuffers, (GLsizei n, GLuint* renderbuffers), (n, renderbuffers)) \
    X(void, GenTextures, (GLsizei n, GLuint* textures), (n, textures)) \
    X(void, GenerateMipmap, (GLenum target), (target)) \
    X(void, GetActiveAttrib, \
      (GLuint program, GLuint index, GLsizei bufSize, GLsizei* length, GLint* size, GLenum* type, GLchar* name), \
      (program, index, bufSize, length, size, type, name)) \
    X(void, GetActiveUniform, \
      (GLuint program, GLuint index, GLsizei bufSize, GLsizei* length, GLint* size, GLenum* type, GLchar* name), \
      (program, index, bufSize, length, size, type, name)) \
    X(GLint, GetAttribLocation, (GLuint program, const GLchar* name), (program, name)) \
    X(GLenum, GetError, (), ()) \
    X(void, GetFloatv, (GLenum pname, GLfloat* data), (pname, data)) \
    X(void, GetIntegerv, (GLenum pname, GLint* data), (pname, data)) \
    X(void, GetProgramInfoLog, (GLuint program, GLsizei bufSize, GLsizei* length, GLchar* infoLog), \
      (program, bufSize, length, infoLog)) \
    X(void, GetProgramiv, (GLuint program, GLenum pname, GLint* params), (program, pname, params)) \
    X(void, GetShaderInfoLog, (GLuint shader, GLsizei bufSize, GLsizei* length, GLchar* infoLog), \
      (shader, bufSize, length, infoLog)) \
    X(void, GetShaderSource, (GLuint shader, GLsizei bufSize, GLsizei* length, GLchar* source), \
      (shader, bufSize, length, source)) \
    X(void, GetShaderiv, (GLuint shader, GLenum pname, GLint* params), (shader, pname, params)) \
    X(const GLubyte*, GetString, (GLenum name), (name)) \
    X(GLint, GetUniformLocation, (GLuint program, const GLchar* name), (program, name)) \
    X(void, LineWidth, (GLfloat width), (width)) \
    X(void, LinkProgram, (GLuint program), (program)) \
    X(void, PixelStorei, (GLenum pname, GLint param), (pname, param)) \
    X(void, PolygonOffset, (GLfloat factor, GLfloat units), (factor, units)) \
    X(void, ReadPixels, \
      (GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels), \
      (x, y, width, height, format, type, pixels)) \
    X(void, RenderbufferStorage, (GLenum target, GLenum internalformat, GLsizei width, GLsizei height), \
      (target, internalformat, width, height)) \
    X(void, SampleCoverage, (GLfloat value, GLboolean invert), (value, invert)) \
    X(void, Scissor, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height)) \
    X(void, ShaderSource, (GLuint shader, GLsizei count, const GLchar* const* string, const GLint* length), \
      (shader, count, string, length)) \
    X(void, StencilFunc, (GLenum func, GLint ref, GLuint mask), (func, ref, mask)) \
    X(void, StencilMask, (GLuint mask), (mask)) \
    X(void, StencilOp, (GLenum fail, GLenum zfail, GLenum zpass), (fail, zfail, zpass)) \
    X(void, TexImage2D, \
      (GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height, GLint border, GLenum format, \
       GLenum type, const void* pixels), \
      (target, level, internalformat, width, height, border, format, type, pixels)) \
    X(void, TexParameterf, (GLenum target, GLenum pname, GLfloat param), (target, pname, param)) \
    X(void, TexParameteri, (GLenum target, GLenum pname, GLint param), (target, pname, param)) \
    X(void, TexSubImage2D, \
      (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height, GLenum format, \
       GLenum type, const void* pixels), \
      (target, level, xoffset, yoffset, width, height, format, type, pixels)) \
    X(void, Uniform1f, (GLint location, GLfloat v0), (location, v0)) \
    X(void, Uniform1fv, (GLint location, GLsizei count, const GLfloat* value), (location, count, value)) \
    X(void, Uniform1i, (GLint location, GLint v0), (location, v0)) \
    X(void, Uniform1iv, (GLint location, GLsizei count, const GLint* value), (location, count, value)) \
    X(void, Uniform2fv, (GLint location, GLsizei count, const GLfloat* value), (location, count, value)) \
    X(void, Uniform2iv, (GLint location, GLsizei count, const GLint* value), (location, count, value)) \
    X(void, Uniform3fv, (GLint location, GLsizei count, const GLfloat* value), (location, count, value)) \
    X(void, Uniform3iv, (GLint location, GLsizei count, const GLint* value), (location, count, value)) \
    X(void, Uniform4fv, (GLint location, GLsizei count, const GLfloat* value), (location, count, value)) \
    X(void, Uniform4iv, (GLint location, GLsizei count, const GLint* value), (location, count, value)) \
    X(void, UniformMatrix4fv, (GLint location, GLsizei count, GLboolean transpose, const GLfloat* value), \
      (location, count, transpose, value)) \
    X(void, UseProgram, (GLuint program), (program)) \
    X(void, VertexAttrib4f, (GLuint index, GLfloat x, GLfloat y, GLfloat z, GLfloat w), (index, x, y, z, w)) \
    X(void, VertexAttribPointer, \
      (GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride, const void* pointer), \
      (index, size, type, normalized, stride, pointer)) \
    X(void, Viewport, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height))

// Looked up by name ("gl" + name); null when missing.
#define LUMORA_GL_EXTENSION_FUNCTIONS(X) \
    X(void*, MapBufferOES, (GLenum target, GLenum access), (target, access)) \
    X(GLboolean, UnmapBufferOES, (GLenum target), (target)) \
    X(void, GetBufferPointervOES, (GLenum target, GLenum pname, void** params), (target, pname, params)) \
    X(void, TexImage3DOES, \
      (GLenum target, GLint level, GLenum internalformat, GLsizei width, GLsizei height, GLsizei depth, GLint border, \
       GLenum format, GLenum type, const void* pixels), \
      (target, level, internalformat, width, height, depth, border, format, type, pixels)) \
    X(void, TexSubImage3DOES, \
      (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint zoffset, GLsizei width, GLsizei height, \
       GLsizei depth, GLenum format, GLenum type, const void* pixels), \
      (target, level, xoffset, yoffset, zoffset, width, height, depth, format, type, pixels)) \
    X(void, CompressedTexImage3DOES, \
      (GLenum target, GLint level, GLenum internalformat, GLsizei width, GLsizei height, GLsizei depth, GLint border, \
       GLsizei imageSize, const void* data), \
      (target, level, internalformat, width, height, depth, border, imageSize, data)) \
    X(void, CompressedTexSubImage3DOES, \
      (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint zoffset, GLsizei width, GLsizei height, \
       GLsizei depth, GLenum format, GLsizei imageSize, const void* data), \
      (target, level, xoffset, yoffset, zoffset, width, height, depth, format, imageSize, data))

// The EGL calls of the frame ("egl" + name).
#define LUMORA_EGL_FUNCTIONS(X) \
    X(EGLBoolean, SwapBuffers, (EGLDisplay display, EGLSurface surface), (display, surface)) \
    X(EGLint, GetError, (), ())

// A default-constructed table has null in each pointer, and calling through a null pointer is
// undefined, so a hand-made table needs at least the entries its user will reach. The struct holds
// nothing but pointers and owns nothing, so it can be copied freely: copying system() and then
// replacing single members by name gives a table that forwards everything else. The copy is needed
// because system() returns a const reference, whose members cannot be assigned. Since a driver
// keeps only a pointer to its table, such a copy has to outlive the driver and must not be a
// temporary.
struct SGLDispatch {
// Makes one member from a row: X(void, BindBuffer, (GLenum target, GLuint buffer), (target,
// buffer)) becomes void(*BindBuffer)(GLenum target, GLuint buffer) = nullptr; with args dropped,
// as a declaration has no use for them. The parentheses around a row's parameters are needed twice
// over: they keep the commas inside from splitting the macro argument, and they form the parameter
// list of the pointer type. The semicolon belongs to the macro because the rows follow each other
// without a separator. A parameter that is itself called name or params, as in GetProgramiv, does
// no harm, since substituted text is not searched for macro parameters again.
#define LUMORA_GL_DISPATCH_MEMBER(ret, name, params, args) ret(*name) params = nullptr;
    // Core and extension rows expand into the same scope, so one name in both lists would declare
    // a member twice and fail to compile. Members are laid out in list order, core rows first. A
    // row inserted in the middle therefore moves the members after it: code that includes this
    // header must all be rebuilt together, and a table should be filled by member name rather than
    // by position, where neighbours with equal signatures such as Uniform2fv and Uniform3fv could
    // be swapped without a compile error. The pointer types do not show which entries may be null,
    // so keep an optional call in the extension list.
    LUMORA_GL_CORE_FUNCTIONS(LUMORA_GL_DISPATCH_MEMBER)
    LUMORA_GL_EXTENSION_FUNCTIONS(LUMORA_GL_DISPATCH_MEMBER)
#undef LUMORA_GL_DISPATCH_MEMBER

    struct SEGL {
// The same expansion as for the OpenGL rows, but inside a struct of its own, because GetError
// stands in both the core list and the EGL list. In one scope the two would clash, being pointers
// of the same name with different return types, GLenum and EGLint. With the nesting,
// table.GetError() asks OpenGL and table.EGL.GetError() asks EGL. The macro has its own name and
// is undefined right after use, so it does not leak into files that include this header.
#define LUMORA_EGL_DISPATCH_MEMBER(ret, name, params, args) ret(*name) params = nullptr;
        // EGL keeps its error apart from OpenGL's: a SwapBuffers that returns EGL_FALSE is
        // explained by EGL.GetError, not by the outer GetError. The EGL error is kept per thread
        // and describes the latest EGL call made there, and reading it resets it to EGL_SUCCESS.
        // It must therefore be read once, on the thread that swapped, before another EGL call
        // replaces it. These entries start out null like the others, so a table that is to present
        // frames has to fill them as well.
        LUMORA_EGL_FUNCTIONS(LUMORA_EGL_DISPATCH_MEMBER)
#undef LUMORA_EGL_DISPATCH_MEMBER
    } EGL;

    // Whether the calling thread may call OpenGL, and whether it is the application's main
    // thread (the one whose binding caches the driver keeps). The system answers come from the
    // application object; a table for tests without a context may answer true to both.
    bool (*HasContext)() = nullptr;
    // This query and HasContext are not rows of a list, so code that fills a table by expanding
    // the lists leaves both null and must set them separately. They are separate questions because
    // a second thread may have a context of its own current: HasContext can then be true while
    // IsMainThread is false, and bindings made there say nothing about those of the main thread's
    // context. Both are plain pointers without an object argument, so a replacement can be a free
    // function, a static member function or a lambda without captures, and any state it needs must
    // be static or thread-local.
    bool (*IsMainThread)() = nullptr;

    // The platform's OpenGL ES 2.0 and EGL. The extension entries are looked up on first use
    // of this function, which must happen with a context current (eglGetProcAddress may answer
    // null before).
    static const SGLDispatch& system();
};

} // namespace lumora::video
