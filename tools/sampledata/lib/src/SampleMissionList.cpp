/*
 * Appends bytecode to the menu's script that sets a startRow1 function on `this`, which calls
 * NativeLoadLevel with kMissionFirstRow, then makes btn_mission1 use that method in place of its
 * command.
 */
#include "vntools/SampleMissionList.h"

#include "swfwriter/As2Assembler.h"

#include <string>

namespace vntools::sample {

void AddMissionRowStarts(MenuScreen& missions)
{
    using A = swfwriter::As2Assembler;
    A a;
    a.pushString("this").op(A::kGetVariable).pushString("startRow1");
    a.defineFunction("", {});
    a.callFunction("NativeLoadLevel", {swfwriter::PushItem::int32(kMissionFirstRow)}).op(A::kPop);
    a.endFunction();
    a.op(A::kSetMember);
    swfwriter::Bytes const b = a.finish();
    std::string script(b.begin(), b.end());
    // A zero byte ends an ActionScript 2 action list, so actions appended after it would not run.
    if (!missions.script.empty() && missions.script.back() == '\0')
        missions.script.pop_back();
    missions.script += script;
    for (MenuButton& button : missions.buttons)
        if (button.name == "btn_mission1") {
            button.command.clear();
            button.argument.clear();
            button.method = "startRow1";
        }
}

} // namespace vntools::sample
