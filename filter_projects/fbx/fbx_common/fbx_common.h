// The FBX functions both FBX plug-ins share: making and ending the FBX manager and its
// scene, loading a file into a scene, saving a scene to a file, and the user properties
// by which we mark the skeletons, figures and joints we write. Everything works on the
// FBX layer (namespace fbx). Console lines go to the host's log through the bound
// em_debug_printf; nothing here posts to the host's error stack except a manager that
// cannot be made. Main thread only; each caller owns its manager and scene.
#pragma once

#include <cstdint>

#include "fbx.h"

// The node properties we write and read.
#define FBC_FBX_JOINT_ID_PROPERTY "Orvanta.Joint_Id"           // integer: the joint's index
#define FBC_FBX_SKELETON_NAME_PROPERTY "Orvanta.Skeleton_Name" // string: the figure's skeleton
#define FBC_FBX_FIGURE_NAME_PROPERTY "Orvanta.Figure_Name"     // string: the figure's name

// The caller's buffer for a string property: 255 characters and the terminator.
constexpr int32_t FBC_FBX_PROPERTY_STRING_SIZE = 256;

// Makes a manager and an empty scene in it. On failure both are null, the reason is
// logged, the memory error is on the host's error stack, and the answer is false.
bool InitializeSdkObjects(fbx::Manager*& manager, fbx::Scene*& scene);

// Ends the manager and everything it made (its scenes among them). Null is ignored.
void DestroySdkObjects(fbx::Manager* manager);

// Puts the host's memory error on its error stack: what a plug-in
// answers when it ran out of memory and gave up.
void MemoryFullReport();

// Reads the file into the scene with every load option on, the reader chosen by the
// file's first bytes (the native reader when they say nothing). Logs the versions and
// the takes; a file that needs a password fails. True when the scene was read.
bool LoadScene(fbx::Manager* manager, fbx::Scene* scene, const char* path);

// Writes the scene to the file with the writer of that number. A number out of range
// takes the native writer, or, when media are not embedded, the first FBX writer whose
// description says "ascii". The old file stays whole when the save fails.
bool SaveScene(fbx::Manager* manager, const fbx::Scene* scene, const char* path, int32_t writer_format,
               bool embed_media);

// Finds or makes the node's user property of that name, as a string or an integer,
// and sets it. A null node or name does nothing.
void fbc_fbx_node_property_string_set(fbx::SceneNode* node, const char* name, const char* value);
void fbc_fbx_node_property_long_set(fbx::SceneNode* node, const char* name, int32_t value);

// Reads the node's property of that name. The string goes into a buffer of
// FBC_FBX_PROPERTY_STRING_SIZE characters, cut at 255 and terminated. False, with the
// buffer or value untouched, when the node lacks the property or it holds another kind
// (or, for the integer, a number outside 32 bits).
bool fbc_fbx_node_property_string_get(const fbx::SceneNode* node, const char* name, char* buffer);
bool fbc_fbx_node_property_long_get_f(const fbx::SceneNode* node, const char* name, int32_t* value);
