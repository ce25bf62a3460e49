#pragma once
// Finds the installed font file that best stands for a face name.
//   [X] fontconfig matching by family, weight, slant and language coverage
//   [X] names of uninstalled fonts resolve to the closest installed one
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velnora::os {

struct SFontFile {
    std::string path;     // host path of the font file
    int32_t index = 0;    // face within the file (collections)
    std::string family;   // first family name of the chosen face
    bool exact = false;   // the face carries the requested family name
    bool bold = false;    // the face itself is bold (weight >= bold)
    bool italic = false;  // the face itself is italic or oblique
};

// The best installed face for the UTF-8 `family`. A non-empty `language`
// ("ja") is required coverage, so that a name that is not installed still
// finds a face able to show that language's text. Nullopt when fontconfig
// finds no font file at all.
std::optional<SFontFile> matchFont(std::string_view family, std::string_view language, bool bold, bool italic);

} // namespace velnora::os
