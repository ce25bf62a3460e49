/*
 * Provides SDL2's functions from a library opened at run time. loadSdl opens it by its versioned
 * name through os::CLazyLibrary, and each VELNORA_FORWARD entry below defines one SDL function
 * that passes its call on to that library. SDL.h is included for the types and declarations the
 * entries repeat. loadSdl hands back open's result unchanged, so its true means failure, with the
 * reason left in error.
 */
#include "platform/sdl/loader/sdl_loader.h"

#include <SDL.h>

#include "os/lazy_library.h"

namespace velnora::sdl {

namespace {

// The versioned name the SDL2 runtime library is installed under on Linux, present without SDL's
// development files; loadSdl and every forward below use this one constant, so they all name the
// same library.
constexpr const char* SDL_LIBRARY = "libSDL2-2.0.so.0";

} // namespace

// Returns open's result unchanged: false once the library is usable, true with error filled in
// otherwise, the same convention silenceAlsaErrors relies on for its own open. runGlProbe treats
// true as failure and exits with status 1 before any SDL call, so no forward is reached without
// the library.
bool loadSdl(std::string& error)
{
    return os::CLazyLibrary::named(SDL_LIBRARY).open(error);
}

} // namespace velnora::sdl

VELNORA_FORWARD(
    velnora::sdl::SDL_LIBRARY, void, SDL_AddEventWatch, (SDL_EventFilter filter, void* userdata), (filter, userdata))
VELNORA_FORWARD(velnora::sdl::SDL_LIBRARY, int, SDL_BuildAudioCVT,
    (SDL_AudioCVT * cvt, SDL_AudioFormat src_format, Uint8 src_channels, int src_rate, SDL_AudioFormat dst_format,
        Uint8 dst_channels, int dst_rate),
    (cvt, src_format, src_channels, src_rate, dst_format, dst_channels, dst_rate))
VELNORA_FORWARD(velnora::sdl::SDL_LIBRARY, void, SDL_CloseAudioDevice, (SDL_AudioDeviceID dev), (dev))
VELNORA_FORWARD(velnora::sdl::SDL_LIBRARY, int, SDL_ConvertAudio, (SDL_AudioCVT * cvt), (cvt))
VELNORA_FORWARD(velnora::sdl::SDL_LIBRARY, SDL_Renderer*, SDL_CreateRenderer,
    (SDL_Window * window, int index, Uint32 flags), (window, index, flags))
VELNORA_FORWARD(velnora::sdl::SDL_LIBRARY, SDL_Texture*, SDL_CreateTexture,
    (SDL_Renderer * renderer, Uint32 format, int access, int w, int h), (renderer, format, access, w, h))
VELNORA_FORWARD(velnora::sdl::SDL_LIBRARY, SDL_Window*, SDL_CreateWindow,
    (const char* title, int x, int y, int w, int h, Uint32 flags), (title, x, y, w, h, flags))
VELNORA_FORWARD(
    velnora::sdl::SDL_LIBRARY, void, SDL_DelEventWatch, (SDL_EventFilter filter, void* userdata), (filter, userdata))
VELNORA_FORWARD(velnora::sdl::SDL_LIBRARY, void, SDL_Delay, (Uint32 ms), (ms))
VELNORA_FORWARD(velnora::sdl::SDL_LIBRARY, void, SDL_DestroyRenderer, (SDL_Renderer * renderer), (renderer))
VELNORA_FORWARD(velnora::sdl::SDL_LIBRARY, void, SDL_DestroyTexture, (SDL_Texture * texture), (texture))
VELNORA_FORWARD(velnora::sdl::SDL_LIBRARY, void, SDL_DestroyWindow, (SDL_Window * window), (window))
VELNORA_FORWARD(velnora::sdl::SDL_LIBRARY, void, SDL_DisableScreenSaver, (void), ())
VELNORA_FORWARD(velnora::sdl::SDL_LIBRARY, void, SDL_EnableScreenSaver, (void), ())
VELNORA_FORWARD(velnora::sdl::SDL_LIBRARY, SDL_GLContext, SDL_GL_CreateContext, (SDL_Window * window), (window))
VELNORA_FORWARD(velnora::sdl::SDL_LIBRARY, void, SDL_GL_DeleteContext, (SDL_GLContext context), (context))
VELNORA_FORWARD(
    velnora::sdl::SDL_LIBRARY, void, SDL_GL_GetDrawableSize, (SDL_Window * window, int* w, int* h), (window, w, h))
