// LwoObject: walking an object file's top-level chunks, its layers and the
// vertex maps of each layer. Every size is checked against what is left of its
// container before it is used, and every step moves forward, so a bad file
// ends in a message rather than a read past the end or a loop.
#include "formats/lwo_objects.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>

#include "formats/file_names.h"

namespace {

// Reads four bytes unchecked. Callers first make sure they exist: walk checks for 12 bytes before
// the form tags and for 8 before each chunk header, and vertexMap calls need(4).
std::string id4(const unsigned char *bytes) {
    std::string text(reinterpret_cast<const char *>(bytes), 4);
    for (char &c : text)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7e)
            c = '?';  // a broken tag is shown, not printed raw
    return text;
}

// Big-endian, as IFF stores numbers: bytes 00 00 01 02 give 258.
std::uint32_t u4(const unsigned char *bytes) {
    return static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
           static_cast<std::uint32_t>(bytes[2]) << 8 | bytes[3];
}
unsigned u2(const unsigned char *bytes) { return static_cast<unsigned>(bytes[0]) << 8 | bytes[1]; }

// Reads within one chunk body: `at` and `end` are offsets into the file.
struct Body {
    // The whole file, not just the chunk, so that at and end, and every offset in a message, are
    // file positions.
    const unsigned char *data;
    std::size_t at, end;
    const char *what;  // "VMAP", "LAYR", ...
    // Shared with the Walker and the caller; fail fills it.
    std::string &error;

    // Every advance of at is checked by need or clamped in readS0, so at stays at or below end and
    // this never wraps.
    std::size_t left() const { return end - at; }
    bool fail(std::size_t offset, const std::string &text) {
        error = "byte " + std::to_string(offset) + ": " + what + " " + text;
        return false;
    }
    // Returns false with error already filled, so a caller can return the result straight away.
    bool need(std::size_t bytes, const char *field) {
        if (left() >= bytes)
            return true;
        return fail(at, std::string(field) + " runs off the end of the chunk (" + std::to_string(left()) + " of its " +
                            std::to_string(bytes) + " bytes left, the chunk ends at byte " + std::to_string(end) + ")");
    }
    bool readU2(unsigned &value, const char *field) {
        if (!need(2, field))
            return false;
        value = u2(data + at);
        at += 2;
        return true;
    }
    // S0: up to and including a zero byte, padded to an even length.
    bool readS0(std::string &value, const char *field) {
        // memchr is bounded by left(), so a name with no zero stops at the chunk's end.
        const void *zero = std::memchr(data + at, 0, left());
        if (zero == nullptr)
            return fail(at, std::string(field) + " has no terminating zero before the end of the chunk at byte " +
                                std::to_string(end));
        auto length = static_cast<std::size_t>(static_cast<const unsigned char *>(zero) - (data + at));
        value.assign(reinterpret_cast<const char *>(data + at), length);
        std::size_t taken = length + 1;
        // Rounds up to even: "Bone" takes 4 bytes plus the zero, 5, rounded to 6; "UV" takes 3,
        // rounded to 4.
        taken += taken & 1;
        at += taken <= left() ? taken : left();  // a missing pad byte at the chunk's end is let go
        return true;
    }
    // VX: a U2, or, when the first byte is 0xFF, a U4 without that byte.
    bool readVx(std::uint32_t &value, const char *field) {
        if (!need(2, field))
            return false;
        if (data[at] != 0xff) {
            value = u2(data + at);
            at += 2;
            return true;
        }
        if (!need(4, field))
            return false;
        // The mask drops the 0xFF lead byte: FF 01 00 00 gives 0x010000, so indices reach at most
        // 2^24 - 1.
        value = u4(data + at) & 0x00ffffffu;
        at += 4;
        return true;
    }
};

// Walks one FORM held in memory and fills the object. The first fatal problem sets error and stops
// the walk; non-fatal findings go to object.notes, and the walk continues.
struct Walker {
    const unsigned char *data;
    std::size_t size;
    LwoObject &object;
    std::string &error;
    // Set in walk from the form type. An LWOB file turns it off, so a LAYR chunk there is passed
    // over like any unknown chunk.
    bool layered = true;  // LWLO, LWO2, LWO3: LAYR chunks start layers

