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

CEngineServices withNulls(CEngineServices services)
{
    services.completeWithNulls();
    return services;
}

} // namespace

CVelnora::CVelnora(host::IClock& clock, host::IHostWindow& window, const CDynamicVariables& settings,
                   std::shared_ptr<CFileContext> files, CEngineServices services, CSystemHost systemHost)
    : m_clock(clock)
    , m_window(window)
    , m_settings(settings)
    , m_files(std::move(files))
    , m_input(window.input())
    , m_touch(m_input)
    , m_services(withNulls(std::move(services)))
    , m_keyConfig(std::make_unique<CVelnoraKeyConfig>(m_input))
    , m_variables(m_files->encoding())
    , m_interpreter(*this, m_variables, m_files, *m_services.lua,
                    { .jumped = [this] { m_services.messages->hideGlyph(); },
                      .called =
                          [this] {
                              if (m_state.rightClick.mode)
                                  ++m_state.rightClick.nesting;
                          },
                      .state = [this]() -> CEngineState& { return m_state; } })
    , m_caret(m_interpreter.caret())
    , m_callStack(m_interpreter.callStack())
    , m_modes(*this, m_interpreter, m_services, m_variables, m_window)
    , m_state(m_modes.state())
{
    m_input.attachTouch(&m_touch);
    m_now = m_clock.timeGetTime();
    // Seconds of the calendar: another sequence each launch, and the same one
    // for every headless run (its calendar starts at a fixed date).
    m_random.seed(static_cast<std::mt19937::result_type>(m_clock.unixTime()));
    registerTags(std::move(systemHost));
}

CVelnora::~CVelnora()
{
    // the last frame's lines go before "EXIT" (the channel queues both)
    if (m_log.mode() == CEngineLog::MODE_DEBUGGER && m_log.hasDebuggerText())
        m_services.debugger->send(m_log.takeDebuggerText());
    m_services.debugger->send("EXIT");
}

void CVelnora::registerTags(CSystemHost systemHost)
{
    m_interpreter.registerTags();
    registerControlTags();
    registerSubsystemTags();
    registerSystemTags(*this, std::move(systemHost));
}

void CVelnora::resetScenarioState(const std::string& bootFile)
{
    const CDynamicVariables& settings = m_settings;
    m_services.messages->hideGlyph();
    setAutoMode(false);
    m_touch.setHoldEnabled(false);
    m_keyConfig = std::make_unique<CVelnoraKeyConfig>(m_input);
    m_deferred.clear();

    m_interpreter.reset(bootFile);
    m_eventQueue.clear();
    m_modes.reset();
    m_services.backlog->resetSettings();
    m_log.setMode(settings.getInt("ini.DebugMode"));
    m_log.setLevel(settings.getInt("ini.DebugLevel"));

    m_services.messages->reset();
    m_services.stage->cancelTransition();
    m_window.setCursorVisible(true);
    m_events.clear();
    m_services.sound->recreate();
    m_services.stage->rebuildLayerTree();
}

bool CVelnora::boot(bool reboot)
{
    const CDynamicVariables& settings = m_settings;
    std::string bootFile = settings.getString("ini.Boot");
    resetScenarioState(bootFile);

    // Volumes, then the saved system data, then the installation: an old
    // system.dat keeps the player's volumes but not another version's paths.
    if (!reboot && !m_booted) {
        writeDefaultVolumes(m_variables);
        m_services.save->loadSystemData();
        writeBootVariables(m_variables, settings, kReportedOsVersion, m_window.hasTouchDevice());
    }
    m_booted = true;
    m_services.sound->applyVolumes(m_variables);
    m_services.save->clearGameTables();
    if (m_interpreter.scripts().load(bootFile))
        return true;
    m_caret.file = bootFile;
    return false;
}

void CVelnora::softReset()
{
    resetScenarioState(m_settings.getString("ini.Boot"));
    m_services.sound->applyVolumes(m_variables);
    m_services.save->clearGameTables();
}

void CVelnora::lockStatus(bool locked)
{
    if (locked) {
        if (m_status != STATUS_LOCKED)
            m_previousStatus = m_status;
        m_status = STATUS_LOCKED;
    } else if (m_status == STATUS_LOCKED) {
        m_previousStatus = STATUS_RUNNING;
        m_status = STATUS_RUNNING;
    }
}

} // namespace velnora
