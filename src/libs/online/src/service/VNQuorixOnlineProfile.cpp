/*
 * Moves a player profile to and from the service one four-letter part at a time. A public call
 * queues keys and starts one request; OnUploaded or OnDownloaded handles the reply and pops the
 * next key until m_queue is empty. Update has to be called regularly, since it drives the base
 * class, times out slow replies and starts uploads set aside during a purchase. Loading at login
 * goes through LoadingProfileLoging instead, which chooses the next part from the state of the own
 * profile. Failed requests meet in ProcessRecoverableError, which resends the last text or reports
 * to the host.
 */
#include "online/service/VNQuorixOnlineProfile.h"

#include "online/OnlineCodes.h"
#include "online/service/QuorixFunctionIds.h"

#include "online/port/QRApi.h"
#include "online/port/SSEncDec.h"
#include "online/service/ReplyFields.h"

#include <algorithm>
#include <climits>

namespace online {

namespace {

// Login looks for missing parts in this order and fetches the first one it finds.
int const kLoginOrder[] = {VNQuorixOnlineProfile::Key("pfil"), VNQuorixOnlineProfile::Key("msts"),
                           VNQuorixOnlineProfile::Key("psts"), VNQuorixOnlineProfile::Key("pst2"),
                           VNQuorixOnlineProfile::Key("stor"), VNQuorixOnlineProfile::Key("armo"),
                           VNQuorixOnlineProfile::Key("hhds")};
char const* const kMatchParts[] = {"hdt1", "hdt2", "hdt3", "hdt4", "hdt5"};

} // namespace

// The host is kept by reference and must outlive this object. A null result from CreateProfile is
// tolerated, which is why later uses of m_downloaded are checked.
VNQuorixOnlineProfile::VNQuorixOnlineProfile(VNQuorixOnlineProfileHost& host) : m_host(host)
{
    LoadConfig();
    CreateHttp();
    m_downloaded = m_host.CreateProfile();
    if (m_downloaded)
        m_downloaded->Invalidate();
}

VNQuorixOnlineProfile::~VNQuorixOnlineProfile() = default;

// Packs up to four letters with the first in the lowest byte, so "pfil" becomes 0x6C696670.
// Shifting keeps the value independent of the machine's byte order. Null or empty text gives 0,
// and KeyText reverses the packing.
int VNQuorixOnlineProfile::Key(char const* letters)
{
    unsigned key = 0;
    for (int i = 0; i < 4 && letters && letters[i]; ++i)
        key |= static_cast<unsigned>(static_cast<unsigned char>(letters[i])) << (8 * i);
    return static_cast<int>(key);
}

std::string VNQuorixOnlineProfile::KeyText(int key)
{
    std::string text;
    for (int i = 0; i < 4; ++i) {
        char const c = static_cast<char>((static_cast<unsigned>(key) >> (8 * i)) & 0xFF);
        if (!c)
            break;
        text += c;
    }
    return text;
}

// Takes the key queued last, so parts travel in the reverse of their queue order. The queue must
// not be empty, because back() on an empty vector is undefined; callers test it or append first.
int VNQuorixOnlineProfile::PopQueue()
{
    int const key = m_queue.back();
    m_queue.pop_back();
    return key;
}

// A key that is already waiting keeps its place and is not queued twice.
void VNQuorixOnlineProfile::Append(int key)
{
    if (std::find(m_queue.begin(), m_queue.end(), key) == m_queue.end())
        m_queue.push_back(key);
}

bool VNQuorixOnlineProfile::Send(std::string const& text)
{
    // Kept as a member so that ProcessRecoverableError can send the same text again.
    m_requestText = text;
    return SendByGet(m_requestText.c_str()) != 0;
}

// A part is serialised only if the own profile holds it as valid and in the latest version;
// otherwise length is 0 and the text stays empty. The retry count and the clock restart here, so
// each part has its own retries.
void VNQuorixOnlineProfile::SendProfileDataRequest(int key)
{
    m_retry = 0;
    m_elapsed = 0;
    m_kind = QuorixFunction::PROFILE_UPLOAD;
    m_pending = true;
    m_requestKey = key;
    VNQuorixProfileParts* own = m_host.GetOwnProfile();
    unsigned char buffer[kPartBytes];
    int const length = own && own->IsProfilePartValid(key) && own->IsProfilePartLatestVersion(key)
                           ? own->Serialize(buffer, sizeof buffer, key)
                           : 0;
    std::string text;
    if (length > 0) {
        std::unique_ptr<char[]> blob(SSEncDec_ByteArray2Blob(buffer, length));
        text = "g|" + std::to_string(QuorixFunction::PROFILE_UPLOAD) + "|i|" + std::to_string(m_vgi) + "|u|" +
               (GetUID() ? GetUID() : "") + "|k|" + KeyText(key) + "|v|" + (blob ? blob.get() : "");
    }
    // A part that cannot be sent whole is not sent at all.
    if (text.empty() || text.size() > static_cast<std::size_t>(kRequestWidth)) {
        // m_requestText still holds an earlier request at this point; PART_NOT_SENDABLE keeps
        // ProcessRecoverableError from sending that one again.
        OnError();
        ProcessRecoverableError(OnlineError::PART_NOT_SENDABLE);
        return;
    }
    Send(text);
    m_lastUploaded = key;
}

void VNQuorixOnlineProfile::GetProfileDataRequest(int key, char const* userId)
{
    m_retry = 0;
    m_elapsed = 0;
    // A download keeps the upload's kind too: the kind only tells that a request was made.
    m_kind = QuorixFunction::PROFILE_UPLOAD;
    m_pending = true;
    m_requestKey = key;
    char const* own = m_host.GetOwnUserId();
    Send("g|" + std::to_string(QuorixFunction::PROFILE_DOWNLOAD) + "|i|" + std::to_string(m_vgi) + "|u|" +
         ReplyCut(own ? own : "", kUserIdWidth) + "|id|" + ReplyCut(userId ? userId : "", kUserIdWidth) + "|k|" +
         KeyText(key));
}

// Cancel leaves m_queue, m_kind and m_lastUploaded alone, so an interrupted upload can be put back
// here. The new keys are appended after it and popped first: with A interrupted and B, C passed
// in, the order is C, B, A.
void VNQuorixOnlineProfile::SendProfileData(int const* keys, int count)
{
    if (!keys || count < 1)
        return;
    bool const busy = IsBusy();
    if (busy)
        Cancel();
    if (busy && m_kind == QuorixFunction::PROFILE_UPLOAD) {
        if (m_lastUploaded != -1)
            Append(m_lastUploaded);
    } else {
        m_queue.clear();
    }
    for (int i = 0; i < count; ++i)
        Append(keys[i]);
    if (m_downloaded)
        m_downloaded->Invalidate();
    SendProfileDataRequest(PopQueue());
}

// Sends this part at once and leaves an interrupted one in the queue for later. The interrupted
// key is not queued if it equals the new one, which would upload it twice.
void VNQuorixOnlineProfile::SendProfileData(int key)
{
    if (IsBusy()) {
        Cancel();
        if (m_kind == QuorixFunction::PROFILE_UPLOAD && m_lastUploaded != -1 && m_lastUploaded != key)
            Append(m_lastUploaded);
    } else {
        m_queue.clear();
        if (m_downloaded)
            m_downloaded->Invalidate();
    }
    SendProfileDataRequest(key);
}

void VNQuorixOnlineProfile::GetMyProfileData()
{
    if (IsBusy())
        Cancel();
    m_queue.clear();
    if (m_downloaded)
        m_downloaded->Invalidate();
    // Must follow Cancel, which clears this flag. While it is set, each reply leads back to
    // LoadingProfileLoging.
    m_ownLoading = true;
    GetProfileDataRequest(Key("pfil"), m_host.GetOwnUserId());
}

void VNQuorixOnlineProfile::GetProfileData(int const* keys, int count, char const* userId)
{
    if (IsBusy() || !keys || count < 1)
        return;
    if (m_downloaded)
        m_downloaded->Invalidate();
    m_queue.clear();
    // Remembered because OnDownloaded asks for the remaining queued parts with the same user id.
    m_target = ReplyCut(userId ? userId : "", kUserIdWidth);
    for (int i = 0; i < count; ++i)
        Append(keys[i]);
    GetProfileDataRequest(PopQueue(), m_target.c_str());
}

// The service wants a user id, so the name is looked up first. The keys wait in m_queue until the
// GET_USER_UID reply fills m_target and starts the first download.
void VNQuorixOnlineProfile::GetProfileDataFromUsername(int const* keys, int count, char const* name)
{
    if (IsBusy() || !keys || count < 1 || !name || !*name)
        return;
    if (m_downloaded)
        m_downloaded->Invalidate();
    m_queue.clear();
    for (int i = 0; i < count; ++i)
        Append(keys[i]);
    m_lookupName = ReplyCut(name, kNameWidth);
    m_retry = 0;
    m_pending = true;
    m_elapsed = 0;
    Send(Head(QuorixFunction::GET_USER_UID) + "n|" + m_lookupName + "|");
}

void VNQuorixOnlineProfile::SendIAPData()
{
    if (m_host.HasWorldSynchronizer()) {
        m_host.OnMPNetworkError(OnlineError::STORE_UPLOAD_IN_MATCH);
        return;
    }
    m_purchaseUpload = true;
    // Uploads still waiting are set aside, and Update sends them once the purchase flag is
    // cleared.
    if (!m_queue.empty() && m_kind == QuorixFunction::PROFILE_UPLOAD)
        m_deferred.insert(m_deferred.end(), m_queue.begin(), m_queue.end());
    m_queue.clear();
    // Popping works from the end, so "stor" goes up before "pfil".
    m_queue.push_back(Key("pfil"));
    m_queue.push_back(Key("stor"));
    SendProfileDataRequest(PopQueue());
}

void VNQuorixOnlineProfile::Update(int dt)
{
    VNQuorixWebComponent::Update();
    // Neither a purchase upload nor the login loading may run on while a world synchronizer
    // exists.
    if (m_host.HasWorldSynchronizer() && (m_purchaseUpload || m_ownLoading))
        Cancel();
    // Saturates rather than wrapping after a long idle time.
    long long const elapsed = static_cast<long long>(m_elapsed) + dt;
    m_elapsed = static_cast<int>(std::min<long long>(std::max<long long>(elapsed, INT_MIN), INT_MAX));
    if (IsBusy() && static_cast<unsigned>(m_elapsed) > static_cast<unsigned>(kReplyWaitMs))
        ProcessRecoverableError(OnlineError::REPLY_TIMED_OUT);
    if (m_pending || m_ownLoading || m_purchaseUpload)
        return;
    if (!m_deferred.empty()) {
        // Copied and cleared first, so the list is sent once and the pointer passed on stays valid
        // even if Cancel clears m_deferred.
        std::vector<int> const parts = m_deferred;
        m_deferred.clear();
        SendProfileData(parts.data(), static_cast<int>(parts.size()));
    }
}

// Drops the deferred parts but not m_queue; both SendProfileData overloads rely on the queue
// surviving this call.
void VNQuorixOnlineProfile::Cancel()
{
    VNQuorixWebComponent::Cancel();
    m_ownLoading = false;
    m_purchaseUpload = false;
    m_pending = false;
    if (m_downloaded)
        m_downloaded->Invalidate();
    m_deferred.clear();
}

void VNQuorixOnlineProfile::OnError()
{
    if (m_downloaded)
        m_downloaded->Invalidate();
    m_purchaseUpload = false;
}

// Resends m_requestText until m_retry reaches kRetries. The retry uses the base class Cancel,
// because the override here would also clear the loading and purchase flags and the deferred
// parts. When retries are used up, the host receives one of two specific codes or the general
// PROFILE_REQUEST_FAILED.
void VNQuorixOnlineProfile::ProcessRecoverableError(int code)
{
    m_pending = false;
    if (m_retry < kRetries && code != OnlineError::PART_NOT_SENDABLE && !m_requestText.empty()) {
        VNQuorixWebComponent::Cancel();
        m_pending = true;
        ++m_retry;
        m_elapsed = 0;
        SendByGet(m_requestText.c_str());
        return;
    }
    m_elapsed = -1;
    VNQuorixWebComponent::Cancel();
    m_ownLoading = false;
    m_purchaseUpload = false;
    m_pending = false;
    m_host.OnMPNetworkError(code == OnlineError::PART_NOT_SENDABLE || code == OnlineError::PROFILE_PART_MISSING
                                 ? code
                                 : OnlineError::PROFILE_REQUEST_FAILED);
}

// One step of the login: it starts at most one request and returns, and the reply handlers call it
// again. CompleteLogin is reached only when no listed part is missing and the whole profile
// reports itself valid.
void VNQuorixOnlineProfile::LoadingProfileLoging()
{
    VNQuorixProfileParts* own = m_host.GetOwnProfile();
    if (!own)
        return;
    for (int key : kLoginOrder) {
        if (!own->IsProfilePartValid(key)) {
            GetProfileDataRequest(key, m_host.GetOwnUserId());
            return;
        }
    }
    if (!own->IsProfileValid()) {
        // A match date of 0 means there is nothing to fetch for that slot, so its part is
        // validated locally. The second loop downloads parts that have a date but are not valid
        // yet.
        for (int slot = 0; slot < 5; ++slot)
            if (own->GetMatchDate(slot) == 0)
                own->ValidateProfilePart(Key(kMatchParts[slot]));
        for (int slot = 0; slot < 5; ++slot) {
            int const key = Key(kMatchParts[slot]);
            if (own->GetMatchDate(slot) != 0 && !own->IsProfilePartValid(key)) {
                GetProfileDataRequest(key, m_host.GetOwnUserId());
                return;
            }
        }
    }
    if (own->IsProfileValid()) {
        m_ownLoading = false;
        m_host.CompleteLogin();
    }
}

// Marks the part as saved, then continues with the login or the next queued key. Only an empty
// queue ends the upload and, while a world synchronizer exists, reports success to the host.
void VNQuorixOnlineProfile::OnUploaded()
{
    m_pending = false;
    if (VNQuorixProfileParts* own = m_host.GetOwnProfile())
        own->OnPlayerProfilePartSavedSuccessfully(m_requestKey);
    if (m_ownLoading) {
        LoadingProfileLoging();
        return;
    }
    if (!m_queue.empty()) {
        SendProfileDataRequest(PopQueue());
        return;
    }
    // The last part of a purchase is in: the upload is over.
    m_purchaseUpload = false;
    if (m_host.HasWorldSynchronizer())
        m_host.ScoreUploadSuccess();
    m_elapsed = -1;
}

void VNQuorixOnlineProfile::OnDownloaded()
{
    char const* payload = m_replyCursor ? m_replyCursor : "";
    std::string const owner = ReplyField(payload, 1, kUserIdWidth);
    int const key = Key(ReplyField(payload, 3, 4).c_str());
    m_pending = false;
    char const* ownId = m_host.GetOwnUserId();
    bool const mine = ownId && owner == ownId;
    // The owner named in the reply decides where the data goes: the own profile, or the separate
    // copy for other players.
    VNQuorixProfileParts* target = mine ? m_host.GetOwnProfile() : m_downloaded.get();
    unsigned char* bytes = nullptr;
    int const length = SSEncDec_Blob2ByteArray(&bytes, ReplyField(payload, 5, kPartBytes - 1).c_str());
    std::unique_ptr<unsigned char[]> owned(bytes);
    // A reply for another part than the one asked for is not taken.
    bool const loaded = target && key == m_requestKey && target->Deserialize(bytes, length, key);
    // During login an outdated own part is reset and uploaded, and OnUploaded then resumes the
    // login. This test comes before the one on loaded, so it also covers a part that Deserialize
    // refused.
    if (m_ownLoading && target && key == m_requestKey && !target->IsProfilePartUpToDate(key)) {
        target->InvalidateProfilePart(key);
        target->ValidateProfilePart(key);
        SendProfileDataRequest(key);
        return;
    }
    if (!loaded) {
        OnError();
        ProcessRecoverableError(-1);
        return;
    }
    if (mine && key == Key("pfil"))
        target->UpdateLastOnlineDate();
    if (m_ownLoading) {
        LoadingProfileLoging();
        return;
    }
    if (!m_queue.empty()) {
        GetProfileDataRequest(PopQueue(), m_target.c_str());
        return;
    }
    m_pending = false;
    m_elapsed = -1;
}

int VNQuorixOnlineProfile::OnUpdateSuccess(int functionId)
{
    switch (functionId) {
    case QuorixFunction::GameReply(QuorixFunction::PROFILE_UPLOAD):
        // A reply that arrives after m_pending was cleared, for instance by Cancel, is consumed
        // without effect.
        if (m_pending)
            OnUploaded();
        return 1;
    case QuorixFunction::GameReply(QuorixFunction::PROFILE_DOWNLOAD):
        if (m_pending)
            OnDownloaded();
        return 1;
    case QuorixFunction::GET_USER_UID:
        m_target = ReplyCut(m_replyCursor ? m_replyCursor : "", kUserIdWidth);
        if (!m_queue.empty())
            GetProfileDataRequest(PopQueue(), m_target.c_str());
        return 1;
    default:
        return VNQuorixWebComponent::OnUpdateSuccess(functionId);
    }
}

int VNQuorixOnlineProfile::OnUpdateFailure(int functionId)
{
    if (!m_pending)
        return VNQuorixWebComponent::OnUpdateFailure(functionId);
    m_pending = false;
    int const code = GetNextResponseIntToken();
    int const key = Key(ReplyField(m_replyCursor, 3, 4).c_str());
    if (code == OnlineError::PROFILE_PART_MISSING && functionId == QuorixFunction::GameReply(QuorixFunction::PROFILE_DOWNLOAD) && m_ownLoading &&
        key == m_requestKey) {
        // Not on the service yet: the default part is valid and goes up.
        if (VNQuorixProfileParts* own = m_host.GetOwnProfile()) {
            own->InvalidateProfilePart(key);
            own->ValidateProfilePart(key);
        }
        // The unlock comes before the upload, which serialises the part as it stands at that
        // moment.
        if (key == Key("stor"))
            m_host.UnlockFreeItems();
        SendProfileDataRequest(key);
        OnError();
        return 1;
    }
    ProcessRecoverableError(code);
    return 1;
}

} // namespace online
