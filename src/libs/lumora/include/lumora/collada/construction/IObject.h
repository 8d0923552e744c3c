#pragma once
// What every object built from a scene database keeps of it: the id text of its record and a
// copy of the database handle. The handle holds the resource file, so the records the object
// points into stay loaded for as long as the object lives.
#include "lumora/collada/file/CColladaDatabase.h"

#include <utility>

namespace lumora::collada {

class IObject {
public:
    IObject() = default;
    explicit IObject(const CColladaDatabase& database, const char* id = nullptr)
        : Database(database), Id(id ? id : "")
    {
    }
    explicit IObject(CColladaDatabase&& database, const char* id = nullptr)
        : Database(std::move(database)), Id(id ? id : "")
    {
    }
    IObject(const SHeldFile& held, const char* id) : Database(held), Id(id ? id : "") {}

    const CColladaDatabase& getDatabase() const { return Database; }
    // The record's id; the empty text for an object that has none.
    const char* getId() const { return Id; }
    void setId(const char* id) { Id = id ? id : ""; }

protected:
    // Lets the file go before the derived object's own members are gone.
    void releaseDatabase() { Database = CColladaDatabase(); }

    CColladaDatabase Database;
    const char* Id = "";
};

} // namespace lumora::collada
