/*
 * Saves the viewport's x, y, width and height on construction and sets those four values back on
 * destruction.
 */
#include "Platform/GL/GLViewportGuard.h"

namespace platform {

GLViewportGuard::GLViewportGuard(GLint x, GLint y, GLsizei width, GLsizei height)
{
    glGetIntegerv(GL_VIEWPORT, previous_.data());
    glViewport(x, y, width, height);
}

GLViewportGuard::~GLViewportGuard()
{
    glViewport(previous_[0], previous_[1], previous_[2], previous_[3]);
}

}
