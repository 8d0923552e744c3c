// Soundpack reader over arbitrary documents: sections and sizes, every attribute, events and
// their picks, and the queries by uid and label.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "audex/core/AudexLog.h"
#include "audex/files/AudexSoundPackXML.h"
#include "audex/files/FileSystemInterface.h"

namespace {

void Quiet(int, char const*, void*) {}

std::vector<unsigned char> gBytes;

class MemoryFile : public audex::FileInterface {
public:
    int Read(void* buffer, int size, int count) override
    {
        if (size <= 0 || count <= 0)
            return 0;
        int64_t left = static_cast<int64_t>(gBytes.size()) - mPos;
        int items = static_cast<int>(std::min<int64_t>(count, left / size));
        if (items <= 0)
            return 0;
        std::memcpy(buffer, gBytes.data() + mPos, static_cast<size_t>(items) * size);
        mPos += static_cast<int64_t>(items) * size;
        return items;
    }
    int Seek(int offset, int origin) override
    {
        int64_t base = origin == 0 ? 0 : (origin == 1 ? mPos : static_cast<int64_t>(gBytes.size()));
        int64_t target = base + offset;
        if (target < 0 || target > static_cast<int64_t>(gBytes.size()))
            return -1;
        mPos = target;
        return 0;
    }
    int Tell() override { return static_cast<int>(mPos); }

private:
    int64_t mPos = 0;
};

class MemoryFileSystem : public audex::FileSystemInterface {
public:
    audex::FileInterface* OpenFile(char const*, int) override { return audex::New<MemoryFile>(); }
    void CloseFile(audex::FileInterface* file) override { audex::Delete(file); }
};

MemoryFileSystem gFileSystem;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::freopen("/dev/null", "w", stdout);
    audex::SetLogHook(&Quiet, nullptr);
    audex::FileSystemInterface::SetInstance(&gFileSystem);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    gBytes.assign(data, data + size);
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
