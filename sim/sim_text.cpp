// The texts the simulator, the tool and the tests share.
#include "sim/sim_text.h"

#include <cstdio>

#include "host/host.h"

// The scene's item types are the host's.
static_assert(int{lwsObject} == itemObject && int{lwsLight} == itemLight && int{lwsCamera} == itemCamera &&
              int{lwsBone} == itemBone);

std::string hexText(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(value));
    return text;
}

std::string textOf(const char *text) { return text != nullptr ? text : "(null)"; }
