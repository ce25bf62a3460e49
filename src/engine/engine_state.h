#pragma once
// The engine's mode settings, grouped by the feature they belong to. Boot
// resets them (see CVelnora::boot); the system tags and Lua change them.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace velnora {

struct CAutoModeState {
    bool on = false;
    bool allowed = false;
    bool stopByClick = true;
    bool stopByStop = true;
    std::map<std::string, std::string> indicators; // message layer -> indicator layer
    std::vector<std::string> voices;               // SE slots automatic mode waits for
};

struct CSkipState {
    bool enabled = true;
    bool command = false;
    bool control = false;
    bool unread = false; // command skip runs through unread text
};

struct CAvoidState {
    bool on = false;
    std::string image; // avoid mode is available only while it is set
    int32_t windowButton = 0; // 0 swallow, 1 the window's action, 2 leave avoid mode
};

struct CRightClickState {
    bool allowed = false;
    bool mode = false;
    int32_t nesting = 0;
    std::string file = "rclick.iet";
};

struct CHideState {
    bool allowed = false;
    std::vector<std::string> layers;
};

// Set by the exec tag, served by the next waiting-state pass.
struct CRequests {
    bool rclick = false;
    bool hide = false;
    bool backlog = false;
};

struct CCursorState {
    uint32_t autoHideTimeout = 0; // 0 = off
    uint32_t lastMovement = 0;    // 0 = auto-hidden (or never moved)
    bool scriptHidden = false;
};

// Names of the Lua handlers; empty = none.
struct CLuaHandlers {
    std::string enterFrame;
    std::string clickWaitIn;
    std::string clickWaitOut;
    std::string debugSkipOut;
    std::string save;
    std::string load;
    std::string input; // kept and saved; no engine event calls it
};

struct CEngineState {
    CAutoModeState autoMode;
    CSkipState skip;
    CAvoidState avoid;
    CRightClickState rightClick;
    CHideState hide;
    CRequests requests;
    CCursorState cursor;
    CLuaHandlers lua;
    int32_t autoSaveMode = 0;
    int32_t screenDirection = 0;
    int32_t previousScreenDirection = 0;
    int32_t debugSkipTarget = 0; // block index of the current file; 0 = none
    bool readMarking = true;
    bool clickEventFired = false;    // non-penetrating, this frame
    bool rolloverEventFired = false;
};

} // namespace velnora
