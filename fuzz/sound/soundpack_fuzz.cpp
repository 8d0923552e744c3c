// Soundpack reader over arbitrary documents: sections and sizes, every attribute, events and
// their picks, and the queries by uid and label.
#include <algorithm>
#include <cstdint>

#include "audex/files/AudexSoundPackXML.h"
#include "SoundFuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    soundfuzz::install();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    soundfuzz::gBytes.assign(data, data + size);
    audex::AudexSoundPackXML pack("pack.xml");
    for (int uid = -1; uid < std::min(pack.EventCount(), 8) + 1; ++uid) {
        int sound = 0;
        for (int i = 0; i < 4; ++i)
            pack.GetEventSoundUid(uid, sound);
        pack.ResetEvent(uid);
        audex::EventInfoXML e;
        pack.GetEventInfo(uid, e);
        char const* text;
        pack.GetEventCustomParam(uid, 1, text);
    }
    for (int uid = -1; uid < std::min(pack.SoundCount(), 8) + 1; ++uid) {
        audex::EmitterInfoXML emitter;
        pack.GetEmitterInfo(uid, emitter);
        audex::DataSourceInfoXML source;
        pack.GetDataSourceInfo(uid, source);
        char const* text;
        pack.GetSoundCustomParam(uid, 2, text);
        audex::BankInfoXML bank;
        pack.GetBankInfo(uid, bank);
        audex::GroupInfoXML group;
        pack.GetGroupInfo(uid, group);
    }
    audex::EmitterInfoXML emitter;
    pack.GetEmitterInfoFromSoundOrEvent("a", emitter);
    int mask;
    pack.GetGroupMask("a", mask);
    return 0;
}
