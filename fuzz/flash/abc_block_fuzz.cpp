// Arbitrary ActionScript 3 blocks: read through the DoABC loader of a movie, every method's
// code printed by the debug printer and run with the root clip as this, then the same bytes
// read directly as a block. Every count and index is bounded by the block, so reading,
// printing and running end on any input without a fault.
#include <cstdint>
#include <cstdio>

#include "ScriptFuzz.h"
#include "swfwriter/SwfWriter.h"
#include "vecta/abc/AbcDef.h"
#include "vecta/abc/As3Function.h"
#include "vecta/abc/Disasm.h"
#include "vecta/display/SpriteInstance.h"
#include "vecta/script/interpreter/ASEnvironment.h"

using namespace vecta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 60000)
        return 0;
    // The printer's instruction names go to standard output; keep the run quiet.
    static bool quiet = std::freopen("/dev/null", "w", stdout) != nullptr;
    (void)quiet;
    swfwriter::Bytes block(data, data + size);
    swfwriter::Bytes tags = swfwriter::concat(
        {swfwriter::symbolClass({{0, "Main"}}), swfwriter::doABC(1, "frame1", block), swfwriter::showFrame(), swfwriter::endTag()});
    swfwriter::MovieHeader h;
    h.frameCount = 1;
    playScriptMovie(swfwriter::movie(h, tags, false), 5000, [&](Root* root) {
        abc_def* abc = root->getMovieDefinition() ? root->getMovieDefinition()->getAbc() : nullptr;
        SpriteInstance* clip = root->getRootClip();
        if (!abc || !clip)
            return;
        for (int i = 0; i < abc->getMethodCount(); ++i) {
            as_3_function* method = abc->getMethod(i);
            log_disasm_avm2(method->getCode(), abc);
            ASValue result;
            ASValue self(static_cast<ASObject*>(clip));
            FunctionCall call{&result, clip, self, clip->getEnvironment(), 0, 0, "fuzz"};
            (*method)(call);
        }
        abc->get_class_constructor("Main");
        clearDisasm();
    });
    initMemoryAllocator();
    {
        smart_ptr<abc_def> direct(create<abc_def>(nullptr));
        direct->read(data, static_cast<int>(size), nullptr);
        direct = nullptr;
    }
    closeMemoryAllocator();
    return 0;
}
