/*
 * Runs an image through the effects. Contrast, sharpness and saturation each draw into their own
 * working target, and one colour-matrix pass then draws into the return framebuffer. All state
 * sits in the shared RendererState: the framebuffer object, five targets sized for the last image,
 * the mid-grey texel, the return framebuffer and which effects ran last. prepareWorkingTargets
 * must come before runEffectPipeline; it remakes objects only when the image size or the requested
 * object size changes, and remaking them marks the cache stale. In preview, editing the same
 * target effect again reuses the other effects' targets and reruns only the edited one.
 */
#include "Classes/ImageEdit/Rendering/EffectPipeline.h"

#include "Classes/ImageEdit/Rendering/BlurPass.h"
#include "Classes/ImageEdit/Rendering/ColorMatrixPass.h"
#include "Classes/ImageEdit/Rendering/Combiner.h"
#include "Classes/ImageEdit/Rendering/ContrastPass.h"
#include "Classes/ImageEdit/Rendering/GreyPass.h"
#include "Classes/ImageEdit/Rendering/MixPass.h"
#include "Classes/ImageEdit/Rendering/RendererState.h"
#include "Classes/Model/VKDeviceHelpers.h"
#include "Classes/Model/_Effects.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace EffectPipeline {

namespace {

// Positions in the effects' bEffectsList and fEffectsValue.
constexpr int saturation = 8;
constexpr int contrast = 10;
constexpr int sharpness = 11;
constexpr int negative = 2;
// The passes that draw into working targets, in the order a full run takes them.
constexpr std::array targetEffects { contrast, sharpness, saturation };
// At or above this size a framebuffer object is always square.
constexpr int largestImageSizedObject = 1024;

RendererState& state()
{
    return RendererState::shared();
}

GLenum filterFor(TargetKind kind)
{
    return kind == TargetKind::Linear ? GL_LINEAR : GL_NEAREST;
}

bool isTargetEffect(int effect)
{
    return std::ranges::find(targetEffects, effect) != targetEffects.end();
}

// Every effect other than contrast and sharpness maps to the saturation target.
const RenderTarget& targetOf(int effect)
{
    if (effect == contrast)
        return state().contrastTarget;
    return effect == sharpness ? state().sharpnessTarget : state().saturationTarget;
}

// Left bound on unit 1, where every pass expects it when the unit is switched on.
ImageTexture makeMidGrey(GLenum filter)
{
    constexpr std::array<std::uint8_t, 4> grey { 128, 128, 128, 128 };
    ImageTexture texel;
    texel.width = texel.height = texel.actualWidth = texel.actualHeight = 1;
    texel.texture = std::make_shared<platform::GLTexture>(platform::GLTexture::generate());
    texel.texID = texel.texture->name();
    Combiner::selectUnit(1);
    glBindTexture(GL_TEXTURE_2D, texel.texID);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, grey.data());
    Combiner::setFilter(filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    Combiner::selectUnit(0);
    return texel;
}

bool replaceFramebufferObject(int width, int height)
{
    // The old object is destroyed as soon as the new one replaces it, even if the new setup then
    // fails.
    state().framebufferObject = std::make_unique<FBObject>();
    return state().framebufferObject->setup(width, height);
}

// Whether the framebuffer object must be made again for this image; false when it failed.
bool prepareFramebufferObject(const ImageTexture& image, int size, bool& replaced, bool& current)
{
    auto& s = state();
    // The object is image-sized only with non-power-of-two support, a non-square image and a
    // requested size below 1024. Clearing framebufferObjectSize and the last size means a failed
    // setup is not taken as current next time, and a later square request remakes its own object.
    if (size < largestImageSizedObject && image.width != image.height && s.nonPowerOfTwoSupported) {
        current = s.lastWidth == image.width && s.lastHeight == image.height;
        if (current)
            return true;
        s.framebufferObjectSize = 0;
        s.lastWidth = s.lastHeight = 0;
        replaced = true;
        return replaceFramebufferObject(image.width, image.height);
    }
    // A square object of side size, remade only when that side changes. The targets count as
    // current only if the object was kept and the image size matches; for example, a 256 tile
    // after a 512 single pass remakes both.
    if (s.framebufferObjectSize != size) {
        replaced = true;
        s.framebufferObjectSize = size;
        if (!replaceFramebufferObject(size, size))
            return false;
    }
    current = !replaced && s.lastWidth == image.width && s.lastHeight == image.height;
    return true;
}

bool makeTargets(const ImageTexture& image, GLenum filter)
{
    auto& s = state();
    // A new mid-grey texel is made every time, with the targets' filter.
    s.midGrey = makeMidGrey(filter);
    GLint bound = 0;
    // The binding at this moment becomes the return framebuffer, and prepareWorkingTargets binds
    // it again once the targets exist.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &bound);
    s.returnFramebuffer = static_cast<GLuint>(bound);
    for (RenderTarget* target :
        { &s.blurTarget, &s.scratchTarget, &s.sharpnessTarget, &s.saturationTarget, &s.contrastTarget }) {
        *target = RenderTarget::make(image, filter);
        // The first target that fails stops the loop, and prepareWorkingTargets then releases
        // everything.
        if (!*target)
            return false;
    }
    return true;
}

// Runs the pass of one target effect on the current source, which then becomes its target. The
// blurred or grey copy is kept from the last frame when `reuseCopy` is set.
void runTargetPass(int effect, float value, const ImageTexture*& current, bool reuseCopy)
{
    auto& s = state();
    const GLuint midGrey = s.midGrey.texID;
    if (effect == contrast) {
        ContrastPass(ContrastPass::strengthForValue(value)).apply(s.contrastTarget, *current);
    } else if (effect == sharpness) {
        // Sharpness and saturation both write their copy into blurTarget, so it holds the copy of
        // whichever of them ran last. That is why only the effect that ran last may reuse it.
        if (!reuseCopy)
            BlurPass(1.0f, midGrey).apply(s.blurTarget, *current);
        MixPass(value, s.blurTarget, s.scratchTarget, midGrey).apply(s.sharpnessTarget, *current);
    } else {
        if (!reuseCopy)
            GreyPass(1.0f).apply(s.blurTarget, *current);
        MixPass(value, s.blurTarget, s.scratchTarget, midGrey).apply(s.saturationTarget, *current);
    }
    current = &targetOf(effect).image;
}

void runAllPasses(const _Effects& effects, const ImageTexture*& current)
{
    auto& s = state();
    // lastPass stays 0 when no target effect is on, and lastFBOEffect then keeps its old value.
    s.lastPass = 0;
    for (const int effect : targetEffects) {
        if (!effects.bEffectsList[effect])
            continue;
        runTargetPass(effect, effects.fEffectsValue[effect], current, false);
        s.lastPass = s.lastFBOEffect = effect;
    }
}

// The effect being edited runs last; the others (and its own blurred or grey copy) are taken
// from their targets when the last frame edited the same effect.
void runCachedPasses(const _Effects& effects, const ImageTexture*& current)
{
    auto& s = state();
    const int active = effects.eActiveEffect;
    // Editing an effect that has no target changes only the final colour pass, so the target of
    // the effect that ran last is reused as it is.
    if (!isTargetEffect(active)) {
        if (isTargetEffect(s.lastFBOEffect) && effects.bEffectsList[s.lastFBOEffect])
            current = &targetOf(s.lastFBOEffect).image;
        s.lastPass = active;
        return;
    }
    // The run is cached when the last run ended with this same effect: blurTarget then holds its
    // copy, and the other targets hold results for the current order.
    const bool cached = s.lastPass == active;
    std::array<int, 3> order {};
    std::ranges::copy_if(targetEffects, order.begin(), [active](int effect) { return effect != active; });
    // Example: editing contrast (10) gives the order 11, 8, 10.
    order[2] = active;
    // The first frame that edits an effect runs the whole new order. Later frames jump to the last
    // enabled other target and rerun only the edited pass.
    for (const int effect : order) {
        if (!effects.bEffectsList[effect])
            continue;
        if (effect != active && cached)
            current = &targetOf(effect).image;
        else
            runTargetPass(effect, effects.fEffectsValue[effect], current, effect == active && cached);
    }
    s.lastFBOEffect = active;
    s.lastPass = active;
}

// The unit quad is translated and scaled onto the rectangle, which the projection maps onto the
// viewport. Example: left 0, bottom 120 and a 320 x 240 rectangle put the quad's (1, 1) at (320,
// 360).
void setOrthographic(float left, float bottom, float width, float height)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrthof(left, left + width, bottom, bottom + height, -1.0f, 1.0f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(left, bottom, 0);
    glScalef(width, height, 1.0f);
}

void clearAround(int width, int height)
{
    // glClear ignores the viewport, so when the drawn area is smaller than the screen, the whole
    // framebuffer, borders included, is cleared.
    if (width < screenWidth || height < screenHeight) {
        glColor4f(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }
}

}

void initRenderer()
{
    // Tearing down first means that a repeated call starts from nothing.
    teardownRenderer();
    const auto* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // Non-power-of-two textures count as supported only when the extension string names
    // GL_APPLE_texture_2D_limited_npot; a null string means no support.
    state().nonPowerOfTwoSupported = extensions && std::strstr(extensions, "GL_APPLE_texture_2D_limited_npot");
    // drawQuad relies on these arrays staying enabled.
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnable(GL_TEXTURE_2D);
}

void teardownRenderer()
{
    state().release();
}

bool nonPowerOfTwoSupported()
{
    return state().nonPowerOfTwoSupported;
}

void setNonPowerOfTwoSupported(bool supported)
{
    state().nonPowerOfTwoSupported = supported;
}

bool prepareWorkingTargets(TargetKind kind, const ImageTexture& image, int size)
{
    auto& s = state();
    bool replaced = false;
    bool current = false;
    // Any failure releases all renderer state, so the next call starts from scratch.
    if (!prepareFramebufferObject(image, size, replaced, current)) {
        s.release();
        return false;
    }
    // Nothing changes when the object and the targets already match the image.
    if (current)
        return true;
    s.lastWidth = image.width;
    s.lastHeight = image.height;
    // Marks the cache stale, so runEffectPipeline will run every pass once on the new targets.
    s.targetsRecreated = true;
    s.releaseTargets();
    if (!makeTargets(image, filterFor(kind))) {
        s.release();
        return false;
    }
    // Making the targets can change the binding, so the return framebuffer is bound again.
    glBindFramebufferOES(GL_FRAMEBUFFER_OES, s.returnFramebuffer);
    return true;
}

unsigned returnFramebuffer()
{
    return state().returnFramebuffer;
}

void setReturnFramebuffer(unsigned framebuffer)
{
    state().returnFramebuffer = framebuffer;
}

// Makes the next runEffectPipeline forget which passes ran, so it runs them all.
void invalidateCache()
{
    state().targetsRecreated = true;
}

void runEffectPipeline(const ImageTexture& image, Mode mode, int width, int height, const _Effects& effects)
{
    auto& s = state();
    // A lastPass of -1 means no earlier run, which rules out the cached path below.
    if (s.targetsRecreated)
        s.lastPass = s.lastFBOEffect = -1;
    Combiner::selectUnit(0);
    glBindTexture(GL_TEXTURE_2D, image.texID);
    const ImageTexture* current = &image;
    // The cached path applies only to preview and only when no effect was just deleted; whole and
    // tile renders always run every pass.
    if (mode == Mode::Preview && effects.eDeletedEffect == -1 && s.lastPass != -1)
        runCachedPasses(effects, current);
    else
        runAllPasses(effects, current);

    // The final pass draws into the return framebuffer: the view's framebuffer in preview, the
    // framebuffer object when rendering to a buffer.
    glBindFramebufferOES(GL_FRAMEBUFFER_OES, s.returnFramebuffer);
    const bool preview = mode == Mode::Preview;
    // Preview fits the image on the screen and draws with flipquad. Other modes fill exactly width
    // x height with fullquad.
    setupFinalTransform(0, 0, width, height, preview ? Placement::FitOnScreen : Placement::Fill);
    ColorMatrixPass(ColorMatrixPass::buildColorMatrix(effects), effects.bEffectsList[negative],
        preview ? current->flipquad : current->fullquad)
        .apply(*current);
    s.targetsRecreated = false;
}

void setupFinalTransform(int x, int y, int width, int height, Placement placement)
{
    if (placement == Placement::Fill) {
        setOrthographic(
            static_cast<float>(x), static_cast<float>(y), static_cast<float>(width), static_cast<float>(height));
        glViewport(x, y, width, height);
        clearAround(width, height);
        return;
    }
    // The image's aspect is fitted into the screen and centred by offsets taken from the fitted
    // size. Example: a 320 x 240 fit on a 320 x 480 screen gives offsets 0 and 120.
    const platform::Rect fit = aspectFitRect(width, height, { 0, 0, screenWidth, screenHeight });
    const int fitWidth = static_cast<int>(fit.size.width);
    const int fitHeight = static_cast<int>(fit.size.height);
    // A fit larger than the screen would give negative offsets, so they are held at 0.
    const int offX = std::max(0, (screenWidth - fitWidth) / 2);
    const int offY = std::max(0, (screenHeight - fitHeight) / 2);
    glViewport(offX, offY, fitWidth, fitHeight);
    setOrthographic(static_cast<float>(offX), static_cast<float>(offY), static_cast<float>(fitWidth),
        static_cast<float>(fitHeight));
    clearAround(fitWidth, fitHeight);
}

}
