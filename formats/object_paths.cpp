// Object file references of a scene and the search for the files they name.
#include "formats/object_paths.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "formats/file_names.h"
#include "formats/lws_words.h"

namespace {

namespace fs = std::filesystem;

// Something is there: a file, or a folder, a device, ... that the object
// reader then refuses by what it is, rather than a search that says nothing
// was found.
bool isThere(const std::string &path) {
    std::error_code error;
    return fs::exists(pathOfUtf8(path), error);
}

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

std::string joined(const std::vector<std::string> &parts, std::size_t from) {
    std::string text;
    for (std::size_t k = from; k < parts.size(); ++k)
        text += (k > from ? "/" : "") + parts[k];
    return text;
}

}  // namespace

bool objectReferenceOf(const LwsScene &scene, const LwsItem &item, LwsObjectReference &reference) {
    if (item.type != lwsObject || item.declarationLine < 0)
        return false;
    std::string_view text = scene.lines[static_cast<std::size_t>(item.declarationLine)].text;
    std::vector<lws::Word> words = lws::wordsOf(text);
    if (words.empty())
        return false;
    std::string keyword = lws::wordText(text, words[0]);
    reference = LwsObjectReference{};
    std::size_t pathWord = 1;
    if (keyword == "LoadObjectLayer") {
        long layer = 0;
        if (words.size() < 2 || !lws::parseInteger(lws::wordText(text, words[1]), layer) || layer < 0 || layer > 0xffff)
            return false;  // the scene reader took the line, so this does not happen
        reference.sceneLayer = static_cast<int>(layer);
        pathWord = 2;
    } else if (keyword == "LoadObject") {
        reference.layerAssumed = true;
    } else {
        return false;  // AddNullObject: no file
    }
    if (item.numberFromFile)
        ++pathWord;
    if (words.size() <= pathWord)
        return false;
    // The path runs to the end of the line and may hold blanks of its own.
    reference.path = std::string(text.substr(words[pathWord].begin, words.back().end - words[pathWord].begin));
    return true;
}

ObjectFileSearch findObjectFile(const std::string &written, const std::string &scenePath,
                                const std::string &contentDir) {
    ObjectFileSearch search;
    std::string path = written;
    for (char &c : path)
        if (c == '\\')
            c = '/';
    bool drive = path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
    bool absolute = drive || (!path.empty() && path[0] == '/');

    std::vector<std::string> bases;
    if (!contentDir.empty())
        bases.push_back(contentDir);
    fs::path sceneFolder = pathOfUtf8(scenePath).parent_path();
    if (sceneFolder.empty())
        sceneFolder = ".";
    // The scene's folder and each folder above it, spelt as the scene's path
    // is (relative stays relative), up to the root.
    std::error_code error;
    std::size_t depth = 0;
    for (const fs::path &part : fs::absolute(sceneFolder, error).lexically_normal().relative_path())
        depth += part.empty() ? 0u : 1u;
    fs::path up = sceneFolder;
    for (std::size_t k = 0; k <= depth; ++k, up /= "..") {
        std::string base = utf8OfPath(up.lexically_normal(), true);
        // A root stays a root: "/" and a drive's "C:/" ("C:" alone is that
        // drive's working folder).
        while (base.size() > 1 && base.back() == '/' && !(base.size() == 3 && base[1] == ':'))
            base.pop_back();
        bases.push_back(base);
    }
    auto tryPath = [&](const fs::path &candidate, const std::string &base) {
        std::string shown = utf8OfPath(candidate.lexically_normal(), true);
        for (const std::string &earlier : search.tried)
            if (earlier == shown)
                return false;
        search.tried.push_back(shown);
        if (!isThere(shown))
            return false;
        search.found = shown;
        search.contentDir = base;
        return true;
    };

    if (!absolute) {
        for (const std::string &base : bases)
            if (tryPath(pathOfUtf8(base) / pathOfUtf8(path), base))
                return search;
        return search;
    }
    // A `/path` may be on this machine; a drive letter only on Windows.
#if defined(_WIN32)
    bool here = true;
#else
    bool here = !drive;
#endif
    if (here && tryPath(pathOfUtf8(path), ""))
        return search;
    std::vector<std::string> parts = folders(drive ? path.substr(2) : path);
    for (std::size_t from = 0; from < parts.size(); ++from)
        for (const std::string &base : bases)
            if (tryPath(pathOfUtf8(base) / pathOfUtf8(joined(parts, from)), base))
                return search;
    return search;
}

std::string notFoundNote(const std::string &written, const ObjectFileSearch &search) {
    std::string note = "object file '" + written + "' not found; tried ";
    for (std::size_t k = 0; k < search.tried.size(); ++k)
        note += (k > 0 ? ", " : "") + search.tried[k];
    return note;
}
