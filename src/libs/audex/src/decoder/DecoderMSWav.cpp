/*
 * Plays RIFF/WAVE files. The decoder keeps one parsed header, filled by the first cursor that
 * parses successfully and shared by pointer with later ones, so it has to outlive its cursors. A
 * cursor picks a PCM, IMA ADPCM or MS ADPCM sub-decoder by format tag and forwards its calls to
 * it. Sample data may lie in several data chunks, which the parse links in file order and
 * AudexMSWavSubDecoder visits one after another.
 */
#include "audex/decoder/DecoderMSWav.h"

#include "audex/core/AudexLog.h"
#include "audex/core/AudexNew.h"
#include "audex/core/StreamInterface.h"
#include "audex/decoder/AdpcmDecoder.h"
#include "audex/decoder/AudexMSWavSubDecoderADPCM.h"
#include "audex/decoder/AudexMSWavSubDecoderPCM.h"

namespace audex {

namespace {

// Bytes in the stream behind a cursor, found by seeking to its last byte; the position is kept.
int64_t StreamBytes(StreamCursorInterface* sc)
{
    // Landing on byte 999 means 1000 bytes; a failed seek counts as an empty stream.
    int32_t keep = sc->Tell();
    int64_t size = sc->Seek(0, 2) == 0 ? int64_t{sc->Tell()} + 1 : 0;
    sc->Seek(keep, 0);
    return size;
}

bool ReadExact(StreamCursorInterface* sc, unsigned char* out, int count)
{
    return sc->Read(out, count) == count;
}

} // namespace

// Frees the nodes behind this one but not the node itself, which the caller deletes afterwards.
void DataNode::DropNodes()
{
    DataNode* node = next;
    next = nullptr;
    while (node) {
        DataNode* following = node->next;
        Delete(node);
        node = following;
    }
}

DecoderMSWav::~DecoderMSWav()
{
    if (mHeader.dataChunks) {
        mHeader.dataChunks->DropNodes();
        Delete(mHeader.dataChunks);
        mHeader.dataChunks = nullptr;
    }
    mHeaderPending = true;
}

DecoderCursorInterface* DecoderMSWav::CreateNewCursor(StreamCursorInterface* streamCursor)
{
    return New<DecoderMSWavCursor>(this, streamCursor);
}

void DecoderMSWav::DestroyCursor(DecoderCursorInterface* cursor) { Delete(cursor); }

DecoderInterface* DecoderMSWavFactory(void*) { return New<DecoderMSWav>(); }

DecoderMSWavCursor::DecoderMSWavCursor(DecoderMSWav* decoder, StreamCursorInterface* streamCursor)
    : DecoderCursorInterface(decoder, streamCursor), mWaveHeader(&decoder->mHeader)
{
    // The flag is cleared only after a successful parse, so a later cursor tries again when an
    // earlier one had no stream.
    if (decoder->mHeaderPending) {
        if (!ParseFile(decoder->mHeader))
            return;
        decoder->mHeaderPending = false;
    }
    WaveChunk const& h = *mWaveHeader;
    // ParseFile also returns true for a file that is no WAVE at all, so its identity is tested
    // here. Another identity or format tag leaves mSubDecoder null, and the methods below then
    // answer with 0, false or -1.
    if (h.riffId == FourCC('R', 'I', 'F', 'F') && h.waveId == FourCC('W', 'A', 'V', 'E')) {
        switch (h.formatTag) {
        case 1:
            mSubDecoder = New<AudexMSWavSubDecoderPCM>(streamCursor, mWaveHeader);
            break;
        case 17:
            mSubDecoder = New<AudexMSWavSubDecoderIMAADPCM>(streamCursor, mWaveHeader);
            break;
        case 2:
            mSubDecoder = New<AudexMSWavSubDecoderMSADPCM>(streamCursor, mWaveHeader);
            break;
        default:
            break;
        }
    }
    if (!mSubDecoder) {
        LogAssert("DecoderMSWavCursor", 71, "Could not initialize MSWav subdecoder\n");
        return;
    }
    trackParams = mSubDecoder->GetTrackParams();
}

DecoderMSWavCursor::~DecoderMSWavCursor() { Delete(mSubDecoder); }

// Walks the chunks from the file start, then puts the stream back where it was. A plain file has
// RIFF at 0, fmt at 12 and data at 36 with its body at 44. A truncated chunk ends the walk but
// still returns true with what was found so far.
bool DecoderMSWavCursor::ParseFile(WaveChunk& h)
{
    StreamCursorInterface* sc = streamCursor;
    if (!sc)
        return false;
    int32_t keep = sc->Tell();
    int64_t total = StreamBytes(sc);
    if (sc->Seek(0, 0) != 0)
        return false;
    DataNode* last = nullptr;
    bool ok = true;
    while (!sc->EndOfStream()) {
        int64_t at = sc->Tell();
        // Chunks start at even offsets: a body of 5 bytes from 44 ends at 49, and the pad byte is
        // stepped over to reach 50.
        if ((at & 1) && sc->Seek(1, 1) != 0)
            break;
        at = sc->Tell();
        unsigned char head[8];
        if (!ReadExact(sc, head, 8))
            break;
        uint32_t id = ReadU32(head);
        uint32_t size = ReadU32(head + 4);
        int64_t body = at + 8;
        int64_t end = body + size;
        // Sampled before this chunk is handled, so a first chunk other than RIFF is still
        // processed and then ends the walk below.
        bool seenRiff = h.riffId == FourCC('R', 'I', 'F', 'F');
        if (id == FourCC('R', 'I', 'F', 'F')) {
            h.riffId = id;
            h.riffSize = size;
            unsigned char form[4];
            if (!ReadExact(sc, form, 4))
                break;
            h.waveId = ReadU32(form);
            // The RIFF chunk encloses the others, so its size is not skipped: reading goes on at
            // the first inner chunk.
            continue;
        }
        if (id == FourCC('f', 'm', 't', ' ')) {
            h.fmtId = id;
            h.fmtSize = size;
            h.fmtOffset = static_cast<uint32_t>(body);
            unsigned char fmt[16];
            if (size < 16 || !ReadExact(sc, fmt, 16))
                break;
            h.formatTag = ReadU16(fmt);
            h.channels = ReadU16(fmt + 2);
            h.sampleRate = ReadU32(fmt + 4);
            h.byteRate = ReadU32(fmt + 8);
            h.blockAlign = ReadU16(fmt + 12);
            h.bitsPerSample = ReadU16(fmt + 14);
        } else if (id == FourCC('f', 'a', 'c', 't')) {
            h.factId = id;
            h.factSize = size;
            unsigned char count[4];
            if (size >= 4 && ReadExact(sc, count, 4))
                h.factSampleCount = ReadU32(count);
        } else if (id == FourCC('d', 'a', 't', 'a')) {
            // A chunk cut short by the end of the file holds only the bytes that are there.
            uint32_t present = static_cast<uint32_t>(end <= total ? size : (total > body ? total - body : 0));
            // With a body at 44 and a size of 1000, a file of 544 bytes has 500 bytes present.
            // dataSize ends up describing the last data chunk; the list keeps each size.
            h.dataId = id;
            h.dataSize = present;
            DataNode* node = New<DataNode>();
            if (!node) {
                ok = false;
                break;
            }
            // This is the offset of the chunk header, not of the body. GoToNextDataChunk adds the
            // 8 header bytes, so 36 leads to samples at 44.
            node->offset = static_cast<uint32_t>(at);
            node->size = present;
            if (last)
                last->next = node;
            else
                h.dataChunks = node;
            last = node;
        }
        // Every chunk, the fact chunk included, is skipped to its end so the next header lines up.
        if (end > total || sc->Seek(static_cast<int>(end), 0) != 0)
            break;
        if (!seenRiff)
            break;
    }
    sc->Seek(keep, 0);
    return ok;
}

int DecoderMSWavCursor::Decode(void* dst, int bytes)
{
    if (!mSubDecoder) {
        LogAssert("Decode", 190, "Not MSWav subdecoder, cannot decode\n\n");
        return 0;
    }
    return mSubDecoder->Decode(dst, bytes);
}

bool DecoderMSWavCursor::HasData() { return mSubDecoder ? mSubDecoder->HasData() : false; }

int DecoderMSWavCursor::Seek(unsigned int frame)
{
    if (!mSubDecoder) {
        LogAssert("Seek", 206, "Not MSWav subdecoder, cannot Seek\n\n");
        return -1;
    }
    return mSubDecoder->Seek(frame);
}

void DecoderMSWavCursor::SetLoop(bool value)
{
    if (!mSubDecoder) {
        LogAssert("SetLoop", 215, "Not MSWav subdecoder, cannot SetLoop\n\n");
        return;
    }
    mSubDecoder->SetLoop(value);
}

// Moves to the next data chunk, or to the first when none is current. Past the last one
// currentChunk becomes null and its size 0, which also makes the following call start over at the
// first chunk.
void AudexMSWavSubDecoder::GoToNextDataChunk()
{
    if (!waveHeader || !streamCursor)
        return;
    DataNode const* next = currentChunk ? currentChunk->next : waveHeader->dataChunks;
    currentChunk = next;
    if (!next) {
        currentChunkSize = 0;
        return;
    }
    streamCursor->Seek(static_cast<int>(int64_t{next->offset} + 8), 0);
    currentChunkSize = next->size;
    consumed = 0;
}

} // namespace audex
