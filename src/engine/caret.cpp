/*
 * Saves and loads a caret field by field, each under its own numbered key, with the pending block
 * queue stored as a vector. Loading starts from a default caret, so any key the save lacks keeps
 * its default instead of a stale value.
 */
#include "engine/caret.h"

#include "bytes/serializer/serializer.h"

#include <vector>

namespace velnora {

void CCaret::clearWaits()
{
    // Only the timer and the wait flags are reset; sound slot, channel, video layer and pending
    // blocks stay.
    targetTime = 0;
    waitTime = waitScenario1 = waitScenario2 = waitSound = waitVideo = false;
}

void CCaret::save(CSerializer& serializer) const
{
    serializer.write(KEY_FILE, file);
    serializer.write(KEY_INDEX, index);
    serializer.write(KEY_TARGET_TIME, targetTime);
    serializer.write(KEY_WAIT_TIME, waitTime);
    serializer.write(KEY_WAIT_SCENARIO1, waitScenario1);
    serializer.write(KEY_WAIT_SCENARIO2, waitScenario2);
    serializer.write(KEY_WAIT_SOUND, waitSound);
    serializer.write(KEY_SOUND_SLOT, soundSlot);
    serializer.write(KEY_SOUND_CHANNEL, soundChannel);
    serializer.write(KEY_WAIT_VIDEO, waitVideo);
    serializer.write(KEY_VIDEO_LAYER, videoLayer);
    // The deque is written as a vector of blocks, the form load reads back.
    serializer.write(KEY_PENDING, std::vector<CScriptBlock>(pending.begin(), pending.end()));
    serializer.write(KEY_SAVED_BLOCK, savedBlock);
    serializer.write(KEY_SAVED_VALUE, savedValue);
    serializer.write(KEY_RESUME_STATUS, resumeStatus);
}

// Every field is reset to its default before reading.
void CCaret::load(CSerializer& serializer)
{
    *this = CCaret();
    serializer.read(KEY_FILE, file);
    serializer.read(KEY_INDEX, index);
    serializer.read(KEY_TARGET_TIME, targetTime);
    serializer.read(KEY_WAIT_TIME, waitTime);
    serializer.read(KEY_WAIT_SCENARIO1, waitScenario1);
    serializer.read(KEY_WAIT_SCENARIO2, waitScenario2);
    serializer.read(KEY_WAIT_SOUND, waitSound);
    serializer.read(KEY_SOUND_SLOT, soundSlot);
    serializer.read(KEY_SOUND_CHANNEL, soundChannel);
    serializer.read(KEY_WAIT_VIDEO, waitVideo);
    serializer.read(KEY_VIDEO_LAYER, videoLayer);
    std::vector<CScriptBlock> blocks;
    // The queue is filled only when the read reports success; otherwise it stays empty from the
    // reset.
    if (serializer.read(KEY_PENDING, blocks))
        pending.assign(blocks.begin(), blocks.end());
    serializer.read(KEY_SAVED_BLOCK, savedBlock);
    serializer.read(KEY_SAVED_VALUE, savedValue);
    serializer.read(KEY_RESUME_STATUS, resumeStatus);
}

} // namespace velnora
