/*
 * Keeps the engine's single state in a function-local static made on first use, and puts it back
 * to its starting values on release.
 */
#include "Classes/ImageEdit/Rendering/RendererState.h"

RendererState& RendererState::shared()
{
    static RendererState state;
    return state;
}

void RendererState::release()
{
    framebufferObject.reset();
    framebufferObjectSize = 0;
    lastWidth = 0;
    lastHeight = 0;
    releaseTargets();
    // -1 is the value a fresh state starts with for the preview cache.
    lastPass = -1;
    lastFBOEffect = -1;
}

void RendererState::releaseTargets()
{
    contrastTarget = {};
    sharpnessTarget = {};
    saturationTarget = {};
    blurTarget = {};
    scratchTarget = {};
    midGrey = {};
}
