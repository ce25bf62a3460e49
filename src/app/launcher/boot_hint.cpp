#include "app/launcher/boot_hint.h"

namespace velnora {

std::string bootFailureHint(const std::string& folder, const std::string& bootScript)
{
    std::string text = "velnora: no game was found in ";
    text += folder;
    text += " (looked for the start script ";
    text += bootScript;
    text += " in root.pfs, NAME.pfs or the folder itself); run velnora inside a game folder or name one with "
            "--game=DIR\n";
    return text;
}

} // namespace velnora
