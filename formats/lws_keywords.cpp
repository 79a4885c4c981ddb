// The scene keywords the reader knows, one row each: the name, what its line
// is, and for a bone's statements the keyword slot its line fills. A new
// keyword is one row here (and, for a bone's, its slot in LwsBoneKeyword).
#include <algorithm>
#include <array>
#include <iterator>

#include "formats/lws_reader.h"
#include "formats/lws_words.h"

namespace lws {

namespace {

constexpr Keyword keywords[] = {
    {"AddBone", stAddBone, lwsAddBone},
    {"AddCamera", stAddCamera},
    {"AddLight", stAddLight},
    {"AddNullObject", stAddNullObject},
    {"BoneMotion", stBoneMotion},
    {"CameraMotion", stCameraMotion},
    {"CameraName", stCameraName},
    {"Channel", stChannel},
    {"CurrentFrame", stCurrentFrame},
    {"CurrentObject", stCurrentObject},
    {"FirstFrame", stFirstFrame},
    {"FramesPerSecond", stFramesPerSecond},
    {"LightMotion", stLightMotion},
    {"LightName", stLightName},
    {"LoadObject", stLoadObject},
    {"LoadObjectLayer", stLoadObjectLayer},
    {"ObjectMotion", stObjectMotion},
    {"ParentItem", stParentItem},
    {"ParentObject", stParentObject},
    {"PivotPosition", stPivotPosition},
    {"PivotRotation", stPivotRotation},
    {"ShowCamera", stShowCamera},
    {"UseBonesFrom", stUseBonesFrom},
    // A bone's statements, in the order LightWave writes them: a line the
    // bone lacks goes after the last of those before it.
    {"BoneName", stBoneSetting, lwsBoneName},
    {"ShowBone", stBoneSetting, lwsShowBone},
    {"ItemLock", stBoneSetting, lwsItemLock},
    {"SchematicPosition", stBoneSetting, lwsSchematicPosition},
    {"BoneActive", stBoneSetting, lwsBoneActive},
    {"BoneRestPosition", stBoneSetting, lwsBoneRestPosition},
    {"BoneRestDirection", stBoneSetting, lwsBoneRestDirection},
    {"BoneRestLength", stBoneSetting, lwsBoneRestLength},
    {"BoneWeightMapName", stBoneSetting, lwsBoneWeightMapName},
    {"BoneWeightMapOnly", stBoneSetting, lwsBoneWeightMapOnly},
    {"BoneNormalization", stBoneSetting, lwsBoneNormalization},
    {"NumChannels", stNumChannels},
    {"EndBehavior", stEndBehavior},
    {"Pre/PostBehavior", stPrePostBehavior},
    // The order real files show after an item's motion: locks, controllers
    // and limits, then (version 8) the IK blend and path-align settings, then
    // PivotPosition and PivotRotation, then ParentItem and the rest.
    {"LockedChannels", stBeforePivot},
    {"HController", stBeforePivot},
    {"PController", stBeforePivot},
    {"BController", stBeforePivot},
    {"HLimits", stBeforePivot},
    {"PLimits", stBeforePivot},
    {"BLimits", stBeforePivot},
    {"IKInitCustomFrame", stBeforePivot},
    {"GoalStrength", stBeforePivot},
    {"IKFKBlending", stBeforePivot},
    {"IKSoftMin", stBeforePivot},
    {"IKSoftMax", stBeforePivot},
    {"CtrlPosItemBlend", stBeforePivot},
    {"CtrlRotItemBlend", stBeforePivot},
    {"CtrlScaleItemBlend", stBeforePivot},
    {"PathAlignLookAhead", stBeforePivot},
    {"PathAlignMaxLookSteps", stBeforePivot},
    {"PathAlignReliableDist", stBeforePivot},
};

// Every bone slot but AddBone's (its declaration) is filled by one row.
constexpr bool everySlotFilled() {
    for (int slot = lwsAddBone; slot < lwsBoneKeywordCount; ++slot)
        if (std::count_if(std::begin(keywords), std::end(keywords),
                          [&](const Keyword &row) { return row.boneSlot == slot; }) != 1)
            return false;
    return true;
}
static_assert(everySlotFilled());

// The names by length, and where the names of each length start: a keyword
// is compared with the few names of its own length.
constexpr std::size_t longestStatement = 21;
constexpr auto keywordsByLength = [] {
    std::array<Keyword, std::size(keywords)> sorted{};
    std::copy(std::begin(keywords), std::end(keywords), sorted.begin());
    std::sort(sorted.begin(), sorted.end(),
              [](const Keyword &a, const Keyword &b) { return a.name.size() < b.name.size(); });
    return sorted;
}();
constexpr auto keywordsOfLength = [] {
    std::array<std::size_t, longestStatement + 2> first{};
    for (std::size_t length = 0; length < first.size(); ++length)
        first[length] =
            static_cast<std::size_t>(std::find_if(keywordsByLength.begin(), keywordsByLength.end(),
                                                  [&](const Keyword &entry) { return entry.name.size() >= length; }) -
                                     keywordsByLength.begin());
    return first;
}();
static_assert(keywordsByLength.back().name.size() == longestStatement);

}  // namespace

Keyword keywordOf(std::string_view keyword) {
    if (keyword.size() > longestStatement)
        return {};
    for (std::size_t i = keywordsOfLength[keyword.size()]; i < keywordsOfLength[keyword.size() + 1]; ++i) {
        const Keyword &entry = keywordsByLength[i];
        if (entry.name[0] == keyword[0] && entry.name == keyword)
            return entry;
    }
    return {};
}

namespace {

// What each character is to a keyword after its capital: part of it (letters,
// digits, '_' and '/'), its end (a blank) or neither. Looked up, as every
// statement line passes through here.
enum KeywordCharacter : unsigned char { notInKeyword, inKeyword, endsKeyword };
struct KeywordCharacters {
    KeywordCharacter of[256] = {};
    constexpr KeywordCharacters() {
        for (int c = 0; c < 256; ++c)
            of[c] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '/'
                        ? inKeyword
                    : c == ' ' || c == '\t' ? endsKeyword
                                            : notInKeyword;
    }
};
constexpr KeywordCharacters keywordCharacters;

}  // namespace

std::size_t statementKeyword(std::string_view trimmed) {
    std::size_t i = 0;
    if (trimmed.size() >= 2 && trimmed[0] == '/' && trimmed[1] == '/') {
        // A comment's first word runs to a blank, whatever it holds.
        while (i < trimmed.size() && keywordCharacters.of[static_cast<unsigned char>(trimmed[i])] != endsKeyword)
            ++i;
        return i;
    }
    if (trimmed.empty() || trimmed[0] < 'A' || trimmed[0] > 'Z')
        return 0;
    for (; i < trimmed.size(); ++i) {
        KeywordCharacter kind = keywordCharacters.of[static_cast<unsigned char>(trimmed[i])];
        if (kind == endsKeyword)
            return i;
        if (kind == notInKeyword)
            return 0;
    }
    return i;
}

}  // namespace lws