VELNORA_FORWARD(velnora::sdl::SDL_LIBRARY, void*, SDL_GL_GetProcAddress, (const char* proc), (proc))
VELNORA_FORWARD(velnora::sdl::SDL_LIBRARY, int, SDL_GL_GetSwapInterval, (void), ())
VELNORA_FORWARD(
    velnora::sdl::SDL_LIBRARY, int, SDL_GL_MakeCurrent, (SDL_Window * window, SDL_GLContext context), (window, context))
VELNORA_FORWARD(velnora::sdl::SDL_LIBRARY, int, SDL_GL_SetAttribute, (SDL_GLattr attr, int value), (attr, value))
VELNORA_FORWARD(velnora::sdl::SDL_LIBRARY, int, SDL_GL_SetSwapInterval, (int interval), (interval))
VELNORA_FORWARD(velnora::sdl::SDL_LIBRARY, void, SDL_GL_SwapWindow, (SDL_Window * window), (window))
VELNORA_FORWARD(
    velnora::sdl::SDL_LIBRARY, void, SDL_GameControllerClose, (SDL_GameController * gamecontroller), (gamecontroller))
VELNORA_FORWARD(velnora::sdl::SDL_LIBRARY, SDL_Joystick*, SDL_GameControllerGetJoystick,
    (SDL_GameController * gamecontroller), (gamecontroller))
VELNORA_FORWARD(
    velnora::sdl::SDL_LIBRARY, SDL_GameController*, SDL_GameControllerOpen, (int joystick_index), (joystick_index))
VELNORA_FORWARD(velnora::sdl::SDL_LIBRARY, SDL_AudioStatus, SDL_GetAudioDeviceStatus, (SDL_AudioDeviceID dev), (dev))
VELNORA_FORWARD(velnora::sdl::SDL_LIBRARY, char*, SDL_GetClipboardText, (void), ())
VELNORA_FORWARD(velnora::sdl::SDL_LIBRARY, const char*, SDL_GetCurrentVideoDriver, (void), ())
VELNORA_FORWARD(
    velnora::sdl::SDL_LIBRARY, int, SDL_GetDisplayBounds, (int displayIndex, SDL_Rect* rect), (displayIndex, rect))
VELNORA_FORWARD(velnora::sdl::SDL_LIBRARY, int, SDL_GetDisplayUsableBounds, (int displayIndex, SDL_Rect* rect),
    (displayIndex, rect))
VELNORA_FORWARD(velnora::sdl::SDL_LIBRARY, const char*, SDL_GetError, (void), ())
VELNORA_FORWARD(velnora::sdl::SDL_LIBRARY, const char*, SDL_GetHint, (const char* name), (name))
VELNORA_FORWARD(velnora::sdl::SDL_LIBRARY, int, SDL_GetNumTouchDevices, (void), ())
VELNORA_FORWARD(velnora::sdl::SDL_LIBRARY, int, SDL_GetRendererInfo, (SDL_Renderer * renderer, SDL_RendererInfo* info),
    (renderer, info))
VELNORA_FORWARD(velnora::sdl::SDL_LIBRARY, int, SDL_GetRendererOutputSize, (SDL_Renderer * renderer, int* w, int* h),
    (renderer, w, h))
VELNORA_FORWARD(velnora::sdl::SDL_LIBRARY, int, SDL_GetWindowBordersSize,
    (SDL_Window * window, int* top, int* left, int* bottom, int* right), (window, top, left, bottom, right))
