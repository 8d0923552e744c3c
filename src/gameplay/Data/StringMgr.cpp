/*
 * Loads one language's string tables, answers lookups in them, and writes dates and amounts in
 * that language's manner. SetLanguage finds the resource and hands its stream to LoadTables, which
 * either fills every table or leaves none, so the lookups need only check ranges. The language set
 * there also picks the formats in formatDate and formatTAmount. Formatted texts live in static
 * buffers, so a caller must use or copy one before the next call of the same kind.
 */
#include "Data/StringMgr.h"

#include "Data/FileManager.h"
#include "Data/FileStream.h"

#include "vnf/text/String.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <type_traits>

namespace {

StringMgr* g_stringMgr = nullptr;
char const kNone[] = "";

// The non-breaking space, written reversed because amounts are built backwards.
char const kNbspReversed[] = ";psbn&";

} // namespace

StringMgr::StringMgr(int)
{
    g_stringMgr = this;
}

StringMgr::~StringMgr()
{
    DestroyTables();
    if (g_stringMgr == this)
        g_stringMgr = nullptr;
}

StringMgr* StringMgr::Get()
{
    return g_stringMgr;
}

void StringMgr::DestroyTables()
{
    m_tables.clear();
}

bool StringMgr::SetLanguage(TypeLanguage language)
{
    // The count matters when nothing is loaded: m_currentLanguage is then LANGUAGE_COUNT, and a
    // request for that value must not pass as already loaded.
    if (language == m_currentLanguage && m_tableCount >= 0)
        return true;
    // The old tables go before the new ones are looked for, so each failure below leaves no
    // language loaded.
    DestroyTables();
    m_tableCount = -1;
    m_currentLanguage = LANGUAGE_COUNT;
    if (language < 0 || language >= LANGUAGE_COUNT) {
        m_lastError = "no such language";
        return false;
    }
    char name[32];
    std::snprintf(name, sizeof name, "text_%s_lang", LANGUAGE_NAMES[language]);
    int const id = FileManager::s_mgr ? FileManager::s_mgr->_GetId(name) : -1;
    if (id < 0) {
        m_lastError = std::string("the string table \"") + name + "\" is not in the resource table";
        return false;
    }
    ResStream stream(id);
    std::string const file = FileManager::s_mgr->_GetDvdName(id);
    if (!stream.IsValid()) {
        m_lastError = "the data file \"" + file + "\" (string table " + name + ") is missing or damaged";
        return false;
    }
    DataStream in(stream, DataStream::kLittleEndian);
    if (!LoadTables(language, in)) {
        m_lastError = "the data file \"" + file + "\" (string table " + name + ") is damaged";
        return false;
    }
    return true;
}

bool StringMgr::LoadTables(TypeLanguage language, DataStream& in)
{
    DestroyTables();
    m_tableCount = -1;
    m_currentLanguage = LANGUAGE_COUNT;
    int const count = in.ReadInt();
    // The count comes from the stream, so it is checked against the bytes left before memory is
    // reserved: 3 tables need at least 42 bytes. A negative Remaining() skips that size test.
    std::int64_t const left = in.Remaining();
    // Each table takes at least its header (6 bytes) and its body's two sizes (8 bytes).
    if (in.Failed() || count < 0 || (left >= 0 && std::int64_t{count} * 14 > left))
        return false;
    // The array grows with a language that has more tables than the first one loaded.
    m_tables.reserve(static_cast<std::size_t>(count));
    // The headers of all tables come first and the bodies follow in the same order, hence two
    // passes. A break leaves fewer tables than count, which the test after the loop turns into a
    // failure.
    for (int i = 0; i < count; ++i) {
        int const strings = in.ReadInt();
        // A packed id has 16 bits for the index, hence the limit of 0xFFFF strings.
        std::int64_t const rest = in.Remaining();
        // Each string takes at least its name offset and its text's length and zero.
        if (in.Failed() || strings < 0 || strings > 0xFFFF || (rest >= 0 && std::int64_t{strings} * 5 > rest))
            break;
        auto table = std::make_unique<StringTable>(i, strings);
        int const nameLength = in.ReadShort();
        if (nameLength < 0 || nameLength >= StringTable::kNameSize)
            break;
        in.Read(table->NameBuffer(), nameLength);
        table->NameBuffer()[nameLength] = '\0';
        m_tables.push_back(std::move(table));
    }
    bool ok = !in.Failed() && static_cast<int>(m_tables.size()) == count;
    for (std::size_t i = 0; ok && i < m_tables.size(); ++i)
        ok = m_tables[i]->ReadBody(in);
    if (!ok) {
        DestroyTables();
        return false;
    }
    // Set only after every body has been read, so a half-read resource never shows as a loaded
    // language.
    m_tableCount = count;
    m_currentLanguage = language;
    return true;
}

