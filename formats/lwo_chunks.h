// Writing small LightWave object files, for the tests and the benchmarks: the
// IFF chunks, layers, points and vertex maps the object-file reader and the
// rig check read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lwo {

inline std::string u2(unsigned value) {
    return {static_cast<char>(value >> 8 & 0xff), static_cast<char>(value & 0xff)};
}
inline std::string u4(std::uint32_t value) { return u2(value >> 16) + u2(value & 0xffff); }

inline std::string s0(const std::string &text) {
    std::string bytes = text + '\0';
    if (bytes.size() % 2 != 0)
        bytes += '\0';
    return bytes;
}

// A VX: two bytes below 0xFF00, else (or when wide) four with 0xFF first.
inline std::string vx(std::uint32_t index, bool wide = false) {
    if (!wide && index < 0xff00)
        return u2(index);
    return u4(0xff000000u | index);
}

inline std::string chunk(const std::string &tag, const std::string &body) {
    return tag + u4(static_cast<std::uint32_t>(body.size())) + body +
           (body.size() % 2 != 0 ? std::string(1, '\0') : "");
}

inline std::string form(const std::string &type, const std::string &chunks) {
    return "FORM" + u4(static_cast<std::uint32_t>(4 + chunks.size())) + type + chunks;
}

inline std::string layr(unsigned number, const std::string &name, int parent = -1) {
    std::string body = u2(number) + u2(0) + std::string(12, '\0') + s0(name);
    if (parent >= 0)
        body += u2(static_cast<unsigned>(parent));
    return chunk("LAYR", body);
}

inline std::string pnts(unsigned count) { return chunk("PNTS", std::string(12 * count, '\0')); }

// Entries as (point, polygon); VMAP ignores the polygon. Values are zeros.
struct Entry {
    std::uint32_t point, polygon = 0;
    bool wide = false;
};
inline std::string vertexMap(const char *tag, const std::string &type, unsigned dimension, const std::string &name,
                             const std::vector<Entry> &entries) {
    std::string body = type + u2(dimension) + s0(name);
    for (const Entry &entry : entries) {
        body += vx(entry.point, entry.wide);
        if (std::string(tag) == "VMAD")
            body += vx(entry.polygon, entry.wide);
        body += std::string(4 * dimension, '\0');
    }
    return chunk(tag, body);
}
inline std::string weights(const std::string &name, const std::vector<Entry> &entries) {
    return vertexMap("VMAP", "WGHT", 1, name, entries);
}

}  // namespace lwo
