#include "platform/sdl/loader/sdl_loader.h"

#include <SDL.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace velnora::sdl {

namespace {

constexpr const char* SDL_LIBRARY = "libSDL2-2.0.so.0";

struct CLibrary {
    void* handle = nullptr;
    std::string error;
};

const CLibrary& library()
{
    static const CLibrary opened = [] {
        CLibrary library;
        // It stays mapped for the process's life: its threads and atexit
        // handlers may outlive any owner of ours.
        library.handle = dlopen(SDL_LIBRARY, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (!library.handle) {
            const char* reason = dlerror();
            library.error = std::string(SDL_LIBRARY) + " cannot be loaded" + (reason ? std::string(": ") + reason : "");
        }
        return library;
    }();
    return opened;
}

[[noreturn]] void missing(const char* name)
{
    const CLibrary& opened = library();
    std::fprintf(stderr, "velnora: %s\n",
        opened.handle ? (std::string(SDL_LIBRARY) + " has no " + name).c_str() : opened.error.c_str());
    std::abort();
}

template <class FUNCTION> FUNCTION resolve(const char* name)
{
    void* symbol = library().handle ? dlsym(library().handle, name) : nullptr;
    if (!symbol)
        missing(name);
    return reinterpret_cast<FUNCTION>(symbol);
}

} // namespace

bool loadSdl(std::string& error)
{
    if (library().handle)
        return false;
    error = library().error;
    return true;
}

} // namespace velnora::sdl

