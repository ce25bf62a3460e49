#pragma once
// An engine input fed by a host input state, stepped frame by frame.
#include "input/velnora_input.h"
#include "host/host_input_state.h"

namespace velnora::test {

struct CInputRig {
    host::CHostInputState source;
    CVelnoraInput input { source };
    uint32_t now = 1000;

    CInputRig()
    {
        source.setClientSize(640, 480);
        source.apply(host::CHostEvent::mouseMove(10, 10));
    }
    void frame(uint32_t elapsed = 16)
    {
        now += elapsed;
        input.update(now);
    }
    void key(int32_t code, bool down) { source.apply(host::CHostEvent::key(down, code)); }
    void button(int32_t code, bool down) { source.apply(host::CHostEvent::mouseButton(down, code, 10, 10)); }
};

} // namespace velnora::test
