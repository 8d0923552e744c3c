#pragma once
// Inflates one zlib stream embedded in a tag (lossless bitmap pixels, the compressed native
// image). Input is read in blocks, never past the given end position (the tag's end), so the
// file may stand beyond the zlib stream afterwards; the zlib stream ends its tag, and the tag
// loop moves on from the tag's end. Giving the unread bytes back would cost a restart of the
// movie's own inflater. It stops at the stream's end, when the output is full, at the end
// position, on bad data and when a pass makes no progress; the bytes inflated so far stay.
namespace vecta {

class File;

// Bytes written to buffer.
int inflate_wrapper(File* in, void* buffer, int bytes, int endPosition);

} // namespace vecta
