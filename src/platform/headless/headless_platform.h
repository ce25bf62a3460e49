#pragma once
// [X] virtual clock  [X] scripted input  [X] headless window (see headless_window.h)
// [X] URL opens recorded, never executed  [X] native libraries (dlopen)
// [X] debugger channel (POSIX shared memory)  [X] console on standard output
// [X] audio mixed on the virtual clock, captured to WAV on request
// [ ] off-screen rendering
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/headless_audio_device.h"
#include "platform/headless/headless_window.h"
#include "platform/headless/input_script.h"
#include "platform/headless/virtual_clock.h"
#include "host/platform.h"
#include "os/console.h"
#include "os/dynamic_library.h"
#include "os/shared_memory.h"

namespace velnora::headless {

class CRecordingUrlOpener : public host::IUrlOpener {
public:
    bool openUrl(std::string_view url) override
    {
        m_opened.emplace_back(url);
        return false;
    }
    bool openDocument(std::string_view file, std::string_view option, bool block) override
    {
        m_documents.push_back({ std::string(file), std::string(option), block });
        return openUrl(file);
    }
    const std::vector<std::string>& opened() const { return m_opened; }
    struct CDocument {
        std::string file;
        std::string option;
        bool block = false;
    };
    const std::vector<CDocument>& documents() const { return m_documents; }

private:
    std::vector<std::string> m_opened;
    std::vector<CDocument> m_documents;
};

inline constexpr int HEADLESS_DESKTOP_WIDTH = 1920;
inline constexpr int HEADLESS_DESKTOP_HEIGHT = 1080;

class CHeadlessPlatform : public host::IPlatform {
public:
    // Message boxes go to `messages` (standard error for runs), which must
    // outlive the platform.
    explicit CHeadlessPlatform(CInputScript input = {}, std::ostream& messages = defaultMessages());

    // Starts frame `frame`: the clock moves there and every scripted event up
    // to that frame not delivered yet is posted to the window.
    void beginFrame(int64_t frame);

    host::IClock& clock() override { return m_clock; }
    host::IHostWindow* openWindow(const host::CWindowRequest& request) override;
    host::IHostWindow* window() override { return m_window.get(); }
    host::IUrlOpener& urlOpener() override { return m_urls; }
    host::ILibraryLoader& libraries() override { return m_libraries; }
    host::IInterProcess& interProcess() override { return m_interProcess; }
    host::IConsole& console() override { return m_console; }
    host::IAudioDevice& audio() override { return m_audio; }

    CVirtualClock& virtualClock() { return m_clock; }
    CHeadlessWindow* headlessWindow() { return m_window.get(); }
    const CRecordingUrlOpener& recordedUrls() const { return m_urls; }
    CHeadlessAudioDevice& headlessAudio() { return m_audio; }

private:
    static std::ostream& defaultMessages();

    CInputScript m_input;
    std::ostream& m_messages;
    CVirtualClock m_clock;
    std::unique_ptr<CHeadlessWindow> m_window;
    CRecordingUrlOpener m_urls;
    os::CLibraryLoader m_libraries;
    os::CInterProcess m_interProcess;
    os::CConsole m_console;
    CHeadlessAudioDevice m_audio;
    int64_t m_delivered = -1; // last frame whose events reached the window
};

} // namespace velnora::headless