// Each function resolves its address on its first call.
#define VELNORA_SDL_FORWARD(RESULT, NAME, PARAMETERS, ARGUMENTS)                                                   \
    extern "C" RESULT NAME PARAMETERS                                                                              \
    {                                                                                                              \
        static const auto call = velnora::sdl::resolve<decltype(&NAME)>(#NAME);                                    \
        return call ARGUMENTS;                                                                                     \
    }

VELNORA_SDL_FORWARD(void, SDL_AddEventWatch, (SDL_EventFilter filter, void *userdata), (filter, userdata))
VELNORA_SDL_FORWARD(int, SDL_BuildAudioCVT, (SDL_AudioCVT * cvt, SDL_AudioFormat src_format, Uint8 src_channels, int src_rate, SDL_AudioFormat dst_format, Uint8 dst_channels, int dst_rate), (cvt, src_format, src_channels, src_rate, dst_format, dst_channels, dst_rate))
VELNORA_SDL_FORWARD(void, SDL_CloseAudioDevice, (SDL_AudioDeviceID dev), (dev))
VELNORA_SDL_FORWARD(int, SDL_ConvertAudio, (SDL_AudioCVT * cvt), (cvt))
VELNORA_SDL_FORWARD(SDL_Renderer *, SDL_CreateRenderer, (SDL_Window * window, int index, Uint32 flags), (window, index, flags))
VELNORA_SDL_FORWARD(SDL_Texture *, SDL_CreateTexture, (SDL_Renderer * renderer, Uint32 format, int access, int w, int h), (renderer, format, access, w, h))
VELNORA_SDL_FORWARD(SDL_Window *, SDL_CreateWindow, (const char *title, int x, int y, int w, int h, Uint32 flags), (title, x, y, w, h, flags))
VELNORA_SDL_FORWARD(void, SDL_DelEventWatch, (SDL_EventFilter filter, void *userdata), (filter, userdata))
VELNORA_SDL_FORWARD(void, SDL_Delay, (Uint32 ms), (ms))
VELNORA_SDL_FORWARD(void, SDL_DestroyRenderer, (SDL_Renderer * renderer), (renderer))
VELNORA_SDL_FORWARD(void, SDL_DestroyTexture, (SDL_Texture * texture), (texture))
VELNORA_SDL_FORWARD(void, SDL_DestroyWindow, (SDL_Window * window), (window))
VELNORA_SDL_FORWARD(void, SDL_DisableScreenSaver, (void), ())
VELNORA_SDL_FORWARD(void, SDL_EnableScreenSaver, (void), ())
VELNORA_SDL_FORWARD(SDL_GLContext, SDL_GL_CreateContext, (SDL_Window * window), (window))
VELNORA_SDL_FORWARD(void, SDL_GL_DeleteContext, (SDL_GLContext context), (context))
VELNORA_SDL_FORWARD(void, SDL_GL_GetDrawableSize, (SDL_Window * window, int *w, int *h), (window, w, h))
VELNORA_SDL_FORWARD(void *, SDL_GL_GetProcAddress, (const char *proc), (proc))
VELNORA_SDL_FORWARD(int, SDL_GL_GetSwapInterval, (void), ())
VELNORA_SDL_FORWARD(int, SDL_GL_MakeCurrent, (SDL_Window * window, SDL_GLContext context), (window, context))
VELNORA_SDL_FORWARD(int, SDL_GL_SetAttribute, (SDL_GLattr attr, int value), (attr, value))
VELNORA_SDL_FORWARD(int, SDL_GL_SetSwapInterval, (int interval), (interval))
VELNORA_SDL_FORWARD(void, SDL_GL_SwapWindow, (SDL_Window * window), (window))
VELNORA_SDL_FORWARD(void, SDL_GameControllerClose, (SDL_GameController *gamecontroller), (gamecontroller))
VELNORA_SDL_FORWARD(SDL_Joystick *, SDL_GameControllerGetJoystick, (SDL_GameController *gamecontroller), (gamecontroller))
VELNORA_SDL_FORWARD(SDL_GameController *, SDL_GameControllerOpen, (int joystick_index), (joystick_index))
VELNORA_SDL_FORWARD(SDL_AudioStatus, SDL_GetAudioDeviceStatus, (SDL_AudioDeviceID dev), (dev))
VELNORA_SDL_FORWARD(char *, SDL_GetClipboardText, (void), ())
VELNORA_SDL_FORWARD(const char *, SDL_GetCurrentVideoDriver, (void), ())
VELNORA_SDL_FORWARD(int, SDL_GetDisplayBounds, (int displayIndex, SDL_Rect * rect), (displayIndex, rect))
VELNORA_SDL_FORWARD(int, SDL_GetDisplayUsableBounds, (int displayIndex, SDL_Rect * rect), (displayIndex, rect))
VELNORA_SDL_FORWARD(const char *, SDL_GetError, (void), ())
VELNORA_SDL_FORWARD(const char *, SDL_GetHint, (const char *name), (name))
VELNORA_SDL_FORWARD(int, SDL_GetNumTouchDevices, (void), ())
VELNORA_SDL_FORWARD(int, SDL_GetRendererInfo, (SDL_Renderer * renderer, SDL_RendererInfo * info), (renderer, info))
VELNORA_SDL_FORWARD(int, SDL_GetRendererOutputSize, (SDL_Renderer * renderer, int *w, int *h), (renderer, w, h))
VELNORA_SDL_FORWARD(int, SDL_GetWindowBordersSize, (SDL_Window * window, int *top, int *left, int *bottom, int *right), (window, top, left, bottom, right))
VELNORA_SDL_FORWARD(int, SDL_GetWindowDisplayIndex, (SDL_Window * window), (window))
VELNORA_SDL_FORWARD(Uint32, SDL_GetWindowFlags, (SDL_Window * window), (window))
VELNORA_SDL_FORWARD(Uint32, SDL_GetWindowID, (SDL_Window * window), (window))
VELNORA_SDL_FORWARD(void, SDL_GetWindowPosition, (SDL_Window * window, int *x, int *y), (window, x, y))
VELNORA_SDL_FORWARD(void, SDL_GetWindowSize, (SDL_Window * window, int *w, int *h), (window, w, h))
VELNORA_SDL_FORWARD(SDL_bool, SDL_HasClipboardText, (void), ())
VELNORA_SDL_FORWARD(int, SDL_Init, (Uint32 flags), (flags))
VELNORA_SDL_FORWARD(int, SDL_InitSubSystem, (Uint32 flags), (flags))
VELNORA_SDL_FORWARD(SDL_bool, SDL_IsGameController, (int joystick_index), (joystick_index))
VELNORA_SDL_FORWARD(SDL_JoystickID, SDL_JoystickInstanceID, (SDL_Joystick *joystick), (joystick))
VELNORA_SDL_FORWARD(void, SDL_LockAudioDevice, (SDL_AudioDeviceID dev), (dev))
VELNORA_SDL_FORWARD(int, SDL_LockTexture, (SDL_Texture * texture, const SDL_Rect * rect, void **pixels, int *pitch), (texture, rect, pixels, pitch))
VELNORA_SDL_FORWARD(void, SDL_MinimizeWindow, (SDL_Window * window), (window))
VELNORA_SDL_FORWARD(int, SDL_NumJoysticks, (void), ())
VELNORA_SDL_FORWARD(SDL_AudioDeviceID, SDL_OpenAudioDevice, (const char *device, int iscapture, const SDL_AudioSpec *desired, SDL_AudioSpec *obtained, int allowed_changes), (device, iscapture, desired, obtained, allowed_changes))
VELNORA_SDL_FORWARD(void, SDL_PauseAudioDevice, (SDL_AudioDeviceID dev, int pause_on), (dev, pause_on))
VELNORA_SDL_FORWARD(int, SDL_PollEvent, (SDL_Event * event), (event))
VELNORA_SDL_FORWARD(void, SDL_Quit, (void), ())
VELNORA_SDL_FORWARD(void, SDL_QuitSubSystem, (Uint32 flags), (flags))
VELNORA_SDL_FORWARD(int, SDL_RenderClear, (SDL_Renderer * renderer), (renderer))
VELNORA_SDL_FORWARD(int, SDL_RenderCopy, (SDL_Renderer * renderer, SDL_Texture * texture, const SDL_Rect * srcrect, const SDL_Rect * dstrect), (renderer, texture, srcrect, dstrect))
VELNORA_SDL_FORWARD(void, SDL_RenderPresent, (SDL_Renderer * renderer), (renderer))
VELNORA_SDL_FORWARD(int, SDL_RenderReadPixels, (SDL_Renderer * renderer, const SDL_Rect * rect, Uint32 format, void *pixels, int pitch), (renderer, rect, format, pixels, pitch))
VELNORA_SDL_FORWARD(int, SDL_RenderSetClipRect, (SDL_Renderer * renderer, const SDL_Rect * rect), (renderer, rect))
VELNORA_SDL_FORWARD(void, SDL_RestoreWindow, (SDL_Window * window), (window))
VELNORA_SDL_FORWARD(int, SDL_SetClipboardText, (const char *text), (text))
VELNORA_SDL_FORWARD(SDL_bool, SDL_SetHint, (const char *name, const char *value), (name, value))
VELNORA_SDL_FORWARD(int, SDL_SetRenderDrawColor, (SDL_Renderer * renderer, Uint8 r, Uint8 g, Uint8 b, Uint8 a), (renderer, r, g, b, a))
VELNORA_SDL_FORWARD(int, SDL_SetTextureBlendMode, (SDL_Texture * texture, SDL_BlendMode blendMode), (texture, blendMode))
VELNORA_SDL_FORWARD(int, SDL_SetWindowFullscreen, (SDL_Window * window, Uint32 flags), (window, flags))
VELNORA_SDL_FORWARD(void, SDL_SetWindowPosition, (SDL_Window * window, int x, int y), (window, x, y))
VELNORA_SDL_FORWARD(void, SDL_SetWindowResizable, (SDL_Window * window, SDL_bool resizable), (window, resizable))
VELNORA_SDL_FORWARD(void, SDL_SetWindowSize, (SDL_Window * window, int w, int h), (window, w, h))
VELNORA_SDL_FORWARD(void, SDL_SetWindowTitle, (SDL_Window * window, const char *title), (window, title))
VELNORA_SDL_FORWARD(int, SDL_ShowCursor, (int toggle), (toggle))
VELNORA_SDL_FORWARD(int, SDL_ShowMessageBox, (const SDL_MessageBoxData *messageboxdata, int *buttonid), (messageboxdata, buttonid))
VELNORA_SDL_FORWARD(int, SDL_ShowSimpleMessageBox, (Uint32 flags, const char *title, const char *message, SDL_Window *window), (flags, title, message, window))
VELNORA_SDL_FORWARD(void, SDL_StartTextInput, (void), ())
VELNORA_SDL_FORWARD(void, SDL_StopTextInput, (void), ())
VELNORA_SDL_FORWARD(void, SDL_UnlockAudioDevice, (SDL_AudioDeviceID dev), (dev))
VELNORA_SDL_FORWARD(void, SDL_UnlockTexture, (SDL_Texture * texture), (texture))
VELNORA_SDL_FORWARD(int, SDL_UpdateTexture, (SDL_Texture * texture, const SDL_Rect * rect, const void *pixels, int pitch), (texture, rect, pixels, pitch))
VELNORA_SDL_FORWARD(int, SDL_WaitEventTimeout, (SDL_Event * event, int timeout), (event, timeout))
VELNORA_SDL_FORWARD(void, SDL_WarpMouseInWindow, (SDL_Window * window, int x, int y), (window, x, y))
VELNORA_SDL_FORWARD(void, SDL_free, (void *mem), (mem))
