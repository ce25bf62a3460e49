// Time and file functions of the var tag.
#include "base/atoi.h"
#include "base/dynamic_variables.h"
#include "vars/digest.h"
#include "vars/plain_files.h"
#include "vars/var_functions.h"

#include <cstdio>
#include <vector>

namespace velnora::var {

namespace {

// fileCrc reads through one reused buffer of this many bytes (1 MiB), so a large game file never
// has to be held in memory whole.
constexpr size_t kBlockSize = 1048576;

// Joins the file name onto the folder stored under SETTING_SAVE_DATA_PATH. fileExists with "save"
// and fileUpdateTime resolve names this way; fileCrc and fileExists without "save" go through the
// game file system instead.
std::string inSaveFolder(const CVarTagContext& context, std::string_view file)
{
    return nameInFolder(context.settings.getString(SETTING_SAVE_DATA_PATH), file);
}

} // namespace

// The "unixtime" parameter, when given, replaces the current time and is parsed by atoi32. The
// local calendar time fills six fields: for name "d" these are d.year, d.month, d.day, d.hour,
// d.minute and d.second.
void date(const CScriptBlock& parameters, CVarTagContext& context, const std::string& name)
{
    if (!context.clock)
        return;
    const int64_t seconds = parameters.has("unixtime") ? atoi32(parameters.param("unixtime")) : context.clock->unixTime();
    const CCalendarTime time = context.clock->localTime(seconds);
    CVelnoraVariables& variables = context.variables;
    variables.setInt(name + ".year", time.year);
    variables.setInt(name + ".month", time.month);
    variables.setInt(name + ".day", time.day);
    variables.setInt(name + ".hour", time.hour);
    variables.setInt(name + ".minute", time.minute);
    variables.setInt(name + ".second", time.second);
}

void unixTime(const CScriptBlock&, CVarTagContext& context, const std::string& name)
{
    if (context.clock) // seconds after 2038 wrap like the 32-bit value they are stored in
        context.variables.setInt(name, static_cast<int32_t>(static_cast<uint32_t>(context.clock->unixTime())));
}

// The "save" flag chooses the save folder over the game files. When the subsystem that choice
// needs is null, the function returns before setting anything, so the variable keeps its old value
// rather than becoming 0.
void fileExists(const CScriptBlock& parameters, CVarTagContext& context, const std::string& name)
{
    const std::string& file = parameters.param("file");
    bool exists = false;
    if (parameters.flag("save") && context.files)
        exists = plainFileOpens(context.files, inSaveFolder(context, file), context.variables.encoding());
    else if (parameters.flag("save"))
        return;
    else if (context.gameFiles)
        exists = context.gameFiles->open(file) != nullptr;
    else
        return;
    context.variables.setInt(name, exists ? 1 : 0);
}

void fileUpdateTime(const CScriptBlock& parameters, CVarTagContext& context, const std::string& name)
{
    // Both a clock, for local time, and a file context are needed.
    if (!context.clock || !context.files)
        return;
    const std::optional<int64_t> stamp
        = plainFileTime(context.files, inSaveFolder(context, parameters.param("file")), context.variables.encoding());
    // A file without a time stamp stores the "noexist" text as given.
    if (!stamp) {
        context.variables.setString(name, parameters.param("noexist"));
        return;
    }
    context.variables.setString(name, formatFileTime(parameters.param("format"), context.clock->localTime(*stamp)));
}

void fileCrc(const CScriptBlock& parameters, CVarTagContext& context, const std::string& name)
{
    if (!context.gameFiles)
        return;
    std::unique_ptr<IGameFile> file = context.gameFiles->open(parameters.param("file"));
    // A name that does not open stores an empty string, which is distinct from any hex CRC.
    if (!file) {
        context.variables.setString(name, "");
        return;
    }
    CCrc32 crc;
    std::vector<char> block(kBlockSize);
    // Reads until read returns 0 and feeds only the bytes actually read, so a short last block is
    // not padded.
    for (size_t got; (got = file->read(block.data(), block.size())) > 0;)
        crc.update(block.data(), got);
    const bool zerox = parameters.flag("zerox");
    const bool caps = parameters.flag("caps");
    // zerox adds a 0x prefix and caps picks upper-case digits. There is no zero padding, so a CRC
    // of 0xABCDEF prints as "0xABCDEF" with both flags. Sixteen chars hold "0x", eight digits and
    // the terminator.
    const char* format = zerox ? (caps ? "0x%X" : "0x%x") : (caps ? "%X" : "%x");
    char text[16];
    std::snprintf(text, sizeof text, format, static_cast<unsigned>(crc.value()));
    context.variables.setString(name, text);
}

} // namespace velnora::var
