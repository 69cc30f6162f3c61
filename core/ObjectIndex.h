// The object index: every object in the order made, and the named ones by name, so that a
// configuration's links and the host find an object by its name. It needs no root: a test
// of a chip keeps one of its own.

#ifndef OVRIX_OBJECTINDEX_H
#define OVRIX_OBJECTINDEX_H

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

class EmuObject;

class ObjectIndex
{
public:
    ObjectIndex() = default;
    ObjectIndex(const ObjectIndex&) = delete;
    ObjectIndex& operator=(const ObjectIndex&) = delete;

    void addObject(EmuObject* obj);
    void removeObject(EmuObject* obj);
    // The first object added of those with the name (a configuration of n objects is built
    // in time linear in n: the index is kept by name).
    EmuObject* findObject(const std::string& objName) const;
    // EmuObject::setName tells the index before the name changes.
    void objectRenamed(EmuObject* obj, const std::string& oldName, const std::string& newName);

protected:
    // Deletes every object still in the index but keep and keepToo, then forgets them all.
    // The index is re-read after each deletion: an object may delete others it owns.
    void deleteObjectsExcept(const EmuObject* keep, const EmuObject* keepToo);

private:
    // Every object in the order added; a removed one leaves a null until the vector is
    // compacted. Each object's position, and the named ones by name in the order added.
    std::vector<EmuObject*> m_objects;
    std::unordered_map<const EmuObject*, size_t> m_objectPositions;
    std::unordered_map<std::string, std::vector<EmuObject*>> m_objectsByName;
    size_t m_removedObjects = 0;
    bool m_deletingObjects = false; // no compaction while deleteObjectsExcept walks the vector
    void indexName(EmuObject* obj, const std::string& name);
    void unindexName(EmuObject* obj, const std::string& name);
};

#endif // OVRIX_OBJECTINDEX_H
