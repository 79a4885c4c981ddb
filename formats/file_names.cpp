// UTF-8 file names: C++20's char8_t paths convert them the same way on every
// system; only the opening of a FILE needs the wide API on Windows.
#include "formats/file_names.h"

#include <string_view>

std::filesystem::path pathOfUtf8(const std::string &name) {
    return std::filesystem::path(std::u8string_view(reinterpret_cast<const char8_t *>(name.data()), name.size()));
}

std::string utf8OfPath(const std::filesystem::path &path, bool genericSeparators) {
    std::u8string text = genericSeparators ? path.generic_u8string() : path.u8string();
    return std::string(reinterpret_cast<const char *>(text.data()), text.size());
}

std::FILE *openUtf8File(const std::string &name, const char *mode) {
#if defined(_WIN32)
    std::wstring wideMode(mode, mode + std::char_traits<char>::length(mode));
    return _wfopen(pathOfUtf8(name).c_str(), wideMode.c_str());
#else
    return std::fopen(name.c_str(), mode);
#endif
}
