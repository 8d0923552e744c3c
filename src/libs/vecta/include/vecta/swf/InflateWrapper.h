#pragma once
// Inflates one zlib stream embedded in a tag (lossless bitmap pixels, the compressed native
// image). Input is read in blocks no further than the given end position, and what zlib did not
// consume is given back, so the file stands just after the zlib stream when it returns. It
// stops at the stream's end, when the output is full, at the end position, on bad data and when
// a pass makes no progress; the bytes inflated so far stay in the buffer.
namespace vecta {

class File;

// Bytes written to buffer.
int inflate_wrapper(File* in, void* buffer, int bytes, int endPosition);

} // namespace vecta
