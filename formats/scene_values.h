// The small values a scene's items are made of: a vector of three numbers and
// the item types, numbered as Layout numbers them (an object 0, a light 1, a
// camera 2, a bone 3), so that a type read from a file is the type the host
// reports for the same item.
#pragma once

struct LwsVector {
    double x = 0, y = 0, z = 0;
    bool operator==(const LwsVector &) const = default;
};

enum LwsItemType : int { lwsObject = 0, lwsLight = 1, lwsCamera = 2, lwsBone = 3 };
