// Saved and downloaded profiles over arbitrary bytes: the device's block and each part alone load
// without overreads, and whatever loads keeps its values in range and saves again.
#include "Data/BufferStream.h"
#include "Data/DataStream.h"
#include "Profiles/PlayerProfileLocal.h"
#include "Profiles/PlayerProfileOnline.h"

#include <cstdint>
#include <cstdlib>

namespace {

void Check(PlayerProfileLocal& p)
{
    if (p.GetVeteranRank() < 0 || p.GetVeteranRank() > 10 || p.GetTotalCredits() < 0 ||
        p.GetCurrentArmor() < 0 || p.GetCurrentArmor() >= PlayerProfileLocal::kArmorSlots ||
        p.GetPowerAmmo() < 0 || p.GetPowerAmmo() > PlayerProfileLocal::kMaxPowerAmmo ||
        p.GetOnlineVeteranRank() > 10 || p.GetGraphValuesCount() > 10)
        std::abort();
    MultiplayerGameSettings& armory = p.GetMultiplayerGameSettings();
    if (armory.GetSelectedPreset() > 5 || !armory.GetArmoryPreset(-1))
        std::abort();
    for (int i = 0; i < MatchHistoryMP::kRecords; ++i) {
        MatchHistoryMP::MatchResultHistory board{};
        p.WriteToMatchResult(board, i);
        if (board.result.playerCount > 12 || board.result.localPlace >= 12 || board.infos[0].name[15] != 0)
            std::abort();
    }
    (void)p.GetArmorPct(30000);
    (void)p.GetGraphValue(0);
    BufferStream out(2, 0, nullptr);
    DataStream s(out, DataStream::kLittleEndian);
    p.SaveBlock(s);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    {
        BufferStream in(1, int(size), const_cast<uint8_t*>(data));
        DataStream s(in, DataStream::kLittleEndian);
        PlayerProfileLocal p;
        p.LoadBlock(s);
        Check(p);
    }
    if (size >= 1) {
        // The first byte picks the part, the rest is its bytes, as a download gives them.
        int const keys[] = {PlayerProfileBase::kKeyPfil, PlayerProfileBase::kKeyMsts, PlayerProfileBase::kKeyPsts,
                            PlayerProfileBase::kKeyPst2, PlayerProfileBase::kKeyStor, PlayerProfileBase::kKeyArmo,
                            PlayerProfileBase::kKeyHhds, PlayerProfileBase::kKeyHdt1, PlayerProfileBase::kKeyHdt5};
        BufferStream in(1, int(size - 1), const_cast<uint8_t*>(data + 1));
        DataStream s(in, DataStream::kLittleEndian);
        PlayerProfileLocal p;
        int const key = keys[data[0] % (sizeof keys / sizeof keys[0])];
        p.LoadPlayerProfile(s, key);
        Check(p);
        // The same bytes as a download into the online profile, then uploaded again.
        PlayerProfileOnline online(&p);
        online.Deserialize(reinterpret_cast<char const*>(data + 1), int(size - 1), key);
        char upload[4096];
        if (online.Serialize(upload, sizeof upload, key) <= 0)
            std::abort();
        online.OnPlayerProfilePartSavedSuccessfully(PlayerProfileBase::kKeyPfil);
        online.OnPlayerProfilePartSavedSuccessfully(PlayerProfileBase::kKeyStor);
        Check(p);
    }
    return 0;
}
