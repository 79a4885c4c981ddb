// make-rig-scene OBJECTS BONES_PER_OBJECT [OUT.lws]: writes the benchmarks'
// rig as a scene file (standard output without OUT), for timing marrowlink-sim
// and measuring its memory on production-size scenes. 200 objects of 1,000
// bones make a 170 MB scene of 200,000 bones, each with nine channels.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "rig_scene.h"

namespace {

bool readCount(const char *text, int &value) {
    char *end = nullptr;
    errno = 0;
    long number = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || number < 1 || number > 65535)
        return false;
    value = static_cast<int>(number);
    return true;
}

}  // namespace

int main(int argc, char **argv) {
    int objects = 0, bones = 0;
    if (argc < 3 || argc > 4 || !readCount(argv[1], objects) || !readCount(argv[2], bones) || bones > 4096) {
        std::fprintf(stderr,
                     "usage: make-rig-scene OBJECTS BONES_PER_OBJECT [OUT.lws]\n"
                     "  1 to 65535 objects, 1 to 4096 bones each (what a version 5 item number holds)\n");
        return 2;
    }
    std::FILE *out = argc == 4 ? std::fopen(argv[3], "wb") : stdout;
    if (out == nullptr) {
        std::fprintf(stderr, "make-rig-scene: cannot open '%s': %s\n", argv[3], std::strerror(errno));
        return 1;
    }
    std::string text;
    appendRigHeader(text);
    bool ok = true;
    for (int o = 0; o < objects && ok; ++o) {
        appendRigObject(text, o, bones);
        ok = std::fwrite(text.data(), 1, text.size(), out) == text.size();
        text.clear();
    }
    appendRigTrailer(text);
    ok = ok && std::fwrite(text.data(), 1, text.size(), out) == text.size();
    ok = (out == stdout ? std::fflush(out) : std::fclose(out)) == 0 && ok;
    if (!ok) {
        std::fprintf(stderr, "make-rig-scene: write failed: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
}
