/*
 * Prepares a Linux run before the engine starts: it moves into the game folder, picks the archive
 * key and the main pack, reads system.ini to learn the text encoding, takes the single-instance
 * lock and writes the settings for the application, data and save paths. run fixes the order;
 * later steps depend on the encoding and pack path chosen by earlier ones. Its helpers convert
 * between host UTF-8 and engine text, test archives through a small FILE-backed source, and probe
 * whether folders can be written, falling back to a per-game folder under the user's data home.
 */
#include "app/launcher/startup.h"

#include "app/launcher/game_context.h"

#include "base/command_line.h"
#include "base/dynamic_variables.h"
#include "base/encoding.h"
#include "base/system_ini.h"
#include "fs/file_system.h"
#include "fs/pack_archive.h"
#include "os/environment.h"
#include "os/files.h"
#include "script/game_files.h"

#include <algorithm>
#include <cstdio>

namespace velnora {

namespace {

// Special folders of the original platform that have a user folder here.
constexpr int32_t kCsidlDesktop = 0x00;
// Like kCsidlDesktop, these values are matched in specialFolder; any other value falls through to
// os::dataHome().
constexpr int32_t kCsidlPersonal = 0x05;
constexpr int32_t kCsidlDesktopDirectory = 0x10;
constexpr int32_t kCsidlCommonDesktopDirectory = 0x19;
constexpr int32_t kCsidlCommonDocuments = 0x2E;

// An archive source over an open FILE that it owns and closes when destroyed; each read seeks
// first, so reads at different offsets need no stored position.
class CPlainFileSource final : public IArchiveSource {
public:
    explicit CPlainFileSource(std::FILE* file)
        : m_file(file)
    {
    }
    ~CPlainFileSource() override { std::fclose(m_file); }
    uint64_t size() override
    {
        // The size is found by seeking to the end each time; an ftell error reports a size of 0.
        std::fseek(m_file, 0, SEEK_END);
        long size = std::ftell(m_file);
        return size < 0 ? 0 : static_cast<uint64_t>(size);
    }
    bool readAt(uint64_t offset, void* buffer, size_t length) override
    {
        // True when the seek fails or fewer than `length` bytes arrive.
        return std::fseek(m_file, static_cast<long>(offset), SEEK_SET) != 0
            || std::fread(buffer, 1, length, m_file) != length;
    }

private:
    std::FILE* m_file;
};

// Opening and closing again is the whole test; nothing is read.
bool plainFileOpens(const std::string& path)
{
    std::FILE* file = os::openFile(path, "rb");
    if (!file)
        return false;
    std::fclose(file);
    return true;
}

// Loads the archive's index with the chosen key; an unreadable file or a failed load both answer
// false.
bool carriesArchive(const std::string& path, const PACK_INDEX_KEY& key)
{
    std::FILE* file = os::openFile(path, "rb");
    if (!file)
        return false;
    CPlainFileSource source(file);
    return CPackArchive::load(path, source, key) != nullptr;
}

// The option wins over the environment; neither gives our own sequence.
std::optional<PACK_INDEX_KEY> chooseIndexKey(const CLauncherOptions& options, std::string& error)
{
    // An option with text wins even over a set environment variable.
    if (!options.archiveKey.empty())
        return parsePackIndexKey(options.archiveKey); // checked when the option was read
    const std::optional<std::string> variable = os::environmentVariable("VELNORA_ARCHIVE_KEY");
    // A missing or empty variable gives the default key, not an error.
    if (!variable || variable->empty())
        return defaultPackIndexKey();
    std::optional<PACK_INDEX_KEY> key = parsePackIndexKey(*variable);
    // A malformed variable sets `error` and returns nullopt, which makes run fail.
    if (!key)
        error = "VELNORA_ARCHIVE_KEY needs 40 hexadecimal digits";
    return key;
}

std::string lockName(const std::string& name)
{
    // Slashes become underscores so the lock is one file in the runtime folder: "a/b" gives
    // "<runtime>/velnora-a_b.lock".
    std::string safe = name;
    std::replace(safe.begin(), safe.end(), '/', '_');
    return os::runtimeDirectory() + "/velnora-" + safe + ".lock";
}

std::string toEngine(const std::string& utf8)
{
    // When conversion gives nothing, the text is passed through unchanged rather than lost.
    return utf8ToEngine(utf8, processEncodingFallback(), os::CONVERT::REPLACE).value_or(utf8);
}

std::string toHost(const std::string& engine)
{
    return engineToUtf8(engine, processEncodingFallback(), os::CONVERT::REPLACE).value_or(engine);
}

// A file made and removed again: read-only mounts and ACLs answer too.
bool folderTakesFiles(const std::string& folder)
{
    // The probe is a real file, so the answer covers what mode bits alone would miss.
    const std::string probe = folder + "/.velnora-write-test";
    std::FILE* file = os::openFile(probe, "wb");
    if (!file)
        return false;
    std::fclose(file);
    (void)os::removeFile(probe); // an empty leftover harms nobody
    return true;
}

// Creating a file creates its folders; only the folders are wanted.
void makeFolders(CFileContext& files, const std::string& folder)
{
    // The placeholder is removed only when createPathFile returns false; otherwise it is left
    // alone.
    if (!createPathFile(folder + "/dummy", nullptr, files.encoding()))
        (void)removeFile(files.looseNames(), folder + "/dummy", files.encoding());
}

std::string lastName(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    // A path without '/' is its own last name; "/" gives an empty name, which
    // fallbackSaveDirectory replaces.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

void CStartup::takeDesktopGameSize(CDynamicVariables& settings, int32_t clientWidth, int32_t clientHeight)
{
    // Both sizes are kept only when both are non-zero; a single 0 replaces both with the client
    // size.
    if (settings.getInt("ini.Width") != 0 && settings.getInt("ini.Height") != 0)
        return;
    settings.setInt("ini.Width", clientWidth);
    settings.setInt("ini.Height", clientHeight);
}

std::string CStartup::specialFolder(int32_t csidl)
{
    switch (csidl) {
    case kCsidlDesktop:
    case kCsidlDesktopDirectory:
    case kCsidlCommonDesktopDirectory:
        return os::desktopDirectory();
    case kCsidlPersonal:
    case kCsidlCommonDocuments:
        return os::documentsDirectory();
    default:
        return os::dataHome();
    }
}

// The steps run in this order: encoding, folder, key, pack, ini, lock, paths, save folder. The
// pack path is set in host text first so system.ini can be read from it, and is stored again as
// engine text once the ini has fixed the encoding.
CStartup::OUTCOME CStartup::run(const CLauncherOptions& options, std::string& error)
{
    CDynamicVariables& settings = m_context.settings();
    CFileContext& files = *m_context.files();
    storeCommandLine(settings, options.engineArguments);
    // UTF-8 is assumed until system.ini names the game's encoding.
    files.setEncoding(ENCODING_UTF8);
    setProcessEncodingFallback(ENCODING_UTF8);
    // A game given as its archive lives in the archive's folder.
    std::string folder = options.gameDirectory;
    std::string archive;
    if (const std::optional<os::SFileStatus> status = os::fileStatus(folder); status && !status->directory) {
        const size_t slash = folder.find_last_of('/');
        archive = lastName(folder);
        // "/games/a/game.exe" gives folder "/games/a" and archive "game.exe"; "game.exe" gives
        // "."; "/game.exe" gives "/".
        folder = slash == std::string::npos ? "." : slash == 0 ? "/" : folder.substr(0, slash);
    }
    // changeDirectory returns true on failure.
    if (os::changeDirectory(folder)) {
        error = "cannot enter the game folder " + options.gameDirectory;
        return OUTCOME_FAILED;
    }
    const std::string home = os::currentDirectory().value_or(folder);
    std::vector<std::string> names = os::listDirectory(home).value_or(std::vector<std::string>());
    const std::optional<PACK_INDEX_KEY> indexKey = chooseIndexKey(options, error);
    if (!indexKey)
        return OUTCOME_FAILED;
    files.setIndexKey(*indexKey);
    const std::string pack = !archive.empty()
        ? (home == "/" ? "" : home) + "/" + archive
        : choosePackPath(home, names, plainFileOpens,
                         [&](const std::string& path) { return carriesArchive(path, *indexKey); });
    files.setPackPath(pack);

    std::optional<std::string> ini = readGameFile(m_context.files(), "system.ini");
    files.setEncoding(loadSystemIni(settings, ini ? std::optional<std::string_view>(*ini) : std::nullopt));
    setProcessEncodingFallback(files.encoding());

    const std::string mutexName = settings.getString("ini.PreventMultipleProcess");
    // acquire returning true is what run treats as another instance holding the lock, and it ends
    // the run with OUTCOME_QUIT before any path setting is written.
    if (!mutexName.empty() && m_lock.acquire(lockName(mutexName)))
        return OUTCOME_QUIT;

    files.setPackPath(toEngine(pack));
    // Sorting makes the first ".exe" the same one choosePackPath picked; with none, the
    // application path ends in "velnora".
    std::sort(names.begin(), names.end());
    auto program = std::find_if(names.begin(), names.end(),
                                [](const std::string& name) { return name.size() > 4 && name.ends_with(".exe"); });
    settings.setString(SETTING_APPLICATION_PATH, toEngine(home + "/" + (program != names.end() ? *program : "velnora")));
    settings.setString(SETTING_GAME_DATA_PATH, toEngine(home));

    std::string save = options.saveDirectory ? toEngine(*options.saveDirectory) : saveDirectory(toEngine(home));
    // The folder is only created when the save path is not plainly the home folder: an explicit
    // option, or a SavePath in the ini.
    const bool makeFolder = options.saveDirectory || !settings.getString("ini.SavePath").empty();
    if (makeFolder && !settings.getBool("ini.NoSave"))
        makeFolders(files, save);
    // An explicit save folder is used as given; only the computed one is tested and perhaps
    // replaced.
    if (!options.saveDirectory)
        save = writableSaveDirectory(save, home);
    settings.setString(SETTING_SAVE_DATA_PATH, save);
    return OUTCOME_RUN;
}

std::string CStartup::fallbackSaveDirectory(const std::string& dataHome, const std::string& home)
{
    // With dataHome "/d" and home "/opt/game" the result is "/d/velnora/game"; a game at "/" gives
    // "/d/velnora/root".
    std::string name = lastName(home);
    if (name.empty())
        name = "root"; // a game at "/"
    return dataHome + "/velnora/" + name;
}

std::string CStartup::writableSaveDirectory(const std::string& save, const std::string& home)
{
    // with NO_SAVE nothing is written, and loading reads the game's own folder
    const std::string host = toHost(save);
    // A test set through setWritableTest replaces the probe file; NoSave skips the test
    // altogether.
    if (m_context.settings().getBool("ini.NoSave") || (m_writable ? m_writable(host) : folderTakesFiles(host)))
        return save;
    const std::string fallback = fallbackSaveDirectory(os::dataHome(), home);
    // The fallback is created here even though run did not create the first folder, and the notice
    // records the move for startUp to print.
    makeFolders(*m_context.files(), toEngine(fallback));
    m_saveNotice = "velnora: the save folder " + host + " is not writable; saves go to " + fallback + "\n";
    return toEngine(fallback);
}

std::string CStartup::saveDirectory(const std::string& home) const
{
    const CDynamicVariables& settings = m_context.settings();
    const std::string savePath = settings.getString("ini.SavePath");
    // With no SavePath, saves go to the home folder itself.
    if (savePath.empty())
        return home;
    const int32_t csidl = settings.getInt("ini.SavePathCSIDL");
    // A negative CSIDL makes SavePath relative to home: "save" gives "<home>/save".
    if (csidl < 0)
        return home + "/" + savePath;
    return toEngine(specialFolder(csidl)) + "/" + savePath;
}

std::string CStartup::bootErrorText() const
{
    const CDynamicVariables& settings = m_context.settings();
    const std::string pack = m_context.files()->packPath();
    // The pack path is kept as engine text for display and converted to host text only to probe
    // the files.
    const std::string hostPack = engineToUtf8(pack, processEncodingFallback(), os::CONVERT::REPLACE).value_or(pack);
    std::string text = engineText("起動スクリプトの読み込みに失敗しました。\n\nパックファイルパス: ", processEncodingFallback()) + pack
        + (plainFileOpens(hostPack) ? " <OK>" : " <NG>") + engineText("\nパッチファイル状況: ", processEncodingFallback());
    // Every numbered sibling from ".000" to ".999" that opens is listed by its number, so this
    // probes up to 1000 files.
    for (int n = 0; n <= 999; ++n) {
        char suffix[8];
        std::snprintf(suffix, sizeof suffix, ".%03d", n);
        if (plainFileOpens(hostPack + suffix)) {
            text += ' ';
            text += std::to_string(n);
        }
    }
    // The last lines are read from the settings that run wrote, so they are empty if run stopped
    // before writing them.
    text += engineText("\nホームディレクトリ: ", processEncodingFallback()) + settings.getString(SETTING_GAME_DATA_PATH);
    text += engineText("\nセーブディレクトリ: ", processEncodingFallback()) + settings.getString(SETTING_SAVE_DATA_PATH);
    text += engineText("\n起動スクリプトパス: ", processEncodingFallback()) + settings.getString("ini.Boot") + "\n";
    return text;
}

} // namespace velnora
