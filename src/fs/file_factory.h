#pragma once
// Makes file objects, so that loaders can be given the kind of file to open;
// every file it makes belongs to the factory's file context (one game's).
#include "fs/file.h"

#include <memory>

namespace velnora {

class CFileFactory {
public:
    // `context` must not be null.
    explicit CFileFactory(std::shared_ptr<CFileContext> context)
        : m_context(std::move(context))
    {
    }
    virtual ~CFileFactory() = default;
    virtual std::shared_ptr<CFile> create() const;
    const std::shared_ptr<CFileContext>& context() const { return m_context; }

protected:
    std::shared_ptr<CFileContext> m_context;
};

class CVelnoraPackFileFactory : public CFileFactory {
public:
    using CFileFactory::CFileFactory;
    std::shared_ptr<CFile> create() const override;
};

} // namespace velnora
