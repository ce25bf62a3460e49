/*
 * Builds a headless engine harness whose setup registers the native input tags and whose event
 * filter offers window events to them first. A bad input file or failed boot becomes a test
 * failure, and teardown drops the native input first.
 */
#include "native_game.h"

#include "base/encoding.h"

#include <gtest/gtest.h>

namespace velnora::test {

CNativeGame::CNativeGame(
    const std::map<std::string, std::string>& files, const std::string& input, CNativeInputHost host)
    : m_harness(
        files, input,
        [this, &host](CVelnora& engine, headless::CHeadlessPlatform& platform) {
            host.clock = &platform.clock();
            m_native = registerNativeInputTags(engine, std::move(host));
        },
        [this](const host::CHostEvent& event) { return m_native->claimEvent(event); })
{
    if (m_harness.inputFailed())
        ADD_FAILURE() << "bad input file";
    if (m_harness.bootFailed())
        ADD_FAILURE() << "boot failed";
}

CNativeGame::~CNativeGame()
{
    // The native input goes before the engine it was registered with.
    m_native.reset();
    // Resets the process encoding fallback, which a Shift-JIS game changes.
    setProcessEncodingFallback(ENCODING_UTF8);
}

} // namespace velnora::test
