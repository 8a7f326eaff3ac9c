// Within the FBX layer: a scene's animation curves written as the binary file is
// written, one curve's key lists made at a time, rather than all of them held in
// the tree at once (a take keyed at every frame has tens of megabytes of them).
#pragma once

#include <unordered_map>
#include <vector>

#include "fbx.h"

namespace fbx {

// The AnimationCurve records of a tree whose key lists are left out, and the curve
// each is made from.
struct DeferredCurves {
    std::unordered_map<const Node*, const Curve*> records;
};

// The tree of a scene with its curves' key lists left to `deferred`.
void scene_to_document(const Scene& scene, Document& document, DeferredCurves* deferred);
// The same with the textures' picture files embedded when `embed_media` is on.
void scene_to_document(const Scene& scene, Document& document, DeferredCurves* deferred, bool embed_media);
// A curve's key lists, the last children of its record, in file order.
void curve_key_lists(const Curve& curve, NodeList& lists);
// The binary file of a tree whose deferred records get their key lists as they are written.
std::string write_binary(const Document& document, bool compress, const DeferredCurves* deferred);

} // namespace fbx
