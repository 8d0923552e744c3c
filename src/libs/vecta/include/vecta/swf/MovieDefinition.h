#pragma once
// The operations shared by movie and sprite definitions. Tag loaders reach the definition they
// load into only through these, so a movie and a sprite are interchangeable as targets.
#include "vecta/core/Array.h"
#include "vecta/swf/CharacterDef.h"

namespace vecta {

class BitmapCharacterDef;
class abc_def;
class BitmapInfo;
class ExecuteTag;
class Font;
class SoundSample;
class String;
class StringI;

class MovieDefinition : public CharacterDef {
public:
    class ImportVisitor {
    public:
        virtual ~ImportVisitor() = default;
        virtual void visit(char const* sourceUrl) = 0;
    };

    using CharacterDef::CharacterDef;

    virtual int getVersion() const = 0;
    virtual float getWidthPixels() const = 0;
    virtual float getHeightPixels() const = 0;
    virtual int getFrameCount() const = 0;
    virtual float getFrameRate() const = 0;
    virtual void visitImportedMovies(ImportVisitor* visitor) = 0;
    virtual int getBitmapInfoCount() const = 0;
    virtual BitmapInfo* getBitmapInfo(int index) const = 0;
    // A frame's records, or null for a frame outside the timeline.
    virtual array<ExecuteTag*> const* getPlaylist(int frame) const = 0;
    virtual array<ExecuteTag*> const* getInitActions(int frame) const = 0;
    virtual CharacterDef* getExportedResource(String const& name) const = 0;
    virtual CharacterDef* getCharacterDef(int id) const = 0;
    virtual bool getLabeledFrame(StringI const& label, int* frame) const = 0;
    virtual void addSymbolClass(int id, String const& className) = 0;
    virtual void addScene(int frame, String const& name) = 0;
    virtual void addFrameLabel(int frame, String const& label) = 0;
    // The movie keeps one ActionScript 3 block; a later one replaces it.
    virtual void addABC(String const& name, abc_def* block) = 0;
    virtual void addCharacter(int id, CharacterDef* definition) = 0;
    virtual void addFont(int id, Font* font) = 0;
    virtual Font* getFont(int id) const = 0;
    // The definition takes the record, also when it refuses it (the record is then destroyed).
    virtual void addExecuteTag(ExecuteTag* tag) = 0;
    virtual void addInitAction(int spriteId, ExecuteTag* tag) = 0;
    virtual bool hasInitActions() const = 0;
    virtual void addFrameName(char const* label) = 0;
    virtual BitmapCharacterDef* getBitmapCharacter(int id) const = 0;
    virtual void addBitmapCharacter(int id, BitmapCharacterDef* bitmap) = 0;
    virtual SoundSample* getSoundSample(int id) const = 0;
    virtual void addSoundSample(int id, SoundSample* sample) = 0;
    virtual void exportResource(String const& name, CharacterDef* definition) = 0;
    virtual void addImport(String const& sourceUrl, int id, String const& symbol) = 0;
    virtual void addBitmapInfo(BitmapInfo* info) = 0;
    // 0: bitmaps are decoded; anything else: empty bitmaps of the stated size.
    virtual int getCreateBitmaps() const = 0;
    virtual int getCreateFontShapes() const = 0;
    virtual bool isMultiThread() const = 0;
};

} // namespace vecta
