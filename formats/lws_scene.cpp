// LwsScene: the scene model's own questions: items by number and path, and
// the pose a channel gives at the scene's current frame.
#include "formats/lws_scene.h"

#include <cmath>

#include "formats/lws_words.h"

// Counts by a linear pass over every item; an unknown type gives 0.
int LwsScene::count(int type) const {
    int n = 0;
    for (const LwsItem &item : items)
        n += item.type == type ? 1 : 0;
    return n;
}

int LwsScene::indexOfNumber(std::uint32_t number) const {
    auto found = byNumber.find(number);
    return found != byNumber.end() ? found->second : -1;
}

// The index must be a valid item index. A bone with an owning object is named from it, for example
// "Rig/Spine"; a bone without one gets only its own name.
std::string LwsScene::pathOf(int index) const {
    const LwsItem &item = items[static_cast<std::size_t>(index)];
    if (item.type == lwsBone && item.object >= 0)
        return items[static_cast<std::size_t>(item.object)].name + "/" + item.name;
    return item.name;
}

LwsPoseValue LwsScene::poseValue(const LwsItem &item, int channel) const {
    LwsPoseValue pose;
    const LwsChannel &data = item.channels[channel];
    static const char *const channelNames[] = {"X", "Y", "Z", "heading", "pitch", "bank"};
    auto name = [&] { return std::string("its ") + channelNames[channel] + " channel"; };
    // An unreadable key line is reported before the key count is checked, so a channel whose only
    // key failed to read names that line rather than saying it has no key.
    if (data.present() && data.unreadKeyLine >= 0) {
        pose.why = name() + "'s key on line " + std::to_string(data.unreadKeyLine + 1) +
                   " cannot be read (it needs a number for its value and its time): correct that line";
        return pose;
    }
    if (!data.present() || data.keyCount == 0) {
        pose.why = name() + (data.present() ? " has no key" : " is missing");
        return pose;
    }
    const LwsKey *chosen = nullptr;
    const LwsKey *first = keysOf(data);
    // A lone key gives the value at any frame, whatever its time.
    if (data.keyCount == 1) {
        chosen = first;
    } else {
        for (const LwsKey *key = first; key != first + data.keyCount; ++key) {
            // Version 1 times are frame numbers; later times are seconds, so 0.5 s at 30 fps is
            // frame 15.
            double frame = version <= 1 ? key->time : key->time * framesPerSecond;
            // Within a thousandth of a frame counts as on the frame; if several keys match, the
            // last one wins.
            if (std::fabs(frame - currentFrame) < 1e-3)
                chosen = key;
        }
    }
    if (chosen == nullptr) {
        pose.why = name() + " has " + std::to_string(data.keyCount) + " keys and none at the current frame " +
                   lws::formatNumber(currentFrame) + "; the value between keys is not read";
        return pose;
    }
    pose.exact = true;
    pose.value = chosen->value;
    pose.field = chosen->valueField;
    return pose;
}

bool poseIsExact(const LwsScene &scene, const LwsItem &item, bool position, bool rotation, std::string *why) {
    // Channels 0-2 are position and 3-5 rotation: position only visits 0-2, rotation only 3-5, and
    // neither visits nothing and returns true.
    for (int channel = position ? 0 : 3; channel < (rotation ? 6 : 3); ++channel) {
        LwsPoseValue value = scene.poseValue(item, channel);
        if (!value.exact) {
            if (why != nullptr)
                *why = value.why;
            return false;
        }
    }
    return true;
}
