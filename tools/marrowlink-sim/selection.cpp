// Selection: what is selected when the command starts, from --select names
// (an item's name, Object/Bone, or id:NNNNNNNN), --all-objects or the scene's
// own selection; a name that is not there gets the names that are close.
#include "selection.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "sim/sim_text.h"

namespace {

std::size_t editDistance(const std::string &a, const std::string &b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            std::size_t above = row[j];
            bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                        std::tolower(static_cast<unsigned char>(b[j - 1]));
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

std::string quotedList(const std::vector<std::string> &names) {
    std::string text;
    for (std::size_t k = 0; k < names.size(); ++k)
        text += (k > 0 ? ", " : "") + std::string("'") + names[k] + "'";
    return text;
}

bool resolveName(const World &world, const std::string &query, ItemId &found, Failure &failure) {
    const SimHost &host = world.host;
    std::vector<int> matches;
    if (query.compare(0, 3, "id:") == 0) {
        std::uint32_t value = 0;
        if (!parseItemNumber(query.substr(3), value)) {
            failure = {exitUsage, "'" + query + "' is not an item number: write id: and eight hex digits"};
            return false;
        }
        for (std::size_t i = 0; i < world.numbers.size(); ++i)
            if (world.numbers[i] == value)
                matches.push_back(static_cast<int>(i));
    } else {
        for (std::size_t i = 0; i < host.items.size(); ++i)
            if (host.items[i].name == query)
                matches.push_back(static_cast<int>(i));
        if (matches.empty())
            for (std::size_t i = 0; i < host.items.size(); ++i)
                if (host.items[i].type == itemBone && host.pathOf(static_cast<int>(i)) == query)
                    matches.push_back(static_cast<int>(i));
    }
    if (matches.size() == 1) {
        found = host.idOf(matches[0]);
        return true;
    }
    if (matches.size() > 1) {
        std::vector<std::string> names;
        for (int index : matches)
            names.push_back(host.pathOf(index) + "' (id:" + itemNumberText(world.numbers[static_cast<std::size_t>(index)]) + ")");
        std::string text = "'" + query + "' names " + std::to_string(matches.size()) + " items: ";
        for (std::size_t k = 0; k < names.size(); ++k)
            text += (k > 0 ? ", '" : "'") + names[k];
        failure = {exitUsage, text + "; select one by its path Object/Bone or its id:"};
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
    if (!close.empty()) {
        std::vector<std::string> names;
        for (std::size_t k = 0; k < close.size() && k < 6; ++k)
            names.push_back(close[k].name);
        text += "; close names: " + quotedList(names);
    } else {
        std::vector<std::string> objects;
        for (int index : host.itemsOfType[itemObject])
            if (objects.size() < 8)
                objects.push_back(host.items[static_cast<std::size_t>(index)].name);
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
    for (const std::string &name : options.selections) {
        ItemId id = nullptr;
        if (!resolveName(world, name, id, failure))
            return false;
        if (std::find(chosen.begin(), chosen.end(), id) != chosen.end()) {
            failure = {exitUsage, "'" + name + "' is selected twice"};
            return false;
        }
        // A Layout selection holds items of one type.
        if (!chosen.empty() && host.item(chosen.front()).type != host.item(id).type) {
            failure = {exitUsage, "a Layout selection holds items of one type: '" + host.pathOf(chosen.front()) +
                                      "' is " + typeWordWithArticle(host.item(chosen.front()).type) + ", '" + name + "' is " +
                                      typeWordWithArticle(host.item(id).type)};
            return false;
        }
        chosen.push_back(id);
    }
    host.select(chosen);
    return true;
}
