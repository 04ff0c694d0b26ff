#include "Platform/UI/AnimatedValue.h"
#include "Support/ExternalTools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

using pelmo::test::runProgram;
using pelmo::test::runPython;

namespace {

// With the clock held, a screen that slides is caught where its curve puts it at the time the
// waits add up to, however long the machine took over the commands: the settings slide up from
// the bottom over 0.3 s, so 0.1 s on their bar's top edge is where the slide's curve says. The
// camera sees white, so the first black row from the top is that edge.
TEST(ClockCommands, AHeldClockCatchesASlideWhereItsCurvePutsIt)
{
    pelmo::test::ScratchFolder folder;
    const auto white = folder / "white.png";
    const auto shot = folder / "slide.png";
    ASSERT_TRUE(
        runPython("import sys\nfrom PIL import Image\nImage.new('RGB', (960, 1280), 'white').save(sys.argv[1])\n",
            { white.string() }));
    std::ofstream(folder / "session.txt")
        << "camera file \"" << white.string() << "\"\nwait 1\nclock hold\nsettings\n"
        << "wait 0.05\nwait 0.05\nscreenshot \"" << shot.string() << "\"\nclock\nclock run\nclock\nquit\n";
    auto output = runProgram({ PELMO_BINARY_DIR "/pelmo", "--home", (folder / "home").string(), "--script",
        (folder / "session.txt").string() });
    ASSERT_TRUE(output) << "the session failed";
    EXPECT_NE(output->find("the clock is held, 0.1 s on since it was held"), std::string::npos) << *output;
    EXPECT_NE(output->find("the clock runs"), std::string::npos) << *output;

    auto edge = runPython("import sys\n"
                          "from PIL import Image\n"
                          "image = Image.open(sys.argv[1]).convert('RGB')\n"
                          "print(next(y for y in range(image.height) if image.getpixel((5, y)) == (0, 0, 0)))\n",
        { shot.string() });
    ASSERT_TRUE(edge);
    const double expected = 480 * (1 - platform::curveProgress(platform::AnimationCurve::EaseInOut, 0.1 / 0.3));
    EXPECT_NEAR(std::stod(*edge), expected, 1.0);
}

TEST(ClockCommands, RefusesToHoldTwiceOrToRunAClockThatRuns)
{
    pelmo::test::ScratchFolder folder;
    for (const char* script : { "clock run\nquit\n", "clock hold\nclock hold\nquit\n", "clock stop\nquit\n" }) {
        std::ofstream(folder / "session.txt") << script;
        EXPECT_FALSE(runProgram({ PELMO_BINARY_DIR "/pelmo", "--home", (folder / "home").string(), "--script",
            (folder / "session.txt").string() }))
            << script;
    }
}

}
