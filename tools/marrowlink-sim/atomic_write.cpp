// writeFileAtomically: a file replaced whole or not at all, through a
// temporary file in the target's folder and a rename.
#include "atomic_write.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <ctime>
#include <filesystem>
#include <fstream>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#if defined(_WIN32)
bool writeFileAtomically(const std::string &path, const std::string &text, std::string &error) {
    std::error_code code;
    std::filesystem::path target(path);
    std::filesystem::path temporary = target;
    temporary += ".tmp" + std::to_string(static_cast<unsigned long>(std::time(nullptr)));
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file << text;
        file.flush();
        if (!file) {
            error = "cannot write '" + temporary.string() + "'";
            std::filesystem::remove(temporary, code);
            return false;
        }
    }
    std::filesystem::rename(temporary, target, code);
    if (code) {
        error = "cannot rename '" + temporary.string() + "' to '" + path + "': " + code.message();
        std::filesystem::remove(temporary, code);
        return false;
    }
    return true;
}
#else
bool writeFileAtomically(const std::string &path, const std::string &text, std::string &error) {
    std::size_t slash = path.rfind('/');
    std::string directory = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string temporary = directory + "/." + base + ".XXXXXX";
    std::vector<char> name(temporary.begin(), temporary.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0) {
        error = "cannot create a temporary file in '" + directory + "': " + std::strerror(errno);
        return false;
    }
    auto failWith = [&](const std::string &what) {
        error = what + ": " + std::strerror(errno);
        ::close(fd);
        ::unlink(name.data());
        return false;
    };
    // The new file keeps the mode of the one it replaces; a new one gets the
    // mode a plain create would give it.
    struct stat existing;
    mode_t mode;
    if (::stat(path.c_str(), &existing) == 0) {
        mode = existing.st_mode & 07777;
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    const char *data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return failWith("cannot write '" + std::string(name.data()) + "'");
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    if (::fchmod(fd, mode) != 0)
        return failWith("cannot set the mode of '" + std::string(name.data()) + "'");
    if (::fsync(fd) != 0)
        return failWith("cannot flush '" + std::string(name.data()) + "'");
    if (::close(fd) != 0) {
        error = "cannot close '" + std::string(name.data()) + "': " + std::strerror(errno);
        ::unlink(name.data());
        return false;
    }
    if (::rename(name.data(), path.c_str()) != 0) {
        error = "cannot rename '" + std::string(name.data()) + "' to '" + path + "': " + std::strerror(errno);
        ::unlink(name.data());
        return false;
    }
    return true;
}
#endif
