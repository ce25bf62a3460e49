#pragma once
// The modes a player switches while reading: automatic mode, command and
// control skip, avoid mode, the right-click routine, the hidden message
// window and the backlog screen, with the mouse cursor's auto-hide. They own
// the engine's mode settings; the engine calls them in its frame order and
// they reach back to it for statuses, events and returns.
#include "engine/engine_state.h"
#include "engine/event_blocks.h"
#include "engine/interpreter.h"
#include "input/key_config.h"
#include "tag/icon_info.h"
#include "tag/services.h"
#include "tag/status.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace velnora {

namespace host {
class IHostWindow;
} // namespace host

class CModes {
public:
    // What the modes ask of the engine around them.
    class IHost {
    public:
        virtual ~IHost() = default;
        virtual ENGINE_STATUS status() const = 0;
        virtual void setStatus(ENGINE_STATUS status) = 0;
        virtual void restoreStatus() = 0;
        virtual void runEngineEvent(CEventBlocks::KIND kind) = 0;
        // An event moved the position while the script waited.
        virtual void leaveWait(bool called) = 0;
        // True on failure: the call stack was empty.
        [[nodiscard]] virtual bool returnFromCall() = 0;
        // Boot replaces the key configuration.
        virtual CVelnoraKeyConfig& keyConfig() = 0;
        virtual uint32_t now() const = 0;
    };

    // Every reference must outlive the modes; `services` is complete.
    CModes(IHost& host, CInterpreter& interpreter, const CEngineServices& services, CVelnoraVariables& variables,
           host::IHostWindow& window);
    CModes(const CModes&) = delete;
    CModes& operator=(const CModes&) = delete;

    // Everything boot gives a fixed value, except what survives a reboot:
    // the skip-unread flag and the script-hidden cursor.
    void reset();
    CEngineState& state() { return m_state; }
    const CEngineState& state() const { return m_state; }

    void setAutoMode(bool on, bool force = false);
    void setSkipEnabled(bool on);
    void setCommandSkip(bool on, bool force = false);
    void setControlSkip(bool on);
    void setAvoid(bool on);
    bool isSkipping() const;
    bool isDebugSkipping() const { return m_state.debugSkipTarget != 0; }

    // The mode roles at the start of the frame; false when the frame ends here.
    bool handleModeKeys();
    // Not a failure: true when it entered or left the right-click routine.
    bool rightClick();
    void enterHide();
    void leaveHide();
    // False when the backlog declined to open.
    bool enterBacklog();
    void leaveBacklog();

    void onMouseMove();
    void autoHideCursor();

    // Their part of a saved game, as a slot stores it (modes_slot.cpp).
    struct CSlotPart {
        bool autoAllowed = false;
        bool autoOn = false;
        CIconInfo::MAP autoIndicators;
        bool skipEnabled = true;
        bool commandSkip = false;
        bool controlSkip = false;
        bool readMarking = true;
        bool rclickAllowed = false;
        std::string rclickFile;
        bool rclickMode = false;
        int32_t rclickNesting = 0;
        int32_t autoSaveMode = 0;
        bool stopByClick = true;
        bool stopByStop = true;
        std::vector<std::string> autoVoices;
        bool skipUnread = false;
        std::string avoidImage;
        int32_t avoidWindowButton = 0;
        bool hideAllowed = false;
        std::vector<std::string> hideLayers;
        int32_t autoHideTimeout = 0;
        // enter frame, click wait in and out, save, load, input, debug skip out
        std::array<std::string, 7> luaHandlers;
    };
    CSlotPart captureSlot() const;
    // The status variables follow the modes it brings back.
    void applySlot(const CSlotPart& part);

private:
    void fadeLayers(const std::vector<std::string>& layers, bool in);

    IHost& m_host;
    CInterpreter& m_interpreter;
    const CEngineServices& m_services;
    CVelnoraVariables& m_variables;
    host::IHostWindow& m_window;
    CEngineState m_state;
};

} // namespace velnora
