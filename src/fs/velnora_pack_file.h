#pragma once
// The file class every game file is opened with: CPackFile plus alias names
// (":alias/rest" opens rest under the folder registered for alias).
#include "fs/pack_file.h"

namespace velnora {

class CVelnoraPackFile : public CPackFile {
public:
    using CPackFile::CPackFile;

    std::shared_ptr<CFile> clone(bool copy) const override;
    [[nodiscard]] bool open(std::string_view name) override;
};

} // namespace velnora
