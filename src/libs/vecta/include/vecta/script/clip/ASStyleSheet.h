#pragma once
// The script StyleSheet: class selectors (any case) mapped to their properties, each kept as
// the raw text of its value. Filled from CSS text by "parseCSS" or from a file by "load".
#include "vecta/core/Array.h"
#include "vecta/core/Hash.h"
#include "vecta/core/String.h"
#include "vecta/script/object/ASObject.h"

namespace vecta {

struct FunctionCall;

class ASStyleSheet : public ASObject {
public:
    static constexpr int kClassId = 37;

    struct Property {
        String name;
        String value;
    };
    // Property names compare without regard to case; a repeated name keeps the later value.
    // Sheets are outside input: names are found through an index, so long sheets read in
    // linear time.
    struct Style {
        String selector;
        array<Property> properties;
        void set(String const& name, String const& value);
        // Null when the style has no such property.
        String const* get(char const* name) const;

    private:
        hash<StringI, int, stringi_hash_functor> mIndex;
    };

    explicit ASStyleSheet(Player* player);
    ~ASStyleSheet() override;
    bool is(int classId) const override { return classId == kClassId || ASObject::is(classId); }

    void clearStyles()
    {
        mStyles.clear();
        mIndex.clear();
    }
    // Replaces the properties of the style of that selector (any case), or adds the style.
    void setStyle(Style const& style);
    // Null when there is no style of that selector.
    Style const* getStyle(char const* selector) const;
    int getStyleCount() const { return mStyles.size(); }
    Style const& getStyleAt(int i) const { return mStyles[i]; }

    // The style of that class in the sheet held by the object's "styleSheet" member; null
    // without a sheet or such a style.
    static Style const* findClassStyle(ASObject* object, char const* className);

    // "TextField.StyleSheet": a new empty sheet with "load" and "parseCSS".
    static void ctor(FunctionCall const& call);

    // Style sheet files larger than this are refused.
    static constexpr int kMaxFileSize = 1 << 20;

private:
    static void load(FunctionCall const& call);
    static void parseCSS(FunctionCall const& call);

    array<Style> mStyles;
    hash<StringI, int, stringi_hash_functor> mIndex;
};

} // namespace vecta
