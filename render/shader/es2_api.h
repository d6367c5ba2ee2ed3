#pragma once
// The OpenGL ES 2.0 entry points the shader device calls, as one table of
// function pointers. A program may hold an OpenGL 1.1 library whose gl*
// symbols are taken by the classic device (OSMesa natively), so the shader
// device never calls a gl* symbol by name: its context kind hands it each
// entry point (eglGetProcAddress natively; WebGL's on the web).
#if !defined(__EMSCRIPTEN__)
// No prototypes natively: a direct call would bind to the classic library.
#define GL_GLES_PROTOTYPES 0
#endif
#include <GLES2/gl2.h>

#include "render/gl_context.h"

namespace render {

// X(return type, name without "gl", parameter list)
#define FROSTEL_ES2_FUNCTIONS(X)                                                                                   \
  X(void, AttachShader, (GLuint program, GLuint shader))                                                           \
  X(void, BindAttribLocation, (GLuint program, GLuint index, const GLchar* name))                                  \
  X(void, BindBuffer, (GLenum target, GLuint buffer))                                                              \
  X(void, BindTexture, (GLenum target, GLuint texture))                                                            \
  X(void, BlendFunc, (GLenum sfactor, GLenum dfactor))                                                             \
  X(void, BufferData, (GLenum target, GLsizeiptr size, const void* data, GLenum usage))                            \
  X(void, Clear, (GLbitfield mask))                                                                                \
  X(void, ClearColor, (GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha))                                   \
  X(void, CompileShader, (GLuint shader))                                                                          \
  X(GLuint, CreateProgram, (void))                                                                                 \
  X(GLuint, CreateShader, (GLenum type))                                                                           \
  X(void, CullFace, (GLenum mode))                                                                                 \
  X(void, DeleteBuffers, (GLsizei n, const GLuint* buffers))                                                       \
  X(void, DeleteProgram, (GLuint program))                                                                         \
  X(void, DeleteShader, (GLuint shader))                                                                           \
  X(void, DeleteTextures, (GLsizei n, const GLuint* textures))                                                     \
  X(void, DepthFunc, (GLenum func))                                                                                \
  X(void, DepthRangef, (GLfloat n, GLfloat f))                                                                     \
  X(void, Disable, (GLenum cap))                                                                                   \
  X(void, DisableVertexAttribArray, (GLuint index))                                                                \
  X(void, DrawElements, (GLenum mode, GLsizei count, GLenum type, const void* indices))                            \
  X(void, Enable, (GLenum cap))                                                                                    \
  X(void, EnableVertexAttribArray, (GLuint index))                                                                 \
  X(void, Finish, (void))                                                                                          \
  X(void, FrontFace, (GLenum mode))                                                                                \
  X(void, GenBuffers, (GLsizei n, GLuint * buffers))                                                               \
  X(void, GenTextures, (GLsizei n, GLuint * textures))                                                             \
  X(GLenum, GetError, (void))                                                                                      \
  X(void, GetIntegerv, (GLenum pname, GLint * data))                                                               \
  X(void, GetProgramInfoLog, (GLuint program, GLsizei bufSize, GLsizei * length, GLchar * infoLog))                \
  X(void, GetProgramiv, (GLuint program, GLenum pname, GLint * params))                                            \
  X(void, GetShaderInfoLog, (GLuint shader, GLsizei bufSize, GLsizei * length, GLchar * infoLog))                  \
  X(void, GetShaderiv, (GLuint shader, GLenum pname, GLint * params))                                              \
  X(const GLubyte*, GetString, (GLenum name))                                                                      \
  X(GLint, GetUniformLocation, (GLuint program, const GLchar* name))                                               \
  X(void, LinkProgram, (GLuint program))                                                                           \
  X(void, PixelStorei, (GLenum pname, GLint param))                                                                \
  X(void, ReadPixels, (GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels)) \
  X(void, Scissor, (GLint x, GLint y, GLsizei width, GLsizei height))                                              \
  X(void, ShaderSource, (GLuint shader, GLsizei count, const GLchar* const* string, const GLint* length))          \
  X(void, TexImage2D,                                                                                              \
    (GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height, GLint border, GLenum format, \
     GLenum type, const void* pixels))                                                                             \
  X(void, TexParameteri, (GLenum target, GLenum pname, GLint param))                                               \
  X(void, Uniform1i, (GLint location, GLint v0))                                                                   \
  X(void, Uniform4f, (GLint location, GLfloat v0, GLfloat v1, GLfloat v2, GLfloat v3))                             \
  X(void, UniformMatrix3fv, (GLint location, GLsizei count, GLboolean transpose, const GLfloat* value))            \
  X(void, UniformMatrix4fv, (GLint location, GLsizei count, GLboolean transpose, const GLfloat* value))            \
  X(void, UseProgram, (GLuint program))                                                                            \
  X(void, VertexAttrib2f, (GLuint index, GLfloat x, GLfloat y))                                                    \
  X(void, VertexAttrib3f, (GLuint index, GLfloat x, GLfloat y, GLfloat z))                                         \
  X(void, VertexAttribPointer,                                                                                     \
    (GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride, const void* pointer))            \
  X(void, Viewport, (GLint x, GLint y, GLsizei width, GLsizei height))

// A plain value made of pointers: it owns no GL object, so copying, resetting or destroying it
// frees nothing on the GL side. Members drop the "gl" prefix and are called with ordinary function
// syntax. Before a successful Load they are all null, and calling through one is undefined
// behaviour, so the result of Load has to be checked first, as a context kind does before it hands
// out its context.
struct Es2Api {
// Turns one list entry into one member: X(void, Clear, (GLbitfield mask)) becomes
// void(GL_APIENTRY* Clear)(GLbitfield mask) = nullptr. The parameter list travels in its own
// parentheses, which keeps its commas from splitting the macro's arguments. GL_APIENTRY carries
// the platform's calling convention and has to match the cast in Load, or arguments would be
// passed wrongly where conventions differ.
#define FROSTEL_ES2_MEMBER(ret, name, params) ret(GL_APIENTRY* name) params = nullptr;
  // The null initialisers do Reset's work: it assigns a freshly built Es2Api over this one, which
  // returns each pointer to null without a second list to maintain. The list macro itself stays
  // defined after this header, because Load expands it again with a different X; the member macro
  // serves only here.
  FROSTEL_ES2_FUNCTIONS(FROSTEL_ES2_MEMBER)
#undef FROSTEL_ES2_MEMBER

  // Fills every entry from `loader`. False, with the table emptied, when one
  // is missing.
  bool Load(ProcLoader loader);
  // Empties the table.
  void Reset() { *this = Es2Api(); }
  // One pointer can answer for the whole table because Load leaves either all entries set or all
  // null. If a loader lacked only Finish, Clear would be filled briefly, then Reset would null it
  // and this would return false. Assigning members singly would break that rule. True means only
  // that the entry points were found, and says nothing about whether a context is current on the
  // calling thread.
  bool Loaded() const { return Clear != nullptr; }
};

}  // namespace render
