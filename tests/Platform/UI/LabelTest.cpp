/*
 * Checks how a label fits text into its frame: shrinking the font down to a minimum size,
 * truncating with an ellipsis, and wrapping words across several lines. Each check reads
 * fittedFont and displayedLines directly, with no rendering.
 */
#include "Platform/UI/Label.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

TEST(LabelTest, ALongLineShrinksToItsMinimumThenTruncates)
{
    auto label = Label::create({ 0, 0, 95, 30 });
    label->setFont(Font::named("Verdana", 18));
    label->setText("Vudod Uviz");
    // Until font adjusting is switched on, the fitted font is the set font, even when the text is
    // too wide.
    EXPECT_EQ(label->fittedFont().pointSize(), 18); // does not adjust unless asked

    label->setAdjustsFontSizeToFitWidth(true);
    label->setMinimumFontSize(14);
    const double fitted = label->fittedFont().pointSize();
    EXPECT_LT(fitted, 18);
    EXPECT_GE(fitted, 14);
    // The shrunk font must fit the text within the 95-point width, so it needs only one line.
    EXPECT_LE(label->fittedFont().widthOfText("Vudod Uviz"), 95);
    EXPECT_EQ(label->displayedLines(), (std::vector<std::string> { "Vudod Uviz" }));

    label->setText("A title far too long for a label of this width");
    // Longer text pins the font at the 14-point minimum. After that, the line is cut and ends in
    // an ellipsis.
    EXPECT_EQ(label->fittedFont().pointSize(), 14);
    const auto lines = label->displayedLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].ends_with("\u2026")) << lines[0];
    EXPECT_LE(label->fittedFont().widthOfText(lines[0]), 95);
}

TEST(LabelTest, SeveralLinesWrapAtWordsAndTheLastOneShownIsCut)
{
    auto label = Label::create({ 0, 0, 150, 200 });
    label->setFont(Font::systemFont(16));
    label->setNumberOfLines(0);
    label->setText("Your location could not be determined.");
    const auto lines = label->displayedLines();
    ASSERT_GT(lines.size(), 1u);
    std::string joined;
    for (const auto& line : lines) {
        EXPECT_LE(label->font().widthOfText(line), 150) << line;
        // Joining the lines with single spaces must give back the original text, so wrapping
        // happens only at spaces.
        joined += (joined.empty() ? "" : " ") + line;
    }
    EXPECT_EQ(joined, "Your location could not be determined.");

    label->setNumberOfLines(2);
    label->setText("one two three four five six seven eight nine ten eleven twelve");
    const auto cut = label->displayedLines();
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_TRUE(cut[1].ends_with("\u2026"));
}

}
