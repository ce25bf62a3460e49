// The tags whose logic lives in lower subsystems (var, file, keyconfig) and
// the engine-event half of the seton/delon tags.
#include "engine/velnora.h"

#include "base/dynamic_variables.h"
#include "base/encoding.h"
#include "fs/file.h"
#include "fs/file_context.h"
#include "fs/file_factory.h"
#include "fs/file_system.h"
#include "host/clock.h"
#include "host/host_window.h"
#include "input/keyconfig_tag.h"
#include "vars/file_tag.h"
#include "vars/text_functions.h"
#include "vars/var_sources.h"
#include "vars/var_tag.h"

#include <cstdlib>
#include <ctime>

namespace velnora {

namespace {

// Calendar time for the date functions, from the platform's clock.
class CEngineVarClock : public IVarClock {
public:
    explicit CEngineVarClock(host::IClock& clock)
        : m_clock(clock)
    {
    }
    int64_t unixTime() override { return m_clock.unixTime(); }
    CCalendarTime localTime(int64_t seconds) override
    {
        // tm counts years from 1900 and months from 0, so both are shifted: tm_mon 0 becomes month
        // 1.
        const std::tm tm = localCalendarTime(seconds);
        return { tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec };
    }

private:
    host::IClock& m_clock;
};

// The game screen and window state the var functions report. The screen is
// the game picture (ini.Width x ini.Height, which start-up resolves when 0),
// whatever size the window shows it at.
class CEngineVarWindow : public IVarWindow {
public:
    CEngineVarWindow(host::IHostWindow& window, const CDynamicVariables& settings)
        : m_window(window)
        , m_settings(settings)
    {
    }
    int32_t screenWidth() override { return gameSize("ini.Width", m_window.clientWidth()); }
    int32_t screenHeight() override { return gameSize("ini.Height", m_window.clientHeight()); }
    bool isFullscreen() override { return m_window.isFullscreen(); }
    bool isMinimized() override { return m_window.isMinimised(); }

private:
    int32_t gameSize(const char* setting, int32_t output) const
    {
        const int32_t size = m_settings.getInt(setting);
        // e.g. with ini.Width 0 and a client width of 1280 this reports 1280; with ini.Width 800
        // it reports 800 whatever the window size.
        return size > 0 ? size : output;
    }

