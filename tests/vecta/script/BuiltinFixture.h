#pragma once
// Calling built-in natives directly (arguments on the fixture's environment, last pushed
// first) and through assembled scripts. The method maps are process-wide: each test starts
// and ends with them freshly cleared, so natives registered by one test never reach another.
#include <initializer_list>
#include <vector>

#include "ScriptFixture.h"
#include "vecta/script/builtins/ASArray.h"
#include "vecta/script/object/ASMethodMap.h"

namespace vectatest {

class BuiltinFixture : public ScriptFixture {
protected:
    void SetUp() override
    {
        vecta::clearStandardMethodMap();
        ScriptFixture::SetUp();
    }
    void TearDown() override
    {
        arrays.clear();
        ScriptFixture::TearDown();
        vecta::clearStandardMethodMap();
    }

    vecta::ASValue call(vecta::NativeFunction fn, vecta::ASValue const& thisValue,
                        std::vector<vecta::ASValue> const& args = {})
    {
        int size = env->getStackSize();
        for (auto it = args.rbegin(); it != args.rend(); ++it)
            env->push(*it);
        vecta::ASValue result;
        vecta::FunctionCall c{&result, thisValue.toObject(), thisValue, env, static_cast<int>(args.size()),
                              env->getStackSize() - 1, "test"};
        fn(c);
        env->setStackSize(size);
        return result;
    }
    // A call without an object.
    vecta::ASValue invoke(vecta::NativeFunction fn, std::vector<vecta::ASValue> const& args = {})
    {
        return call(fn, vecta::ASValue::null(), args);
    }

    // A member of a value through its kind's lookup, properties read through their getter.
    vecta::ASValue memberOf(vecta::ASValue const& v, char const* name)
    {
        vecta::ASValue found;
        if (!v.getMember(name, &found))
            return vecta::ASValue();
        if (!found.isProperty())
            return found;
        vecta::ASValue out;
        if (v.isObject())
            found.getProperty(&out);
        else
            found.getProperty(v, &out);
        return out;
    }
    // Calls a method found through the value's lookup, as the call-method action does.
    vecta::ASValue callMethod(vecta::ASValue const& v, char const* name, std::vector<vecta::ASValue> const& args = {})
    {
        vecta::ASValue m;
        if (!v.getMember(name, &m) || !m.isFunction()) {
            ADD_FAILURE() << "no method " << name;
            return vecta::ASValue();
        }
        int size = env->getStackSize();
        for (auto it = args.rbegin(); it != args.rend(); ++it)
            env->push(*it);
        vecta::ASValue r = vecta::call_method(m, env, v, static_cast<int>(args.size()), env->getStackSize() - 1, name);
        env->setStackSize(size);
        return r;
    }

    vecta::ASArray* newArray(std::initializer_list<vecta::ASValue> items)
    {
        auto* a = vecta::create<vecta::ASArray>(player.get_ptr());
        for (auto const& v : items)
            a->push(v);
        arrays.push_back(a);
        return a;
    }
    // The converted texts of the elements, joined by "|".
    static std::string texts(vecta::ASValue const& v)
    {
        auto* a = vecta::castTo<vecta::ASArray>(v.toObject());
        if (!a)
            return "<no array>";
        std::string out;
        for (int i = 0; i < a->size(); ++i)
            out += (i ? "|" : "") + (a->at(i).isUndefined() ? std::string("undefined") : text(a->at(i)));
        return out;
    }
    vecta::ASValue global(char const* name)
    {
        vecta::ASValue v;
        player->getGlobal()->getMember(name, &v);
        return v;
    }

    std::vector<vecta::smart_ptr<vecta::ASArray>> arrays;
};

} // namespace vectatest
