#include "engine/velnora.h"

#include "base/dynamic_variables.h"
#include "engine/system_tags.h"
#include "host/clock.h"
#include "host/host_window.h"
#include "vars/system_variables.h"

namespace velnora {

namespace {

// The version published in s.windowsversion: scripts written for the original
// platform compare it, and the newest one is what they expect to see.
constexpr const char* kReportedOsVersion = "10.0";

} // namespace

CVelnora::CVelnora(host::IClock& clock, host::IHostWindow& window, const CDynamicVariables& settings,
                   std::shared_ptr<CFileContext> files, CEngineServices services)
    : m_clock(clock)
    , m_window(window)
    , m_settings(settings)
    , m_files(std::move(files))
    , m_input(window.input())
    , m_touch(m_input)
    , m_services(std::move(services))
    , m_keyConfig(std::make_unique<CVelnoraKeyConfig>(m_input))
    , m_scripts(m_files)
{
    m_services.completeWithNulls();
    m_input.attachTouch(&m_touch);
    m_scripts.setLuaRunner([this](const std::string& code) { return m_services.lua->runSection(code); });
    m_scripts.setReporter([this](const std::string& line) { reportText(CEngineLog::LEVEL_ERROR, nullptr, line); });
    m_now = m_clock.timeGetTime();
    // Seconds of the calendar: another sequence each launch, and the same one
    // for every headless run (its calendar starts at a fixed date).
    m_random.seed(static_cast<std::mt19937::result_type>(m_clock.unixTime()));
    registerTags();
}

CVelnora::~CVelnora()
{
    m_services.debugger->send("EXIT");
}

void CVelnora::registerTags()
{
    registerControlTags();
    registerSubsystemTags();
    registerSystemTags(*this);
}

bool CVelnora::boot(bool reboot)
{
    const CDynamicVariables& settings = m_settings;
    std::string bootFile = settings.getString("ini.Boot");

    m_services.messages->hideGlyph();
    setAutoMode(false);
    m_touch.setHoldEnabled(false);
    m_keyConfig = std::make_unique<CVelnoraKeyConfig>(m_input);
    m_deferred.clear();

    m_macroFiles = { "macro.iet" };
    m_caret = CCaret(bootFile, 0);
    m_callStack.clear();
    m_eventQueue.clear();
    resetModes();
    m_services.backlog->resetSettings();
    m_log.setMode(settings.getInt("ini.DebugMode"));
    m_log.setLevel(settings.getInt("ini.DebugLevel"));

    m_services.messages->reset();
    m_services.stage->cancelTransition();
    m_window.setCursorVisible(true);
    m_events.clear();
    m_services.sound->recreate();
    m_services.stage->rebuildLayerTree();

    if (!reboot && !m_booted) {
        writeBootVariables(m_variables, settings, kReportedOsVersion, m_window.hasTouchDevice());
        m_services.save->loadSystemData();
    }
    m_booted = true;
    m_services.sound->applyVolumes(m_variables);
    m_services.save->clearGameTables();
    if (m_scripts.load(bootFile))
        return true;
    m_caret.file = bootFile;
    return false;
}

// Everything boot gives a fixed value, except what survives a reboot: the
// skip-unread flag and the script-hidden cursor.
void CVelnora::resetModes()
{
    const bool unread = m_state.skip.unread;
    const bool cursorHidden = m_state.cursor.scriptHidden;
    m_state = CEngineState();
    m_state.skip.unread = unread;
    m_state.cursor.scriptHidden = cursorHidden;
}

void CVelnora::reloadScripts()
{
    m_scripts.clear();
    for (CCaret& caret : m_callStack)
        if (!caret.file.empty())
            (void)m_scripts.load(caret.file); // a file that no longer loads fails again where it runs
    if (!m_caret.file.empty())
        (void)m_scripts.load(m_caret.file);
}

} // namespace velnora
