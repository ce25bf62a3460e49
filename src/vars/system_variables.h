#pragma once
// The system variables the engine writes into its store at boot.
#include "vars/velnora_variables.h"

#include <string_view>

namespace velnora {

class CDynamicVariables;

inline constexpr int32_t kEngineVersion = 2664;
inline constexpr int32_t kMinimumSupportVersion = 1103;
inline constexpr int32_t kSaveDataVersion = 1002;

// The defaults of the volumes and the auto-mode wait, written before the
// system save data, which may replace them.
void writeDefaultVolumes(CVelnoraVariables& variables);

// Adds the quote "'" and writes the installation's "s." variables: versions,
// folders from the settings, build stamp, OS version ("major.minor"), touch
// and the status flags. Written after the system save data, so an old
// system.dat never stands in for the installation that runs now.
void writeBootVariables(CVelnoraVariables& variables, const CDynamicVariables& settings,
                        std::string_view osVersion, bool touch);

} // namespace velnora