char const* StringMgr::Text(int id)
{
    StringMgr const* strings = Get();
    char const* text = strings && id >= 0 ? strings->GetString(id) : nullptr;
    return text ? text : "";
}

char const* StringMgr::GetString(int id) const
{
    // 0x00020005 gives table 2, string 5. Being unsigned, a negative id gives a table number of
    // 32768 or more, not a negative one.
    auto const packed = static_cast<unsigned>(id);
    return GetString(static_cast<int>(packed / 65536), static_cast<int>(packed & 0xFFFF));
}

char const* StringMgr::GetString(int table, int index) const
{
    if (table < 0 || table >= static_cast<int>(m_tables.size()) || index < 0 ||
        index >= m_tables[static_cast<std::size_t>(table)]->GetCount())
        return kNone;
    return m_tables[static_cast<std::size_t>(table)]->GetString(index);
}

char const* StringMgr::GetString(int table, char const* name) const
{
    if (table < 0 || table >= static_cast<int>(m_tables.size()) || !name)
        return nullptr;
    return m_tables[static_cast<std::size_t>(table)]->GetString(name);
}

char const* StringMgr::GetString(char const* tableName, char const* name) const
{
    int const table = GetTableIndex(tableName);
    return table < 0 ? nullptr : GetString(table, name);
}

int StringMgr::GetTableIndex(char const* name) const
{
    if (!name)
        return -1;
    if (std::strncmp(name, "str_", 4) == 0)
        name += 4;
    for (std::size_t i = 0; i < m_tables.size(); ++i)
        if (vnf::Stricmp(m_tables[i]->GetName(), name) == 0)
            return static_cast<int>(i);
    return -1;
}

int StringMgr::GetNumberOfStrings(int table) const
{
    if (table < 0 || table >= static_cast<int>(m_tables.size()))
        return 0;
    return m_tables[static_cast<std::size_t>(table)]->GetCount();
}

char const* StringMgr::formatDate(unsigned time, bool withTime)
{
    static char buffer[64];
    // The month-first order serves LANGUAGE_EN and also the state with no language loaded.
    char const* format = "%m/%d/%Y";
    switch (m_currentLanguage) {
    case LANGUAGE_DE:
    case LANGUAGE_BR:
    case LANGUAGE_RU: format = "%d.%m.%Y"; break;
    case LANGUAGE_FR:
    case LANGUAGE_IT:
    case LANGUAGE_SP: format = "%d/%m/%Y"; break;
    case LANGUAGE_JP:
    case LANGUAGE_KO:
    case LANGUAGE_CN: format = "%Y.%m.%d"; break;
    default: break;
    }
    char full[32];
    std::snprintf(full, sizeof full, "%s%s", format, withTime ? " %H:%M:%S" : "");
    // Cleared first, so a time that localtime_r cannot convert gives an empty text.
    std::memset(buffer, 0, sizeof buffer);
    std::time_t const t = static_cast<std::time_t>(time);
    std::tm local{};
    if (localtime_r(&t, &local))
        std::strftime(buffer, 32, full, &local);
    return buffer;
}

