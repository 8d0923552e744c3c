/*
 * Joins a name, two further texts and an optional configuration text into a code name or a file
 * map key, looks such keys up in the map, and keeps shader codes cached by name. The configuration
 * becomes part of both kinds of text, so it has to be loaded before the first one is built;
 * otherwise the same input gives a different result later. Names and keys are built in scratch
 * memory that has to be released after use, as the look-ups here do. Map entries are pointers into
 * the loaded map text, so that text must live as long as they do.
 */
#include "lumora/video/shader/ICodeShaderManager.h"

#include "video/shader/ShaderFileSystem.h"

#include "lumora/core/CProcessBufferHeap.h"
#include "lumora/video/driver/IDriverHost.h"
#include "lumora/io/IFileSystem.h"
#include "lumora/io/IReadFile.h"
#include "lumora/os/Printer.h"
#include "lumora/video/driver/IVideoDriver.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <utility>

namespace lumora::video {

namespace {

// Each missing-file warning is given once per process.
std::atomic<bool> ConfigWarningGiven{false};
std::atomic<bool> FileMapWarningGiven{false};

// The whole file and a NUL after it; size gets the bytes read. Null when the file does not open
// or is too large for a length the configuration can keep.
std::unique_ptr<char[]> readWhole(io::IFileSystem* fs, const char* path, std::size_t& size)
{
    size = 0;
    boost::intrusive_ptr<io::IReadFile> file = fs != nullptr ? fs->createAndOpenFile(path) : nullptr;
    if (!file)
        return nullptr;
    const long fileSize = file->getSize();
    if (fileSize < 0 || static_cast<unsigned long>(fileSize) >= static_cast<unsigned long>(INT_MAX)) {
        os::Printer::log("file too large to read", path, ELL_ERROR);
        return nullptr;
    }
    const std::size_t wanted = static_cast<std::size_t>(fileSize);
    std::unique_ptr<char[]> text(new char[wanted + 1]);
    // One read may return fewer bytes than asked for, so reading goes on until the whole size is
    // there. A result of zero or less ends it early, and the caller then gets the shorter text
    // with its real size, not a failure.
    while (size < wanted) {
        const int got = file->read(text.get() + size, static_cast<unsigned>(wanted - size));
        if (got <= 0)
            break;
        size += static_cast<std::size_t>(got);
    }
    text[size] = '\0';
    return text;
}

std::size_t lengthOf(const char* text)
{
    return text != nullptr ? std::strlen(text) : 0;
}

// A scratch block that may come from the general heap when the scratch heap is full.
char* allocScratch(std::size_t size)
{
    // The heap takes an int, and a larger size would change its value in the cast below.
    if (size > static_cast<std::size_t>(INT_MAX))
        return nullptr;
    // The excess setting belongs to the heap and is shared with its other users, so it is switched
    // on for this one request and then put back as it was.
    const bool excess = core::isProcessBufferHeapExcessEnabled();
    core::setProcessBufferHeapExcessEnabled(true);
    char* block = static_cast<char*>(core::allocProcessBuffer(static_cast<int>(size)));
    core::setProcessBufferHeapExcessEnabled(excess);
    return block;
}

} // namespace

ICodeShaderManager::ICodeShaderManager() = default;

ICodeShaderManager::~ICodeShaderManager() = default;

void ICodeShaderManager::initAdditionalConfig(const char* fileName)
{
    // A length of -1 means that no configuration has been loaded. An empty file sets the length to
    // 0 and so counts as loaded, while a failed read leaves -1 and a later call tries again.
    if (AdditionalConfigLength != -1 || fileName == nullptr)
        return;
    std::size_t size = 0;
    std::unique_ptr<char[]> text = readWhole(fileSystemOf(Driver), fileName, size);
    if (!text) {
        if (!ConfigWarningGiven.exchange(true))
            os::Printer::logf(ELL_WARNING, "%s not found; if you do not need one, create an empty one", fileName);
        return;
    }
    // The file writes a line break as '^'. makeShaderFileMapkey turns the breaks back into '^',
    // because a map key has to stay on one line.
    for (std::size_t i = 0; i < size; ++i)
        if (text[i] == '^')
            text[i] = '\n';
    AdditionalConfig = std::move(text);
    AdditionalConfigLength = static_cast<int>(size);
}

void ICodeShaderManager::initShaderInfo(const char* folder)
{
    if (FileMapRead || folder == nullptr)
        return;
    char path[63];
    std::snprintf(path, sizeof path, "%s/file.map", folder);
    std::size_t size = 0;
    std::unique_ptr<char[]> text = readWhole(fileSystemOf(Driver), path, size);
    if (!text) {
        if (!FileMapWarningGiven.exchange(true))
            os::Printer::logf(ELL_WARNING,
                              "%s not found; if you do not use a shader pak, provide an %s (which can be empty in "
                              "some cases)",
                              path, path);
        return;
    }
    // Set only after a successful read, so a missing map can be tried again. Once set, the text is
    // not replaced, which keeps the pointers in ShaderInfos valid.
    FileMapRead = true;
    FileMapText = std::move(text);
    parseShaderInfo(FileMapText.get(), size, ShaderInfos);
}

// Splits the text in place, without copying. A line is a first text, a semicolon, a flag
// character, one separator character and the key. In "a;0,k" the semicolon is at 1, the flag at 2
// and the key starts at 4. The key may hold more semicolons, since only the first one splits the
// line. The buffer needs a writable byte at text[size], because the last line may be ended there.
void ICodeShaderManager::parseShaderInfo(char* text, std::size_t size, SShaderInfoSet& entries)
{
    std::size_t start = 0;
    while (start < size) {
        std::size_t lineEnd = start;
        while (lineEnd < size && text[lineEnd] != '\n')
            ++lineEnd;
        std::size_t next = lineEnd + 1;
        // A carriage return may also follow the line feed; it must not become the first character
        // of the next line.
        if (next < size && text[next] == '\r')
            ++next;

        std::size_t semicolon = start;
        while (semicolon < lineEnd && text[semicolon] != ';')
            ++semicolon;
        // The flag and the separator must both lie on the line.
        if (semicolon >= lineEnd || lineEnd - semicolon < 3) {
            start = next;
            continue;
        }
        const std::size_t keyStart = semicolon + 3;
        text[semicolon] = '\0';
        // The flag stays in the buffer as a byte of 0 or 1, right behind the NUL that ends the
        // first text. Any character other than '0' counts as 1.
        text[semicolon + 1] = text[semicolon + 1] == '0' ? 0 : 1;
        // lineEnd is the NUL after the text when the last line has no line feed.
        if (lineEnd > keyStart && text[lineEnd - 1] == '\r')
            text[lineEnd - 1] = '\0';
        else
            text[lineEnd] = '\0';
        entries.insert(SShaderInfo{text + keyStart, text + start});
        start = next;
    }
}

char* ICodeShaderManager::makeShaderCodeName(const char* name, unsigned nameLength, const char* first,
                                             unsigned firstLength, const char* second, unsigned secondLength,
                                             unsigned* outLength) const
{
    // Without a configuration the stored length is -1, which must not be turned into an unsigned
    // size.
    const std::size_t configLength = AdditionalConfig ? static_cast<std::size_t>(AdditionalConfigLength) : 0;
    const std::size_t length = std::size_t{nameLength} + firstLength + secondLength + configLength;
    // Leaves room for the NUL and keeps the length within what outLength can hold. With lengths 1,
    // 2, 3 and a configuration of 4, outLength gets 10 and 11 bytes are requested.
    if (length > UINT_MAX - 1u)
        return nullptr;
    char* buffer = allocScratch(length + 1);
    if (buffer == nullptr)
        return nullptr;
    char* p = buffer;
    for (auto [text, n] : {std::pair{name, std::size_t{nameLength}}, std::pair{first, std::size_t{firstLength}},
                           std::pair{second, std::size_t{secondLength}},
                           std::pair{static_cast<const char*>(AdditionalConfig.get()), configLength}}) {
        if (text != nullptr && n != 0) {
            std::memcpy(p, text, n);
            p += n;
        }
    }
    *p = '\0';
    if (outLength != nullptr)
        *outLength = static_cast<unsigned>(length);
    return buffer;
}

char* ICodeShaderManager::makeShaderCodeName(const char* name, const char* first, const char* second,
                                             unsigned* outLength) const
{
    // The texts are measured up to their NUL, and a null text counts as an empty one.
    const std::size_t n = lengthOf(name), f = lengthOf(first), s = lengthOf(second);
    if (n > UINT_MAX || f > UINT_MAX || s > UINT_MAX)
        return nullptr;
    return makeShaderCodeName(name ? name : "", static_cast<unsigned>(n), first ? first : "",
                              static_cast<unsigned>(f), second ? second : "", static_cast<unsigned>(s), outLength);
}

// The key has the form name.vert;first;second, or frag in place of vert, with the configuration
// straight after the second text. It must match the key in the map byte for byte. Here outSize
// counts the NUL, unlike outLength of makeShaderCodeName.
char* ICodeShaderManager::makeShaderFileMapkey(const char* name, unsigned nameLength, E_SHADER_TYPE type,
                                               const char* first, unsigned firstLength, const char* second,
                                               unsigned secondLength, unsigned* outSize) const
{
    const std::size_t configLength = AdditionalConfigLength != -1 ? static_cast<std::size_t>(AdditionalConfigLength) : 0;
    // The 8 covers the dot, the four letters of the stage, two semicolons and the NUL. For "sky",
    // "A" and "B" without a configuration that is 3 + 1 + 1 + 8 = 13, and "sky.vert;A;B" has 12
    // characters.
    const std::size_t size = std::size_t{nameLength} + firstLength + secondLength + 8 + configLength;
    // Keeps each length valid as an int precision in the format below, and size + 1 within the
    // limit of allocScratch.
    if (size > static_cast<std::size_t>(INT_MAX) - 1u)
        return nullptr;
    char* buffer = allocScratch(size + 1);
    if (buffer == nullptr)
        return nullptr;
    const char* config = AdditionalConfig ? AdditionalConfig.get() : "";
    // Lengths bound every text, so a text without a NUL within its length is not overread.
    const int written = std::snprintf(buffer, size, "%.*s.%s;%.*s;%.*s%.*s", static_cast<int>(nameLength),
                                      name ? name : "", type <= EST_LAST_VERTEX ? "vert" : "frag",
                                      static_cast<int>(firstLength), first ? first : "",
                                      static_cast<int>(secondLength), second ? second : "",
                                      static_cast<int>(configLength), config);
    // snprintf returns the length it wanted to write, which can exceed the buffer, or a negative
    // value on failure. The latter gives an empty key.
    const std::size_t end = written < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(written), size - 1);
    buffer[end] = '\0';
    // The second text and the configuration share one line of the map.
    for (std::size_t i = std::size_t{nameLength} + firstLength + 7; i < end; ++i)
        if (buffer[i] == '\n')
            buffer[i] = '^';
    if (outSize != nullptr)
        *outSize = static_cast<unsigned>(size);
    return buffer;
}

