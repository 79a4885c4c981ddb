// The object-file reader: small object files written here for the cases a rig
// check turns on (a map on another layer than the loaded one, a UV map with a
// bone's name, VMAD weight maps, both widths of VX, LWO3, files without
// layers); the real object files of tests/scenes; bad files refused with the
// byte offset where reading stopped.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/lwo_objects.h"
#include "lwo_files.h"
#include "scene_files.h"

namespace {

namespace fs = std::filesystem;
using namespace lwo;

// ---- reading them ----

// One line per layer: "number 'name' N points: TYPE name entries/points, ...".
std::string describe(const LwoObject &object) {
    // One line per layer after the form type. An implicit layer prints "implicit" instead of a
    // number, and each map prints as type, name, entries/points, with "VMAD " in front when it is
    // discontinuous. Example: "0 'Body' 3 points: WGHT Spine 2/2".
    std::string text = object.form;
    for (const LwoLayer &layer : object.layers) {
        text += "\n" + (layer.implicit ? std::string("implicit") : std::to_string(layer.number)) + " '" + layer.name +
                "' " + std::to_string(layer.points) + " points:";
        for (const LwoVertexMap &map : layer.maps)
            text += " " + std::string(map.discontinuous ? "VMAD " : "") + map.type + " " + map.name + " " +
                    std::to_string(map.entries) + "/" + std::to_string(map.points);
    }
    return text;
}

// A failed read is recorded as a test failure together with the reader's error. The object is
// still returned, so the caller's checks run on whatever was read.
LwoObject read(const std::string &bytes) {
    LwoObject object;
    std::string error;
    EXPECT_TRUE(readLwoObject(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(), object, error))
        << error;
    return object;
}

struct GoodFile {
    const char *name;
    std::string bytes;
    std::string described;
};

// In the VMAD case, three records over points 1, 1 and 0 give 3 entries on 2 distinct points. In
// the VX case, 5 appears twice, once in the four-byte form, so four entries name 3 points.
TEST(LwoObject, SmallFilesReadAsTheLayersAndMapsTheyHold) {
    const GoodFile files[] = {
        {"the weight map is on another layer than the first",
         form("LWO2", layr(0, "Body") + pnts(3) + layr(1, "Arm", 0) + pnts(2) + weights("Arms", {{0}, {1}})),
         "LWO2\n0 'Body' 3 points:\n1 'Arm' 2 points: WGHT Arms 2/2"},
        {"a UV map and a morph with the bone's name beside a weight map of another name",
         form("LWO2", layr(0, "Body") + pnts(2) + vertexMap("VMAP", "TXUV", 2, "Spine", {{0}, {1}}) +
                          vertexMap("VMAP", "MORF", 3, "Spine", {{1}}) + weights("Body", {{0}})),
         "LWO2\n0 'Body' 2 points: TXUV Spine 2/2 MORF Spine 1/1 WGHT Body 1/1"},
        {"a VMAD weight map: point 1 on two polygons counts once",
         form("LWO2", layr(0, "Body") + pnts(2) + weights("Spine", {{0}, {1}}) +
                          vertexMap("VMAD", "WGHT", 1, "Spine", {{1, 0}, {1, 7}, {0, 3}})),
         "LWO2\n0 'Body' 2 points: WGHT Spine 2/2 VMAD WGHT Spine 3/2"},
        {"VX of both widths: 70000 needs four bytes, 5 may take four",
         form("LWO2", layr(0, "Body") + pnts(70001) + weights("Spine", {{70000}, {5}, {5, 0, true}, {0xff01}}) +
                          vertexMap("VMAD", "WGHT", 1, "Hand", {{70000, 80000}, {3, 4, true}})),
         "LWO2\n0 'Body' 70001 points: WGHT Spine 4/3 VMAD WGHT Hand 2/2"},
        {"LWO3 with a nested surface form and layers out of order",
         form("LWO3", chunk("TAGS", s0("Default")) + layr(2, "Second") + pnts(1) + weights("Tail", {{0}}) +
                          layr(0, "First") + pnts(4) + chunk("FORM", "SURF" + s0("Default") + s0(""))),
         "LWO3\n2 'Second' 1 points: WGHT Tail 1/1\n0 'First' 4 points:"},
        {"no LAYR: one layer holds the points and maps",
         form("LWO2", chunk("TAGS", s0("x")) + pnts(2) + weights("Spine", {{1}})),
         "LWO2\nimplicit '' 2 points: WGHT Spine 1/1"},
        {"odd chunks carry a pad byte; a dimension-0 selection set",
         form("LWO2", chunk("TEXT", "abc") + layr(0, "L") + pnts(1) + vertexMap("VMAP", "PICK", 0, "Sel", {{0}}) +
                          chunk("XTRA", "z") + weights("W", {{0}})),
         "LWO2\n0 'L' 1 points: PICK Sel 1/1 WGHT W 1/1"},
        {"LWOB: the points, no layers",
         form("LWOB", pnts(8) + chunk("SRFS", s0("Default")) + chunk("POLS", u2(3) + u2(0) + u2(1) + u2(2) + u2(1))),
         "LWOB\nimplicit '' 8 points:"},
        {"a FORM with nothing in it", form("LWO2", ""), "LWO2"},
    };
    for (const GoodFile &file : files) {
        SCOPED_TRACE(file.name);
        LwoObject object = read(file.bytes);
        EXPECT_EQ(describe(object), file.described);
        // No good file may produce a note; notes are kept for what is read by assumption.
        EXPECT_EQ(object.notes, std::vector<std::string>{});
    }
}

// Scene layer n is the file layer numbered n-1, so 1 finds 'Body', 2 finds 'Arm', 3 finds nothing
// and 0 would need layer -1. `weightMap` finds only WGHT maps, which is why the TXUV map named
// "Body" is not returned.
TEST(LwoObject, TheSceneLayerFindsTheLayerNumberedOneLessAndOnlyItsWeightMaps) {
    LwoObject object = read(form("LWO2", layr(1, "Arm") + pnts(2) + weights("Arms", {{0}}) +
                                             vertexMap("VMAP", "TXUV", 2, "Body", {{0}}) + layr(0, "Body") + pnts(3) +
                                             weights("Body", {{0}})));
    ASSERT_NE(object.layerLoadedAs(1), nullptr);
    EXPECT_EQ(object.layerLoadedAs(1)->name, "Body");
    EXPECT_NE(object.layerLoadedAs(1)->weightMap("Body"), nullptr);
    EXPECT_EQ(object.layerLoadedAs(1)->weightMap("Arms"), nullptr);  // on layer 2 only
    EXPECT_EQ(object.layerLoadedAs(2)->weightMap("Body"), nullptr);  // a UV map of that name
    EXPECT_NE(object.layerLoadedAs(2)->weightMap("Arms"), nullptr);
    EXPECT_EQ(object.layerLoadedAs(3), nullptr);
    EXPECT_EQ(object.layerLoadedAs(0), nullptr);
}

TEST(LwoObject, WhatIsReadByAssumptionIsNoted) {
    LwoObject object = read(form("LWO2", layr(0, "A") + pnts(1) + layr(0, "B") +
                                             vertexMap("VMAP", "WGHT", 3, "Odd", {{0}}) + chunk("PNTS", "12345")) +
                            "tail");
    // Each note carries the byte where its case was met, and reading goes on after it. Of the two
    // layers numbered 0, the first one ('A') is the one a scene loads.
    EXPECT_EQ(object.notes,
              (std::vector<std::string>{"byte 58: a second layer numbered 0 ('B'); a scene loads the first",
                                        "byte 84: weight map 'Odd' has 3 values a point, not 1",
                                        "byte 116: PNTS of 5 bytes, not a whole number of points; 0 counted",
                                        "byte 130: 4 bytes after the FORM's end, not read"}));
    EXPECT_EQ(object.layerLoadedAs(1)->name, "A");
}

// ---- the real files ----

TEST(LwoObject, TheHierarchyObjectHasItsTwoWeightMapsOnTheFourthOfFourLayers) {
    REQUIRE_SCENES();
    LwoObject object;
    std::string error;
    ASSERT_TRUE(loadLwoFile(scenesDir() + "/LWO/LWO2/hierarchy.lwo", object, error)) << error;
    // Layers are kept in file order (3, 4, 2, 1), not sorted by number. The root layer 4 has
    // parent -1.
    EXPECT_EQ(describe(object),
              "LWO2\n"
              "3 'ChildOfRoot0' 8 points:\n"
              "4 'RootOfHierarchy' 266 points: WGHT Weight= 266/266 WGHT Weight0 266/266\n"
              "2 'GrandChildOfRoot0' 8 points:\n"
              "1 'ChildOfRoot1' 8 points:");
    EXPECT_EQ(object.layers[0].parent, 4);
    EXPECT_EQ(object.layers[1].parent, -1);
    EXPECT_EQ(object.layers[2].parent, 3);
    EXPECT_EQ(object.notes, std::vector<std::string>{});
    // `LoadObjectLayer 5` loads the layer numbered 4.
    ASSERT_NE(object.layerLoadedAs(5), nullptr);
    EXPECT_EQ(object.layerLoadedAs(5)->name, "RootOfHierarchy");
    // 5296 is the byte offset where this map's chunk was found.
    EXPECT_EQ(object.layerLoadedAs(5)->weightMap("Weight0")->offset, 5296u);
}

TEST(LwoObject, EveryRealObjectFileReads) {
    REQUIRE_SCENES();
    int files = 0;
    // Every .lwo file below the scenes folder must read with no notes. The count at the end keeps
    // files that silently went missing from passing unnoticed.
    for (const auto &entry : fs::recursive_directory_iterator(scenesDir())) {
        if (entry.path().extension() != ".lwo")
            continue;
        SCOPED_TRACE(entry.path().string());
        ++files;
        LwoObject object;
        std::string error;
        ASSERT_TRUE(loadLwoFile(entry.path().string(), object, error)) << error;
        EXPECT_EQ(object.notes, std::vector<std::string>{});
        std::string name = entry.path().filename().string();
        // hierarchy.lwo has four layers and was checked above, so it is skipped here.
        if (name == "hierarchy.lwo")
            continue;
        // The QuickDraw objects and the LWO3 cube: one layer 0, no vertex maps.
        ASSERT_EQ(object.layers.size(), 1u);
        EXPECT_EQ(object.layers[0].number, 0);
        // Only the LWOB file has no LAYR chunk, so only its layer is implicit.
        EXPECT_EQ(object.layers[0].implicit, name == "QuickDraw--Laserbeam.lwo");
        EXPECT_GT(object.layers[0].points, 0u);
        EXPECT_EQ(object.layers[0].maps.size(), 0u);
        EXPECT_EQ(object.form, name == "box0.lwo" ? "LWO3" : name == "QuickDraw--Laserbeam.lwo" ? "LWOB" : "LWO2");
        EXPECT_NE(object.layerLoadedAs(1), nullptr);
    }
    EXPECT_EQ(files, 14);
}

// ---- bad files ----

struct BadFile {
    const char *name;
    std::string bytes;
    std::string error;
};

TEST(LwoObject, BadFilesAreRefusedWithTheByteWhereReadingStopped) {
    const std::string good = form("LWO2", layr(0, "L") + pnts(1) + weights("W", {{0}}));
    std::string loop = good;
    // The chunk's size plus its 8-byte header wraps a 32-bit offset back to this chunk. The next
    // line rewrites the FORM size at bytes 4 to 7 so the FORM covers the appended chunk.
    loop += "LOOP" + u4(0xfffffff8u);  // 8 + this size wraps a 32-bit offset back to the chunk
    loop.replace(4, 4, u4(static_cast<std::uint32_t>(loop.size() - 8)));
    // In the truncated case, the good file is 80 bytes with FORM size 72. Cutting 3 bytes leaves
    // 77, while the FORM still claims to end at byte 80.
    const BadFile files[] = {
        {"empty", "", "byte 0: not an object file: 0 bytes, fewer than the 12 of a FORM header"},
        {"a scene file", "LWSC\n3\n\nFirstFrame 1\n", "byte 0: not an object file: it starts with 'LWSC', not FORM"},
        {"another IFF form", form("ILBM", ""), "byte 8: not an object file: the form type is 'ILBM'"},
        {"a FORM too small for its type", "FORM" + u4(2) + "LWO2", "byte 4: the FORM's size 2 leaves no room"},
        {"truncated", good.substr(0, good.size() - 3),
         "byte 4: the FORM's size 72 runs past the end of the file (it ends at byte 80, the file at byte 77): the "
         "file is truncated"},
        {"a chunk's size past the FORM's end", form("LWO2", layr(0, "L") + "VMAP" + u4(40) + "WGHT" + u2(1) + s0("W")),
         "byte 38: VMAP chunk's size 40 runs past the FORM's end (the chunk would end at byte 86, the FORM ends at "
         "byte 54)"},
        {"a chunk loop", loop, "byte 80: LOOP chunk's size 4294967288 runs past the FORM's end"},
        {"half a chunk header", form("LWO2", layr(0, "L") + "PNT"),
         "byte 38: a chunk header needs 8 bytes, 3 are left before the FORM's end at byte 41"},
        {"a VX running off the VMAP", form("LWO2", layr(0, "L") + chunk("VMAP", "WGHT" + u2(1) + s0("W") + "\x01")),
         "byte 54: VMAP point index (VX) runs off the end of the chunk (1 of its 2 bytes left, the chunk ends at "
         "byte 55)"},
        {"a four-byte VX cut short",
         form("LWO2", layr(0, "L") + chunk("VMAP", "WGHT" + u2(1) + s0("W") + std::string("\xff\x01\x02", 3))),
         "byte 54: VMAP point index (VX) runs off the end of the chunk (3 of its 4 bytes left"},
        {"a VMAD without its polygon", form("LWO2", layr(0, "L") + chunk("VMAD", "WGHT" + u2(1) + s0("W") + u2(0))),
         "byte 56: VMAD polygon index (VX) runs off the end of the chunk (0 of its 2 bytes left"},
        {"values cut short",
         form("LWO2", layr(0, "L") + chunk("VMAP", "MORF" + u2(3) + s0("M") + u2(0) + std::string(8, '\0'))),
         "byte 56: VMAP value block runs off the end of the chunk (8 of its 12 bytes left"},
        {"a map name without its zero", form("LWO2", chunk("VMAP", "WGHT" + u2(1) + "Weight")),
         "byte 26: VMAP name has no terminating zero before the end of the chunk at byte 32"},
        {"a map without a type", form("LWO2", chunk("VMAP", "WG")), "byte 20: VMAP type runs off the end of the chunk"},
        {"a LAYR without its pivot", form("LWO2", chunk("LAYR", u2(0) + u2(0) + "abc")),
         "byte 24: LAYR pivot runs off the end of the chunk"},
        {"a LAYR name without its zero", form("LWO2", chunk("LAYR", u2(0) + u2(0) + std::string(12, '\0') + "ab")),
         "byte 36: LAYR name has no terminating zero"},
    };
    for (const BadFile &file : files) {
        SCOPED_TRACE(file.name);
        LwoObject object;
        std::string error;
        EXPECT_FALSE(readLwoObject(reinterpret_cast<const unsigned char *>(file.bytes.data()), file.bytes.size(),
                                   object, error));
        // Only a prefix is compared, so an expected error may stop before the end of the full
        // message.
        EXPECT_EQ(error.substr(0, file.error.size()), file.error);
    }
}

// Every cut of a good file is refused (the FORM's size says more), and every
// single byte changed gives a reading or a refusal, never a crash.
TEST(LwoObject, EveryCutAndEveryChangedByteOfAGoodFileEndsInAnAnswer) {
    // This good file mixes a four-byte VX (70000), a VMAD index forced to four bytes, and an
    // odd-sized TEXT chunk with its pad byte.
    const std::string good =
        form("LWO2", layr(0, "Body") + pnts(2) + weights("Spine", {{0}, {70000}}) +
                         vertexMap("VMAD", "WGHT", 1, "Arm", {{1, 0, true}}) + chunk("TEXT", "odd"));
    // Every prefix shorter than the whole file must be refused with a message that starts "byte ".
    for (std::size_t size = 0; size < good.size(); ++size) {
        LwoObject object;
        std::string error;
        EXPECT_FALSE(readLwoObject(reinterpret_cast<const unsigned char *>(good.data()), size, object, error)) << size;
        EXPECT_EQ(error.compare(0, 5, "byte "), 0) << error;
    }
    // Each byte is set in turn to 0x00, 0x01, 0x7f and 0xff. A refusal must still start with "byte
    // ", and the loop finishing at all shows that no change crashed the reader.
    for (std::size_t at = 0; at < good.size(); ++at)
        for (unsigned value : {0x00u, 0x01u, 0x7fu, 0xffu}) {
            std::string changed = good;
            changed[at] = static_cast<char>(value);
            LwoObject object;
            std::string error;
            if (!readLwoObject(reinterpret_cast<const unsigned char *>(changed.data()), changed.size(), object,
                               error)) {
                EXPECT_EQ(error.compare(0, 5, "byte "), 0) << error;
            }
        }
}

TEST(LwoObject, AFileThatCannotBeOpenedSaysSo) {
    LwoObject object;
    std::string error;
    EXPECT_FALSE(loadLwoFile("/nonexistent/body.lwo", object, error));
    // The message wraps the path in quotes, then adds the system's text for the failed open.
    EXPECT_EQ(error, "cannot open '/nonexistent/body.lwo': No such file or directory");
}

}  // namespace
