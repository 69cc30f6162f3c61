/*
 * Keeps objects in a vector in the order added, with one map from object to position and another
 * from name to objects. The position map rejects duplicates and orders objects sharing a name, so
 * it must be filled before a name is indexed and stay in step with the vector. Deletion relies on
 * each destructor calling removeObject.
 */
#include "core/ObjectIndex.h"

#include <algorithm>

#include "core/EmuObjects.h"

void ObjectIndex::addObject(EmuObject* obj)
{
    if (!m_objectPositions.emplace(obj, m_objects.size()).second)
        return;
    m_objects.push_back(obj);
    indexName(obj, obj->name());
}

void ObjectIndex::removeObject(EmuObject* obj)
{
    auto it = m_objectPositions.find(obj);
    if (it == m_objectPositions.end())
        return;
    unindexName(obj, obj->name());
    m_objects[it->second] = nullptr;
    m_objectPositions.erase(it);
    // Compacted when half is holes, so that removing every object costs linear time.
    if (++m_removedObjects * 2 > m_objects.size() && m_objects.size() > 64 && !m_deletingObjects) {
        // With 66 slots the 34th removal gets here (68 > 66) and leaves 32. std::remove keeps the
        // order, so name lists stay sorted.
        m_objects.erase(std::remove(m_objects.begin(), m_objects.end(), nullptr), m_objects.end());
        for (size_t i = 0; i < m_objects.size(); i++)
            m_objectPositions[m_objects[i]] = i;
        m_removedObjects = 0;
    }
}

void ObjectIndex::indexName(EmuObject* obj, const std::string& name)
{
    if (name.empty())
        return;
    // Kept in the order the objects were added: the first of a name is the one found.
    std::vector<EmuObject*>& named = m_objectsByName[name];
    size_t position = m_objectPositions[obj];
    auto at = std::find_if(named.begin(), named.end(),
                           [&](EmuObject* other) { return m_objectPositions[other] > position; });
    // An object at position 2 renamed to a name held by position 5 goes in front and becomes the
    // one found.
    named.insert(at, obj);
}

void ObjectIndex::unindexName(EmuObject* obj, const std::string& name)
{
    auto it = m_objectsByName.find(name);
    if (it == m_objectsByName.end())
        return;
    std::vector<EmuObject*>& named = it->second;
    named.erase(std::remove(named.begin(), named.end(), obj), named.end());
    // findObject calls front(), so no empty list may remain.
    if (named.empty())
        m_objectsByName.erase(it);
}

void ObjectIndex::objectRenamed(EmuObject* obj, const std::string& oldName, const std::string& newName)
{
    if (m_objectPositions.count(obj) == 0)
        return;
    unindexName(obj, oldName);
    indexName(obj, newName);
}

EmuObject* ObjectIndex::findObject(const std::string& objName) const
{
    auto it = m_objectsByName.find(objName);
    return it == m_objectsByName.end() ? nullptr : it->second.front();
}

void ObjectIndex::deleteObjectsExcept(const EmuObject* keep, const EmuObject* keepToo)
{
    m_deletingObjects = true;
    for (size_t i = 0; i < m_objects.size();) {
        EmuObject* obj = m_objects[i];
        if (!obj || obj == keep || obj == keepToo) {
            ++i;
            continue;
        }
        // The index i stays put: the slot is now null and the next pass skips it.
        delete obj; // its destructor takes it off the index
    }
    // The kept objects are forgotten too, though not deleted.
    m_objects.clear();
    m_objectPositions.clear();
    m_objectsByName.clear();
    m_removedObjects = 0;
    m_deletingObjects = false;
}
