/*
 * Opens whole game files by name through the pack file factory, and turns the text of tag.ini into
 * a lookup closure for the parser.
 */
#include "script/game_files.h"

#include "base/ini.h"
#include "fs/file_factory.h"

#include <memory>

namespace velnora {

std::optional<std::string> readGameFile(const std::shared_ptr<CFileContext>& files, const std::string& name)
{
    std::shared_ptr<CFile> file = CVelnoraPackFileFactory(files).create();
    // A true result from open is treated as failure.
    if (file->open(name))
        return std::nullopt;
    const int64_t size = file->size();
    if (size < 0)
        return std::nullopt;
    std::string bytes(static_cast<size_t>(size), '\0');
    // The buffer shrinks to the bytes actually read, so a short read returns fewer bytes than the
    // reported size.
    bytes.resize(file->read(bytes.data(), bytes.size()));
    return bytes;
}

CVelnoraParser::TAG_TABLE makeTagTable(std::string_view iniText, ENCODING encoding)
{
    auto ini = std::make_shared<CIni>(encoding);
    ini->parse(iniText);
    // The closure holds the parsed ini through a shared_ptr, so the table stays valid after this
    // function returns.
    return [ini](const std::string& section, const std::string& key) { return ini->getValue(section, key); };
}

CVelnoraParser::TAG_TABLE loadTagTable(const std::shared_ptr<CFileContext>& files, ENCODING encoding)
{
    std::optional<std::string> text = readGameFile(files, "tag.ini");
    return text ? makeTagTable(*text, encoding) : CVelnoraParser::TAG_TABLE();
}

} // namespace velnora
