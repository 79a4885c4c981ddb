// A large rig as LightWave writes it (LWSC 5): objects with chains of bones,
// each bone with its settings and nine single-key channels, about 70 lines and
// 850 bytes a bone. The scene benchmarks read it from memory; make-rig-scene
// writes it to a file for timing the tool end to end.
#pragma once

#include <string>

// The lines before the first object.
void appendRigHeader(std::string &text);
// Object number o (counted from 0) with its chain of bones.
void appendRigObject(std::string &text, int o, int bonesPerObject);
// The light, the camera and the current object after the last object.
void appendRigTrailer(std::string &text);
// The three in one text.
std::string generatedRig(int objects, int bonesPerObject);
