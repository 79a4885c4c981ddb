// The scene reader's parts (lws_read.cpp reads the statements): the keywords
// it knows, the text split into lines, and the references resolved once the
// whole file is read.
#pragma once

#include <string>
#include <string_view>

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
// ("// ...") count as statements too; anything else is no statement.
bool isStatement(std::string_view trimmed);

// Where each line of the scene's text starts, and the line end most use.
void splitLines(LwsScene &scene);

// Once every item is read: each item's parent from its ParentItem or
// ParentObject, a loop of parents refused, each object's UseBonesFrom, the
// notes on bones without BoneActive. False with error set on a reference to
// no item or a loop.
bool resolveScene(LwsScene &scene, std::string &error);

}  // namespace lws
