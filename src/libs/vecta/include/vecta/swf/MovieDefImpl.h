#pragma once
// A loaded SWF file: header values, the frame records and init actions of every frame, and the
// dictionary of everything the file defines (characters, fonts, bitmaps, sounds, labels,
// exports, imports). read() loads the whole file before it returns; afterwards the definition
// is only read. A file that is not a SWF movie loads nothing and read() answers false.
#include <cstdint>

#include "vecta/core/Hash.h"
#include "vecta/core/Rect.h"
#include "vecta/core/String.h"
#include "vecta/swf/MovieDefinitionSub.h"

namespace vecta {

class File;

struct ImportInfo {
    String sourceUrl;
    int characterId = 0;
    String symbol;
};

class MovieDefImpl : public MovieDefinitionSub {
public:
    static constexpr int kClassId = 8;

    MovieDefImpl(Player* player, int createBitmaps = 0, int createFontShapes = 0);
    ~MovieDefImpl() override;

    bool is(int classId) const override { return classId == kClassId || MovieDefinitionSub::is(classId); }

    // Takes the file (closed and released before returning) and reads the whole movie.
    bool read(File* input);
    void read_tags();

    int getVersion() const override { return mVersion; }
    float getWidthPixels() const override;
    float getHeightPixels() const override;
    float getFrameRate() const override { return mFrameRate; }
    void setFrameRate(float rate) { mFrameRate = rate; }
    Rect const& getFrameSize() const { return mFrameSize; }
    std::uint32_t getFileBytes() const { return mFileBytes; }
    std::uint32_t getLoadedBytes() const { return mLoadedBytes; }
    int getSerialNumber() const { return mSerialNumber; }
    std::uint8_t const* getDebugId() const { return mDebugId; }
    void setDebugId(std::uint8_t const id[16]);

    void visitImportedMovies(ImportVisitor* visitor) override;
    int getBitmapInfoCount() const override { return mBitmapInfos.size(); }
    BitmapInfo* getBitmapInfo(int index) const override;
    array<ExecuteTag*> const* getInitActions(int frame) const override;
    CharacterDef* getExportedResource(String const& name) const override;
    CharacterDef* getCharacterDef(int id) const override;
    void addSymbolClass(int id, String const& className) override;
    void addScene(int frame, String const& name) override;
    void addFrameLabel(int frame, String const& label) override;
    void addABC(String const& name, abc_def* block) override;
    ASObject* instanciateClass(Character* character) const override;
    void addCharacter(int id, CharacterDef* definition) override;
    void addFont(int id, Font* font) override;
    Font* getFont(int id) const override;
    void addExecuteTag(ExecuteTag* tag) override;
    void addInitAction(int spriteId, ExecuteTag* tag) override;
    bool hasInitActions() const override { return mHasInitActions; }
    void addFrameName(char const* label) override;
    BitmapCharacterDef* getBitmapCharacter(int id) const override;
    void addBitmapCharacter(int id, BitmapCharacterDef* bitmap) override;
    SoundSample* getSoundSample(int id) const override;
    void addSoundSample(int id, SoundSample* sample) override;
    void exportResource(String const& name, CharacterDef* definition) override;
    void addImport(String const& sourceUrl, int id, String const& symbol) override;
    void addBitmapInfo(BitmapInfo* info) override;
    int getCreateBitmaps() const override { return mCreateBitmaps; }
    int getCreateFontShapes() const override { return mCreateFontShapes; }

    bool inImportTable(int id) const;
    int getImportCount() const { return mImports.size(); }
    ImportInfo const& getImport(int index) const { return mImports[index]; }
    int getExportCount() const { return mExports.size(); }
    // The symbol class, scene and frame-label tables; null when absent.
    String const* getSymbolClass(int id) const;
    String const* getScene(int frame) const;
    String const* getFrameLabel(int frame) const;
    String const& getAbcName() const { return mAbcName; }
    abc_def* getAbc() const { return mAbc.get_ptr(); }
    // The fonts this movie defined (not imported), by ascending id.
    void get_owned_fonts(array<Font*>* out) const;

private:
    Stream* mStream = nullptr;
    hash<int, smart_ptr<CharacterDef>> mCharacters;
    hash<int, smart_ptr<Font>> mFonts;
    hash<int, smart_ptr<BitmapCharacterDef>> mBitmapCharacters;
    hash<int, smart_ptr<SoundSample>> mSoundSamples;
    array<array<ExecuteTag*>> mInitActions;
    hash<StringI, smart_ptr<CharacterDef>, stringi_hash_functor> mExports;
    array<ImportInfo> mImports;
    array<smart_ptr<BitmapInfo>> mBitmapInfos;
    hash<int, String> mFrameLabels;
    hash<int, String> mScenes;
    hash<int, String> mSymbolClasses;
    String mAbcName;
    smart_ptr<abc_def> mAbc;
    int mCreateBitmaps;
    int mCreateFontShapes;
    Rect mFrameSize;
    float mFrameRate = 30.0f;
    int mVersion = 0;
    std::uint32_t mFileBytes = 0;
    std::uint32_t mLoadedBytes = 0;
    bool mHasInitActions = false;
    int mSerialNumber = 0;
    std::uint8_t mDebugId[16] = {};
};

} // namespace vecta
