#pragma once
// Opening a sound by name: the decoder is chosen by the file's extension and,
// when that fails, by trying every decoder; a name that does not open as it
// is gets each known extension appended in turn.
#include "fs/file_factory.h"
#include "sound/sound.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velnora {

class ISoundLoader {
public:
    virtual ~ISoundLoader() = default;
    // The extensions this decoder claims, in the order they are tried.
    virtual const std::vector<std::string>& extensions() const = 0;
    // A decoder opened on `file`, null when it does not take the file.
    virtual std::shared_ptr<ISound> load(std::shared_ptr<CFile> file) const = 0;
};

class CWaveLoader : public ISoundLoader {
public:
    explicit CWaveLoader(std::shared_ptr<const CFileFactory> factory);
    const std::vector<std::string>& extensions() const override { return m_extensions; }
    std::shared_ptr<ISound> load(std::shared_ptr<CFile> file) const override;

private:
    std::shared_ptr<const CFileFactory> m_factory;
    std::vector<std::string> m_extensions { "wav", "WAV" };
};

class CVorbisLoader : public ISoundLoader {
public:
    explicit CVorbisLoader(std::shared_ptr<const CFileFactory> factory);
    const std::vector<std::string>& extensions() const override { return m_extensions; }
    std::shared_ptr<ISound> load(std::shared_ptr<CFile> file) const override;

private:
    std::shared_ptr<const CFileFactory> m_factory;
    std::vector<std::string> m_extensions { "ogg", "OGG" };
};

class CSoundLoaders {
public:
    // The WAV and Vorbis decoders, in that order, opening files through `factory`.
    explicit CSoundLoaders(std::shared_ptr<const CFileFactory> factory);

    // The first decoder that opens `name`; null when none does.
    std::shared_ptr<ISound> open(std::string_view name) const;
    const std::vector<std::unique_ptr<ISoundLoader>>& loaders() const { return m_loaders; }

private:
    std::shared_ptr<CFile> openFile(std::string_view name) const;
    std::shared_ptr<ISound> tryLoader(const ISoundLoader& loader, std::string_view name) const;

    std::shared_ptr<const CFileFactory> m_factory;
    std::vector<std::unique_ptr<ISoundLoader>> m_loaders;
};

} // namespace velnora
