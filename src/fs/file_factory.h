#pragma once
// Makes file objects, so that loaders can be given the kind of file to open.
#include "fs/file.h"

#include <memory>

namespace velnora {

class CFileFactory {
public:
    virtual ~CFileFactory() = default;
    virtual std::shared_ptr<CFile> create() const;
};

class CVelnoraPackFileFactory : public CFileFactory {
public:
    std::shared_ptr<CFile> create() const override;
};

} // namespace velnora
