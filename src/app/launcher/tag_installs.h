#pragma once
// How a tag library joins a session: one install per library, all of one
// form. An install attaches the library's services to the tag context and
// registers its tags; what it creates for the session to keep goes into the
// session's slots. The table's order is the order the tags register in.
#include <cstdint>
#include <memory>

namespace velnora {

class ITagContext;
class IScriptPosition;
class IEngineSave;
class CGameContext;
class CEngineStage;
class CMessageFlow;
class CMessageVarSource;
class CBackLog;
class CEngineSound;
class CSoundTags;
class CEngineVideo;
class CVideoTags;
class CVelnoraHttp;
class CLua;
class CLuaEngineHost;
class CNativeInput;
struct CGameSeams;
namespace host {
class INetwork;
}

struct CTagInstall {
    // What every library joins.
    ITagContext& context;
    IScriptPosition& position;
    const CGameSeams& seams;
    CGameContext& game;
    // The session's services.
    CEngineStage& stage;
    CMessageFlow& messages;
    CBackLog& backlog;
    CEngineSound& sound;
    IEngineSave& save;
    CLua& lua;
    const std::shared_ptr<CVelnoraHttp>& http;
    const std::shared_ptr<CEngineVideo>& video;
    host::INetwork& network;
    uint32_t netTimeout;
    // The session's slots for what installs create.
    std::unique_ptr<CLuaEngineHost>& luaHost;
    std::unique_ptr<CMessageVarSource>& messageVars;
    std::shared_ptr<CNativeInput>& nativeInput;
    std::shared_ptr<CSoundTags>& soundTags;
    std::shared_ptr<CVideoTags>& videoTags;
};

using TAG_INSTALL = void (*)(CTagInstall& install);

// Runs every library's install, in order.
void installTagLibraries(CTagInstall& install);

} // namespace velnora
