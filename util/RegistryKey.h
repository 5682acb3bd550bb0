// An open registry key that closes itself and is shared cheaply by its
// copies and iterators, with an iterator over the key's values.
//
//   CRegistryKey key(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", KEY_READ);
//   for (const CRegistryKey::Value& value : key) { ... value.Text() ... }
//
// Every failing registry call throws a CRegistryException (module
// "RegistryKey") naming the operation; closing a key never throws.
// Only the reference count may be touched from several threads: a key and
// its iterators are used by one thread at a time.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "util/ErrorException.h"
#include "util/RegistryBackend.h"

// An open key with a reference count; created with count 1. The last
// Release closes the key and deletes the object.
class CCountedRegKey {
public:
    explicit CCountedRegKey(HKEY key);
    CCountedRegKey(const CCountedRegKey&) = delete;
    CCountedRegKey& operator=(const CCountedRegKey&) = delete;

    void AddRef();
    // Never throws: whatever closing raises is dropped.
    void Release();

    HKEY Handle() const { return m_hKey; }

protected:
    // Only Release deletes.
    virtual ~CCountedRegKey();
    // Closes the key once; a failure is an affirmation that is not thrown.
    virtual void Close();

    HKEY m_hKey;

private:
    std::atomic<uint32_t> m_nRefs;
};

class CRegistryKey {
public:
    class Value;
    class ValueIterator;

    // Opens subkey below root; throws the open's code.
    CRegistryKey(HKEY root, const std::string& subkey, uint32_t access);
    CRegistryKey(const CRegistryKey& other);
    CRegistryKey& operator=(const CRegistryKey& other);
    ~CRegistryKey();

    // The first value, or end() for a key without values.
    ValueIterator begin() const;
    ValueIterator end() const;

private:
    // Wraps key; when allocation fails, throws code 8 after closing key if
    // closeOnFailure is set.
    static CCountedRegKey* NewCCountedRegKey(HKEY key, bool closeOnFailure);

    CCountedRegKey* m_pKey;
};

// One value, copied out of an iterator.
class CRegistryKey::Value {
public:
    Value() = default;
    Value(std::string name, uint32_t type, std::vector<uint8_t> data);

    const std::string& Name() const { return m_strName; }
    uint32_t Type() const { return m_dwType; }
    const std::vector<uint8_t>& Data() const { return m_data; }
    uint32_t Size() const { return static_cast<uint32_t>(m_data.size()); }

    // The text of a REG_SZ or REG_EXPAND_SZ value, up to its terminating zero
    // (or the end of the data, when the zero is missing). Other types throw
    // code 87.
    std::string Text() const;
    explicit operator std::string() const { return Text(); }

private:
    std::string m_strName;
    uint32_t m_dwType = REG_NONE;
    std::vector<uint8_t> m_data;
};

// Walks the values of a key in the registry's order. Equal iterators refer
// to the same counted key at the same index; the end iterator has no key.
class CRegistryKey::ValueIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = Value;
    using difference_type = std::ptrdiff_t;
    using pointer = const Value*;
    using reference = Value;

    // The end iterator.
    ValueIterator();
    ValueIterator(const ValueIterator& other);
    ValueIterator& operator=(const ValueIterator& other);
    ~ValueIterator();

    bool operator==(const ValueIterator& other) const {
        return m_pKey == other.m_pKey && m_dwIndex == other.m_dwIndex;
    }
    Value operator*() const;
    // Reads the next value; past the last one the iterator becomes end().
    ValueIterator& operator++();

private:
    friend class CRegistryKey;
    // The first value of key.
    explicit ValueIterator(CCountedRegKey* key);

    // Reads the value at m_dwIndex into the buffers; false when there is
    // none. Grows the buffers when the value outgrew them.
    bool GetValueInfo();
    void BecomeEnd();

    CCountedRegKey* m_pKey = nullptr;
    uint32_t m_dwIndex = 0;  // the next value to read
    std::vector<char> m_name;
    std::vector<uint8_t> m_data;
    uint32_t m_dwType = REG_NONE;
    uint32_t m_dwNameLength = 0;
    uint32_t m_dwDataSize = 0;
};
