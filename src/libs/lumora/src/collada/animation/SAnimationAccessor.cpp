/*
 * Resolves an animation record and its key data block into pointers and counts that a track can
 * read, with the ranges checked up front. A bind starts from a reset accessor, looks up samplers,
 * channels, defaults and quantisation in the file, and lets check compare their sizes with the
 * track's layout. If a step fails, the reason is logged and the accessor is reset again, so
 * searching and copying keys belong after a successful bind. The accessor holds raw pointers, not
 * copies, so the file data must outlive it.
 */
#include "lumora/collada/animation/SAnimationAccessor.h"

#include "lumora/collada/animation/CAnimationTrackEx.h"
#include "lumora/collada/file/File.h"
#include "lumora/os/Printer.h"

namespace lumora::collada {

namespace {

// The top bit of a reference is not part of the offset: it is masked off for arithmetic and put
// back on the result.
constexpr std::uint32_t kSpaceBit = 0x80000000u;

// Array j of a key data block, whose first byte has reference `block` and whose first word
// counts its arrays.
std::span<const std::uint8_t> keyArray(const res::File& file, std::uint32_t block, std::uint32_t arrays,
                                       std::int32_t j, bool& ok)
{
    ok = false;
    if (j < 0 || static_cast<std::uint32_t>(j) >= arrays)
        return {};
    // Skips the 4-byte count and then 8 bytes per descriptor, so array 2 lies at block + 4 + 16 =
    // block + 20. The sum is made in 64 bits and cannot wrap.
    const std::uint64_t at = (block & ~kSpaceBit) + 4ull + 8ull * static_cast<std::uint64_t>(j);
    // An offset this large would run into the space bit when the two are joined below.
    if (at >= kSpaceBit)
        return {};
    const SAnimationArray* descriptor =
        file.get(res::Ref<SAnimationArray>{static_cast<std::uint32_t>(at) | (block & kSpaceBit)});
    if (!descriptor)
        return {};
    // An empty array is valid. The ok flag tells it apart from a failure, which returns the same
    // empty span.
    if (descriptor->Size == 0) {
        ok = true;
        return {};
    }
    auto bytes = file.get(descriptor->Data, descriptor->Size);
    ok = !bytes.empty();
    return bytes;
}

} // namespace

// The track's layout decides what is required: with allSamplers every sampler and channel record
// must resolve, otherwise one sampler is enough and a missing channel is tolerated.
bool SAnimationAccessor::bind(const res::File& file, const SAnimation* record, const SAnimationData* block,
                              const CAnimationTrackEx& track, SAnimationAccessorCookie* searchCookie)
{
    *this = SAnimationAccessor{};
    const char* id = record ? file.text(record->Id) : nullptr;
    // Resets once more, because a failure part-way may leave samplers that are already filled in.
    auto fail = [&](const char* why) {
        os::Printer::logf(ELL_ERROR, "Animation \"%s\": %s", id ? id : "", why);
        *this = SAnimationAccessor{};
        return false;
    };
    if (!record)
        return fail("no animation record");
    const SKeyLayout layout = track.getKeyLayout();
    int count = 1;
    if (layout.allSamplers) {
        // The count comes from the file and becomes the loop limit over samplers, so it is bounded
        // first.
        if (record->SamplerCount < 1 || record->SamplerCount > MaxSamplers)
            return fail("sampler count out of range");
        count = record->SamplerCount;
    }
    auto records = file.get(record->Samplers, count);
    if (records.empty())
        return fail("sampler records lie outside the file");
    auto channels = file.get(record->Channel, count);
    if (channels.empty() && layout.allSamplers)
        return fail("channel records lie outside the file");
    const std::uint32_t blockRef = block ? file.refOf(block) : 0;
    if (blockRef == 0)
        return fail("no key data");
    const std::uint32_t* arrayCount = file.get(res::Ref<std::uint32_t>{blockRef});
    if (!arrayCount)
        return fail("no key data");
    const std::uint32_t arrays = *arrayCount;

    for (int i = 0; i < count; ++i) {
        const SAnimationSampler& r = records[static_cast<std::size_t>(i)];
        SAnimationSamplerKeys& s = samplers[i];
        bool ok;
        auto times = keyArray(file, blockRef, arrays, r.KeyTimeArray, ok);
        if (!ok)
            return fail("key-time array lies outside the key data");
        auto values = keyArray(file, blockRef, arrays, r.ValueArray, ok);
        if (!ok)
            return fail("value array lies outside the key data");
        s.encoding = r.KeyTimeEncoding;
        s.interpolation = r.Interpolation;
        s.times = times.data();
        // If the size is 2, then 11 bytes of times make 5 keys, as the division drops a partial
        // entry. If it is 0, the sampler counts as having one key when there are any times.
        const std::uint32_t timeSize = keyTimeSize(r.KeyTimeEncoding);
        // Without a search only key 0 is ever shown.
        s.keyCount = timeSize ? static_cast<std::uint32_t>(times.size() / timeSize) : (times.empty() ? 0 : 1);
        s.stride = r.KeyStride;
        // An offset equal to the size is accepted with 0 bytes left; a larger one leaves the
        // values as the reset made them.
        if (r.ValueOffset <= values.size()) {
            s.values = values.data() + r.ValueOffset;
            s.valueBytes = static_cast<std::uint32_t>(values.size() - r.ValueOffset);
        }
        s.channelKind = static_cast<std::size_t>(i) < channels.size() ? channels[static_cast<std::size_t>(i)].Kind : 0;
    }
    samplerCount = count;

    if (const SDefaultValues* d = file.get(record->Defaults)) {
        defaultMask = d->ComponentMask;
        defaultCount = d->ComponentCount;
        if (layout.defaultBytes) {
            auto bytes = file.get(d->Values, layout.defaultBytes);
            defaults = bytes.data();
            defaultBytes = static_cast<std::uint32_t>(bytes.size());
        }
    }
    // No quantisation record is fine, but a reference that does not resolve fails the bind.
    if (record->Quantization) {
        const SQuantization* q = file.get(record->Quantization);
        if (!q)
            return fail("quantisation record lies outside the file");
        valueEncoding = q->Encoding;
        if (layout.quantComponents) {
            scale = file.get(q->Scale, layout.quantComponents).data();
            offset = file.get(q->Offset, layout.quantComponents).data();
            // Scale and offset count only as a pair; with one missing the count is 0 and check
            // refuses the layout.
            quantCount = scale && offset ? layout.quantComponents : 0;
        }
    }
    animation = record;
    data = block;
    cookie = searchCookie;
    // Runs last, as it compares the fields filled in above.
    if (!check(layout))
        return fail("key values, defaults or quantisation do not cover what the track reads");
    return true;
}

// Only the first sampler's encoding picks the search. The template arguments are the storage type
// of the times and their units per second. An unknown encoding returns false and leaves key and
// ratio untouched.
bool SAnimationAccessor::searchRemembering(float time, int& key, float& ratio, int hint) const
{
    switch (samplers[0].encoding) {
    case EKT_FRAMES_U8: return findKeyFrameNoRemembered<std::uint8_t, 30>(time, key, ratio, hint);
    case EKT_FRAMES_U16: return findKeyFrameNoRemembered<std::uint16_t, 30>(time, key, ratio, hint);
    case EKT_MILLISECONDS_S32: return findKeyFrameNoRemembered<std::int32_t, 1000>(time, key, ratio, hint);
    default: return false;
    }
}

// Fills a whole KeyBytes buffer even where the values end sooner: with 20 value bytes and at = 12,
// 8 bytes are copied and the rest stays 0. The caller must choose at so that at most KeyBytes
// bytes remain, since everything left is copied.
void SAnimationAccessor::copyLastKey(std::uint8_t* to, const SAnimationSamplerKeys& s, std::size_t at)
{
    std::memset(to, 0, SAnimationKeyInterval::KeyBytes);
    if (at < s.valueBytes)
        std::memcpy(to, s.values + at, s.valueBytes - at);
}

bool SAnimationAccessor::check(const SKeyLayout& layout) const
{
    if (samplerCount < 1 || samplerCount > MaxSamplers)
        return false;
    const int needed = layout.allSamplers ? samplerCount : 1;
    for (int i = 0; i < needed; ++i) {
        const SAnimationSamplerKeys& s = samplers[i];
        if (s.keyCount == 0)
            continue; // no keys: no value, nothing read
        // A single key needs no times, because there is nothing to search.
        if (s.keyCount > 1 && !s.times)
            return false;
        // The last key must fit in full: 5 keys with stride 4 and 12 key bytes need 4 * 4 + 12 =
        // 28 bytes. The stride may be smaller than the key, so counting strides alone would not
        // do.
        const std::uint64_t end = static_cast<std::uint64_t>(s.keyCount - 1) * s.stride + layout.keyBytes;
        if (!s.values || end > s.valueBytes)
            return false;
    }
    if (layout.defaultBytes && (!defaults || defaultBytes < layout.defaultBytes))
        return false;
    if (layout.quantComponents && (!scale || !offset || quantCount < layout.quantComponents))
        return false;
    return true;
}

} // namespace lumora::collada
