#pragma once
// The translated texts of the current language: one string-table resource per language
// ("text_<code>_lang"), answered by packed id (table << 16 | index) or by table and string
// name, plus date and amount formatting by the language's conventions. One instance, made by
// the application; switching the language replaces every table, so texts handed out before
// become invalid.
#include "Data/Language.h"
#include "Data/StringTable.h"

#include <memory>
#include <string>
#include <vector>

class StringMgr {
public:
    explicit StringMgr(int = 0);
    ~StringMgr();
    StringMgr(StringMgr const&) = delete;
    StringMgr& operator=(StringMgr const&) = delete;

    static StringMgr* Get();
    // The text of an id in the current language's tables; "" without tables or for an id
    // they lack.
    static char const* Text(int id);

    // Loads the language's tables from its resource. False, with the reason in LastError(),
    // when the resource is missing or damaged; no language is loaded then.
    bool SetLanguage(TypeLanguage language);
    // The tables from a stream holding a string-table resource (the same checks).
    bool LoadTables(TypeLanguage language, DataStream& in);
    int getCurrentLanguage() const { return m_currentLanguage; }
    std::string const& LastError() const { return m_lastError; }

    // Ids and indices outside the loaded tables give an empty text.
    char const* GetString(int id) const;
    char const* GetString(int table, int index) const;
    // Null when the table or the name does not exist.
    char const* GetString(int table, char const* name) const;
    char const* GetString(char const* tableName, char const* name) const;
    // A leading "str_" is skipped; names compare without regard to letter case; -1 when absent.
    int GetTableIndex(char const* name) const;
    int GetTableCount() const { return m_tableCount; }
    int GetNumberOfStrings(int table) const;

    // Local time of seconds since the epoch, by the language's date order.
    char const* formatDate(unsigned time, bool withTime);
    char const* formatAmount(int value, bool nbsp, bool currency);
    char const* formatFloatAmount(float value, int decimals, bool nbsp, bool currency);

    static void CreateShortString(char* dst, char const* src, char const* suffix, int suffixLength, int maxLength);
    static int CreateShortStringInPlace(char* text, char const* suffix, int suffixLength, int maxLength);
    static int strRev(char* text);

private:
    template <class T>
    char const* formatTAmount(T value, int decimals, bool nbsp, bool currency);
    void DestroyTables();

    int m_currentLanguage = LANGUAGE_COUNT;
    int m_tableCount = -1;
    std::vector<std::unique_ptr<StringTable>> m_tables;
    std::string m_lastError;
};
