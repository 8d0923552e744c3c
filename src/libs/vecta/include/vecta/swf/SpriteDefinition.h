#pragma once
// A DefineSprite's own timeline: its frame records and frame labels. It shares its movie's
// dictionary: lookups pass to the movie, and the definitions only a movie may hold are refused
// with a message. A sprite without a movie (an empty clip made by script) has one frame holding
// one record that does nothing.
#include "vecta/core/Hash.h"
#include "vecta/core/String.h"
#include "vecta/swf/MovieDefinitionSub.h"

namespace vecta {

class SpriteDefinition : public MovieDefinitionSub {
public:
    static constexpr int kClassId = 11;

    SpriteDefinition(Player* player, MovieDefinitionSub* movie);
    ~SpriteDefinition() override;

    bool is(int classId) const override { return classId == kClassId || MovieDefinitionSub::is(classId); }

    // A movie clip made by the player (null when the player is gone or makes no clips).
    Character* createCharacterInstance(Character* parent, int id) override;

    // Reads the DefineSprite body after its id, up to the end of the open tag.
    void read(Stream* in);
    MovieDefinitionSub* getMovie() const { return mMovie; }

    int getVersion() const override { return mMovie ? mMovie->getVersion() : 0; }
    float getWidthPixels() const override { return 1.0f; }
    float getHeightPixels() const override { return 1.0f; }
    float getFrameRate() const override { return mMovie ? mMovie->getFrameRate() : 0.0f; }
    void visitImportedMovies(ImportVisitor*) override {}
    int getBitmapInfoCount() const override { return 0; }
    BitmapInfo* getBitmapInfo(int) const override { return nullptr; }
    array<ExecuteTag*> const* getInitActions(int) const override { return nullptr; }
    CharacterDef* getExportedResource(String const& name) const override;
    CharacterDef* getCharacterDef(int id) const override;
    void addSymbolClass(int, String const&) override {}
    void addScene(int, String const&) override {}
    void addFrameLabel(int, String const&) override {}
    void addABC(String const&, abc_def*) override {}
    void addCharacter(int id, CharacterDef* definition) override;
    void addFont(int id, Font* font) override;
    Font* getFont(int id) const override;
    void addExecuteTag(ExecuteTag* tag) override;
    void addInitAction(int spriteId, ExecuteTag* tag) override;
    bool hasInitActions() const override { return false; }
    void addFrameName(char const* label) override;
    BitmapCharacterDef* getBitmapCharacter(int id) const override;
    void addBitmapCharacter(int id, BitmapCharacterDef* bitmap) override;
    SoundSample* getSoundSample(int id) const override;
    void addSoundSample(int id, SoundSample* sample) override;
    void exportResource(String const& name, CharacterDef* definition) override;
    void addImport(String const&, int, String const&) override {}
    void addBitmapInfo(BitmapInfo*) override {}
    int getCreateBitmaps() const override { return 0; }
    int getCreateFontShapes() const override { return 0; }

private:
    MovieDefinitionSub* mMovie;
};

} // namespace vecta
