/*
 * Holds decoders in the order they were added and tries them on a file: first by the name's
 * extension, then each in turn from the file's start. loadByName also finds a file given without
 * extension by appending each loader's extensions.
 */
#include "gfx/image/image_loaders.h"

#include <algorithm>
#include <string>

#include "gfx/image/jpg.h"
#include "gfx/image/png.h"
#include "gfx/image/psd_loader.h"

namespace velnora {

namespace {

// True on failure, since seek returns nonzero when it cannot move.
bool rewind(CFile& file)
{
    return file.seek(0, CFile::ORIGIN_START) != 0;
}

bool hasExtension(const IImageLoader& loader, std::string_view extension)
{
    std::vector<std::string> list;
    loader.getExtensions(list);
    return std::find(list.begin(), list.end(), extension) != list.end();
}

} // namespace

CImageLoaders::CImageLoaders(std::shared_ptr<CFileFactory> files) : m_files(std::move(files)) { }

std::shared_ptr<CImageLoaders> CImageLoaders::createDefault(std::shared_ptr<CFileFactory> files)
{
    auto loaders = std::make_shared<CImageLoaders>(std::move(files));
    loaders->addLoader(std::make_shared<CPng>());
    loaders->addLoader(std::make_shared<CJpg>());
    loaders->addLoader(std::make_shared<CPsdLoader>(true));
    return loaders;
}

void CImageLoaders::getExtensions(std::vector<std::string>& extensions) const
{
    for (const auto& loader : m_loaders)
        loader->getExtensions(extensions);
}

void CImageLoaders::addLoader(std::shared_ptr<IImageLoader> loader)
{
    // Null is ignored; duplicates are detected by pointer, so two separate instances of one
    // decoder both stay.
    if (loader && std::find(m_loaders.begin(), m_loaders.end(), loader) == m_loaders.end())
        m_loaders.push_back(std::move(loader));
}

bool CImageLoaders::load(ISurface& surface, CFile& file)
{
    for (const auto& loader : m_loaders) {
        // Each attempt starts at byte 0, because a failed loader may have left the position
        // anywhere.
        if (rewind(file))
            return true;
        if (!loader->load(surface, file))
            return false;
    }
    return true;
}

bool CImageLoaders::loadWithExtension(ISurface& surface, CFile& file, std::string_view name)
{
    const size_t dot = name.rfind('.');
    if (dot != std::string_view::npos) {
        const std::string_view extension = name.substr(dot + 1);
        // Only the first loader claiming the extension is tried, from the current position; if it
        // fails, load() retries every loader, that one included.
        for (const auto& loader : m_loaders) {
            if (!hasExtension(*loader, extension))
                continue;
            if (!loader->load(surface, file))
                return false;
            break;
        }
    }
    return load(surface, file);
}

bool CImageLoaders::loadByName(ISurface& surface, std::string_view name)
{
    if (!m_files)
        return true;
    std::shared_ptr<CFile> file = m_files->create();
    if (!file->open(name))
        return loadWithExtension(surface, *file, name);
    // The name did not open as given: tries name.ext for each loader's extensions in list order;
    // the first that opens is decoded by that loader alone, and its result is returned.
    for (const auto& loader : m_loaders) {
        std::vector<std::string> extensions;
        loader->getExtensions(extensions);
        for (const std::string& extension : extensions) {
            std::string candidate(name);
            candidate += '.';
            candidate += extension;
            if (!file->open(candidate))
                return loader->load(surface, *file);
        }
    }
    return true;
}

} // namespace velnora
