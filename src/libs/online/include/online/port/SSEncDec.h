#pragma once
// Request texts ("kind|function|key|value|...|") and the blob they travel as: a text of 6-bit
// symbols from a URL-safe alphabet the service shares, least significant bits first. Replies
// come back as plain pipe-separated text, read field by field.

namespace online {

// The alphabet: one symbol per 6-bit value.
char SSEncDec_GetCharFromKeyByIndex(int index);
// The value of a symbol; 0 for a character outside the alphabet.
int SSEncDec_GetKeyFromChar(char symbol);
// A new NUL-terminated blob (delete[] by the caller): ceil(8 count / 6) symbols, one more of
// value 0 when count is a non-zero multiple of 3.
char* SSEncDec_ByteArray2Blob(unsigned char const* bytes, int count);
char* SSEncDec_String2Blob(char const* text);
// *out gets a new zero-filled buffer (delete[]) one byte longer than the decoded length,
// floor(6 symbols / 8), which is returned.
int SSEncDec_Blob2ByteArray(unsigned char** out, char const* blob);
char* SSEncDec_Blob2String(char const* blob);

// Field n (from 0) of a delimited text into out, cut to outSize bytes with its terminator.
// getValue answers 0; QR_API_PARSE_DATA the index of the field's first character in text, or
// -1 when the field is empty or missing.
int getValue(char const* text, char* out, int outSize, int n, int delimiter);
int QR_API_PARSE_DATA(char const* text, char* out, int outSize, int n, int delimiter);
// *out gets a new copy of exactly the field (delete[]); the same answer.
int QR_API_PARSE_DATA_NEW(char const* text, char** out, int n, int delimiter);

} // namespace online