    bool fail(std::size_t offset, const std::string &text) {
        error = "byte " + std::to_string(offset) + ": " + text;
        return false;
    }
    void note(std::size_t offset, const std::string &text) {
        object.notes.push_back("byte " + std::to_string(offset) + ": " + text);
    }

    // The layer the chunk at offset belongs to; a file whose first layer
    // chunk comes before any LAYR has one layer, numbered 0.
    LwoLayer &currentLayer(std::size_t offset) {
        // Made on first need and marked implicit; implicit layers are left out of the
        // duplicate-number check.
        if (object.layers.empty()) {
            LwoLayer layer;
            layer.implicit = true;
            layer.offset = offset;
            object.layers.push_back(layer);
        }
        return object.layers.back();
    }

    // offset is the chunk header's position for messages; begin and end bound its body.
    bool layer(std::size_t offset, std::size_t begin, std::size_t end) {
        Body body{data, begin, end, "LAYR", error};
        LwoLayer layer;
        layer.offset = offset;
        unsigned number = 0, flags = 0;
        if (!body.readU2(number, "layer number") || !body.readU2(flags, "flags word"))
            return false;
        // The 12 pivot bytes are skipped, not read.
        if (object.form != "LWLO") {  // LWLO's layers have no pivot
            if (!body.need(12, "pivot"))
                return false;
            body.at += 12;
        }
        if (!body.readS0(layer.name, "name"))
            return false;
        // The parent is optional; without it layer.parent keeps its default. Values of 0x8000 and
        // above are negative as an I2 and all stored as -1: 0xffff gives -1.
        if (object.form != "LWLO" && body.left() >= 2) {
            unsigned parent = u2(data + body.at);
            layer.parent = parent >= 0x8000 ? -1 : static_cast<int>(parent);  // an I2; -1 names none
        }
        layer.number = static_cast<int>(number);
        // A duplicate is still added, after the note. layerLoadedAs returns the first match, as
        // the note says.
        for (const LwoLayer &other : object.layers)
            if (!other.implicit && other.number == layer.number) {
                note(offset, "a second layer numbered " + std::to_string(layer.number) + " ('" + layer.name +
                                 "'); a scene loads the first");
                break;
            }
        object.layers.push_back(layer);
        return true;
    }

    // Counts entries and distinct points; the values themselves are skipped, not stored.
    bool vertexMap(std::size_t offset, std::size_t begin, std::size_t end, bool discontinuous) {
        Body body{data, begin, end, discontinuous ? "VMAD" : "VMAP", error};
        LwoVertexMap map;
        map.offset = offset;
        map.discontinuous = discontinuous;
        if (!body.need(4, "type"))
            return false;
        map.type = id4(data + body.at);
        body.at += 4;
        unsigned dimension = 0;
        if (!body.readU2(dimension, "dimension") || !body.readS0(map.name, "name"))
            return false;
        map.dimension = static_cast<int>(dimension);
        // Grows to the largest index plus one, so at most 2^24 flags.
        std::vector<bool> seen;  // by point index; VX indices stay below 2^24
        // Four bytes per value: a weight map of dimension 1 skips 4 bytes an entry, a UV map 8.
        // Dimension 0 still moves forward, since each VX takes at least 2 bytes.
        std::size_t valueBytes = std::size_t{4} * dimension;
        // Stops when the body is used exactly; a partial last entry fails in readVx or need.
        while (body.left() > 0) {
            std::uint32_t point = 0, polygon = 0;
            if (!body.readVx(point, "point index (VX)"))
                return false;
            if (discontinuous && !body.readVx(polygon, "polygon index (VX)"))
                return false;
            if (!body.need(valueBytes, "value block"))
                return false;
            body.at += valueBytes;
            // Point 7 listed twice gives 2 entries but 1 point.
            ++map.entries;
            if (point >= seen.size())
                seen.resize(std::size_t{point} + 1);
            if (!seen[point]) {
                seen[point] = true;
                ++map.points;
            }
        }
        // Only a note: the map is still kept.
        if (map.type == "WGHT" && map.dimension != 1)
            note(offset,
                 "weight map '" + map.name + "' has " + std::to_string(map.dimension) + " values a point, not 1");
        // The map joins the last LAYR seen, or the implicit layer if none came first.
        LwoLayer &layer = currentLayer(offset);
        if (object.form == "LWOB")
            note(offset, std::string(body.what) + " in an LWOB file, which has no vertex maps; read as LWO2 would");
        layer.maps.push_back(map);
        return true;
    }

