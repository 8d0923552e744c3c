#pragma once
// The process-wide registry from SWF tag code to loader, and the table that fills it. A loader
// gets the stream at the start of the tag body, the code and the definition being loaded; what
// it leaves unread is skipped when the tag loop closes the tag.
namespace vecta {

class MovieDefinitionSub;
class Stream;

using TagLoader = void (*)(Stream* in, int code, MovieDefinitionSub* target);

// Adds the pair; a later registration of the same code is found first.
void register_tag_loader(int code, TagLoader loader);
// False when no loader is registered for the code; else stores it through out (may be null).
bool getTagLoader(int code, TagLoader* out);
// Sizes the registry for at least 96 entries and answers whether it holds any.
bool isTagLoadersInitialized();
void clearsTagLoaders();
int getTagLoaderCount();

// Registers the whole table once; later calls find it filled and return.
void ensureLoadersRegistered();

void setVerboseParse(bool on);
void setVerboseAction(bool on);
void setVerboseDlist(bool on);
bool getVerboseParse();
bool getVerboseDebug();
bool getVerboseAction();
bool getVerboseDlist();

// True while the open tag has bytes left and the input has not run dry.
bool tagHasMore(Stream* in);

} // namespace vecta