char* ICodeShaderManager::makeShaderFileMapkey(const char* name, E_SHADER_TYPE type, const char* first,
                                               const char* second, unsigned* outSize) const
{
    const std::size_t n = lengthOf(name), f = lengthOf(first), s = lengthOf(second);
    if (n > UINT_MAX || f > UINT_MAX || s > UINT_MAX)
        return nullptr;
    return makeShaderFileMapkey(name, static_cast<unsigned>(n), type, first, static_cast<unsigned>(f), second,
                                static_cast<unsigned>(s), outSize);
}

const ICodeShaderManager::SShaderInfo* ICodeShaderManager::getShaderInfo(const char* key) const
{
    if (key == nullptr)
        return nullptr;
    // The set is searched with an entry that has only its key filled in. The returned pointer
    // refers to the entry inside the set, so the caller must not free it.
    auto it = ShaderInfos.find(SShaderInfo{key, nullptr});
    return it != ShaderInfos.end() ? &*it : nullptr;
}

const ICodeShaderManager::SShaderInfo* ICodeShaderManager::getShaderInfo(const char* name, unsigned nameLength,
                                                                         E_SHADER_TYPE type, const char* first,
                                                                         unsigned firstLength, const char* second,
                                                                         unsigned secondLength) const
{
    char* key = makeShaderFileMapkey(name, nameLength, type, first, firstLength, second, secondLength, nullptr);
    if (key == nullptr)
        return nullptr;
    const SShaderInfo* info = getShaderInfo(key);
    // The key can go at once, because the entry found points into the map text and not into this
    // buffer. Null means either that the key could not be built or that the map does not list it.
    core::releaseProcessBuffer(key);
    return info;
}

