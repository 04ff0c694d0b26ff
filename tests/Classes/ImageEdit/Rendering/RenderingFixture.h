#pragma once

#include "Classes/ImageEdit/Rendering/EffectPipeline.h"
#include "Classes/Model/_Effects.h"
#include "Platform/GL/GLContext.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

using Pixels = std::vector<std::uint8_t>;

// A context of its own, current, with the engine set up in it; the engine's state goes with it.
class RenderingFixture : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(context) << "no GL context";
        ASSERT_TRUE(platform::GLContext::setCurrentContext(context));
        EffectPipeline::initRenderer();
    }
    void TearDown() override
    {
        EffectPipeline::teardownRenderer();
        (void)platform::GLContext::setCurrentContext(nullptr);
    }

    // An opaque picture with every channel varying on its own, so that a swapped or dropped
    // channel, a flipped row or a shifted column shows.
    static Pixels testPicture(int width, int height)
    {
        Pixels pixels(static_cast<std::size_t>(width) * height * 4);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                std::uint8_t* p = pixels.data() + (static_cast<std::size_t>(y) * width + x) * 4;
                p[0] = static_cast<std::uint8_t>((x * 255) / std::max(1, width - 1));
                p[1] = static_cast<std::uint8_t>((y * 255) / std::max(1, height - 1));
                p[2] = static_cast<std::uint8_t>((x * 37 + y * 91) % 256);
                p[3] = 255;
            }
        return pixels;
    }

    static _Effects effectsWith(std::initializer_list<std::pair<int, float>> set)
    {
        _Effects effects = _Effects::resetSet();
        for (const auto& [effect, value] : set) {
            effects.bEffectsList[effect] = true;
            effects.fEffectsValue[effect] = value;
        }
        return effects;
    }

    std::shared_ptr<platform::GLContext> context = platform::GLContext::create();
};
