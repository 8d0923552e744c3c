#pragma once
// The SetBackgroundColor record: the colour read from the tag, with the alpha of the clip it
// runs on taken at every execution.
#include "vecta/core/Color.h"
#include "vecta/script/interpreter/ExecuteTag.h"

namespace vecta {

class MovieDefinitionSub;
class Stream;

class SetBackgroundColor : public ExecuteTag {
public:
    void execute(Character* character) override { executeState(character); }
    void executeState(Character* character) override;
    Color const& getColor() const { return mColor; }

    Color mColor{255, 255, 255, 255};
};

void set_background_color_loader(Stream* in, int code, MovieDefinitionSub* target);

} // namespace vecta
