// The words of a scene file as the structure check reads them (see
// lws_structure_words.h). Its own line splitting and tokens: nothing here comes
// from the scene reader of formats/.
#include "lws_structure_words.h"

#include <algorithm>
#include <iterator>

namespace structure {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A decimal number as LightWave writes one: sign, digits, a point, an exponent.
// The length of the number at the start of text, or 0.
std::size_t numberLength(std::string_view text) {
    std::size_t at = 0;
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        ++at;
    std::size_t digits = 0;
    while (at < text.size() && isDigit(text[at]))
        ++at, ++digits;
    if (at < text.size() && text[at] == '.') {
        ++at;
        while (at < text.size() && isDigit(text[at]))
            ++at, ++digits;
    }
    if (digits == 0)
        return 0;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        std::size_t exponent = at + 1;
        if (exponent < text.size() && (text[exponent] == '-' || text[exponent] == '+'))
            ++exponent;
        std::size_t exponentDigits = exponent;
        while (exponentDigits < text.size() && isDigit(text[exponentDigits]))
            ++exponentDigits;
        if (exponentDigits > exponent)
            at = exponentDigits;
    }
    return at;
}

// The order LightWave writes an item's statements in, as far as it is known
// (the bone statements of LWSC 3 and 8 files, then the item statements after
// the motion). A statement may not come after one of a higher rank within its
// item; statements not listed may stand anywhere outside a motion. Left out on
// purpose: GoalStrength (before ParentItem in LWSC 5 and 8 files, after it in
// LWSC 3 ones), and Plug-in lines, which motion and object plug-ins put at
// several places.
struct Ranked {
    const char *keyword;
    int rank;
};
const Ranked ranks[] = {
    {"BoneName", 1},
    {"ShowBone", 2},
    {"ItemLock", 3},
    {"SchematicPosition", 4},
    {"BoneActive", 5},
    {"BoneRestPosition", 6},
    {"BoneRestDirection", 7},
    {"BoneRestLength", 8},
    {"BoneWeightMapName", 9},
    {"BoneWeightMapOnly", 10},
    {"BoneNormalization", 11},
    {"BoneStrength", 12},
    {"ScaleBoneStrength", 13},
    {"BoneJointComp", 14},
    {"BoneJointCompParent", 15},
    {"BoneMuscleFlex", 16},
    {"BoneMuscleFlexParent", 17},
    {"BoneType", 18},
    {"ObjectMotion", 19},
    {"BoneMotion", 19},
    {"LightMotion", 19},
    {"CameraMotion", 19},
    {"LockedChannels", 20},
    {"HController", 21},
    {"HLimits", 22},
    {"PController", 23},
    {"PLimits", 24},
    {"BController", 25},
    {"BLimits", 26},
    {"IKInitCustomFrame", 27},
    {"IKFKBlending", 28},
    {"IKSoftMin", 29},
    {"IKSoftMax", 30},
    {"CtrlPosItemBlend", 31},
    {"CtrlRotItemBlend", 32},
    {"CtrlScaleItemBlend", 33},
    {"PathAlignLookAhead", 34},
    {"PathAlignMaxLookSteps", 35},
    {"PathAlignReliableDist", 36},
    {"PivotPosition", 37},
    {"PivotRotation", 38},
    {"ParentItem", 39},
    // After the parent; their order among themselves differs between files.
    {"GoalObject", 40},
    {"FullTimeIK", 40},
    {"IKAnchor", 40},
    {"SplineFlags", 40},
    {"SplineFit", 40},
    {"IKInitialState", 40},
    {"UseIKChainValues", 40},
};

const char *const boneOnly[] = {
    "BoneName",          "ShowBone",          "BoneActive",          "BoneRestPosition",  "BoneRestDirection",
    "BoneRestLength",    "BoneWeightMapName", "BoneWeightMapOnly",   "BoneNormalization", "BoneStrength",
    "ScaleBoneStrength", "BoneJointComp",     "BoneJointCompParent", "BoneMuscleFlex",    "BoneMuscleFlexParent",
    "BoneType",          "BoneMotion",
};

// Statements that came with LWSC 3: versions 1 and 2 do not have them.
const char *const sinceVersion3[] = {"BoneWeightMapName", "BoneWeightMapOnly", "BoneNormalization", "PivotRotation"};