VELNORA_FORWARD(velnora::sdl::SDL_LIBRARY, int, SDL_GetWindowDisplayIndex, (SDL_Window * window), (window))
VELNORA_FORWARD(velnora::sdl::SDL_LIBRARY, Uint32, SDL_GetWindowFlags, (SDL_Window * window), (window))
VELNORA_FORWARD(velnora::sdl::SDL_LIBRARY, Uint32, SDL_GetWindowID, (SDL_Window * window), (window))
VELNORA_FORWARD(
    velnora::sdl::SDL_LIBRARY, void, SDL_GetWindowPosition, (SDL_Window * window, int* x, int* y), (window, x, y))
VELNORA_FORWARD(
    velnora::sdl::SDL_LIBRARY, void, SDL_GetWindowSize, (SDL_Window * window, int* w, int* h), (window, w, h))
VELNORA_FORWARD(velnora::sdl::SDL_LIBRARY, SDL_bool, SDL_HasClipboardText, (void), ())
VELNORA_FORWARD(velnora::sdl::SDL_LIBRARY, int, SDL_Init, (Uint32 flags), (flags))
VELNORA_FORWARD(velnora::sdl::SDL_LIBRARY, int, SDL_InitSubSystem, (Uint32 flags), (flags))
VELNORA_FORWARD(velnora::sdl::SDL_LIBRARY, SDL_bool, SDL_IsGameController, (int joystick_index), (joystick_index))
VELNORA_FORWARD(
    velnora::sdl::SDL_LIBRARY, SDL_JoystickID, SDL_JoystickInstanceID, (SDL_Joystick * joystick), (joystick))
VELNORA_FORWARD(velnora::sdl::SDL_LIBRARY, void, SDL_LockAudioDevice, (SDL_AudioDeviceID dev), (dev))
VELNORA_FORWARD(velnora::sdl::SDL_LIBRARY, int, SDL_LockTexture,
    (SDL_Texture * texture, const SDL_Rect* rect, void** pixels, int* pitch), (texture, rect, pixels, pitch))
VELNORA_FORWARD(velnora::sdl::SDL_LIBRARY, void, SDL_MinimizeWindow, (SDL_Window * window), (window))
VELNORA_FORWARD(velnora::sdl::SDL_LIBRARY, int, SDL_NumJoysticks, (void), ())
VELNORA_FORWARD(velnora::sdl::SDL_LIBRARY, SDL_AudioDeviceID, SDL_OpenAudioDevice,
    (const char* device, int iscapture, const SDL_AudioSpec* desired, SDL_AudioSpec* obtained, int allowed_changes),
    (device, iscapture, desired, obtained, allowed_changes))
VELNORA_FORWARD(
    velnora::sdl::SDL_LIBRARY, void, SDL_PauseAudioDevice, (SDL_AudioDeviceID dev, int pause_on), (dev, pause_on))
VELNORA_FORWARD(velnora::sdl::SDL_LIBRARY, int, SDL_PollEvent, (SDL_Event * event), (event))
VELNORA_FORWARD(velnora::sdl::SDL_LIBRARY, void, SDL_Quit, (void), ())
VELNORA_FORWARD(velnora::sdl::SDL_LIBRARY, void, SDL_QuitSubSystem, (Uint32 flags), (flags))
VELNORA_FORWARD(velnora::sdl::SDL_LIBRARY, int, SDL_RenderClear, (SDL_Renderer * renderer), (renderer))
VELNORA_FORWARD(velnora::sdl::SDL_LIBRARY, int, SDL_RenderCopy,
    (SDL_Renderer * renderer, SDL_Texture* texture, const SDL_Rect* srcrect, const SDL_Rect* dstrect),
    (renderer, texture, srcrect, dstrect))
VELNORA_FORWARD(velnora::sdl::SDL_LIBRARY, void, SDL_RenderPresent, (SDL_Renderer * renderer), (renderer))
VELNORA_FORWARD(velnora::sdl::SDL_LIBRARY, int, SDL_RenderReadPixels,
    (SDL_Renderer * renderer, const SDL_Rect* rect, Uint32 format, void* pixels, int pitch),
    (renderer, rect, format, pixels, pitch))
