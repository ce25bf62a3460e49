#pragma once
// [X] environment variables  [X] the user's folders (XDG)
#include <optional>
#include <string>
#include <string_view>

namespace velnora::os {

// nullopt when the variable is not set.
std::optional<std::string> environmentVariable(std::string_view name);

// The XDG folders: data ($XDG_DATA_HOME, else ~/.local/share), runtime
// ($XDG_RUNTIME_DIR when it is ours and closed to others, else a folder
// "velnora-UID" of ours in the temporary folder, made 0700, else
// ~/.cache/velnora), and the user folders of user-dirs.dirs (documents,
// desktop), else ~/Documents and ~/Desktop.
std::string dataHome();
std::string runtimeDirectory();
std::string documentsDirectory();
std::string desktopDirectory();

} // namespace velnora::os
