// Functions of the var tag that read the window, message layers, backlog,
// layers, sounds and installed fonts.
#include "base/atoi.h"
#include "os/fonts.h"
#include "vars/var_functions.h"

#include <algorithm>

namespace velnora::var {

namespace {

// Writes 13 fields under prefix.field. Fractions are scaled before truncateToInt: alpha 0.5 gives
// 127.5, and xscale 1.5 gives 150.0. Booleans become 0 or 1.
void storeLayer(CVelnoraVariables& variables, const std::string& prefix, const IVarLayers::CLayerInfo& layer)
{
    const struct {
        const char* field;
        int32_t value;
    } fields[] = {
        {"left", truncateToInt(layer.left)},
        {"top", truncateToInt(layer.top)},
        {"width", truncateToInt(layer.width)},
        {"height", truncateToInt(layer.height)},
        {"alpha", truncateToInt(layer.alpha * 255.0)},
        {"xscale", truncateToInt(layer.xscale * 100.0)},
        {"yscale", truncateToInt(layer.yscale * 100.0)},
        {"rotate", truncateToInt(layer.rotate)},
        {"layermode", layer.layerMode},
        {"negative", layer.negative ? 1 : 0},
        {"grayscale", layer.grayscale ? 1 : 0},
        {"visible", layer.visible ? 1 : 0},
        {"colormultiply", layer.colorMultiply},
    };
    for (const auto& f : fields)
        variables.setInt(prefix + "." + f.field, f.value);
}

// Writes playing as 0 or 1, with gain and pan as given.
void storeSound(CVelnoraVariables& variables, const std::string& prefix, const IVarSounds::CSoundState& sound)
{
    variables.setInt(prefix + ".playing", sound.playing ? 1 : 0);
    variables.setInt(prefix + ".gain", sound.gain);
    variables.setInt(prefix + ".pan", sound.pan);
}

// Folds both absent cases, no messages subsystem and no current layer, into one nullopt. The three
// size functions then set nothing in either case.
std::optional<IVarMessages::CLayerSize> messageLayerSize(CVarTagContext& context)
{
    return context.messages ? context.messages->currentLayerSize() : std::nullopt;
}

} // namespace

void screenWidth(const CScriptBlock&, CVarTagContext& context, const std::string& name)
{
    // Each window query leaves the variable untouched when there is no window.
    if (context.window)
        context.variables.setInt(name, context.window->screenWidth());
}

void screenHeight(const CScriptBlock&, CVarTagContext& context, const std::string& name)
{
    if (context.window)
        context.variables.setInt(name, context.window->screenHeight());
}

void fullscreen(const CScriptBlock&, CVarTagContext& context, const std::string& name)
{
    if (context.window)
        context.variables.setInt(name, context.window->isFullscreen() ? 1 : 0);
}

void minimize(const CScriptBlock&, CVarTagContext& context, const std::string& name)
{
    if (context.window)
        context.variables.setInt(name, context.window->isMinimized() ? 1 : 0);
}

void messageLayerWidth(const CScriptBlock&, CVarTagContext& context, const std::string& name)
{
    if (auto size = messageLayerSize(context))
        context.variables.setInt(name, truncateToInt(size->width));
}

void messageLayerHeight(const CScriptBlock&, CVarTagContext& context, const std::string& name)
{
    if (auto size = messageLayerSize(context))
        context.variables.setInt(name, truncateToInt(size->height));
}

void messageLayerLineWidth(const CScriptBlock&, CVarTagContext& context, const std::string& name)
{
    if (auto size = messageLayerSize(context))
        context.variables.setInt(name, truncateToInt(size->lineWidth));
}

void messageTags(const CScriptBlock& parameters, CVarTagContext& context, const std::string& name)
{
    if (!context.messages)
        return;
    // A nullopt result, meaning no page record, leaves the variable and its list untouched.
    if (auto tags = context.messages->messageTags(parameters.param("id"), parameters.flag("allfont")))
        storeList(context.variables, name, *tags);
}

void backlogSize(const CScriptBlock&, CVarTagContext& context, const std::string& name)
{
    if (context.messages)
        context.variables.setInt(name, context.messages->backlogSize());
}

void backlogTags(const CScriptBlock& parameters, CVarTagContext& context, const std::string& name)
{
    if (!context.messages)
        return;
    const int32_t page = atoi32(parameters.param("page"));
    // An out-of-range page stores nothing, which keeps backlogTags' 0 <= page < backlogSize()
    // requirement.
    if (page < 0 || page >= context.messages->backlogSize())
        return;
    storeList(context.variables, name, context.messages->backlogTags(page, parameters.flag("allfont")));
}

void layerInfo(const CScriptBlock& parameters, CVarTagContext& context, const std::string& name)
{
    if (!context.layers)
        return;
    // With "id", only that layer is stored, directly as name.left etc., without .id or .size. An
    // unknown id stores nothing.
    if (parameters.has("id")) {
        if (auto layer = context.layers->layer(parameters.param("id")))
            storeLayer(context.variables, name, *layer);
        return;
    }
    // style=map keys entries by layer id instead of index. A layer "bg" at index 0 goes to
    // name.bg.left rather than name.0.left. Layers sharing an id overwrite each other in listing
    // order. name.size is written in both styles.
    const bool byId = parameters.param("style") == "map";
    const std::vector<IVarLayers::CLayerInfo> layers = context.layers->allLayers();
    context.variables.setInt(name + ".size", static_cast<int32_t>(layers.size()));
    for (size_t i = 0; i < layers.size(); ++i) {
        const std::string prefix = name + "." + (byId ? layers[i].id : std::to_string(i));
        context.variables.setString(prefix + ".id", layers[i].id);
        storeLayer(context.variables, prefix, layers[i]);
    }
}

void soundInfo(const CScriptBlock& parameters, CVarTagContext& context, const std::string& name)
{
    if (!context.sounds)
        return;
    if (parameters.has("id")) {
        // An unknown id still sets name.playing to 0, so a script can test it; layerInfo has no
        // such fallback.
        if (auto sound = context.sounds->sound(parameters.param("id")))
            storeSound(context.variables, name, *sound);
        else
            context.variables.setInt(name + ".playing", 0);
        return;
    }
    // Without "id", the music state goes directly under name, so name.playing describes the music.
    // The named sounds follow as name.0, name.1 ...
    storeSound(context.variables, name, context.sounds->music());
    const std::vector<IVarSounds::CSoundState> sounds = context.sounds->namedSounds();
    context.variables.setInt(name + ".size", static_cast<int32_t>(sounds.size()));
    for (size_t i = 0; i < sounds.size(); ++i) {
        const std::string prefix = name + "." + std::to_string(i);
        context.variables.setString(prefix + ".id", sounds[i].id);
        storeSound(context.variables, prefix, sounds[i]);
    }
}

void font(const CScriptBlock& parameters, CVarTagContext& context, const std::string& name)
{
    const bool monospace = parameters.flag("monospace");
    const bool vertical = parameters.flag("vertical");
    // A set fontFamilies callback replaces the platform's installed list.
    std::vector<std::string> families =
        context.fontFamilies ? context.fontFamilies(monospace) : os::installedFontFamilies(monospace);
    std::sort(families.begin(), families.end());
    // Sorting first lets unique drop every duplicate family name, and the list stays sorted.
    families.erase(std::unique(families.begin(), families.end()), families.end());
    std::vector<std::string> listed;
    for (const std::string& family : families) {
        // Names starting with '@' are the vertical variants. The vertical flag selects exactly one
        // of the two groups, and empty names are always dropped.
        if (family.empty() || (family[0] == '@') != vertical)
            continue;
        const ENCODING encoding = context.variables.encoding();
        // Families are UTF-8 and are converted to the variables' encoding; a failed conversion
        // keeps the UTF-8 name.
        listed.push_back(convertText(family, ENCODING_UTF8, encoding, os::CONVERT::REPLACE).value_or(family));
    }
    storeList(context.variables, name, listed);
}

} // namespace velnora::var
