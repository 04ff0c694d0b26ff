#pragma once

#include "Classes/ImageEdit/Rendering/FBObject.h"
#include "Classes/ImageEdit/Rendering/RenderTarget.h"

#include <memory>

// The engine's one process-wide state: the working targets, the framebuffer object that whole
// renders and tiles go to, and the cache of the interactive preview. Main thread only, with the
// editor's context current.
struct RendererState {
    static RendererState& shared();

    // Deletes every GL object and forgets the sizes and the cache.
    void release();
    // Deletes the five working targets and the mid-grey texel.
    void releaseTargets();

    std::unique_ptr<FBObject> framebufferObject;
    // 0 when the framebuffer object was made at an image's own size.
    int framebufferObjectSize = 0;
    int lastWidth = 0;
    int lastHeight = 0;
    bool targetsRecreated = false;
    RenderTarget contrastTarget;
    RenderTarget sharpnessTarget;
    RenderTarget saturationTarget;
    RenderTarget blurTarget;
    RenderTarget scratchTarget;
    ImageTexture midGrey;
    GLuint returnFramebuffer = 0;
    bool nonPowerOfTwoSupported = false;
    int lastPass = -1;
    int lastFBOEffect = -1;
};
