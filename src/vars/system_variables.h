#pragma once
// The system variables the engine writes into its store at boot.
#include "vars/velnora_variables.h"

#include <string_view>

namespace velnora {

class CDynamicVariables;

inline constexpr int32_t kEngineVersion = 2664;
inline constexpr int32_t kMinimumSupportVersion = 1103;
inline constexpr int32_t kSaveDataVersion = 1002;

// Adds the quote "'" and writes the boot-time "s." variables: versions,
// folders from the settings, build stamp, OS version ("major.minor"), touch,
// status flags, and the defaults of the volumes and the auto-mode wait that
// the system save data may replace afterwards.
void writeBootVariables(CVelnoraVariables& variables, const CDynamicVariables& settings,
                        std::string_view osVersion, bool touch);

} // namespace velnora
