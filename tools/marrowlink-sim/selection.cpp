// Selection: what is selected when the command starts, from --select names
// (an item's name, Object/Bone, or id:NNNNNNNN), --all-objects or the scene's
// own selection; a name that is not there gets the names that are close.
#include "selection.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "edit_distance.h"
#include "sim/sim_text.h"
#include "spelling.h"

namespace {

std::string quotedList(const std::vector<std::string> &names) {
    std::string text;
    for (std::size_t k = 0; k < names.size(); ++k)
        text += (k > 0 ? ", " : "") + std::string("'") + names[k] + "'";
    return text;
}

// The items whose run-time ID (as the report's command lines print it) is this text.
void matchRuntimeId(const SimHost &host, const std::string &text, std::vector<int> &matches) {
    std::uint64_t value = 0;
    if (!parseHex(text, value, sizeof(std::uintptr_t) * 2))
        return;
    int index = host.indexOf(reinterpret_cast<ItemId>(static_cast<std::uintptr_t>(value)));
    if (index >= 0)
        matches.push_back(index);
}

// The scene's items by name, by bone path ("Object/Bone") and by item
// number, each built the first time a name needs it: a run that selects many
// names looks each up at a cost that does not grow with the scene. Every list
// is in scene order, as a walk over the items would find them.
struct ItemIndex {
    const World &world;
    std::unordered_map<std::string_view, std::vector<int>> byName;  // views of the host's names
    std::unordered_map<std::string, std::vector<int>> byPath;
    std::unordered_map<std::string, std::vector<int>> byPlainName;  // objects and bone paths before layers were added
    std::unordered_map<std::uint32_t, std::vector<int>> byNumber;

