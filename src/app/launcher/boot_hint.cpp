/*
 * Builds the message shown when no game is found, naming the game folder and the start script in
 * UTF-8.
 */
#include "app/launcher/boot_hint.h"

#include "base/dynamic_variables.h"
#include "base/encoding.h"

namespace velnora {

namespace {

// Engine-encoded text as UTF-8 with characters that can't convert replaced, or the original bytes
// if conversion fails.
std::string utf8(const std::string& engine)
{
    return engineToUtf8(engine, processEncodingFallback(), os::CONVERT::REPLACE).value_or(engine);
}

} // namespace

std::string bootFailureHint(const CDynamicVariables& settings)
{
    std::string text = "velnora: no game was found in ";
    text += utf8(settings.getString(SETTING_GAME_DATA_PATH));
    text += " (looked for the start script ";
    text += utf8(settings.getString("ini.Boot"));
    text += " in root.pfs, NAME.pfs or the folder itself); run velnora inside a game folder or name one with "
            "--game=DIR\n";
    return text;
}

} // namespace velnora
