#pragma once
// A script position: file, next block, the waits pending there and the
// blocks queued to run before the next script block. `call` saves one and
// `return` restores it, so waits and queued blocks travel with it.
#include "bytes/serializer/serializable.h"
#include "script/script_block.h"

#include <cstdint>
#include <deque>
#include <string>

namespace velnora {

class CCaret : public ISerializable {
public:
    CCaret() = default;
    CCaret(std::string fileName, int32_t blockIndex)
        : file(std::move(fileName))
        , index(blockIndex)
    {
    }

    // Time, scenario, sound or video wait.
    bool anyWait() const { return waitTime || waitScenario1 || waitScenario2 || waitSound || waitVideo; }
    // Target time and every wait flag.
    void clearWaits();

    void save(CSerializer& serializer) const override;
    void load(CSerializer& serializer) override;

    std::string file;       // empty before boot and for handler-only events
    int32_t index = 0;      // the next block
    uint32_t targetTime = 0; // 0 = none; timed waits and the automatic-mode timer
    bool waitTime = false;
    bool waitScenario1 = false;
    bool waitScenario2 = false;
    bool waitSound = false;
    std::string soundSlot;
    int32_t soundChannel = 0;
    bool waitVideo = false;
    std::string videoLayer;
    std::deque<CScriptBlock> pending;
    // On a call-stack entry: the wait an event call interrupted (1, 3 or 4),
    // entered again when the call returns; 0 otherwise.
    int32_t resumeStatus = 0;
    // Kept for the save manager.
    CScriptBlock savedBlock;
    int32_t savedValue = 0;

private:
    enum KEY : uint32_t {
        KEY_FILE = 1,
        KEY_INDEX,
        KEY_TARGET_TIME,
        KEY_WAIT_TIME,
        KEY_WAIT_SCENARIO1,
        KEY_WAIT_SCENARIO2,
        KEY_WAIT_SOUND,
        KEY_SOUND_SLOT,
        KEY_SOUND_CHANNEL,
        KEY_WAIT_VIDEO,
        KEY_VIDEO_LAYER,
        KEY_PENDING,
        KEY_SAVED_BLOCK,
        KEY_SAVED_VALUE,
        KEY_RESUME_STATUS,
    };
};

} // namespace velnora
