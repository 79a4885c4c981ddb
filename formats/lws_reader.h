// The scene reader's parts (lws_read.cpp reads the statements): the keywords
// it knows, the text split into lines, and the references resolved once the
// whole file is read.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "formats/lws_scene.h"

namespace lws {

// What the reader does with a keyword's line; any keyword it does not know is
// read past (stOther).
enum Statement : int {
    stOther,
    stAddBone,
    stAddCamera,
    stAddLight,
    stAddNullObject,
    stBoneMotion,
    stBoneSetting,  // a bone's own statement: the line fills the bone's keyword slot
    stCameraMotion,
    stCameraName,
    stChannel,
    stCurrentFrame,
    stCurrentObject,
    stFirstFrame,
    stFramesPerSecond,
    stLightMotion,
    stLightName,
    stLoadObject,
    stLoadObjectLayer,
    stObjectMotion,
    stParentItem,
    stParentObject,
    stPivotPosition,
    stPivotRotation,
    stShowCamera,
    stUseBonesFrom,
    stNumChannels,
    stEndBehavior,      // the end of the old motion layout, version 1
    stPrePostBehavior,  // the same in version 2
    stBeforePivot,      // an item statement LightWave writes between the motion and PivotRotation
};

// One keyword the reader knows: its name, what its line is, and for a bone's
// statements the slot of LwsItem::keywordLines its line fills (-1 for none).
struct Keyword {
    std::string_view name;
    Statement kind = stOther;
    int boneSlot = -1;
};

// The keyword's entry; kind stOther for one the reader does not know.
Keyword keywordOf(std::string_view keyword);

// A statement starts with a keyword: a capital letter, then letters, digits,
// '_' or '/' (Pre/PostBehavior), up to a blank or the line's end. Comments
// ("// ...") count as statements too; anything else is no statement. The
// keyword's length, 0 for no statement (a comment's keyword is its "//" and
// what follows up to a blank).
std::size_t statementKeyword(std::string_view trimmed);

// Where each line of the scene's text starts, and the line end most use.
void splitLines(LwsScene &scene);

// Room for one more entry in a list that fills as the text is read, read of
// total bytes so far. Grown by doubling, a large scene's list would be copied
// a score of times and, at each copy, held twice; so past its first entries it
// grows to what the whole text will likely hold (the entries so far, scaled by
// the text still to read), and by a quarter when the text holds more than
// that.
template <typename T>
void makeRoom(std::vector<T> &list, std::size_t read, std::size_t total) {
    std::size_t size = list.size();
    if (size < list.capacity())
        return;
    std::size_t room = size < 256 || read == 0
                           ? std::max<std::size_t>(2 * size, 16)
                           : static_cast<std::size_t>(static_cast<double>(size) * static_cast<double>(total) /
                                                      static_cast<double>(read) * 1.03) +
                                 16;
    list.reserve(std::max(room, size + size / 4 + 16));
}

// A list's room beyond what it holds given back, when that is worth a copy.
template <typename T>
void trimRoom(std::vector<T> &list) {
    if (list.capacity() - list.size() > list.size() / 8)
        list.shrink_to_fit();
}

// Once every item is read: each item's parent from its ParentItem or
// ParentObject, a loop of parents refused, each object's UseBonesFrom, the
// notes on bones without BoneActive. False with error set on a reference to
// no item or a loop.
bool resolveScene(LwsScene &scene, std::string &error);

}  // namespace lws
