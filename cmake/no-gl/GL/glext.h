// Put before the system's headers in the libraries that must not use
// OpenGL (frostel_forbid_gl in the top CMakeLists.txt).
#error "OpenGL belongs in render/: this library draws through RenderDevice (render/render_device.h)"