    template <typename Map, typename Key>
    static const std::vector<int> &lookUp(const Map &map, const Key &key) {
        static const std::vector<int> none;
        auto found = map.find(key);
        return found != map.end() ? found->second : none;
    }
    const std::vector<int> &named(const std::string &name) {
        const SimHost &host = world.host;
        if (byName.empty())
            for (std::size_t i = 0; i < host.items.size(); ++i)
                byName[host.items[i].name].push_back(static_cast<int>(i));
        return lookUp(byName, std::string_view(name));
    }
    const std::vector<int> &bonesAt(const std::string &path) {
        const SimHost &host = world.host;
        if (byPath.empty())
            for (std::size_t i = 0; i < host.items.size(); ++i)
                if (host.items[i].type == itemBone)
                    byPath[host.pathOf(static_cast<int>(i))].push_back(static_cast<int>(i));
        return lookUp(byPath, path);
    }
    // An object named after its layer ("rig_mesh:2") by the name it was read
    // with, and its bones by "rig_mesh/Bone".
    const std::vector<int> &plainNamed(const std::string &name) {
        const SimHost &host = world.host;
        auto plainOf = [&](std::size_t index) -> const std::string & {
            static const std::string none;
            return index < world.plainNames.size() ? world.plainNames[index] : none;
        };
        if (byPlainName.empty())
            for (std::size_t i = 0; i < host.items.size(); ++i) {
                bool bone = host.items[i].type == itemBone;
                const std::string &plain = plainOf(bone ? static_cast<std::size_t>(host.items[i].object) : i);
                if (!plain.empty())
                    byPlainName[bone ? plain + "/" + host.items[i].name : plain].push_back(static_cast<int>(i));
            }
        return lookUp(byPlainName, name);
    }
    const std::vector<int> &numbered(std::uint32_t number) {
        if (byNumber.empty())
            for (std::size_t i = 0; i < world.numbers.size(); ++i)
                byNumber[world.numbers[i]].push_back(static_cast<int>(i));
        return lookUp(byNumber, number);
    }
};

bool resolveName(ItemIndex &items, const std::string &query, ItemId &found, Failure &failure) {
    const World &world = items.world;
    const SimHost &host = world.host;
    auto shown = [&](const std::string &bytes) { return shownText(bytes, world.encoding); };
    std::vector<int> matches;
    bool byPath = false, byPlainName = false;
    if (query.compare(0, 3, "id:") == 0) {
        std::string digits = query.substr(3);
        std::uint32_t value = 0;
        if (digits.size() <= 8 && parseItemNumber(digits, value))
            matches = items.numbered(value);
        if (matches.empty())
            matchRuntimeId(host, digits, matches);
        std::uint64_t anyHex = 0;
        if (matches.empty() && !parseHex(digits, anyHex, 16)) {
            failure = {exitUsage, "'" + query + "' is not an item number: write id: and eight hex digits"};
            return false;
        }
    } else {
        // The name as typed, as the text report shows it, as JSON gives it.
        std::vector<std::string> spellings = bytesForTypedName(query, world.encoding);
        auto collect = [&](auto lookUp) {
            for (const std::string &spelling : spellings) {
                const std::vector<int> &hits = lookUp(spelling);
                matches.insert(matches.end(), hits.begin(), hits.end());
            }
            // Several spellings may name one item; keep scene order, once each.
            std::sort(matches.begin(), matches.end());
            matches.erase(std::unique(matches.begin(), matches.end()), matches.end());
        };
        collect([&](const std::string &name) -> const std::vector<int> & { return items.named(name); });
        if (matches.empty()) {
            byPath = true;
            collect([&](const std::string &path) -> const std::vector<int> & { return items.bonesAt(path); });
        }
        if (matches.empty()) {
            byPlainName = true;
            collect([&](const std::string &name) -> const std::vector<int> & { return items.plainNamed(name); });
        }
        if (matches.empty())
            matchRuntimeId(host, query, matches);
    }
    if (matches.size() == 1) {
        found = host.idOf(matches[0]);
        return true;
    }
    if (matches.size() > 1) {
        // A path that repeats too leaves the number: the hint offers only what tells them apart.
        bool pathsDiffer = false;
        for (int index : matches)
            pathsDiffer = pathsDiffer || host.pathOf(index) != host.pathOf(matches[0]);
        std::string text = "'" + query + "' names " + std::to_string(matches.size()) + " items: ";
        for (std::size_t k = 0; k < matches.size(); ++k)
            text += (k > 0 ? ", '" : "'") + shown(host.pathOf(matches[k])) +
                    "' (id:" + itemNumberText(world.numbers[static_cast<std::size_t>(matches[k])]) + ")";
        failure = {
            exitUsage,
            text + (pathsDiffer && byPlainName ? "; select one by the name shown (the object's name:layer) or its id:"
                    : pathsDiffer && !byPath   ? "; select one by its path Object/Bone or its id:"
                                               : "; their paths are the same too: select one by its id:")};
        return false;
    }
    // Not there: offer the names that are close.
    struct Candidate {
        std::size_t distance;
        std::string name;
    };
    std::vector<Candidate> close;
    std::string wanted = lower(query);
    for (std::size_t i = 0; i < host.items.size(); ++i) {
        std::string path = host.pathOf(static_cast<int>(i));
        for (const std::string &name : {host.items[i].name, path}) {
            std::size_t distance = editDistance(query, name);
            bool contains = !wanted.empty() && lower(name).find(wanted) != std::string::npos;
            if (distance <= std::max<std::size_t>(2, query.size() / 3) || contains) {
                if (std::none_of(close.begin(), close.end(), [&](const Candidate &c) { return c.name == path; }))
                    close.push_back({contains ? 0 : distance, path});
                break;
            }
        }
    }
    std::stable_sort(close.begin(), close.end(),
                     [](const Candidate &a, const Candidate &b) { return a.distance < b.distance; });
    std::string text = "no item named '" + query + "' in the scene";
    // The number --list and JSON show an item by is selected with its id: prefix.
    bool number = query.size() == 8 && std::all_of(query.begin(), query.end(), [](char c) {
                      return std::isxdigit(static_cast<unsigned char>(c)) != 0;
                  });
    if (number) {
        failure = {exitUsage, text + "; to select the item numbered " + query + ", write id:" + query};
        return false;
    }
    if (!close.empty()) {
        std::vector<std::string> names;
        for (std::size_t k = 0; k < close.size() && k < 6; ++k)
            names.push_back(shown(close[k].name));
        text += "; close names: " + quotedList(names);
    } else {
        std::vector<std::string> objects;
        for (int index : host.itemsOfType[itemObject])
            if (objects.size() < 8)
                objects.push_back(shown(host.items[static_cast<std::size_t>(index)].name));
        text += objects.empty() ? "; the scene has no objects" : "; its objects include " + quotedList(objects);
    }
    failure = {exitUsage, text};
    return false;
}

}  // namespace

bool chooseSelection(World &world, const Options &options, Failure &failure) {
    SimHost &host = world.host;
    if (options.allObjects) {
        std::vector<ItemId> objects;
        for (int index : host.itemsOfType[itemObject])
            objects.push_back(host.idOf(index));
        host.select(objects);
        return true;
    }
    if (options.selections.empty())
        return true;  // the scene's own selection
    std::vector<ItemId> chosen;
    std::unordered_set<ItemId> taken;
    ItemIndex items{world, {}, {}, {}, {}};
    for (const std::string &name : options.selections) {
        ItemId id = nullptr;
        if (!resolveName(items, name, id, failure))
            return false;
        if (!taken.insert(id).second) {
            failure = {exitUsage, "'" + name + "' is selected twice"};
            return false;
        }
        // A Layout selection holds items of one type.
        if (!chosen.empty() && host.item(chosen.front()).type != host.item(id).type) {
            failure = {exitUsage, "a Layout selection holds items of one type: '" +
                                      shownText(host.pathOf(chosen.front()), world.encoding) + "' is " +
                                      typeWordWithArticle(host.item(chosen.front()).type) + ", '" + name + "' is " +
                                      typeWordWithArticle(host.item(id).type)};
            return false;
        }
        chosen.push_back(id);
    }
    host.select(chosen);
    return true;
}
