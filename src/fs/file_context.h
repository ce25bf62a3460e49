#pragma once
// What the file layer keeps for one game: its archive tables and its
// loose-name cache. Every file object of a game holds the game's context
// (file factories hand it on), so two games never see each other's archives,
// aliases or folder listings.
#include "base/encoding.h"
#include "fs/archive_tables.h"
#include "fs/loose_names.h"
#include "fs/pack_format.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velnora {

class CFileContext {
public:
    CFileContext() = default;
    CFileContext(const CFileContext&) = delete;
    CFileContext& operator=(const CFileContext&) = delete;

    CArchiveTables& archives() { return m_archives; }
    CLooseNames& looseNames() { return m_looseNames; }

    // The game's encoding: UTF-8 until system.ini has been read, then what
    // its CHARSET key chose. File names and texts are in it.
    ENCODING encoding() const { return m_encoding; }
    void setEncoding(ENCODING encoding) { m_encoding = encoding; }

    // The main archive's path, chosen once at start-up.
    void setPackPath(std::string_view path);
    std::string packPath();

    // The index scramble sequence of this game's archives; set before the
    // first archive loads.
    void setIndexKey(const PACK_INDEX_KEY& key) { m_indexKey = key; }
    const PACK_INDEX_KEY& indexKey() const { return m_indexKey; }

    // A non-empty folder sets the alias ":name"; an empty one removes it.
    void setMagicPath(std::string_view alias, std::string_view directory);
    [[nodiscard]] std::optional<std::string> magicPath(std::string_view alias);

    // Forgets every loaded archive, every remembered miss and every listing.
    void clearCaches();

    // Saves are written in the background; whoever reads the save folder's
    // files waits for them first. `barrier` (none to remove it) returns once
    // every save handed over so far is on the disk.
    void setWriteBarrier(std::function<void()> barrier) { m_writeBarrier = std::move(barrier); }
    void waitForWrites()
    {
        if (m_writeBarrier)
            m_writeBarrier();
    }

private:
    CArchiveTables m_archives;
    CLooseNames m_looseNames;
    PACK_INDEX_KEY m_indexKey = defaultPackIndexKey();
    std::function<void()> m_writeBarrier;
    ENCODING m_encoding = ENCODING_UTF8;
};

} // namespace velnora