    // Only the length is used, at 12 bytes a point: 1,200,000 bytes give 100,000 points. A 30-byte
    // chunk adds a note and counts 2. Several PNTS chunks in one layer add up.
    bool points(std::size_t offset, std::uint32_t length) {
        if (length % 12 != 0)
            note(offset, "PNTS of " + std::to_string(length) + " bytes, not a whole number of points; " +
                             std::to_string(length / 12) + " counted");
        LwoLayer &layer = currentLayer(offset);
        layer.points += length / 12;
        return true;
    }

    bool walk() {
        // 12 bytes cover "FORM", its size and the form type.
        if (size < 12)
            return fail(0,
                        "not an object file: " + std::to_string(size) + " bytes, fewer than the 12 of a FORM header");
        if (std::memcmp(data, "FORM", 4) != 0)
            return fail(0, "not an object file: it starts with '" + id4(data) + "', not FORM");
        std::uint32_t formSize = u4(data + 4);
        object.form = id4(data + 8);
        if (object.form != "LWO2" && object.form != "LWO3" && object.form != "LWOB" && object.form != "LWLO")
            return fail(8, "not an object file: the form type is '" + object.form + "', not LWO2, LWO3, LWOB or LWLO");
        layered = object.form != "LWOB";
        // The FORM's size counts its four-byte type, so anything below 4 is refused.
        if (formSize < 4)
            return fail(4, "the FORM's size " + std::to_string(formSize) + " leaves no room for its type");
        // size is at least 12 here, so size - 8 cannot wrap.
        if (formSize > size - 8)
            return fail(4, "the FORM's size " + std::to_string(formSize) +
                               " runs past the end of the file (it ends at byte " +
                               std::to_string(std::size_t{8} + formSize) + ", the file at byte " +
                               std::to_string(size) + "): the file is truncated");
        std::size_t end = std::size_t{8} + formSize;

        // Chunks begin after the form type.
        std::size_t at = 12;
        while (at < end) {
            if (end - at < 8)
                return fail(at, "a chunk header needs 8 bytes, " + std::to_string(end - at) +
                                    " are left before the FORM's end at byte " + std::to_string(end));
            std::string tag = id4(data + at);
            std::uint32_t length = u4(data + at + 4);
            std::size_t body = at + 8;
            // body is at most end, since at least 8 bytes were left, so end - body cannot wrap
            // where body + length could.
            if (length > end - body)
                return fail(at, tag + " chunk's size " + std::to_string(length) +
                                    " runs past the FORM's end (the chunk would end at byte " +
                                    std::to_string(body + std::size_t{length}) + ", the FORM ends at byte " +
                                    std::to_string(end) + ")");
            std::size_t bodyEnd = body + length;
            bool ok = true;
            // Other tags, POLS among them, are skipped by their size alone.
            if (tag == "LAYR" && layered)
                ok = layer(at, body, bodyEnd);
            else if (tag == "VMAP" || tag == "VMAD")
                ok = vertexMap(at, body, bodyEnd, tag == "VMAD");
            else if (tag == "PNTS")
                ok = points(at, length);
            if (!ok)
                return false;
            // Odd bodies carry a pad byte; a missing one at the very end is let go.
            at = bodyEnd + (length & 1);
            // Clamped so that a missing pad byte on a last odd chunk ends the loop instead of
            // stepping past end.
            if (at > end)
                at = end;
        }
        // An odd FORM size carries a pad byte after it: a size of 101 makes padded 8 + 101 + 1 =
        // 110.
        std::size_t padded = end + (formSize & 1);
        if (size > padded)
            note(padded, std::to_string(size - padded) + " bytes after the FORM's end, not read");
        return true;
    }
};

}  // namespace