// The values of the statements the tool writes: a count of numbers, or a 0/1 flag.
struct Values {
    const char *keyword;
    int numbers;  // 0: a flag, 0 or 1
};
const Values valueForms[] = {
    {"BoneActive", 0},       {"BoneWeightMapOnly", 0}, {"BoneNormalization", 0}, {"ScaleBoneStrength", 0},
    {"BoneRestPosition", 3}, {"BoneRestDirection", 3}, {"BoneRestLength", 1},    {"BoneStrength", 1},
    {"PivotPosition", 3},    {"PivotRotation", 3},
};

}  // namespace

std::vector<Line> splitLines(std::string_view text) {
    std::vector<Line> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t newline = text.find('\n', start);
        if (newline == std::string_view::npos) {
            lines.push_back({text.substr(start), {}});
            break;
        }
        std::size_t end = newline;
        if (end > start && text[end - 1] == '\r')
            --end;
        lines.push_back({text.substr(start, end - start), text.substr(end, newline + 1 - end)});
        start = newline + 1;
    }
    return lines;
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::vector<std::string_view> tokens(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && isBlank(text[at]))
            ++at;
        std::size_t start = at;
        while (at < text.size() && !isBlank(text[at]))
            ++at;
        if (at > start)
            out.push_back(text.substr(start, at - start));
    }
    return out;
}

std::string_view firstToken(std::string_view trimmed) {
    std::size_t space = trimmed.find_first_of(" \t");
    return space == std::string_view::npos ? trimmed : trimmed.substr(0, space);
}

std::string_view afterFirstToken(std::string_view trimmed) {
    std::size_t space = trimmed.find_first_of(" \t");
    return space == std::string_view::npos ? std::string_view() : trim(trimmed.substr(space));
}

bool isNumber(std::string_view text) { return !text.empty() && numberLength(text) == text.size(); }

bool toInteger(std::string_view text, long &value) {
    if (text.empty() || text.size() > 9)
        return false;
    value = 0;
    for (char c : text) {
        if (!isDigit(c))
            return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

// LightWave sometimes drops a line end and glues two statements together
// (`HJointStiffness 50PController 3`): a number followed at once by a keyword.
bool gluedStatement(std::string_view token) {
    std::size_t number = numberLength(token);
    return number > 0 && number < token.size() && token[number] >= 'A' && token[number] <= 'Z';
}

bool isHex8(std::string_view text) {
    if (text.size() != 8)
        return false;
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); });
}

const char *kindWord(Kind kind) {
    switch (kind) {
    case Kind::object: return "object";
    case Kind::bone: return "bone";
    case Kind::light: return "light";
    case Kind::camera: return "camera";
    case Kind::none: break;
    }
    return "scene";
}

// The first hexadecimal digit of an item number names its type.
char typeDigit(Kind kind) {
    switch (kind) {
    case Kind::object: return '1';
    case Kind::light: return '2';
    case Kind::camera: return '3';
    case Kind::bone: return '4';
    case Kind::none: break;
    }
    return '0';
}

const char *motionKeyword(Kind kind) {
    switch (kind) {
    case Kind::object: return "ObjectMotion";
    case Kind::bone: return "BoneMotion";
    case Kind::light: return "LightMotion";
    case Kind::camera: return "CameraMotion";
    case Kind::none: break;
    }
    return "";
}

bool isMotion(std::string_view keyword) {
    return keyword == "ObjectMotion" || keyword == "BoneMotion" || keyword == "LightMotion" ||
           keyword == "CameraMotion";
}

Kind declaredKind(std::string_view keyword) {
    if (keyword == "LoadObjectLayer" || keyword == "LoadObject" || keyword == "AddNullObject")
        return Kind::object;
    if (keyword == "AddBone")
        return Kind::bone;
    if (keyword == "AddLight")
        return Kind::light;
    if (keyword == "AddCamera")
        return Kind::camera;
    return Kind::none;
}

int rankOf(std::string_view keyword) {
    for (const Ranked &ranked : ranks)
        if (keyword == ranked.keyword)
            return ranked.rank;
    return -1;
}

bool isBoneOnly(std::string_view keyword) {
    return std::any_of(std::begin(boneOnly), std::end(boneOnly), [&](const char *word) { return keyword == word; });
}

bool cameWithVersion3(std::string_view keyword) {
    return std::any_of(std::begin(sinceVersion3), std::end(sinceVersion3),
                       [&](const char *word) { return keyword == word; });
}

int valueNumbers(std::string_view keyword) {
    for (const Values &form : valueForms)
        if (keyword == form.keyword)
            return form.numbers;
    return -1;
}

}  // namespace structure
