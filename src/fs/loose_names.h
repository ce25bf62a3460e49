#pragma once
// Case-insensitive matching of host paths, for game folders whose names mix
// letter cases. Folder listings are cached by path and revalidated by the
// folder's identity and modification time, so a miss costs a stat.
#include <optional>
#include <string>

namespace velnora {

// An existing path equal to `path` but for ASCII letter case, component by
// component (an exact name wins over a folded one); nullopt when none.
std::optional<std::string> matchLooseName(const std::string& path);
// False when a cached listing proves that no file of that name exists in any
// letter case (the first folder of a relative path, the folder of an absolute
// one); an archived open then costs one stat instead of a failed open.
bool looseNameMayExist(const std::string& path);
void clearLooseNameCache();

} // namespace velnora
