// Resolving a read scene's references once the whole file is read: parents
// (forward references included), loops of parents, UseBonesFrom.
#include <cstdint>
#include <vector>

#include "formats/item_numbers.h"
#include "formats/lws_reader.h"
#include "formats/lws_words.h"

namespace lws {

namespace {

// UseBonesFrom n: up to version 4 n counts the scene's objects from 1 in
// file order (nulls included, objects declared later too), from version 5
// on it is the object's item number. A value that names no object is a
// note, and the object deforms with its own bones; one that names the
// object itself changes nothing.
void resolveBonesFrom(LwsScene &scene) {
    std::vector<Word> words;
    std::vector<int> objects;
    for (std::size_t i = 0; i < scene.items.size(); ++i)
        if (scene.items[i].type == lwsObject)
            objects.push_back(static_cast<int>(i));
    for (int index : objects) {
        LwsItem &target = scene.items[static_cast<std::size_t>(index)];
        if (target.bonesFromLine < 0)
            continue;
        std::string_view text = scene.lines[static_cast<std::size_t>(target.bonesFromLine)].text;
        wordsOf(text, words, 2);
        std::string_view word = words.size() > 1 ? wordAt(text, words[1]) : std::string_view();
        int named = -1;
        std::string why;
        if (scene.version <= 4) {
            long ordinal;
            if (parseInteger(word, ordinal) && ordinal >= 1 && ordinal <= static_cast<long>(objects.size()))
                named = objects[static_cast<std::size_t>(ordinal - 1)];
            else
                why = "the scene has " + std::to_string(objects.size());
        } else {
            std::uint32_t number = 0;
            bool isNumber = parseItemNumber(word, number);
            int item = isNumber ? scene.indexOfNumber(number) : -1;
            if (item >= 0 && scene.items[static_cast<std::size_t>(item)].type == lwsObject)
                named = item;
            else if (item >= 0)
                why = itemNumberText(number) + " is " + typeWord(scene.items[static_cast<std::size_t>(item)].type) +
                      " '" + scene.pathOf(item) + "'";
            else
                why = isNumber ? "no item is " + itemNumberText(number) : "not an item number";
        }
        if (named < 0)
            scene.notes.push_back("line " + std::to_string(target.bonesFromLine + 1) + ": UseBonesFrom " +
                                  std::string(word) + " of object '" + target.name + "' names no object (" + why +
                                  "): '" + target.name + "' deforms with its own bones");
        target.bonesFrom = named == index ? -1 : named;
    }
}

}  // namespace

bool resolveScene(LwsScene &scene, std::string &error) {
    auto fail = [&](int line, const std::string &text) {
        error = "line " + std::to_string(line + 1) + ": " + text;
        return false;
    };
    for (LwsItem &target : scene.items) {
        if (target.parentLine < 0) {
            target.parent = target.type == lwsBone ? target.object : -1;
            continue;
        }
        int parent = scene.indexOfNumber(target.parentNumber);
        std::string what = std::string(target.parentByOrdinal ? "ParentObject" : "ParentItem");
        if (parent < 0)
            return fail(target.parentLine, what + " of " + typeWord(target.type) + " '" + target.name + "' names " +
                                               itemNumberText(target.parentNumber) + ", which is not in the scene");
        target.parent = parent;
    }
    // A loop of parents would have no top: LightWave cannot write one, and
    // a walk down the hierarchy would never reach the items in it.
    int count = static_cast<int>(scene.items.size());
    std::vector<char> state(scene.items.size(), 0);  // 0 unseen, 1 on the current path, 2 reaches the top
    std::vector<int> path;
    for (int start = 0; start < count; ++start) {
        path.clear();
        int at = start;
        while (at >= 0 && state[static_cast<std::size_t>(at)] == 0) {
            state[static_cast<std::size_t>(at)] = 1;
            path.push_back(at);
            at = scene.items[static_cast<std::size_t>(at)].parent;
        }
        if (at >= 0 && state[static_cast<std::size_t>(at)] == 1) {
            const LwsItem &looped = scene.items[static_cast<std::size_t>(at)];
            return fail(looped.parentLine >= 0 ? looped.parentLine : looped.declarationLine,
                        "the parents of " + std::string(typeWord(looped.type)) + " '" + looped.name + "' form a loop");
        }
        for (int index : path)
            state[static_cast<std::size_t>(index)] = 2;
    }
    resolveBonesFrom(scene);
    for (LwsItem &target : scene.items)
        if (target.type == lwsBone && target.keywordLines[lwsBoneActive] < 0)
            scene.notes.push_back("bone '" + scene.pathOf(static_cast<int>(&target - scene.items.data())) +
                                  "' has no BoneActive line: read as active");
    if (scene.currentObject >= scene.count(lwsObject))
        scene.currentObject = -1;
    return true;
}

}  // namespace lws