VELNORA_FORWARD(velnora::sdl::SDL_LIBRARY, int, SDL_RenderSetClipRect, (SDL_Renderer * renderer, const SDL_Rect* rect),
    (renderer, rect))
VELNORA_FORWARD(velnora::sdl::SDL_LIBRARY, void, SDL_RestoreWindow, (SDL_Window * window), (window))
VELNORA_FORWARD(velnora::sdl::SDL_LIBRARY, int, SDL_SetClipboardText, (const char* text), (text))
VELNORA_FORWARD(velnora::sdl::SDL_LIBRARY, SDL_bool, SDL_SetHint, (const char* name, const char* value), (name, value))
VELNORA_FORWARD(velnora::sdl::SDL_LIBRARY, int, SDL_SetRenderDrawColor,
    (SDL_Renderer * renderer, Uint8 r, Uint8 g, Uint8 b, Uint8 a), (renderer, r, g, b, a))
VELNORA_FORWARD(velnora::sdl::SDL_LIBRARY, int, SDL_SetTextureBlendMode,
    (SDL_Texture * texture, SDL_BlendMode blendMode), (texture, blendMode))
VELNORA_FORWARD(
    velnora::sdl::SDL_LIBRARY, int, SDL_SetWindowFullscreen, (SDL_Window * window, Uint32 flags), (window, flags))
VELNORA_FORWARD(
    velnora::sdl::SDL_LIBRARY, void, SDL_SetWindowPosition, (SDL_Window * window, int x, int y), (window, x, y))
VELNORA_FORWARD(velnora::sdl::SDL_LIBRARY, void, SDL_SetWindowResizable, (SDL_Window * window, SDL_bool resizable),
    (window, resizable))
VELNORA_FORWARD(velnora::sdl::SDL_LIBRARY, void, SDL_SetWindowSize, (SDL_Window * window, int w, int h), (window, w, h))
VELNORA_FORWARD(
    velnora::sdl::SDL_LIBRARY, void, SDL_SetWindowTitle, (SDL_Window * window, const char* title), (window, title))
VELNORA_FORWARD(velnora::sdl::SDL_LIBRARY, int, SDL_ShowCursor, (int toggle), (toggle))
VELNORA_FORWARD(velnora::sdl::SDL_LIBRARY, int, SDL_ShowMessageBox,
    (const SDL_MessageBoxData* messageboxdata, int* buttonid), (messageboxdata, buttonid))
VELNORA_FORWARD(velnora::sdl::SDL_LIBRARY, int, SDL_ShowSimpleMessageBox,
    (Uint32 flags, const char* title, const char* message, SDL_Window* window), (flags, title, message, window))
VELNORA_FORWARD(velnora::sdl::SDL_LIBRARY, void, SDL_StartTextInput, (void), ())
VELNORA_FORWARD(velnora::sdl::SDL_LIBRARY, void, SDL_StopTextInput, (void), ())
VELNORA_FORWARD(velnora::sdl::SDL_LIBRARY, void, SDL_UnlockAudioDevice, (SDL_AudioDeviceID dev), (dev))
VELNORA_FORWARD(velnora::sdl::SDL_LIBRARY, void, SDL_UnlockTexture, (SDL_Texture * texture), (texture))
VELNORA_FORWARD(velnora::sdl::SDL_LIBRARY, int, SDL_UpdateTexture,
    (SDL_Texture * texture, const SDL_Rect* rect, const void* pixels, int pitch), (texture, rect, pixels, pitch))
VELNORA_FORWARD(
    velnora::sdl::SDL_LIBRARY, int, SDL_WaitEventTimeout, (SDL_Event * event, int timeout), (event, timeout))
VELNORA_FORWARD(
    velnora::sdl::SDL_LIBRARY, void, SDL_WarpMouseInWindow, (SDL_Window * window, int x, int y), (window, x, y))
VELNORA_FORWARD(velnora::sdl::SDL_LIBRARY, void, SDL_free, (void* mem), (mem))
