#pragma once
// Naming and checking the resources a level reads, so that every failed load names its file.
#include <string>

namespace level {

// The resource's file ("data/..."), or "resource N" for an id the table does not have.
std::string ResourceName(int id);
// The id of a short name, -1 when the table has none.
int IdOf(std::string const& shortName);
// The short name up to its last "_" (the whole name without one); empty for an unknown id.
std::string NamePrefix(int id);
// True when the resource opens and holds at least one byte; otherwise error names it.
bool CheckResource(int id, char const* what, std::string& error);

// While one is open on the thread (they nest), a resource CheckResource found good is taken as
// good again without opening it: a stage that makes a shared model's instances checks its file
// once. Failures are not remembered, and nothing is once the outermost scope closes.
class CheckedResourcesScope {
public:
    CheckedResourcesScope();
    ~CheckedResourcesScope();
    CheckedResourcesScope(CheckedResourcesScope const&) = delete;
    CheckedResourcesScope& operator=(CheckedResourcesScope const&) = delete;
};

} // namespace level
