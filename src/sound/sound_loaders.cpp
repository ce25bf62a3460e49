/*
 * Maps a sound name to a decoder instance. Each loader wraps one decoder type and lists its
 * extensions, and CSoundLoaders tries the loaders in a fixed order, opening a fresh file for every
 * attempt.
 */
#include "sound/sound_loaders.h"

#include "sound/vorbis.h"
#include "sound/wave.h"

#include <algorithm>

namespace velnora {

namespace {

// The text after the last dot of the name's last component; "" without one.
std::string_view extensionOf(std::string_view name)
{
    const size_t leaf = name.find_last_of("\\/");
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || (leaf != std::string_view::npos && dot < leaf))
        return {};
    return name.substr(dot + 1);
}

template <class TDecoder>
std::shared_ptr<ISound> openWith(const std::shared_ptr<const CFileFactory>& factory, std::shared_ptr<CFile> file)
{
    auto sound = std::make_shared<TDecoder>(factory);
    // open returns true on failure, and the decoder is then discarded.
    if (sound->open(std::move(file)))
        return nullptr;
    return sound;
}

} // namespace

CWaveLoader::CWaveLoader(std::shared_ptr<const CFileFactory> factory) : m_factory(std::move(factory)) { }

std::shared_ptr<ISound> CWaveLoader::load(std::shared_ptr<CFile> file) const
{
    return openWith<CWave>(m_factory, std::move(file));
}

CVorbisLoader::CVorbisLoader(std::shared_ptr<const CFileFactory> factory) : m_factory(std::move(factory)) { }

std::shared_ptr<ISound> CVorbisLoader::load(std::shared_ptr<CFile> file) const
{
    return openWith<CVorbis>(m_factory, std::move(file));
}

CSoundLoaders::CSoundLoaders(std::shared_ptr<const CFileFactory> factory)
    : m_factory(std::move(factory))
{
    m_loaders.push_back(std::make_unique<CWaveLoader>(m_factory));
    m_loaders.push_back(std::make_unique<CVorbisLoader>(m_factory));
}

std::shared_ptr<CFile> CSoundLoaders::openFile(std::string_view name) const
{
    // Without a factory no file can be opened, so every attempt returns null.
    std::shared_ptr<CFile> file = m_factory ? m_factory->create() : nullptr;
    if (!file || file->open(name))
        return nullptr;
    return file;
}

// Each attempt gets a file of its own: a decoder that refused one may have
// kept or moved it.
std::shared_ptr<ISound> CSoundLoaders::tryLoader(const ISoundLoader& loader, std::string_view name) const
{
    std::shared_ptr<CFile> file = openFile(name);
    return file ? loader.load(std::move(file)) : nullptr;
}

std::shared_ptr<ISound> CSoundLoaders::open(std::string_view name) const
{
    // This open only probes whether the name exists as given; its file is dropped, and each
    // attempt opens its own.
    if (openFile(name)) {
        const std::string_view extension = extensionOf(name);
        // The first pass uses only decoders that claim the extension, so "se/hit.ogg" goes to
        // Vorbis. The second pass tries every decoder in order, so a misnamed file can still load.
        for (const auto& loader : m_loaders) {
            const auto& known = loader->extensions();
            if (std::find(known.begin(), known.end(), extension) == known.end())
                continue;
            if (auto sound = tryLoader(*loader, name))
                return sound;
        }
        for (const auto& loader : m_loaders)
            if (auto sound = tryLoader(*loader, name))
                return sound;
        return nullptr;
    }
    // The name did not open, so each decoder's extensions are appended in order: "bgm/op" tries
    // op.wav, op.WAV, op.ogg, then op.OGG.
    for (const auto& loader : m_loaders)
        for (const std::string& extension : loader->extensions()) {
            const std::string withExtension = std::string(name) + "." + extension;
            if (auto sound = tryLoader(*loader, withExtension))
                return sound;
        }
    return nullptr;
}

} // namespace velnora
