// Object file references of a scene and the search for the files they name.
#include "sim/object_paths.h"

#include <cctype>
#include <filesystem>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// Only space and tab separate words; any other byte, a carriage return included, stays part of a
// word.
bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The next word of text from at; at moves past it and the blanks after it.
std::string nextWord(const std::string &text, std::size_t &at) {
    // The caller must already be past leading blanks: started on a blank, this returns an empty
    // word and at does not move. For "LoadObject  a.lwo" from 0 the word is "LoadObject" and at
    // ends at 12, on the 'a'.
    std::size_t begin = at;
    while (at < text.size() && !isBlank(text[at]))
        ++at;
    std::string word = text.substr(begin, at - begin);
    while (at < text.size() && isBlank(text[at]))
        ++at;
    return word;
}

bool isFile(const std::string &path) {
    std::error_code error;
    // The error_code overload turns a missing or unreadable path into false instead of an
    // exception; a directory is false too.
    return fs::is_regular_file(fs::path(path), error);
}

// Empty parts are dropped, so "/a//b/c.lwo" gives a, b and c.lwo. The loop runs while begin <=
// size so a last part with no slash after it is still taken.
std::vector<std::string> folders(const std::string &text) {
    std::vector<std::string> parts;
    std::size_t begin = 0;
    while (begin <= text.size()) {
        std::size_t end = text.find('/', begin);
        if (end == std::string::npos)
            end = text.size();
        if (end > begin)
            parts.push_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
    return parts;
}

// From 1 of a, b, c.lwo this gives "b/c.lwo"; from past the end it gives an empty string.
std::string joined(const std::vector<std::string> &parts, std::size_t from) {
    std::string text;
    for (std::size_t k = from; k < parts.size(); ++k)
        text += (k > from ? "/" : "") + parts[k];
    return text;
}

}  // namespace

// Non-objects and items with no declaration line return false before reference is reset, so it
// keeps whatever it held.
bool objectReferenceOf(const LwsScene &scene, const LwsItem &item, LwsObjectReference &reference) {
    if (item.type != itemObject || item.declarationLine < 0)
        return false;
    const std::string &text = scene.lines[static_cast<std::size_t>(item.declarationLine)].text;
    std::size_t at = 0;
    while (at < text.size() && isBlank(text[at]))
        ++at;
    std::string keyword = nextWord(text, at);
    reference = LwsObjectReference{};
    if (keyword == "LoadObjectLayer") {
        std::string layer = nextWord(text, at);
        reference.sceneLayer = 0;
        // The bound is checked before each multiply, so the number stays near a million at most;
        // an empty layer word leaves layer 0.
        for (char c : layer) {
            if (!std::isdigit(static_cast<unsigned char>(c)) || reference.sceneLayer > 100000)
                return false;  // the scene reader accepted the line, so this does not happen
            reference.sceneLayer = reference.sceneLayer * 10 + (c - '0');
        }
    } else if (keyword == "LoadObject") {
        reference.layerAssumed = true;
    } else {
        return false;  // AddNullObject: no file
    }
    // When the item's number is in the file, that word comes before the path and is skipped.
    if (item.numberFromFile)
        nextWord(text, at);
    // Only trailing blanks go: the path runs to the line's end and may hold blanks of its own.
    std::size_t end = text.size();
    while (end > at && isBlank(text[end - 1]))
        --end;
    reference.path = text.substr(at, end - at);
    return !reference.path.empty();
}

ObjectFileSearch findObjectFile(const std::string &written, const std::string &scenePath,
                                const std::string &contentDir) {
    ObjectFileSearch search;
    // Backslashes become slashes so a path written on Windows splits into folders like any other.
    std::string path = written;
    for (char &c : path)
        if (c == '\\')
            c = '/';
    bool drive = path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
    bool absolute = drive || (!path.empty() && path[0] == '/');

    std::vector<std::string> bases;
    if (!contentDir.empty()) {
        bases.push_back(contentDir);
    } else {
        fs::path sceneFolder = fs::path(scenePath).parent_path();
        // A bare file name has no folder; "." makes the working folder the base.
        if (sceneFolder.empty())
            sceneFolder = ".";
        bases.push_back(sceneFolder.string());
        bases.push_back((sceneFolder / "..").lexically_normal().string());
    }
    // A candidate already tried is not checked again, so tried lists each normalized path once, in
    // the order tried.
    auto tryPath = [&](const fs::path &candidate) {
        std::string shown = candidate.lexically_normal().string();
        for (const std::string &earlier : search.tried)
            if (earlier == shown)
                return false;
        search.tried.push_back(shown);
        if (!isFile(shown))
            return false;
        search.found = shown;
        return true;
    };

    if (!absolute) {
        for (const std::string &base : bases)
            if (tryPath(fs::path(base) / path))
                return search;
        return search;
    }
    // A drive letter means nothing here; a `/path` may be on this machine.
    if (!drive && tryPath(fs::path(path)))
        return search;
    // Shorter and shorter tails of the written path are tried, longest first, each under every
    // base before the next. For "C:\proj\Objects\rig.lwo": base/proj/Objects/rig.lwo, then
    // base/Objects/rig.lwo, then base/rig.lwo.
    std::vector<std::string> parts = folders(drive ? path.substr(2) : path);
    for (std::size_t from = 0; from < parts.size(); ++from)
        for (const std::string &base : bases)
            if (tryPath(fs::path(base) / joined(parts, from)))
                return search;
    // found stays empty when no candidate is a regular file.
    return search;
}

// With nothing tried the note ends after "tried ".
std::string notFoundNote(const std::string &written, const ObjectFileSearch &search) {
    std::string note = "object file '" + written + "' not found; tried ";
    for (std::size_t k = 0; k < search.tried.size(); ++k)
        note += (k > 0 ? ", " : "") + search.tried[k];
    return note;
}
