// velnora-script lint keeps its own list of tag names (it runs without an
// engine); this compares it with the registry of a real session.
#include "../../tools/script/known_tags.h"
#include "app/launcher/game_context.h"
#include "app/launcher/game_session.h"
#include "app/launcher/launcher_options.h"
#include "base/dynamic_variables.h"
#include "engine/velnora.h"
#include "platform/headless/headless_platform.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace velnora::test {
namespace {

// Names the two sides are meant to disagree on.
// Registered, unknown to lint: none.
const std::set<std::string> kOnlyRegistered = {};
// Known to lint, never registered: none.
const std::set<std::string> kOnlyKnown = {};

TEST(KnownTags, LintKnowsExactlyTheTagsOfASession)
{
    CGameContext context;
    CDynamicVariables& settings = context.settings();
    settings.setInt("ini.Width", 64);
    settings.setInt("ini.Height", 48);
    headless::CHeadlessPlatform platform;
    host::CWindowRequest request;
    request.clientWidth = 64;
    request.clientHeight = 48;
    host::IHostWindow* window = platform.openWindow(request);
    ASSERT_NE(window, nullptr);
    const CGameSeams seams { platform.clock(), *window, platform.interProcess(), platform.urlOpener(),
                             platform.libraries(), platform.console() };
    CLauncherOptions options;
    options.headless = true;
    CGameSession session(context, seams, options, [](std::string_view) { });

    std::set<std::string> registered;
    for (const std::string& name : session.engine().registry().names())
        registered.insert(name);
    std::set<std::string> known;
    for (std::string_view name : tool::knownTagNames())
        known.insert(std::string(name));

    for (const std::string& name : registered) {
        if (!kOnlyRegistered.count(name)) {
            EXPECT_TRUE(known.count(name)) << "registered but unknown to lint: " << name;
        }
    }
    for (const std::string& name : known) {
        if (!kOnlyKnown.count(name)) {
            EXPECT_TRUE(registered.count(name)) << "known to lint but not registered: " << name;
        }
    }
    // The intended differences must stay differences.
    for (const std::string& name : kOnlyRegistered)
        EXPECT_TRUE(registered.count(name) && !known.count(name)) << name;
    for (const std::string& name : kOnlyKnown)
        EXPECT_TRUE(known.count(name) && !registered.count(name)) << name;
}

} // namespace
} // namespace velnora::test
