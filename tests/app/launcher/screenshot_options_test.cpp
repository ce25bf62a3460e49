// --screenshot: FRAME:FILE requests (repeatable) and the plain final-picture form.
#include <gtest/gtest.h>

#include "app/launcher/launcher_options.h"

namespace velnora {
namespace {

// A FRAME:FILE value splits at its first colon only, so "0:dir/b:c.png" keeps the later colon in
// the file name. A value with no frame goes to screenshotFile instead of the list, so the list
// holds two entries.
TEST(ScreenshotOptions, FrameRequestsAccumulateAndAPlainNameIsTheFinalPicture)
{
    std::string error;
    const std::optional<CLauncherOptions> options = parseLauncherOptions(
        { "--screenshot=3:a.png", "--screenshot=0:dir/b:c.png", "--screenshot=last.png" }, error);
    ASSERT_TRUE(options) << error;
    ASSERT_EQ(options->screenshots.size(), 2u);
    EXPECT_EQ(options->screenshots[0].frame, 3);
    EXPECT_EQ(options->screenshots[0].file, "a.png");
    EXPECT_EQ(options->screenshots[1].frame, 0);
    EXPECT_EQ(options->screenshots[1].file, "dir/b:c.png");
    EXPECT_EQ(options->screenshotFile, "last.png");
}

TEST(ScreenshotOptions, MissingFileIsAUsageError)
{
    // Both an empty file after the frame number and the bare option with no value must be refused
    // with a message.
    for (const char* argument : { "--screenshot=4:", "--screenshot" }) {
        std::string error;
        EXPECT_FALSE(parseLauncherOptions({ argument }, error)) << argument;
        EXPECT_FALSE(error.empty());
    }
}

} // namespace
} // namespace velnora
