// JsonStream: the document's outer structure by hand, its pieces by nlohmann.
#include "json_stream.h"

#include "json_output.h"

namespace {

// Pieces gather in the stream's text and go out in blocks of about this size.
constexpr std::size_t flushBytes = std::size_t{1} << 16;

// The separator, indent and key that put a member where it goes.
void startMember(JsonStream &stream, const char *key) {
    if (!stream.holding.empty()) {
        stream.piece += stream.holding.back() ? ",\n" : "\n";
        stream.holding.back() = true;
        stream.piece.append(2 * stream.holding.size(), ' ');
    }
    if (key != nullptr) {
        stream.piece += '"';
        stream.piece += key;
        stream.piece += "\": ";
    }
}

void flushFull(JsonStream &stream) {
    if (stream.piece.size() >= flushBytes)
        jsonFlush(stream);
}

}  // namespace

void jsonOpen(JsonStream &stream, const char *key, char bracket) {
    startMember(stream, key);
    stream.piece += bracket;
    stream.closers.push_back(bracket == '{' ? '}' : ']');
    stream.holding.push_back(false);
    flushFull(stream);
}

void jsonMember(JsonStream &stream, const char *key, const nlohmann::ordered_json &value) {
    startMember(stream, key);
    // The value dumped at depth 0; each line after its first moves in to the
    // depth it stands at.
    std::string dumped = jsonDumped(value);
    std::size_t indent = 2 * stream.holding.size(), at = 0;
    for (std::size_t end; (end = dumped.find('\n', at)) != std::string::npos; at = end + 1) {
        stream.piece.append(dumped, at, end + 1 - at);
        stream.piece.append(indent, ' ');
    }
    stream.piece.append(dumped, at, std::string::npos);
    flushFull(stream);
}

void jsonClose(JsonStream &stream) {
    char closer = stream.closers.back();
    bool held = stream.holding.back();
    stream.closers.pop_back();
    stream.holding.pop_back();
    if (held) {
        stream.piece += '\n';
        stream.piece.append(2 * stream.holding.size(), ' ');
    }
    stream.piece += closer;
    flushFull(stream);
}

void jsonFlush(JsonStream &stream) {
    std::fwrite(stream.piece.data(), 1, stream.piece.size(), stream.out);
    stream.piece.clear();
}