// Writes the amount backwards, because division yields the lowest digit first, and reverses it at
// the end: 12.5 with two decimals in LANGUAGE_EN is built as 05.21 and returned as 12.50. The int
// and float versions each have their own static buffer, so one result of each kind can be held at
// once.
template <class T>
char const* StringMgr::formatTAmount(T value, int decimals, bool nbsp, bool currency)
{
    static char buffer[64];
    std::memset(buffer, 0, sizeof buffer);
    int at = 0;
    auto put = [&](char const* text) {
        // Stops after 63 characters; the last byte stays zero, so strRev finds the end.
        for (; *text && at < static_cast<int>(sizeof buffer) - 1; ++text)
            buffer[at++] = *text;
    };
    auto putChar = [&](char c) {
        char const text[2] = {c, '\0'};
        put(text);
    };
    // The space between groups and before a sign; unbreakable when asked.
    auto putSpace = [&] {
        if (nbsp)
            put(kNbspReversed);
        else
            putChar(' ');
    };
    int const language = m_currentLanguage;
    bool const usFormat = language == LANGUAGE_EN || language == LANGUAGE_JP || language == LANGUAGE_KO ||
                          language == LANGUAGE_CN || language >= LANGUAGE_COUNT;
    // Currency signs after the number are written first: the text is reversed at the end.
    if (currency) {
        switch (language) {
        case LANGUAGE_FR:
        case LANGUAGE_DE:
        case LANGUAGE_JP:
        case LANGUAGE_RU:
            putChar('$');
            putSpace();
            break;
        case LANGUAGE_IT: put("$ "); break;
        default: break;
        }
    }
    if (decimals > 0) {
        int const d = std::min(decimals, 3);
        long long fraction = 0;
        if constexpr (std::is_floating_point_v<T>) {
            int p = 1;
            for (int i = 0; i < d; ++i)
                p *= 10;
            // The value is cut, not rounded: 2.75 with one decimal gives 27 - 20 = 7, shown as
            // 2.7.
            fraction = static_cast<long long>(static_cast<int>(static_cast<T>(p) * value)) -
                       static_cast<long long>(static_cast<int>(value)) * p;
            if (fraction < 0)
                fraction = -fraction;
        }
        for (int i = 0; i < d; ++i) {
            putChar(static_cast<char>('0' + fraction % 10));
            fraction /= 10;
        }
        putChar(usFormat ? '.' : ',');
    }
    // Widened to long long before the sign is dropped, since the lowest int has no positive int
    // counterpart.
    long long whole = static_cast<long long>(static_cast<int>(value));
    bool const negative = whole < 0;
    if (negative)
        whole = -whole;
    if (whole == 0) {
        putChar('0');
    } else {
        // LANGUAGE_FR, LANGUAGE_SP and LANGUAGE_RU group only from five digits on: in LANGUAGE_FR
        // 1234 stays as it is and 12345 becomes 12 345.
        bool const large = whole > 9999;
        int digits = 0;
        while (whole > 0) {
            putChar(static_cast<char>('0' + whole % 10));
            whole /= 10;
            if (++digits == 3 && whole > 0) {
                digits = 0;
                switch (language) {
                case LANGUAGE_DE:
                case LANGUAGE_BR: putChar('.'); break;
                case LANGUAGE_IT: putSpace(); break;
                case LANGUAGE_FR:
                case LANGUAGE_SP:
                    if (large)
                        putSpace();
                    break;
                case LANGUAGE_RU:
                    if (large)
                        putChar('.');
                    break;
                default: putChar(','); break;
                }
            }
        }
    }
    // Written last, these stand first after the reversal, the dollar before the minus: -5 with
    // currency in LANGUAGE_EN gives $-5.
    if (negative)
        putChar('-');
    if (currency && (language == LANGUAGE_EN || language == LANGUAGE_SP || language == LANGUAGE_BR))
        putChar('$');
    strRev(buffer);
    return buffer;
}

char const* StringMgr::formatAmount(int value, bool nbsp, bool currency)
{
    return formatTAmount<int>(value, 0, nbsp, currency);
}

char const* StringMgr::formatFloatAmount(float value, int decimals, bool nbsp, bool currency)
{
    return formatTAmount<float>(value, decimals, nbsp, currency);
}

// Copies src whole when it fits in maxLength bytes, otherwise cuts it so that the suffix ends at
// maxLength: with a limit of 8 and a suffix of three dots, Goalkeeper keeps only Goalk before the
// dots. The suffix itself is never cut, so dst needs room for the larger of maxLength and
// suffixLength, plus the zero.
void StringMgr::CreateShortString(char* dst, char const* src, char const* suffix, int suffixLength, int maxLength)
{
    int const length = static_cast<int>(std::strlen(src));
    if (maxLength >= length) {
        std::memcpy(dst, src, static_cast<std::size_t>(length) + 1);
        return;
    }
    int const keep = std::max(maxLength - suffixLength, 0);
    std::memcpy(dst, src, static_cast<std::size_t>(keep));
    std::memcpy(dst + keep, suffix, static_cast<std::size_t>(suffixLength));
    dst[keep + suffixLength] = '\0';
}

int StringMgr::CreateShortStringInPlace(char* text, char const* suffix, int suffixLength, int maxLength)
{
    int const length = static_cast<int>(std::strlen(text));
    if (maxLength >= length)
        return length;
    // A suffix longer than maxLength starts at 0 and is written whole, so the buffer must hold at
    // least suffixLength + 1 bytes.
    int const at = std::max(maxLength - suffixLength, 0);
    std::memcpy(text + at, suffix, static_cast<std::size_t>(suffixLength));
    text[at + suffixLength] = '\0';
    return suffixLength;
}

int StringMgr::strRev(char* text)
{
    int const length = static_cast<int>(std::strlen(text));
    std::reverse(text, text + length);
    return length;
}
