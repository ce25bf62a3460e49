#pragma once
// CRenderedFontFile: one entry of a pre-rendered ".rft" font presented as a
// file of its own. The file starts with "rft0" to "rft3" and a table of
// (start, size) pairs, one per code of the version's code ranges.
#include "fs/file.h"
#include "fs/file_factory.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace velnora {

class CRenderedFontFile : public CFile {
public:
    // Which code ranges the entry table follows.
    enum LAYOUT : int32_t {
        LAYOUT_RFT0 = 0,      // Shift-JIS, kanji from 0x8141
        LAYOUT_RFT1 = 1,      // Shift-JIS ("rft1", "rft2")
        LAYOUT_RFT3_SJIS = 2, // entry 0 for the settings, then as rft1
        LAYOUT_RFT3_UTF8 = 3, // entry 0, then UTF-16 units
    };

    explicit CRenderedFontFile(std::shared_ptr<CFileFactory> files);

    std::shared_ptr<CFile> clone(bool copy) const override;
    // Always fails: entries are opened with openGlyph.
    [[nodiscard]] bool open(std::string_view name) override;
    size_t read(void* buffer, size_t length) override;
    // Targets outside the entry are refused (-1).
    [[nodiscard]] int seek(int64_t offset, int origin) override;
    int64_t tell() const override;
    int64_t size() override;
    [[nodiscard]] int close() override;

    // Opens the entry of `code` in the font file `name` (or name + ".rft").
    // True on failure: no file, another magic, or a code outside every range.
    [[nodiscard]] virtual bool openGlyph(std::string_view name, uint16_t code);
    // 0 for "rft0", 1 for "rft1" and "rft2", 3 for "rft3".
    virtual int32_t getVersion() const { return m_version; }
    // Glyph images of an "rft2" file are 32-bit colour.
    virtual bool isColour() const { return m_rft2; }
    // The open file's codes are UTF-16 units ("rft3" with CHARSET=UTF-8),
    // not Shift-JIS.
    bool isUtf8() const { return m_layout == LAYOUT_RFT3_UTF8; }

    // The table index of `code`, or nullopt when no range holds it.
    static std::optional<uint32_t> entryIndex(LAYOUT layout, uint16_t code);
    // Forgets which "rft3" files were seen to be UTF-8.
    static void resetCharsetMap();

    // Largest settings entry read as text.
    static constexpr uint32_t kMaxSettingsSize = 1u << 20;

private:
    [[nodiscard]] bool openFile(std::string_view name);
    [[nodiscard]] std::optional<LAYOUT> readLayout(const std::string& name);
    bool isUtf8Font(const std::string& name);
    [[nodiscard]] bool openEntry(uint32_t index);

    std::shared_ptr<CFileFactory> m_files;
    std::shared_ptr<CFile> m_file;
    std::string m_name; // name the underlying file was opened under
    uint32_t m_start = 0;
    uint32_t m_size = 0;
    int64_t m_position = 0; // absolute, in the underlying file
    int32_t m_version = 0;
    LAYOUT m_layout = LAYOUT_RFT0;
    bool m_rft2 = false;
};

// The settings text of an "rft3" file (its entry 0), at most
// kMaxSettingsSize bytes; nullopt when the entry does not open.
[[nodiscard]] std::optional<std::string> readRenderedFontSettings(CRenderedFontFile& file, std::string_view name);

} // namespace velnora
