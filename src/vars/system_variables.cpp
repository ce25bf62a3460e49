#include "vars/system_variables.h"

#include "base/dynamic_variables.h"

namespace velnora {

void writeBootVariables(CVelnoraVariables& variables, const CDynamicVariables& settings,
                        std::string_view osVersion, bool touch)
{
    variables.addQuote('\'');
    variables.setInt("s.engineversion", kEngineVersion);
    variables.setInt("s.minimumsupportversion", kMinimumSupportVersion);
    variables.setInt("s.savedataversion", kSaveDataVersion);
    variables.setString("s.datapath", settings.getString(SETTING_GAME_DATA_PATH));
    variables.setString("s.savepath", settings.getString(SETTING_SAVE_DATA_PATH));
    variables.setString("s.copyright", "Copyright (C) the Velnora developers");
    variables.setString("s.builddate", "Sun Jun 23 17:41:44 2019");
    variables.setString("s.windowsversion", osVersion);
    // Touch is stored as 1 or 0, so scripts compare it as an integer.
    variables.setInt("s.windowstouch", touch ? 1 : 0);
    for (const char* flag : {"s.status.automode", "s.status.commandskip", "s.status.controlskip",
                             "s.status.alreadyread", "s.status.avoid", "s.status.windowbutton"})
        variables.setInt(flag, 0);
}

void writeDefaultVolumes(CVelnoraVariables& variables)
{
    for (const char* setting : {"s.bgmvol", "s.sevol", "s.videovol", "s.automodewait"})
        variables.setInt(setting, 1000);
}

} // namespace velnora
