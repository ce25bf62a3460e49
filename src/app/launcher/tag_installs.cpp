/*
 * Joins every tag library to a session by running one install function per library, in the fixed
 * order of a table. Each install reads the session's services and slots from the shared
 * CTagInstall, attaches services to the tag context, registers tags, and stores what it creates in
 * the slots so the session keeps it alive. Later installs use what earlier ones set up, such as
 * the message flow, the backlog and the sound tags, so the table's order matters.
 */
#include "app/launcher/tag_installs.h"

#include "app/launcher/game_context.h"
#include "app/launcher/game_session.h"
#include "app/launcher/lua_engine_host.h"
#include "app/native_input/message_layer_target.h"
#include "app/native_input/native_input.h"
#include "display/script/engine_stage.h"
#include "display/script/layer_tags.h"
#include "display/script/stage_tags.h"
#include "display/transition/tags/transition_tags.h"
#include "display/ui/tags/ui_tags.h"
#include "fs/file_factory.h"
#include "lua/velnora_lua.h"
#include "net/tags/velnora_http.h"
#include "net/unison/cloud_sync.h"
#include "save/tags/save_tags.h"
#include "sound/tags/engine_sound.h"
#include "sound/tags/sound_tags.h"
#include "tag/script_position.h"
#include "text/backlog/back_log.h"
#include "text/backlog/backlog_tags.h"
#include "text/message/message_flow.h"
#include "text/message/message_tags.h"
#include "text/message/message_var_source.h"
#include "video/tags/video_tags.h"

#include <iterator>

namespace velnora {

namespace {

std::shared_ptr<CFileFactory> gameFiles(CTagInstall& install)
{
    // Each call makes a new factory over the game's files, so the Lua host and the video tags get
    // separate ones.
    return std::make_shared<CVelnoraPackFileFactory>(install.game.files());
}

// Lua's tags go first: scenario files carry Lua sections.
void installLua(CTagInstall& install)
{
    // The host object goes into the session's slot before the Lua library attaches to it, because
    // attach keeps a reference to it.
    install.luaHost = std::make_unique<CLuaEngineHost>(
        install.context, install.position, install.stage,
        CLuaHostSeams { install.seams.urls, install.seams.clock, install.game.glyphs(), gameFiles(install) });
    install.lua.attach(*install.luaHost, install.game.files());
    install.lua.registerTags();
}

void installStage(CTagInstall& install)
{
    install.stage.attach(install.context);
    registerStageTags(install.context, install.stage);
}

void installMessages(CTagInstall& install)
{
    // Messages attach to the stage's inner stage, so installStage must run first.
    install.messages.attach(install.context, install.stage.stage());
    install.messageVars = std::make_unique<CMessageVarSource>(install.messages);
    // The variable source is stored by raw pointer; the messageVars slot keeps it alive.
    install.context.varSources().messages = install.messageVars.get();
    registerMessageTags(install.context, install.messages);
}

void installBacklog(CTagInstall& install)
{
    // Needs the message flow attached; the backlog then receives finished pages as the flow's page
    // sink.
    install.backlog.attach(install.messages, install.stage);
    install.messages.setPageSink(&install.backlog);
    registerBacklogTags(install.context, install.backlog);
}

void installSave(CTagInstall& install)
{
    registerSaveTags(install.context, install.save);
}

void installHttp(CTagInstall& install)
{
    registerHttpTags(install.context, install.http);
}

void installCloudSync(CTagInstall& install)
{
    // The cloud sync object is created here and handed straight to the tag; this function keeps no
    // copy of it.
    registerCloudSyncTag(install.context, std::make_shared<CCloudSync>(install.network, install.seams.clock,
                                                                       install.game.files(), install.netTimeout));
}

void installNativeInput(CTagInstall& install)
{
    CNativeInputHost host;
    host.clock = &install.seams.clock;
    // The stage pointer is captured and asked at call time, so the display fit is always the
    // current one.
    host.displayFit = [stage = &install.stage] { return stage->stage().getDisplayFit(); };
    // Requires installMessages to have run first.
    host.messageLayer = currentMessageLayer(install.messages);
    install.nativeInput = registerNativeInputTags(install.context, std::move(host));
}

void installTransitions(CTagInstall& install)
{
    registerTransitionTags(install.context, install.stage);
}

void installUi(CTagInstall& install)
{
    registerUiTags(install.context, install.stage);
}

// The backlog's voices replay through the sound tags.
void installSound(CTagInstall& install)
{
    install.sound.attach(install.context);
    install.context.varSources().sounds = &install.sound;
    install.soundTags = registerSoundTags(install.context, install.sound,
                                          [messages = &install.messages](const CScriptBlock& block) { messages->record(block); });
    // The backlog keeps a raw pointer to the sound tags; the soundTags slot owns them, and
    // installBacklog must have run earlier.
    install.backlog.setVoicePlayer([tags = install.soundTags.get()](const CScriptBlock& block) { tags->replayVoice(block); });
}

void installVideo(CTagInstall& install)
{
    // Like sound, video blocks are recorded into the message flow.
    install.videoTags = registerVideoTags(install.context, install.stage, gameFiles(install), install.video,
                                          [messages = &install.messages](const CScriptBlock& block) { messages->record(block); });
}

// Dependencies here set the order: Lua first, stage before messages, messages before backlog and
// native input, backlog before sound.
constexpr TAG_INSTALL INSTALLS[] = {
    installLua,      installStage,       installMessages, installBacklog, installSave,  installHttp,
    installCloudSync, installNativeInput, installTransitions, installUi,  installSound, installVideo,
};

} // namespace

void installTagLibraries(CTagInstall& install)
{
    // Nothing stops the loop: an install that cannot complete does not keep the later ones from
    // running.
    for (TAG_INSTALL each : INSTALLS)
        each(install);
}

} // namespace velnora
