// LwoObject: what a rig check needs of a LightWave object file (.lwo): its
// layers, and the vertex maps of each layer with their types, names and point
// counts. Reads LWO2 and LWO3 (layers, VMAP and VMAD), LWOB and LWLO (layers
// without vertex maps) from the file's bytes; everything else in the file
// (points, polygons, surfaces, clips) is skipped by its size.
//
// A file that is not well formed (truncated, a size past the end of its
// container, a name or an index running off its chunk) is refused with a
// message that gives the byte offset where reading stopped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct LwoVertexMap {
    std::string type;  // the map's ID4: "WGHT", "TXUV", "MORF", ...
    std::string name;
    int dimension = 0;           // values per entry
    bool discontinuous = false;  // a VMAD: values per point and polygon
    std::uint32_t entries = 0;   // VMAP: points; VMAD: point-polygon pairs
    std::uint32_t points = 0;    // distinct points the map gives values to
    std::size_t offset = 0;      // byte offset of the chunk's ID
};

struct LwoLayer {
    int number = 0;  // as the LAYR chunk gives it; 0 for a file without layers
    std::string name;
    int parent = -1;                 // the LAYR chunk's parent layer; -1 when it names none
    bool implicit = false;           // no LAYR chunk: the file's one layer
    std::uint32_t points = 0;        // from the layer's PNTS chunks
    std::size_t offset = 0;          // byte offset of the LAYR chunk (or the first chunk of an implicit layer)
    std::vector<LwoVertexMap> maps;  // in file order

    // The weight map (WGHT, VMAP or VMAD) of that name; null when the layer has none.
    const LwoVertexMap *weightMap(const std::string &mapName) const;
};

struct LwoObject {
    std::string form;                // "LWO2", "LWO3", "LWOB" or "LWLO"
    std::vector<LwoLayer> layers;    // in file order, which need not be the order of their numbers
    std::vector<std::string> notes;  // what was read by assumption ("byte 90: ...")

    // The layer that `LoadObjectLayer n` loads: the one numbered n - 1. Null when none is.
    const LwoLayer *layerLoadedAs(int sceneLayer) const;
};

// Reads an object from the file's bytes. On failure returns false with a
// message that starts with the byte offset ("byte 3662: ...").
bool readLwoObject(const unsigned char *data, std::size_t size, LwoObject &object, std::string &error);

// The largest object file read. A larger file, and a folder, a device, a FIFO
// or a socket, is refused before a byte of it is read, with a message that
// names the file and the reason; so is a read the system fails (its reason).
constexpr std::size_t maxLwoFileBytes = std::size_t{1} << 30;
bool loadLwoFile(const std::string &path, LwoObject &object, std::string &error);