// The first WGHT map of that name, or nullptr. Maps of other types with the same name are passed
// over.
const LwoVertexMap *LwoLayer::weightMap(const std::string &mapName) const {
    for (const LwoVertexMap &map : maps)
        if (map.type == "WGHT" && map.name == mapName)
            return &map;
    return nullptr;
}

// Scene layers count from 1 and the file's from 0, so scene layer 1 is file layer 0; the first
// match wins.
const LwoLayer *LwoObject::layerLoadedAs(int sceneLayer) const {
    for (const LwoLayer &layer : layers)
        if (layer.number == sceneLayer - 1)
            return &layer;
    return nullptr;
}

bool readLwoObject(const unsigned char *data, std::size_t size, LwoObject &object, std::string &error) {
    // Cleared first, so nothing from an earlier read remains. On failure the object keeps what was
    // read before the error.
    object = LwoObject{};
    Walker walker{data, size, object, error};
    return walker.walk();
}

bool loadLwoFile(const std::string &path, LwoObject &object, std::string &error) {
    // What the path is, before it is opened: a FIFO would hold the open, and a
    // device or a huge file would be read without end.
    namespace fs = std::filesystem;
    std::error_code statusError;
    fs::file_status status = fs::status(pathOfUtf8(path), statusError);
    if (statusError) {
        error = "cannot open '" + path + "': " + statusError.message();
        return false;
    }
    // Only a regular file gets a null kind and goes on.
    const char *kind = status.type() == fs::file_type::directory                                            ? "a folder"
                       : status.type() == fs::file_type::character || status.type() == fs::file_type::block ? "a device"
                       : status.type() == fs::file_type::fifo    ? "a FIFO (named pipe)"
                       : status.type() == fs::file_type::socket  ? "a socket"
                       : status.type() != fs::file_type::regular ? "not a regular file"
                                                                 : nullptr;
    if (kind != nullptr) {
        error = "'" + path + "' is " + kind + ", not an object file: not read";
        return false;
    }
    // Built once for both checks, before the read and during it; the shift by 30 turns bytes into
    // GiB.
    const std::string tooLarge = "'" + path + "' is larger than " + std::to_string(maxLwoFileBytes >> 30) +
                                 " GiB, the most read of an object file: not read";
    // If the size cannot be had, the check before the read and the reserve are both skipped, and
    // only the bound in the loop applies.
    std::uintmax_t size = fs::file_size(pathOfUtf8(path), statusError);
    if (!statusError && size > maxLwoFileBytes) {
        error = tooLarge;
        return false;
    }
    std::FILE *file = openUtf8File(path, "rb");
    if (file == nullptr) {
        error = "cannot open '" + path + "': " + std::strerror(errno);
        return false;
    }
    // A read error (a bad disk, a file the system will not give) is the
    // object's problem, named with the system's reason; the bound holds for a
    // file that grows while it is read.
    std::vector<unsigned char> bytes;
    bool fits = true;
    try {
        if (!statusError)
            bytes.reserve(static_cast<std::size_t>(size));
        // 64 KiB, on the stack.
        unsigned char chunk[1 << 16];
        // Cleared so that errno, read after ferror, comes from this read.
        errno = 0;
        for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;) {
            // Checked before appending, so bytes never holds more than maxLwoFileBytes.
            if (bytes.size() + got > maxLwoFileBytes) {
                fits = false;
                break;
            }
            bytes.insert(bytes.end(), chunk, chunk + got);
        }
    } catch (const std::bad_alloc &) {
        std::fclose(file);
        error = "'" + path + "' is too large for the memory available: not read";
        return false;
    }
    bool failed = std::ferror(file) != 0;
    // Saved before fclose, which may change errno.
    int readError = failed ? errno : 0;
    std::fclose(file);
    // A file over the limit is reported ahead of any read error.
    if (!fits) {
        error = tooLarge;
        return false;
    }
    if (failed) {
        error = "reading '" + path + "' failed" + (readError != 0 ? std::string(": ") + std::strerror(readError) : "");
        return false;
    }
    if (!readLwoObject(bytes.data(), bytes.size(), object, error)) {
        // The path goes in front of the walker's message: "Objects/Part3.lwo: byte 40: VMAP ...".
        error = path + ": " + error;
        return false;
    }
    return true;
}
