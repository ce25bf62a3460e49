/*
 * Asks fontconfig for the one installed face that best fits a family name, language, weight and
 * slant, and reports its file, face index and real style. matchFont opens the library lazily and
 * builds a request pattern. It lets the configuration and then the defaults fill that pattern in,
 * takes fontconfig's best match and turns it into an SFontFile. No state is kept here, and every
 * pattern made is destroyed before matchFont returns.
 */
#include "os/font_match.h"

#include <fontconfig/fontconfig.h>

#include "os/fontconfig_library.h"

#include <cstring>
#include <string>

namespace velnora::os {

namespace {

const char* text(const FcChar8* s) { return reinterpret_cast<const char*>(s); }

// A face may carry several family names; index k walks them until FcPatternGetString stops
// matching, comparing each one without regard to case.
bool carriesFamily(FcPattern* font, const std::string& family)
{
    FcChar8* name = nullptr;
    for (int k = 0; FcPatternGetString(font, FC_FAMILY, k, &name) == FcResultMatch; ++k) {
        if (FcStrCmpIgnoreCase(name, reinterpret_cast<const FcChar8*>(family.c_str())) == 0)
            return true;
    }
    return false;
}

FcPattern* requestPattern(const std::string& family, std::string_view language, bool bold, bool italic)
{
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return nullptr;
    if (!family.empty())
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // The language goes in as a one-entry set; the pattern keeps its own copy, so the local set is
    // destroyed at once.
    if (!language.empty()) {
        const std::string lang(language);
        if (FcLangSet* set = FcLangSetCreate()) {
            FcLangSetAdd(set, reinterpret_cast<const FcChar8*>(lang.c_str()));
            FcPatternAddLangSet(pattern, FC_LANG, set);
            FcLangSetDestroy(set);
        }
    }
    // Bold and italic map onto fontconfig's weight and slant constants, and only scalable faces
    // are asked for.
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    return pattern;
}

std::optional<SFontFile> describe(FcPattern* font, const std::string& family)
{
    FcChar8* file = nullptr;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || !file)
        return std::nullopt;
    SFontFile result;
    result.path = text(file);
    int value = 0;
    if (FcPatternGetInteger(font, FC_INDEX, 0, &value) == FcResultMatch)
        result.index = value;
    FcChar8* name = nullptr;
    if (FcPatternGetString(font, FC_FAMILY, 0, &name) == FcResultMatch && name)
        result.family = text(name);
    // An empty request never counts as exact, even when a face is found, since there is no name
    // for the face to carry.
    result.exact = !family.empty() && carriesFamily(font, family);
    // The synthetic rules of the configuration mark a face that only
    // pretends to be bold (embolden) or italic (a shearing matrix).
    FcBool embolden = FcFalse;
    FcPatternGetBool(font, FC_EMBOLDEN, 0, &embolden);
    FcMatrix* matrix = nullptr;
    // A matrix with a nonzero xy term slants the glyphs, which is how the configuration fakes
    // italic.
    const bool sheared = FcPatternGetMatrix(font, FC_MATRIX, 0, &matrix) == FcResultMatch && matrix && matrix->xy != 0;
    if (FcPatternGetInteger(font, FC_WEIGHT, 0, &value) == FcResultMatch)
        result.bold = value >= FC_WEIGHT_BOLD && !embolden;
    if (FcPatternGetInteger(font, FC_SLANT, 0, &value) == FcResultMatch)
        result.italic = value != FC_SLANT_ROMAN && !sheared;
    return result;
}

} // namespace

std::optional<SFontFile> matchFont(std::string_view family, std::string_view language, bool bold, bool italic)
{
    // fontconfig's own process-wide configuration: matching happens once per
    // face and size, and rebuilding the font list each time would take seconds.
    std::string unavailable;
    // openFontconfig returns true on failure; FcInit loads the process-wide configuration on its
    // first call and returns quickly after that.
    if (openFontconfig(unavailable) || !FcInit())
        return std::nullopt;
    const std::string name(family);
    FcPattern* pattern = requestPattern(name, language, bold, italic);
    if (!pattern)
        return std::nullopt;
    // Configuration rules, then defaults, fill the pattern before matching, in the order
    // fontconfig expects; the null configuration means the current one.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    // The match is a new pattern owned here, so it is destroyed once describe has copied its
    // strings out.
    FcPattern* font = FcFontMatch(nullptr, pattern, &result);
    std::optional<SFontFile> found;
    if (font) {
        found = describe(font, name);
        FcPatternDestroy(font);
    }
    FcPatternDestroy(pattern);
    return found;
}

} // namespace velnora::os