    host::IHostWindow& m_window;
    const CDynamicVariables& m_settings;
};

// A subsystem's report, placed at the block being run.
class CBlockReporter : public ITagReport {
public:
    // Keeps a reference to the block, so it must not outlive that block; each handler builds one
    // on its own stack for the block it runs.
    CBlockReporter(CVelnora& engine, const CScriptBlock& block)
        : m_engine(engine)
        , m_block(block)
    {
    }
    void report(LEVEL level, std::string_view utf8) override
    {
        m_engine.reportAt(level, m_block, utf8);
    }

private:
    CVelnora& m_engine;
    const CScriptBlock& m_block;
};

class CPackGameFile : public IGameFile {
public:
    explicit CPackGameFile(std::shared_ptr<CFile> file)
        : m_file(std::move(file))
    {
    }
    size_t read(void* buffer, size_t length) override { return m_file->read(buffer, length); }

private:
    std::shared_ptr<CFile> m_file;
};

class CPackGameFiles : public IGameFiles {
public:
    explicit CPackGameFiles(std::shared_ptr<CFileContext> files)
        : m_files(std::move(files))
    {
    }
    std::unique_ptr<IGameFile> open(std::string_view name) override
    {
        // A new pack file is made for each open. Its open returns true on failure, which gives
        // nullptr.
        std::shared_ptr<CFile> file = CVelnoraPackFileFactory(m_files).create();
        if (file->open(name))
            return nullptr;
        return std::make_unique<CPackGameFile>(std::move(file));
    }
    void clearCaches() override { m_files->clearCaches(); }

private:
    std::shared_ptr<CFileContext> m_files;
};

} // namespace

void CVelnora::registerSubsystemTags()
{
    // The adapters are built once and kept alive by the handler's captures, so the raw pointers
    // placed in each context stay valid while the handler is registered.
    auto gameFiles = std::make_shared<CPackGameFiles>(m_files);
    auto clock = std::make_shared<CEngineVarClock>(m_clock);
    auto window = std::make_shared<CEngineVarWindow>(m_window, m_settings);
    auto variableTag = [this, gameFiles, clock, window](CScriptBlock& block, bool) {
        CBlockReporter reporter(*this, block);
        // The context is rebuilt for every block from the engine's members as they stand at that
        // moment.
        CVarTagContext context { m_variables, reporter, m_settings, m_random, m_files };
        context.gameFiles = gameFiles.get();
        context.clock = clock.get();
        context.window = window.get();
        context.messages = m_varSources.messages;
        context.layers = m_varSources.layers;
        context.sounds = m_varSources.sounds;
        // Only var and file are registered with this handler, so any other name is the file tag.
        if (block.name() == "var")
            varTag(block, context);
        else
            fileTag(block, context);
    };
    registry().add({ "var", "file" }, variableTag);
    registry().add("keyconfig", [this](CScriptBlock& block, bool) {
        CBlockReporter reporter(*this, block);
        // The key configuration is dereferenced on each call, so a configuration replaced at boot
        // is the one that gets used.
        runKeyConfigTag(block, *m_keyConfig, reporter);
    });
    // Every seton and delon variant shares one handler, which reads the kind from the tag name.
    registry().add({ "setonpush", "setonautomodein", "setonautomodeout", "setoncommandskipin", "setoncommandskipout",
                     "setoncontrolskipin", "setoncontrolskipout", "setonhidein", "setonhideout", "setonbacklogin",
                     "setonbacklogout", "setonwindowbutton", "setondirchg", "delonpush", "delonautomodein",
                     "delonautomodeout", "deloncommandskipin", "deloncommandskipout", "deloncontrolskipin",
                     "deloncontrolskipout", "delonhidein", "delonhideout", "delonbacklogin", "delonbacklogout",
                     "delonwindowbutton", "delondirchg" },
                   [this](CScriptBlock& block, bool) { engineEventTag(block); });
}

void CVelnora::engineEventTag(const CScriptBlock& tag)
{
    // A label without a file means the file the tag ran in, not the one
    // running when the event fires.
    CScriptBlock block = tag;
    block.completeTargetFile(m_caret.file);
    const bool set = block.name().starts_with("seton");
    // seton and delon both have 5 letters, so the rest of the name is the kind: setonautomodein
    // gives automodein.
    const std::string_view kind = std::string_view(block.name()).substr(5);
    if (kind == "push") {
        const int32_t key = block.intParam("key");
        const bool repeat = block.flag("keyrepeat");
        if (set) {
            // A key lives in only one of the two maps: setting it removes it from the map for the
            // other repeat mode, and delonpush clears both.
            m_events.pushedKeys(!repeat).erase(key);
            m_events.pushedKeys(repeat)[key] = block;
        } else {
            m_events.pushedKeys(false).erase(key);
            m_events.pushedKeys(true).erase(key);
        }
        return;
    }
    // A windowbutton tag without a button parameter falls through to the generic kind lookup
    // below.
    if (kind == "windowbutton" && block.has("button")) {
        const int32_t button = block.intParam("button");
        if (set)
            m_events.windowButtons()[button] = block;
        else
            m_events.windowButtons().erase(button);
        return;
    }
    // A name that kindOfTag does not know changes nothing.
    if (std::optional<CEventBlocks::KIND> engineKind = CEventBlocks::kindOfTag(block.name())) {
        if (set)
            m_events.set(*engineKind, block);
        else
            m_events.remove(*engineKind);
    }
}

} // namespace velnora
