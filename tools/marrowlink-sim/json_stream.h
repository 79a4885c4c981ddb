// JsonStream: a JSON document written as it is made, never held whole. The
// objects and arrays that hold the document's many rows are opened and closed
// here; each row or field inside them is a small value that nlohmann-json
// dumps, indented to its depth, so the text is the one a dump of the whole
// document prints (two spaces an indent, "[]" and "{}" when empty).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

struct JsonStream {
    std::FILE *out = nullptr;  // borrowed
    // The objects and arrays open, outermost first: the bracket that closes
    // each and whether it holds a member yet.
    std::vector<char> closers;
    std::vector<bool> holding;
    std::string piece;  // text made and not yet written
};

// Opens an object ('{') or array ('[') as a member of what is open: under key
// in an object, with key null in an array or at the top.
void jsonOpen(JsonStream &stream, const char *key, char bracket);
void jsonMember(JsonStream &stream, const char *key, const nlohmann::ordered_json &value);
void jsonClose(JsonStream &stream);
// Writes out the text made so far; due before anything else writes to out.
void jsonFlush(JsonStream &stream);
