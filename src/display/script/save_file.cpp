#include "display/script/save_file.h"

#include "base/encoding.h"
#include "fs/file_context.h"
#include "fs/file_system.h"
#include "fs/host_path.h"

#include <algorithm>
#include <cstdio>

namespace velnora {

bool writeWholeFile(CFileContext& files, const std::string& name, const std::vector<uint8_t>& bytes)
{
    std::string path = name;
    std::replace(path.begin(), path.end(), '/', '\\');
    const std::string temporary = path + ".tmp";
    const ENCODING encoding = files.encoding();
    std::FILE* file = nullptr;
    if (createPathFile(temporary, &file, encoding) || !file)
        return true;
    bool failed = std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size();
    failed = (std::fclose(file) != 0) || failed;
    // Both names as the host spells them: the temporary file was made that way.
    if (!failed)
        failed = std::rename(hostPath(temporary, encoding).c_str(), hostPath(path, encoding).c_str()) != 0;
    if (failed)
        (void)removeFile(files.looseNames(), temporary, encoding); // the caller reports the failure; a leftover is harmless
    return failed;
}

} // namespace velnora
