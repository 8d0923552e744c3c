#pragma once
// Playing generated movies: a movie root over a loaded definition, and a script runner that
// stands in for the script engine. It understands the few actions the fixtures use (a pushed
// string is logged, GotoFrame, GotoLabel, Play, Stop) and logs every event as
// "<name>:<handler>".
#include <string>
#include <vector>

#include "../swf/MovieFixture.h"
#include "vecta/core/Rect.h"
#include "vecta/display/Root.h"
#include "vecta/display/SpriteInstance.h"
#include "vecta/script/interpreter/ActionBuffer.h"

namespace vectatest {

class ScriptLog : public vecta::Player::ScriptRunner {
public:
    std::vector<std::string> log;
    int actionsRun = 0;

    void execute(vecta::ActionBuffer* actions, vecta::Character* target) override
    {
        ++actionsRun;
        std::uint8_t const* d = actions->data();
        int n = actions->getLength();
        for (int i = 0; i < n && d[i] != 0;) {
            int code = d[i];
            int length = 0;
            std::uint8_t const* payload = d + i + 1;
            if (code >= 0x80) {
                if (i + 3 > n)
                    break;
                length = d[i + 1] | d[i + 2] << 8;
                payload = d + i + 3;
                i += 3 + length;
            } else {
                i += 1;
            }
            switch (code) {
            case 0x96:
                log.push_back(reinterpret_cast<char const*>(payload + 1));
                break;
            case 0x81:
                target->gotoFrame(payload[0] | payload[1] << 8);
                break;
            case 0x8C:
                target->gotoLabeledFrame(vecta::StringI(reinterpret_cast<char const*>(payload)));
                break;
            case 0x06:
                target->setPlayState(vecta::Character::kPlaying);
                break;
            case 0x07:
                target->setPlayState(vecta::Character::kStopped);
                break;
            default:
                break;
            }
        }
    }
    void callMethod(vecta::Character* target, char const* name, vecta::ASValue const*, int count) override
    {
        log.push_back(std::string("call ") + target->getName().c_str() + "." + name +
                      (count ? "(" + std::to_string(count) + ")" : std::string()));
    }
    void onEvent(vecta::Character* target, vecta::EventId const& id) override
    {
        std::string name = target->getName().isEmpty() ? "root" : target->getName().c_str();
        log.push_back(name + ":" + id.getFunctionName());
    }
    // The entries without the events of the given handler (construct and kill focus clutter).
    std::vector<std::string> without(std::vector<std::string> const& handlers) const
    {
        std::vector<std::string> out;
        for (auto const& l : log) {
            bool drop = false;
            for (auto const& h : handlers)
                drop = drop || (l.size() > h.size() && l.compare(l.size() - h.size(), h.size(), h) == 0);
            if (!drop)
                out.push_back(l);
        }
        return out;
    }
};

// A square of side 200 twips at the origin that hit-tests by its box and counts its draws.
class SquareDef : public vecta::CharacterDef {
public:
    using CharacterDef::CharacterDef;
    void getBound(vecta::Rect* r) override
    {
        r->x_min = 0;
        r->x_max = 200;
        r->y_min = 0;
        r->y_max = 200;
    }
    bool pointTestLocal(float x, float y) override { return x >= 0 && x <= 200 && y >= 0 && y <= 200; }
    void display(vecta::Character*) override { ++displays; }
    int displays = 0;
};

class ClipFixture : public MovieFixture {
protected:
    void SetUp() override
    {
        MovieFixture::SetUp();
        player->setScriptRunner(&script);
    }
    void TearDown() override
    {
        root = nullptr;
        movie = nullptr;
        extraDefinitions.clear();
        if (player)
            player->setScriptRunner(nullptr);
        MovieFixture::TearDown();
    }

    // Loads the movie and makes its root (frame 0 built, nothing advanced).
    vecta::Root* play(swfwriter::Bytes const& tags, std::uint16_t frameCount, float fps = 24.0f,
                      swfwriter::Rect frame = {0, 11000, 0, 8000})
    {
        swfwriter::MovieHeader h;
        h.frameCount = frameCount;
        h.frameRate = static_cast<std::uint16_t>(fps * 256.0f);
        h.frame = frame;
        bytes = swfwriter::movie(h, tags, false);
        movie = load(bytes);
        for (auto const& [id, def] : extraDefinitions)
            movie->addCharacter(id, def.get_ptr());
        root = vecta::Root::create(player.get_ptr(), movie.get_ptr());
        return root.get_ptr();
    }
    vecta::SpriteInstance* clip() const { return root->getRootClip(); }
    // One frame of the root's rate.
    void step() { root->advance(root->getFrameInterval(), false); }

    // Actions of one DoAction: the records, then the end action.
    static swfwriter::Bytes actions(std::vector<swfwriter::Bytes> records)
    {
        records.push_back(swfwriter::Bytes{0});
        return swfwriter::doAction(swfwriter::concat(records));
    }
    static swfwriter::Bytes say(std::string const& text) { return actions({swfwriter::actionPushString(text)}); }

    // Definitions put into the dictionary before the root is made (the shape readers belong to
    // the renderer, so shapes that hit-test are made by the test).
    std::vector<std::pair<int, vecta::smart_ptr<vecta::CharacterDef>>> extraDefinitions;
    ScriptLog script;
    swfwriter::Bytes bytes;
    vecta::smart_ptr<vecta::MovieDefImpl> movie;
    vecta::smart_ptr<vecta::Root> root;
};

} // namespace vectatest
