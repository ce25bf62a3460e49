#pragma once
// The chain of decoders: picks one by the file's extension, falls back to
// trying each, and finds a name given without extension.
#include <memory>
#include <string_view>
#include <vector>

#include "fs/file_factory.h"
#include "gfx/image/image_loader.h"

namespace velnora {

class CImageLoaders : public IImageLoader {
public:
    explicit CImageLoaders(std::shared_ptr<CFileFactory> files);

    void getExtensions(std::vector<std::string>& extensions) const override;
    // Tries every loader in list order from the file's start; the first success wins.
    [[nodiscard]] bool load(ISurface& surface, CFile& file) override;

    // Appends unless the loader is already in the list.
    void addLoader(std::shared_ptr<IImageLoader> loader);
    // Opens `name` through the file factory and decodes it. True on failure.
    [[nodiscard]] bool loadByName(ISurface& surface, std::string_view name);

    // PNG, JPEG and PSD (white matte removed), in this order.
    static std::shared_ptr<CImageLoaders> createDefault(std::shared_ptr<CFileFactory> files);

private:
    [[nodiscard]] bool loadWithExtension(ISurface& surface, CFile& file, std::string_view name);

    std::shared_ptr<CFileFactory> m_files;
    std::vector<std::shared_ptr<IImageLoader>> m_loaders;
};

} // namespace velnora
