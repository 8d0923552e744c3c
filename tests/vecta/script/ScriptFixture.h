#pragma once
// Running assembled action bytes: a player, a plain character as the target (its members are
// the timeline's variables) and its environment. run() executes finished bytes and answers
// the stack; logs are recorded by the host.
#include <string>
#include <vector>

#include "support/VectaHost.h"
#include "swfwriter/As2Assembler.h"
#include "vecta/display/Character.h"
#include "vecta/script/interpreter/ASEnvironment.h"
#include "vecta/script/object/ASFunction.h"
#include "vecta/script/object/ASObject.h"
#include "vecta/script/interpreter/ActionBuffer.h"
#include "vecta/script/Player.h"

namespace vectatest {

class ScriptFixture : public VectaTest {
public:
    // The converted text of a value.
    static std::string text(vecta::ASValue const& v)
    {
        vecta::String buffer;
        return v.toString(buffer).c_str();
    }

protected:
    void SetUp() override
    {
        VectaTest::SetUp();
        player = vecta::create<vecta::Player>();
        target = vecta::create<vecta::Character>(player.get_ptr(), nullptr, -1);
        env = vecta::create<vecta::ASEnvironment>(player.get_ptr());
        env->setTarget(target.get_ptr());
    }
    void TearDown() override
    {
        vecta::ActionLimits::setBudget(vecta::ActionLimits::kDefaultBudget);
        buffers.clear();
        vecta::destroy(env);
        target = nullptr;
        player = nullptr;
        VectaTest::TearDown();
    }

    // Runs the bytes (end action included) as a whole buffer; the buffer stays alive.
    vecta::ActionBuffer* run(swfwriter::Bytes const& code)
    {
        vecta::smart_ptr<vecta::ActionBuffer> buffer(vecta::create<vecta::ActionBuffer>());
        buffer->setBytes(code.data(), static_cast<int>(code.size()));
        buffers.push_back(buffer);
        buffer->execute(env);
        return buffer.get_ptr();
    }
    vecta::ActionBuffer* run(swfwriter::As2Assembler const& a) { return run(a.finish()); }

    vecta::ASValue const& top(int i = 0) { return env->top(i); }
    int depth() const { return env->getStackSize(); }
    vecta::ASValue member(char const* name)
    {
        vecta::ASValue v;
        target->getMember(name, &v);
        return v;
    }
    std::vector<std::string> errors() const
    {
        std::vector<std::string> out;
        for (auto const& l : host.lines) {
            if (l.isError)
                out.push_back(l.text);
        }
        return out;
    }
    bool logged(std::string const& text) const
    {
        for (auto const& l : host.lines) {
            if (l.text.find(text) != std::string::npos)
                return true;
        }
        return false;
    }

    vecta::smart_ptr<vecta::Player> player;
    vecta::smart_ptr<vecta::Character> target;
    vecta::ASEnvironment* env = nullptr;
    std::vector<vecta::smart_ptr<vecta::ActionBuffer>> buffers;
};

} // namespace vectatest
