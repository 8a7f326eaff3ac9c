// The fuzz target of the FBX readers: any bytes are read as an FBX file. A refused
// file must say why and leave nothing behind; a file that reads must give a scene
// that writes as binary 7.4, reads back, and writes the same bytes again, and whose
// ASCII form reads back too.
//
// The libFuzzer target of the FBX import (fuzz_fbx_import.cpp, built with clang when
// TV_FUZZ is on) runs this on every input before importing it; the ordinary test build
// replays the corpus in tests/fbx/data/fuzz_fbx through fuzz_fbx_scene_one.
#include "fuzz_fbx_scene.h"

#include "fbx.h"
#include "tv_assert.h"

namespace {

bool scene_of(const std::string& bytes, fbx::Scene& scene)
{
    fbx::Document document;
    fbx::Error error;
    return fbx::read_document(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), document, error) &&
           fbx::scene_from_document(document, scene, error);
}

std::string written(const fbx::Scene& scene)
{
    fbx::Document document;
    fbx::scene_to_document(scene, document);
    return fbx::write_binary(document);
}

} // namespace

int fuzz_fbx_scene_one(const uint8_t* data, size_t size)
{
    fbx::Document document;
    fbx::Error error;
    if (!fbx::read_document(data, size, document, error)) {
        TV_ASSERT(error.failed() && !error.text.empty(), "a file was refused without a reason");
        TV_ASSERT(document.nodes.empty(), "a refused file left nodes behind");
        return 0;
    }
    fbx::Scene scene;
    if (!fbx::scene_from_document(document, scene, error)) {
        TV_ASSERT(error.failed(), "a scene was refused without a reason");
        TV_ASSERT(scene.root()->child_count() == 0, "a refused scene left nodes behind");
        return 0;
    }
    // The scene's tree is made once and written in both formats.
    fbx::Document tree;
    fbx::scene_to_document(scene, tree);
    const std::string first = fbx::write_binary(tree);
    fbx::Scene again;
    TV_ASSERT(scene_of(first, again), "a written scene does not read back");
    TV_ASSERT(written(again) == first, "a scene read back does not write the same bytes");
    fbx::Scene from_text;
    TV_ASSERT(scene_of(fbx::write_ascii(tree), from_text), "a scene written as text does not read back");
    return 0;
}
