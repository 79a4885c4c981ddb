// Folders and wildcards among the scene arguments, expanded with
// std::filesystem on UTF-8 names.
#include "scene_arguments.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>
#include <utility>

#include "file_status.h"
#include "formats/file_names.h"

namespace {

namespace fs = std::filesystem;

// The byte is cast to unsigned char before std::tolower, because a negative char is not a valid
// argument; bytes past ASCII are left as they are.
char folded(char c, bool caseless) {
    return caseless ? static_cast<char>(std::tolower(static_cast<unsigned char>(c))) : c;
}

// The length of the UTF-8 character starting at text[at] (1 for a stray byte).
std::size_t characterLength(const std::string &text, std::size_t at) {
    // UTF-8 continuation bytes have the form 10xxxxxx, so the loop counts them after the lead
    // byte. For example, 0xC3 0xA9 gives a length of 2.
    std::size_t end = at + 1;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xc0) == 0x80)
        ++end;
    return end - at;
}

// The size test keeps a bare ".lws" from counting as a scene. Caseless matching also accepts
// ".LWS".
bool hasSceneExtension(const std::string &name) { return name.size() > 4 && wildcardMatches("*.lws", name, true); }

// Every .lws file below folder, by their paths' text.
std::vector<std::string> scenesBelow(const std::string &folder) {
    std::vector<std::string> found;
    std::error_code error;
    // With an error_code and skip_permission_denied, an unreadable subfolder is skipped, and any
    // other error ends the walk quietly with what was found so far.
    fs::recursive_directory_iterator walk(pathOfUtf8(folder), fs::directory_options::skip_permission_denied, error);
    for (; !error && walk != fs::recursive_directory_iterator(); walk.increment(error)) {
        // typeError keeps an entry whose type cannot be read from throwing; is_regular_file then
        // returns false, and the entry is skipped.
        std::error_code typeError;
        if (walk->is_regular_file(typeError) && hasSceneExtension(utf8OfPath(walk->path().filename())))
            found.push_back(utf8OfPath(walk->path()));
    }
    // Sorting by text gives the same order on every run, whatever order the directory lists.
    std::sort(found.begin(), found.end());
    return found;
}

#if defined(_WIN32)
bool hasWildcard(const std::string &text) { return text.find_first_of("*?") != std::string::npos; }

// The names matching a pattern whose folders may hold wildcards too; each
// match is spelt as typed, with the matched names in place of the patterns.
void matchPattern(const std::string &pattern, std::vector<std::string> &matches) {
    std::size_t wild = pattern.find_first_of("*?");
    std::size_t start = pattern.find_last_of("/\\", wild);
    start = start == std::string::npos ? 0 : start + 1;
    std::size_t end = pattern.find_first_of("/\\", wild);
    std::string folder = start == 0 ? std::string() : pattern.substr(0, start);
    std::string part = pattern.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::string rest = end == std::string::npos ? std::string() : pattern.substr(end);
    std::vector<std::string> names;
    std::error_code error;
    // An empty folder walks ".", but each match is still spelt relative, as typed.
    for (fs::directory_iterator walk(pathOfUtf8(folder.empty() ? "." : folder), error);
         !error && walk != fs::directory_iterator(); walk.increment(error)) {
        std::string name = utf8OfPath(walk->path().filename());
        if (wildcardMatches(part, name, true))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    for (const std::string &name : names) {
        std::string matched = folder + name + rest;
        FileStatus status;
        // With no rest, the matched name is the result. A rest that holds a wildcard recurses on
        // the next component. A literal rest is kept only if that path exists.
        if (rest.empty())
            matches.push_back(matched);
        else if (hasWildcard(rest))
            matchPattern(matched, matches);
        else if (statusOfPath(matched, status))
            matches.push_back(matched);
    }
}
#endif

}  // namespace

bool wildcardMatches(const std::string &pattern, const std::string &name, bool caseless) {
    // The usual backtracking walk: on a mismatch, the last * takes one more character.
    std::size_t p = 0, n = 0, starAt = std::string::npos, starName = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starAt = p++;
            starName = n;
        } else if (p < pattern.size() && pattern[p] == '?') {
            ++p;
            // '?' takes a whole UTF-8 character, while literal characters are compared byte by
            // byte.
            n += characterLength(name, n);
        } else if (p < pattern.size() && folded(pattern[p], caseless) == folded(name[n], caseless)) {
            ++p;
            ++n;
        } else if (starAt != std::string::npos) {
            // Backtracks: the last star swallows one more character of name. For "*b" against
            // "ab": 'a' fails against 'b', so starName becomes 1, and 'b' then matches.
            p = starAt + 1;
            starName += characterLength(name, starName);
            n = starName;
        } else {
            return false;
        }
    }
    // Stars left at the end of the pattern match the empty rest of the name.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

bool expandSceneArguments(std::vector<std::string> &scenes, Failure &failure) {
    std::vector<std::string> expanded;
    for (const std::string &scene : scenes) {
        FileStatus status;
        // Empty names and "-" pass through without a lookup.
        if (scene.empty() || scene == "-") {
            expanded.push_back(scene);
            continue;
        }
#if defined(_WIN32)
        // A name that is there is a name, even with a ? or * in it.
        if (hasWildcard(scene) && !statusOfPath(scene, status)) {
            std::vector<std::string> matches;
            matchPattern(scene, matches);
            // A pattern that matches nothing is an error; it is not passed on as a literal name.
            if (matches.empty()) {
                failure = {exitScene, "'" + scene + "' matches no file"};
                return false;
            }
            for (const std::string &match : matches) {
                // A folder that a wildcard matched expands to its scenes. One that holds none adds
                // nothing, without the error that a literal folder gets.
                if (statusOfPath(match, status) && status.folder) {
                    std::vector<std::string> below = scenesBelow(match);
                    expanded.insert(expanded.end(), below.begin(), below.end());
                } else {
                    expanded.push_back(match);
                }
            }
            continue;
        }
#endif
        // A name whose status cannot be read is kept as given, and reading it later reports the
        // problem.
        if (statusOfPath(scene, status) && status.folder) {
            std::vector<std::string> below = scenesBelow(scene);
            if (below.empty()) {
                failure = {exitScene, "'" + scene + "' is a folder, not a scene file, and holds no .lws scene file"};
                return false;
            }
            expanded.insert(expanded.end(), below.begin(), below.end());
            continue;
        }
        expanded.push_back(scene);
    }
    // scenes is replaced only when every argument expanded; on failure, the caller's list is
    // unchanged.
    scenes = std::move(expanded);
    return true;
}
