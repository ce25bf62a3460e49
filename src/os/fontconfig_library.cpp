/*
 * Gives fontconfig one lazily opened library handle, and defines with C linkage each fontconfig
 * function called in this folder. Each definition forwards to the export of the same name in
 * libfontconfig.so.1. Callers ask openFontconfig first. Each forwarder resolves its target on its
 * first call and ends the program when the library or the symbol cannot be found, so a forwarder
 * reached without a usable library is fatal rather than an error return.
 */
#include "os/fontconfig_library.h"

#include <fontconfig/fontconfig.h>

#include "os/lazy_library.h"

namespace velnora::os {

namespace {

// The soname carries the ABI major version, so only the run-time library file is needed, not the
// unversioned development link.
constexpr const char* FONTCONFIG_LIBRARY = "libfontconfig.so.1";

} // namespace

bool openFontconfig(std::string& error)
{
    // named returns the same object on every call with this name, so the open happens once per
    // process and the forwarders below share its handle.
    return CLazyLibrary::named(FONTCONFIG_LIBRARY).open(error);
}

} // namespace velnora::os

// Binds the soname so that each line below names only the signature: PARAMETERS is the
// declaration's list, and ARGUMENTS passes those parameters on in the same order.
#define VELNORA_FONTCONFIG(RESULT, NAME, PARAMETERS, ARGUMENTS)                                                        \
    VELNORA_FORWARD(velnora::os::FONTCONFIG_LIBRARY, RESULT, NAME, PARAMETERS, ARGUMENTS)

// Each signature must match the fontconfig header's declaration exactly, since the forwarder
// defines that very function and casts the looked-up address to its type.
VELNORA_FONTCONFIG(void, FcConfigDestroy, (FcConfig * config), (config))
VELNORA_FONTCONFIG(FcBool, FcConfigSubstitute, (FcConfig * config, FcPattern* p, FcMatchKind kind), (config, p, kind))
VELNORA_FONTCONFIG(void, FcDefaultSubstitute, (FcPattern * pattern), (pattern))
VELNORA_FONTCONFIG(FcFontSet*, FcFontList, (FcConfig * config, FcPattern* p, FcObjectSet* os), (config, p, os))
VELNORA_FONTCONFIG(
    FcPattern*, FcFontMatch, (FcConfig * config, FcPattern* p, FcResult* result), (config, p, result))
VELNORA_FONTCONFIG(void, FcFontSetDestroy, (FcFontSet * s), (s))
VELNORA_FONTCONFIG(FcBool, FcInit, (void), ())
VELNORA_FONTCONFIG(FcConfig*, FcInitLoadConfigAndFonts, (void), ())
VELNORA_FONTCONFIG(FcBool, FcLangSetAdd, (FcLangSet * ls, const FcChar8* lang), (ls, lang))
VELNORA_FONTCONFIG(FcLangSet*, FcLangSetCreate, (void), ())
VELNORA_FONTCONFIG(void, FcLangSetDestroy, (FcLangSet * ls), (ls))
VELNORA_FONTCONFIG(FcBool, FcObjectSetAdd, (FcObjectSet * os, const char* object), (os, object))
VELNORA_FONTCONFIG(FcObjectSet*, FcObjectSetCreate, (void), ())
VELNORA_FONTCONFIG(void, FcObjectSetDestroy, (FcObjectSet * os), (os))
VELNORA_FONTCONFIG(FcBool, FcPatternAddBool, (FcPattern * p, const char* object, FcBool b), (p, object, b))
VELNORA_FONTCONFIG(FcBool, FcPatternAddInteger, (FcPattern * p, const char* object, int i), (p, object, i))
VELNORA_FONTCONFIG(
    FcBool, FcPatternAddLangSet, (FcPattern * p, const char* object, const FcLangSet* ls), (p, object, ls))
VELNORA_FONTCONFIG(
    FcBool, FcPatternAddString, (FcPattern * p, const char* object, const FcChar8* s), (p, object, s))
VELNORA_FONTCONFIG(FcPattern*, FcPatternCreate, (void), ())
VELNORA_FONTCONFIG(void, FcPatternDestroy, (FcPattern * p), (p))
VELNORA_FONTCONFIG(
    FcResult, FcPatternGetBool, (const FcPattern* p, const char* object, int n, FcBool* b), (p, object, n, b))
VELNORA_FONTCONFIG(
    FcResult, FcPatternGetInteger, (const FcPattern* p, const char* object, int n, int* i), (p, object, n, i))
VELNORA_FONTCONFIG(
    FcResult, FcPatternGetMatrix, (const FcPattern* p, const char* object, int n, FcMatrix** s), (p, object, n, s))
VELNORA_FONTCONFIG(
    FcResult, FcPatternGetString, (const FcPattern* p, const char* object, int n, FcChar8** s), (p, object, n, s))
VELNORA_FONTCONFIG(int, FcStrCmpIgnoreCase, (const FcChar8* s1, const FcChar8* s2), (s1, s2))
