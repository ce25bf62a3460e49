// --renderer: gl, soft, or auto (left to the runner); anything else is a usage error.
#include <gtest/gtest.h>

#include "app/launcher/launcher_options.h"

namespace velnora {
namespace {

// Each case gives the arguments, whether they parse, and the stored renderer. An empty renderer
// means auto: either no --renderer at all, or a later --renderer=auto replacing gl. Renderer names
// are case-sensitive, an empty value is refused, and an extra -fsr next to soft is still accepted.
TEST(RendererOption, OnlyGlSoftAndAutoAreAccepted)
{
    struct CCase {
        std::vector<std::string> arguments;
        bool accepted;
        const char* renderer;
    };
    const CCase cases[] = {
        { {}, true, "" },
        { { "--renderer=gl" }, true, "gl" },
        { { "--renderer=soft", "-fsr" }, true, "soft" },
        { { "--renderer=vulkan" }, false, "" },
        { { "--renderer=" }, false, "" },
        { { "--renderer=GL" }, false, "" },
        { { "--renderer=gl", "--renderer=auto" }, true, "" },
    };
    for (const CCase& c : cases) {
        std::string error;
        const std::optional<CLauncherOptions> options = parseLauncherOptions(c.arguments, error);
        // Labels each case by its first argument in failure messages.
        const std::string name = c.arguments.empty() ? "(none)" : c.arguments.front();
        ASSERT_EQ(options.has_value(), c.accepted) << name << ": " << error;
        if (options)
            EXPECT_EQ(options->renderer, c.renderer) << name;
        else
            EXPECT_FALSE(error.empty()) << name;
    }
}

} // namespace
} // namespace velnora
