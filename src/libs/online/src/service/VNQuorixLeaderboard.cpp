/*
 * Builds ranking and high-score requests and parses their replies into a list of entries plus the
 * player's own position, score and values. The layout of a rank reply depends on state outside the
 * reply: m_valueCount gives the number of extra values per entry, and m_countries, set when the
 * request is sent, says whether a country field is present. OnUpdateSuccess clears the old
 * results, parses the new ones and then passes control to the base class.
 */
#include "online/service/VNQuorixLeaderboard.h"

#include "online/service/QuorixFunctionIds.h"

#include "online/port/QRApi.h"

#include <algorithm>

namespace online {

namespace {

// The "|"-terminated fields of a payload, split once (reading field n from the start each time
// would be quadratic in a long reply).
std::vector<std::string> Fields(char const* payload, int& bars)
{
    std::vector<std::string> fields;
    bars = 0;
    std::string current;
    for (char const* p = payload ? payload : ""; *p; ++p) {
        if (*p == '|') {
            ++bars;
            // The moved-from string is only in a valid but unspecified state, hence the clear()
            // after it.
            fields.push_back(std::move(current));
            current.clear();
        } else {
            current += *p;
        }
    }
    // Keeps the text after the last bar, even if empty, so there is one field more than bars:
    // "a|b|" gives 3 fields and 2 bars.
    fields.push_back(std::move(current));
    return fields;
}

// An index past the end reads as 0, so a short reply yields zeros instead of an out-of-range
// access.
int Number(std::vector<std::string> const& fields, std::size_t i)
{
    return i < fields.size() ? QR_API_ATOI(fields[i].c_str()) : 0;
}

std::string Text(std::vector<std::string> const& fields, std::size_t i)
{
    return i < fields.size() ? fields[i] : std::string();
}

} // namespace

VNQuorixLeaderboard::VNQuorixLeaderboard()
{
    LoadConfig();
    CreateHttp();
}

int VNQuorixLeaderboard::sendRankGetAroundPlayer(int l, int p, int t, bool alternative)
{
    m_countries = false;
    std::string rest = "p|" + std::to_string(p) + "|t|" + std::to_string(t) + "|";
    // A negative l leaves the field out of the request altogether.
    if (l >= 0)
        rest += "l|" + std::to_string(l) + "|";
    return SendRequest(
        alternative ? QuorixFunction::ALTERNATIVE_RANK_AROUND_PLAYER : QuorixFunction::RANK_AROUND_PLAYER, rest);
}

int VNQuorixLeaderboard::sendRankGet(int l, int x, int p, int t, bool c, bool alternative)
{
    // readRankPage uses this flag to lay out the reply, so another rank request sent before the
    // reply is read would change how it is parsed.
    m_countries = c;
    std::string rest = "p|" + std::to_string(p) + "|t|" + std::to_string(t) + "|x|" + std::to_string(x) + "|c|" +
                       (c ? "1" : "0") + "|";
    if (l >= 0)
        rest += "l|" + std::to_string(l) + "|";
    return SendRequest(alternative ? QuorixFunction::ALTERNATIVE_RANK_GET : QuorixFunction::RANK_GET, rest);
}

int VNQuorixLeaderboard::sendHighScore(char const* text, bool alternative)
{
    return SendRequest(alternative ? QuorixFunction::ALTERNATIVE_HIGH_SCORE : QuorixFunction::HIGH_SCORE,
                       text ? text : "");
}

int VNQuorixLeaderboard::sendHighScore(int s, int l, int t, bool alternative)
{
    std::string rest;
    if (l >= 0)
        rest += "l|" + std::to_string(l) + "|";
    rest += "t|" + std::to_string(t) + "|s|" + std::to_string(s) + "|";
    return SendRequest(alternative ? QuorixFunction::ALTERNATIVE_HIGH_SCORE : QuorixFunction::HIGH_SCORE, rest);
}

// Appends to text, so repeated calls build up one body. The main score goes under sl 0 and the
// values under 1 upwards: l = 2, t = 0, s = 50 and one value 7 give
// "l|2|t|0|sl|0|s|50|l|2|t|0|sl|1|s|7|".
void VNQuorixLeaderboard::addScoreEntry(std::string& text, int s, int l, int t, int const* values, int count)
{
    text += "l|" + std::to_string(l) + "|t|" + std::to_string(t) + "|sl|0|s|" + std::to_string(s) + "|";
    for (int i = 0; values && i < count; ++i)
        text += "l|" + std::to_string(l) + "|t|" + std::to_string(t) + "|sl|" + std::to_string(i + 1) + "|s|" +
                std::to_string(values[i]) + "|";
}

bool VNQuorixLeaderboard::getLeaderboardEntry(int index, std::string& name, int& position, int& score,
                                              std::vector<int>& values, int& valueCount) const
{
    if (!has(index))
        return false;
    Entry const& e = m_entries[static_cast<std::size_t>(index)];
    name = e.name;
    position = e.position;
    score = e.score;
    // With no extra values configured, the caller's vector is left untouched; valueCount tells the
    // two cases apart.
    if (m_valueCount > 0)
        values = e.values;
    valueCount = m_valueCount;
    return true;
}

// Leaves m_valueCount and m_countries alone, because the parsing that follows in OnUpdateSuccess
// still needs them.
void VNQuorixLeaderboard::clearLeaderboard()
{
    m_entries.clear();
    m_ownValues.clear();
    m_ownCountry.clear();
    m_count = kNone;
    m_ownPosition = kNone;
    m_ownScore = kNone;
}

void VNQuorixLeaderboard::readEntries(std::vector<std::string> const& fields, std::size_t first, int count,
                                      bool countries)
{
    // Leaves m_count as it was, which is kNone after clearLeaderboard; a count cut to zero further
    // down stores 0 instead.
    if (count <= 0)
        return;
    // Position, name and score, plus the optional country and the extra values: 2 values with
    // countries make 6 fields per entry.
    std::size_t const width = static_cast<std::size_t>(m_valueCount) + (countries ? 4 : 3);
    // A count from the bars never runs past the fields that are there.
    count = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(count),
                                                   fields.size() > first ? (fields.size() - first) / width : 0));
    m_entries.resize(static_cast<std::size_t>(count));
    std::size_t f = first;
    for (Entry& e : m_entries) {
        e.position = Number(fields, f++);
        e.name = Text(fields, f++);
        if (countries)
            e.country = Text(fields, f++);
        e.score = Number(fields, f++);
        // resize() keeps entries that already exist, so old values must go before new ones are
        // appended.
        e.values.clear();
        for (int k = 0; k < m_valueCount; ++k)
            e.values.push_back(Number(fields, f++));
    }
    m_count = count;
}

