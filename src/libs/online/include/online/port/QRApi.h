#pragma once
// The online client's porting layer: the only way its code reaches the C library, so that it
// reads the same on every platform. Most functions are one-line wrappers; the open-file table,
// the folder rule, the clock, number and address formatting and the UTF conversions decide
// things of their own.
#include <cstring>

namespace online {

// ---- files: handles are slot numbers plus 1 (0 = failure), 8 slots
constexpr int QR_API_MAX_FILES = 8;
// "oconf.bar" opens in the application's data folder, every other name in the save folder.
int QR_API_FILE_OPEN(char const* name, char const* mode);
void QR_API_FILE_CLOSE(int handle);
int QR_API_FILE_READ(char* buffer, int size, int count, int handle);
int QR_API_FILE_WRITE(char const* data, int size, int count, int handle);
// Leaves the position at the start.
int QR_API_FILE_GET_LENGTH(int handle);
// Renames a file of the save folder over another (an atomic replace); false on failure.
bool QR_API_FILE_RENAME(char const* from, char const* to);

// ---- time, random numbers, numbers and addresses
// Milliseconds of the client's one clock (steady, so deadlines do not jump with the wall
// clock), wrapping at 32 bits: compare by subtraction only.
int QR_API_GET_TIME();
// Replaces the clock (tests step time themselves); null restores the steady clock.
void QR_API_SET_CLOCK(int (*clock)());
int QR_API_GET_RANDOM(char const* text);
// Bases 2 to 36 (others write base 10); out needs 34 bytes for base 2.
char* QR_API_ITOA(int value, char* out, int base);
char* QR_API_FTOA(float value, char* out, int size);
int QR_API_ATOI(char const* text);
double QR_API_ATOF(char const* text);
// An address in network order read as a little-endian integer; out needs 16 bytes.
char* QR_API_IP_INT2STR(unsigned ip, char* out);
unsigned QR_API_IP_STR2INT(char const* text);
char* QR_API_GetNationality(char* out);

// ---- texts and memory
inline int QR_API_STRLEN(char const* text) { return text ? static_cast<int>(std::strlen(text)) : 0; }
char* QR_API_STRNEW(char const* text);
inline int QR_API_STRCMP(char const* a, char const* b) { return std::strcmp(a, b); }
int QR_API_STRCASECMP(char const* a, char const* b);
inline int QR_API_STRNCMP(char const* a, char const* b, int n) { return std::strncmp(a, b, static_cast<std::size_t>(n)); }
inline char* QR_API_STRCPY(char* to, char const* from) { return std::strcpy(to, from); }
inline char* QR_API_STRNCPY(char* to, char const* from, int n) { return std::strncpy(to, from, static_cast<std::size_t>(n)); }
inline char* QR_API_STRCAT(char* to, char const* from) { return std::strcat(to, from); }
inline char const* QR_API_STRSTR(char const* text, char const* what) { return std::strstr(text, what); }
inline void* QR_API_MEMCPY(void* to, void const* from, int n) { return std::memcpy(to, from, static_cast<std::size_t>(n)); }
inline void* QR_API_MEMSET(void* to, int value, int n) { return std::memset(to, value, static_cast<std::size_t>(n)); }
// strchr for mode 1, otherwise strrchr.
char const* QR_API_STRCHR(char const* text, int c, int mode);
// Just after the count-th occurrence of c, or null.
char const* QR_API_STRCHRFIND(char const* text, int c, int count);
// Removes leading spaces in place.
char* QR_API_STRTRIM(char* text);
void QR_API_TOLOWER(char const* text, char* out);
void* QR_API_MALLOC(int size);
void QR_API_FREE(void const* block);

// ---- UTF-8 and 16-bit units (below 0x10000); outputs are NUL-terminated
int ConvertUnicodeToUTF8(char* out, unsigned short const* text, int count);
// A sequence cut short by the end of the input ends the conversion.
int ConvertUTF8ToUnicode(unsigned short* out, char const* text, int length);
int TranslateUtf82Unicode(unsigned short** out, char const* text, int length, int allocate);
int TranslateUnicode2Utf8(char** out, unsigned short const* text, int count, int allocate);
int UTF8ToUnicode_Old(unsigned short* out, char const* text);
// With a null out: the bytes needed, NUL included.
int ConvertUnicodeToUTF8_Old(char* out, unsigned short const* text);

// ---- diagnostics
void QR_DEBUG_INIT();
void QR_DEBUG_FINALIZE();
// The traffic logs would hold passwords and session ids in the clear: they are never written.
void QR_DEBUG_OPEN_SENDDATA_LOG();
void QR_DEBUG_OPEN_RECVDATA_LOG();
void QR_DEBUG_SAVE_SENDDATA_LOG(char const* data, int length);
void QR_DEBUG_SAVE_RECVDATA_LOG(char const* data, int length);
void QR_DEBUG_CLOSE_SENDDATA_LOG();
void QR_DEBUG_CLOSE_RECVDATA_LOG();
// "[h:m:s]\t" and the message; the format knows %d and %s only.
void _QR_DEBUG_OUT(char const* format, ...);
// The message _QR_DEBUG_OUT would print, without the time (for tests).
int QR_DEBUG_FORMAT(char* out, int size, char const* format, ...);

} // namespace online
