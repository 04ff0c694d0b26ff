#pragma once

#include "Platform/GL/GLES.h"

#include <array>

namespace platform {

// Sets the viewport of the current context for the guard's scope and then sets back the one
// before, as a pass that draws into a framebuffer of another size needs. Lives on the stack.
class GLViewportGuard {
public:
    GLViewportGuard(GLint x, GLint y, GLsizei width, GLsizei height);
    ~GLViewportGuard();

    GLViewportGuard(const GLViewportGuard&) = delete;
    GLViewportGuard& operator=(const GLViewportGuard&) = delete;

private:
    std::array<GLint, 4> previous_ {};
};

}
