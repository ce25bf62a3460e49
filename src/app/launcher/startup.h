#pragma once
// The program's start-up on Linux: the command line, the game folder as the
// home folder, the main pack archive, system.ini, the single-instance lock,
// the save folder and the settings store entries.
#include "app/launcher/launcher_options.h"
#include "os/instance_lock.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velnora {

class CDynamicVariables;
class CGameContext;

class CStartup {
public:
    // Start-up fills the settings and the file context of `context`, which
    // must outlive this object.
    explicit CStartup(CGameContext& context)
        : m_context(context)
    {
    }

    enum OUTCOME { OUTCOME_RUN, OUTCOME_QUIT, OUTCOME_FAILED };

    // OUTCOME_QUIT: another instance runs (exit 0, no message).
    // OUTCOME_FAILED: `error` says why (the game folder cannot be entered, or
    // VELNORA_ARCHIVE_KEY is malformed).
    OUTCOME run(const CLauncherOptions& options, std::string& error);

    // The text of the boot error message box.
    std::string bootErrorText() const;

    // Whether files can be made in a host folder. Tests answer for it: root,
    // who runs CI, may write where the mode bits say no.
    using WRITABLE_TEST = std::function<bool(const std::string& folder)>;
    void setWritableTest(WRITABLE_TEST test) { m_writable = std::move(test); }
    // The line that says saves moved to the user's data folder; empty when they did not.
    const std::string& saveNotice() const { return m_saveNotice; }
    // Where saves go when the game's save folder is read-only (a game
    // installed for all users): a folder per game under the user's data.
    static std::string fallbackSaveDirectory(const std::string& dataHome, const std::string& home);

    // The pack path for a home folder whose names are `names`: "<name>.pfs"
    // of its first "<name>.exe" (byte order), "root.pfs", then that ".exe"
    // when it carries an appended archive. `opens` tells whether a plain
    // file opens; `hasArchive` whether a file carries a pack archive.
    template <class TOpens, class THasArchive>
    static std::string choosePackPath(const std::string& home, std::vector<std::string> names, TOpens opens,
                                      THasArchive hasArchive);
    // A game size of 0 (WIDTH or HEIGHT) is the whole desktop: once the
    // window has its client size, that size becomes the game screen's, so
    // every reader of ini.Width and ini.Height sees the real picture size.
    static void takeDesktopGameSize(CDynamicVariables& settings, int32_t clientWidth, int32_t clientHeight);
    // The folder SAVEPATH is relative to for a SAVEPATH_CSIDL value.
    static std::string specialFolder(int32_t csidl);

private:
    std::string saveDirectory(const std::string& home) const;
    // The save folder `save` (engine text), or the fallback when it is not writable.
    std::string writableSaveDirectory(const std::string& save, const std::string& home);

    CGameContext& m_context;
    os::CInstanceLock m_lock;
    WRITABLE_TEST m_writable;
    std::string m_saveNotice;
};

template <class TOpens, class THasArchive>
std::string CStartup::choosePackPath(const std::string& home, std::vector<std::string> names, TOpens opens,
                                     THasArchive hasArchive)
{
    std::sort(names.begin(), names.end());
    std::string program;
    for (const std::string& name : names)
        if (name.size() > 4 && name.ends_with(".exe")) {
            program = home + "/" + name;
            break;
        }
    if (!program.empty()) {
        std::string named = program.substr(0, program.size() - 4) + ".pfs";
        if (opens(named))
            return named;
    }
    std::string root = home + "/root.pfs";
    if (opens(root) || program.empty() || !hasArchive(program))
        return root;
    return program;
}

} // namespace velnora
