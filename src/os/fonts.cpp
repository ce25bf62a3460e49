/*
 * Lists the family names of installed fonts through fontconfig, optionally only the fixed-pitch
 * ones. It loads a private configuration and asks for every font that matches a pattern, with only
 * family and spacing returned. It collects every family name of every font, then frees the list,
 * the object set, the pattern and the configuration.
 */
#include "os/fonts.h"

#include <fontconfig/fontconfig.h>

#include "os/fontconfig_library.h"

namespace velnora::os {

std::vector<std::string> installedFontFamilies(bool monospaceOnly)
{
    std::vector<std::string> names;
    std::string unavailable;
    if (openFontconfig(unavailable))
        return names;
    // A configuration of our own, released at the end: the list is asked for
    // rarely, and fontconfig's process-wide one is never freed.
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config)
        return names;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetCreate();
    // A failed add leaves the object set unusable, so it is dropped; no listing is made then, and
    // the result stays empty.
    if (objects && (!FcObjectSetAdd(objects, FC_FAMILY) || !FcObjectSetAdd(objects, FC_SPACING))) {
        FcObjectSetDestroy(objects);
        objects = nullptr;
    }
    // An empty pattern matches every font; adding FC_MONO narrows the list to fixed-pitch fonts.
    if (pattern && monospaceOnly)
        FcPatternAddInteger(pattern, FC_SPACING, FC_MONO);
    FcFontSet* fonts = pattern && objects ? FcFontList(config, pattern, objects) : nullptr;
    if (fonts) {
        for (int i = 0; i < fonts->nfont; ++i) {
            FcChar8* family = nullptr;
            // Every name a font carries is added, so one font with two localized names yields two
            // entries, and repeats across styles are kept.
            for (int k = 0; FcPatternGetString(fonts->fonts[i], FC_FAMILY, k, &family) == FcResultMatch; ++k)
                names.emplace_back(reinterpret_cast<const char*>(family));
        }
        FcFontSetDestroy(fonts);
    }
    if (objects)
        FcObjectSetDestroy(objects);
    if (pattern)
        FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    return names;
}

} // namespace velnora::os
