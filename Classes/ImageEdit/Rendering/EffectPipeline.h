#pragma once

#include "Classes/ImageEdit/Rendering/ImageTexture.h"

struct _Effects;

// The image-processing engine: a photo drawn through its effect set on the GPU, with fixed
// texture combiners. Contrast, sharpness and saturation each draw into a working target of their
// own (in that order); every other effect joins one colour matrix applied in the final pass onto
// the return framebuffer. The interactive preview re-runs only the pass of the effect being
// edited. Main thread only, with a context of the editor's sharegroup current.
namespace EffectPipeline {

enum class Mode { Preview = 1, Tile = 2, Whole = 3 };
enum class Placement { Fill = 1, FitOnScreen = 3 };
enum class TargetKind { Linear = 1, Nearest = 2 };

// The size of the screen area a preview is fitted into.
inline constexpr int screenWidth = 320;
inline constexpr int screenHeight = 427;

// Reads the context's capabilities and sets up its client arrays; drops any working targets.
void initRenderer();
void teardownRenderer();
bool nonPowerOfTwoSupported();
// Lets a test take either branch on any driver.
void setNonPowerOfTwoSupported(bool supported);

// Makes the working targets for the image and a square framebuffer object of `size` (or one of
// the image's size, where the driver allows). False when an off-screen target is incomplete.
[[nodiscard]] bool prepareWorkingTargets(TargetKind kind, const ImageTexture& image, int size);
// The framebuffer the final pass draws on, and the one that takes it over during a render to a
// buffer.
unsigned returnFramebuffer();
void setReturnFramebuffer(unsigned framebuffer);
// Makes the next pipeline run start afresh.
void invalidateCache();

void runEffectPipeline(const ImageTexture& image, Mode mode, int width, int height, const _Effects& effects);
void setupFinalTransform(int x, int y, int width, int height, Placement placement);

}