void VNQuorixLeaderboard::readRankPage(char const* payload)
{
    int bars = 0;
    std::vector<std::string> const fields = Fields(payload, bars);
    int const k = m_valueCount;
    int const w = k + (m_countries ? 4 : 3);
    std::string const head = Text(fields, 0);
    if (head == "n") {
        // With w = 3, "n|1|A|90|2|B|80|" has 7 bars, and 7 / 3 gives its 2 entries.
        readEntries(fields, 1, bars / w, m_countries);
        return;
    }
    if (head != "y")
        return;
    int const own = Number(fields, 1);
    if (own < 0) {
        m_ownPosition = kNone;
        m_ownScore = kNone;
        m_ownValues.clear();
        // With k = 2 the entries start at field 6, and the 5 bars before it are taken off the
        // count.
        readEntries(fields, static_cast<std::size_t>(k) + 4, (bars - (k + 3)) / w, m_countries);
        return;
    }
    m_ownPosition = own;
    // Field 2 is not read. After the optional country, the score and k values, f equals w + 1:
    // with k = 1 and countries, w is 5 and the entries start at field 6. That is why w bars are
    // subtracted from the count.
    std::size_t f = 3;
    if (m_countries)
        m_ownCountry = Text(fields, f++);
    m_ownScore = Number(fields, f++);
    m_ownValues.clear();
    for (int i = 0; i < k; ++i)
        m_ownValues.push_back(Number(fields, f++));
    readEntries(fields, f, (bars - w) / w, m_countries);
}

void VNQuorixLeaderboard::readAroundPlayer(char const* payload)
{
    int bars = 0;
    std::vector<std::string> const fields = Fields(payload, bars);
    // This reply has neither a head field nor countries, so entries start at field 0 whatever
    // m_countries says.
    readEntries(fields, 0, bars / (m_valueCount + 3), false);
}

int VNQuorixLeaderboard::OnUpdateSuccess(int functionId)
{
    if (functionId == QuorixFunction::HIGH_SCORE || functionId == QuorixFunction::ALTERNATIVE_HIGH_SCORE) {
        int bars = 0;
        // Field 3 carries the new position; a null or short reply gives 0.
        m_ownPosition = Number(Fields(m_replyCursor, bars), 3);
    } else if (functionId == QuorixFunction::RANK_GET || functionId == QuorixFunction::ALTERNATIVE_RANK_GET) {
        clearLeaderboard();
        readRankPage(m_replyCursor);
    } else if (functionId == QuorixFunction::RANK_AROUND_PLAYER ||
               functionId == QuorixFunction::ALTERNATIVE_RANK_AROUND_PLAYER) {
        clearLeaderboard();
        readAroundPlayer(m_replyCursor);
    }
    return VNQuorixWebComponent::OnUpdateSuccess(functionId);
}

} // namespace online
