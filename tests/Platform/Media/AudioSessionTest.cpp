/*
 * Checks the shared audio session's stored settings and its interruption handling, where a
 * listener given at initialize hears each begin and end once. The fixture binds to the singleton
 * and resets all singletons afterwards, so each test starts from fresh session state.
 */
#include "Platform/Media/AudioSession.h"
#include "Platform/Foundation/Singletons.h"

#include <gtest/gtest.h>

using platform::AudioInterruptionState;
using platform::AudioSession;
using platform::AudioSessionCategory;

namespace {

class AudioSessionTest : public testing::Test {
protected:
    ~AudioSessionTest() override { platform::Singletons::resetAll(); }
    AudioSession& session = AudioSession::shared();
};

TEST_F(AudioSessionTest, KeepsCategoryActivationAndWhetherOtherAudioPlays)
{
    EXPECT_FALSE(session.isActive());
    session.setCategory(AudioSessionCategory::AmbientSound);
    EXPECT_TRUE(session.setActive(true));
    EXPECT_EQ(session.category(), AudioSessionCategory::AmbientSound);
    EXPECT_TRUE(session.isActive());
    EXPECT_FALSE(session.isOtherAudioPlaying());
    session.setOtherAudioPlaying(true);
    EXPECT_TRUE(session.isOtherAudioPlaying());
}

TEST_F(AudioSessionTest, AnInterruptionDeactivatesAndItsListenerCanReactivateAtTheEnd)
{
    std::vector<AudioInterruptionState> heard;
    bool reactivated = false;
    session.initialize([&](AudioInterruptionState state) {
        heard.push_back(state);
        // While interrupted, reactivation is refused. At the end, the listener's own setActive
        // call succeeds.
        if (state == AudioInterruptionState::Begin)
            EXPECT_FALSE(session.setActive(true)); // the call has the audio
        else
            reactivated = session.setActive(true);
    });
    ASSERT_TRUE(session.setActive(true));

    session.beginInterruption();
    session.beginInterruption(); // one interruption at a time
    EXPECT_FALSE(session.isActive());
    EXPECT_TRUE(session.isInterrupted());
    session.endInterruption();
    // A second end is ignored as well, so the listener hears exactly one Begin and one End.
    session.endInterruption();
    EXPECT_EQ(heard, (std::vector { AudioInterruptionState::Begin, AudioInterruptionState::End }));
    EXPECT_TRUE(reactivated);
    EXPECT_TRUE(session.isActive());
}

}
