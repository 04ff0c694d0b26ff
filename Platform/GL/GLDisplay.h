#pragma once

namespace platform {

// The one EGL display every context of the process lives on: Mesa's surfaceless platform, so
// nothing needs a window system. Opened on first use and kept for the process's life.
class GLDisplay {
public:
    // Empty when EGL cannot be opened (no driver installed); the reason is logged once.
    static GLDisplay* shared();

    void* display() const { return display_; }

    // An OpenGL ES 1 context sharing objects with shareContext (which may be null); null on failure.
    void* createContext(void* shareContext) const;
    void destroyContext(void* context) const;

private:
    static GLDisplay* open();
    GLDisplay(void* display, void* config);

    void* display_ = nullptr;
    void* config_ = nullptr;
};

}
