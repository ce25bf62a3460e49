#pragma once
// The var tag: with "data", stores it under "name"; otherwise "system"
// selects one of the functions below. Results go to the variable "name".
#include "base/tag_report.h"
#include "script/script_block.h"
#include "vars/var_sources.h"
#include "vars/velnora_variables.h"

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace velnora {

class CDynamicVariables;
class CFileContext;

// Everything a var or file tag may touch; a null subsystem makes the
// functions that need it do nothing.
struct CVarTagContext {
    CVelnoraVariables& variables;
    ITagReport& reporter;
    const CDynamicVariables& settings;
    std::mt19937& random;
    // The game's file context, for plain files of the save folder.
    std::shared_ptr<CFileContext> files;
    IVarClock* clock = nullptr;
    IGameFiles* gameFiles = nullptr;
    IVarWindow* window = nullptr;
    IVarMessages* messages = nullptr;
    IVarLayers* layers = nullptr;
    IVarSounds* sounds = nullptr;
    // Installed families (UTF-8); empty means the platform's own list.
    std::function<std::vector<std::string>(bool monospaceOnly)> fontFamilies;
};

void varTag(const CScriptBlock& parameters, CVarTagContext& context);

// One function of the var tag: the parameters, the context and the result name.
using VAR_FUNCTION = void (*)(const CScriptBlock&, CVarTagContext&, const std::string&);

// The functions by the value of "system"; nullptr for an unknown one.
VAR_FUNCTION findVarFunction(std::string_view system);

// One MT19937 draw reduced to 0-65535.
int32_t drawRandom(std::mt19937& random);

} // namespace velnora
