// How marrowlink-sim spells the bytes of a scene's names, and what it accepts
// back from the user.
//
// The host hands names over as bytes. A scene whose names are all UTF-8 is
// read as UTF-8; any other scene as Windows-1252, the code page Layout writes
// on Western systems (an accented rig saved by an older Layout). Within one
// scene both readings turn different names into different texts, so the
// spelling can always be turned back into the name's bytes.
//
// JSON carries a name as that Unicode text (JSON escapes control characters
// itself). The text report spells it the same, except that a byte that would
// act on a terminal (C0 controls, DEL, C1 controls and the five bytes
// Windows-1252 leaves undefined) shows as \xHH and a backslash as \\.
// --select takes a name as its bytes, as JSON gives it, or as the text report
// shows it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

enum class NameEncoding { utf8, windows1252 };

// The length of the well-formed UTF-8 sequence (RFC 3629: no overlong form,
// no surrogate, nothing past U+10FFFF) that starts at text[i], or 0.
std::size_t utf8SequenceLength(std::string_view text, std::size_t i);
bool isUtf8(std::string_view text);
const char *encodingName(NameEncoding encoding);

// The name as Unicode text (UTF-8), for JSON: in a UTF-8 scene the bytes as
// they are, in a Windows-1252 scene every byte as the character it stands
// for (an undefined byte as the C1 control of the same number). A byte that
// is no UTF-8 in a UTF-8 scene (texts of the module, not names) reads as
// Windows-1252 too, so the result is always valid UTF-8.
std::string unicodeText(std::string_view bytes, NameEncoding encoding);

// The name as the text report shows it: unicodeText with every byte that
// would act on a terminal as \xHH and a backslash as \\.
std::string shownText(std::string_view bytes, NameEncoding encoding);

// Any other text bound for a terminal (file names, messages with names and
// arguments in them): UTF-8 as it is, other bytes as Windows-1252, control
// characters as \xHH. Backslashes stay as they are.
std::string terminalText(std::string_view text);

// The byte strings a name typed by the user may stand for: as typed, as the
// text report shows names (\xHH, \\), and as JSON gives them, each turned
// back into the scene's encoding. Without repeats, the typed bytes first.
std::vector<std::string> bytesForTypedName(const std::string &typed, NameEncoding encoding);
