// The object-file fuzzer: arbitrary bytes as a .lwo file. The reader must never
// crash, read outside the bytes or hang; what it refuses it refuses with the
// byte offset where reading stopped, inside the file. What it accepts must hold
// together: every map inside the file and no more distinct points than
// entries, and each layer found again by the scene layer that loads it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "formats/lwo_objects.h"

namespace {

[[noreturn]] void finding(const std::string &what, const std::string &detail) {
    std::fprintf(stderr, "%s\n  %s\n", what.c_str(), detail.substr(0, 400).c_str());
    std::abort();
}

// "byte N: ..." with N within the file.
void checkOffsetMessage(const std::string &message, std::size_t size) {
    if (message.compare(0, 5, "byte ") != 0)
        finding("a message that gives no byte offset", message);
    char *end = nullptr;
    unsigned long long offset = std::strtoull(message.c_str() + 5, &end, 10);
    if (end == nullptr || *end != ':' || offset > size)
        finding("a message whose offset is not in the file", message);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    LwoObject object;
    std::string error;
    if (!readLwoObject(data, size, object, error)) {
        checkOffsetMessage(error, size);
        return 0;
    }
    for (const std::string &note : object.notes)
        checkOffsetMessage(note, size);
    for (const LwoLayer &layer : object.layers) {
        if (layer.offset >= size)
            finding("a layer outside the file", layer.name);
        const LwoLayer *loaded = object.layerLoadedAs(layer.number + 1);
        if (loaded == nullptr || loaded->number != layer.number)
            finding("a layer its scene layer does not find", std::to_string(layer.number));
        for (const LwoVertexMap &map : layer.maps) {
            if (map.offset + 8 > size)
                finding("a map outside the file", map.name);
            if (map.points > map.entries)
                finding("more points than entries", map.name);
            if (map.type == "WGHT" && layer.weightMap(map.name) == nullptr)
                finding("a weight map its name does not find", map.name);
        }
    }
    return 0;
}