const ICodeShaderManager::SShaderInfo* ICodeShaderManager::getShaderInfo(const char* name, E_SHADER_TYPE type,
                                                                         const char* first,
                                                                         const char* second) const
{
    char* key = makeShaderFileMapkey(name, type, first, second, nullptr);
    if (key == nullptr)
        return nullptr;
    const SShaderInfo* info = getShaderInfo(key);
    core::releaseProcessBuffer(key);
    return info;
}

boost::intrusive_ptr<IShaderCode> ICodeShaderManager::getShaderCode(const char* codeName) const
{
    return CodeCache.get(CodeCache.getId(codeName));
}

std::uint16_t ICodeShaderManager::addShaderCode(const boost::intrusive_ptr<IShaderCode>& code)
{
    // An existing code is never replaced: a second one with the same name is refused with
    // InvalidId, the same result as for a null code.
    if (!code || CodeCache.getId(code->getName().c_str()) != CShaderCodeManager::InvalidId)
        return CShaderCodeManager::InvalidId;
    // The cache keeps its own copy of the name, as the program registry does.
    const std::string& name = code->getName();
    char* key = new char[name.size() + 1];
    std::memcpy(key, name.c_str(), name.size() + 1);
    const std::uint16_t id = CodeCache.insert(key, code, true);
    // A refused insert leaves the copy with this method, which has to free it; after a successful
    // one it belongs to the cache.
    if (id == CShaderCodeManager::InvalidId)
        delete[] key;
    return id;
}

std::uint16_t ICodeShaderManager::removeUnusedShaderCodes()
{
    return CodeCache.removeAll(false);
}

void ICodeShaderManager::clearShaderCodes()
{
    CodeCache.removeAll(true);
}

std::uint16_t ICodeShaderManager::removeUnusedShaders()
{
    // Programs go first, so that a code whose last holder was a dropped program can go in the same
    // call. The returned count covers the programs only.
    const std::uint16_t removed = IShaderManager::removeUnusedShaders();
    removeUnusedShaderCodes();
    return removed;
}

} // namespace lumora::video
