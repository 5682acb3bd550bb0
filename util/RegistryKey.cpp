/*
 * Opens a registry key, shares it by reference count and walks its values. A CRegistryKey wraps
 * the backend's handle in a CCountedRegKey; copies and iterators each hold one reference to that
 * object, so an iterator may outlive the key it came from. begin() reads the first value into the
 * iterator's own buffers, ++ reads the next one, and dereferencing copies the buffers into a
 * Value. When the backend has no more values the iterator gives up its reference and equals end().
 * Backend result codes other than success travel to the caller as the code of a
 * CRegistryException, except when closing.
 */
#include "util/RegistryKey.h"

#include <algorithm>
#include <limits>
#include <new>
#include <utility>

namespace {

const char* const MODULE = "RegistryKey";
const char* const COUNTED_MODULE = "CountedRegKey";

const char* const MSG_CONSTRUCTOR = "CRegistryKey::CRegistryKey(HKEY hKey ...)";
const char* const MSG_NEW_COUNTED = "CRegistryKey::NewCCountedRegKey()";
const char* const MSG_ITERATOR = "CRegistryKey::ValueIterator::ValueIterator()";
const char* const MSG_GET_VALUE_INFO = "CRegistryKey::ValueIterator::GetValueInfo()";
const char* const MSG_TEXT = "CRegistryKey::Value::operator LPCTSTR()";

[[noreturn]] void ThrowRegistry(long code, const char* message, int line) {
    throw CRegistryException(static_cast<uint32_t>(code), message, MODULE, line);
}

// Sizes buffer to size; a size the registry cannot describe or memory
// that is not there is a registry failure like any other, so that callers
// that catch CRegistryException see it.
template <class Buffer>
void Resize(Buffer& buffer, uint64_t size, const char* message, int line) {
    // The size arrives in 64 bits so that a reported maximum of 4294967295 plus one is seen as
    // 4294967296 and refused here, where 32-bit arithmetic would wrap to 0.
    if (size > std::numeric_limits<uint32_t>::max()) {
        ThrowRegistry(REGISTRY_NOT_ENOUGH_MEMORY, message, line);
    }
    try {
        buffer.resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
        ThrowRegistry(REGISTRY_NOT_ENOUGH_MEMORY, message, line);
    }
}

}  // namespace

// ---- CCountedRegKey ----

CCountedRegKey::CCountedRegKey(HKEY key) : m_hKey(key), m_nRefs(1) {}

CCountedRegKey::~CCountedRegKey() = default;

void CCountedRegKey::AddRef() {
    // Relaxed order is enough: whoever adds a reference already reaches the object through an
    // existing one, so nothing else has to be synchronised.
    m_nRefs.fetch_add(1, std::memory_order_relaxed);
}

void CCountedRegKey::Release() {
    // fetch_sub returns the count before the subtraction, so 1 means this was the last reference.
    // The acquire-release order makes what other holders did before their Release visible before
    // the object is deleted.
    if (m_nRefs.fetch_sub(1, std::memory_order_acq_rel) != 1) {
        return;
    }
    try {
        // Called here and not from the destructor, because a virtual call from the base destructor
        // would no longer reach a derived class's Close.
        Close();
    } catch (...) {
        // Release runs in destructors; a close that throws must not escape.
    }
    delete this;
}

void CCountedRegKey::Close() {
    if (m_hKey == nullptr) {
        return;
    }
    // The handle is cleared before the backend is called, so a second Close does nothing even when
    // the first one failed.
    const HKEY key = std::exchange(m_hKey, nullptr);
    const long result = Registry().CloseKey(key);
    Affirm(result == REGISTRY_SUCCESS, "CCountedRegKey::Close()", COUNTED_MODULE, __LINE__, false);
}

// ---- CRegistryKey ----

CRegistryKey::CRegistryKey(HKEY root, const std::string& subkey, uint32_t access)
    : m_pKey(nullptr) {
    HKEY key = nullptr;
    const long result = Registry().OpenKey(root, subkey, access, &key);
    if (result != REGISTRY_SUCCESS) {
        ThrowRegistry(result, MSG_CONSTRUCTOR, __LINE__);
    }
    // The new object's initial count of 1 is the reference this key owns, so there is no AddRef.
    // If wrapping throws, the destructor of this key does not run; passing true has the raw handle
    // closed instead.
    m_pKey = NewCCountedRegKey(key, true);
}

CRegistryKey::CRegistryKey(const CRegistryKey& other) : m_pKey(other.m_pKey) {
    m_pKey->AddRef();
}

CRegistryKey& CRegistryKey::operator=(const CRegistryKey& other) {
    other.m_pKey->AddRef();  // first, so that self-assignment keeps the key
    m_pKey->Release();
    m_pKey = other.m_pKey;
    return *this;
}

CRegistryKey::~CRegistryKey() {
    m_pKey->Release();
}

CCountedRegKey* CRegistryKey::NewCCountedRegKey(HKEY key, bool closeOnFailure) {
    // The nothrow form yields null when memory is short, which leaves room to close the handle and
    // to report the failure as a CRegistryException instead of std::bad_alloc.
    CCountedRegKey* counted = new (std::nothrow) CCountedRegKey(key);
    if (counted == nullptr) {
        if (closeOnFailure) {
            Registry().CloseKey(key);  // failing already; its result changes nothing
        }
        ThrowRegistry(REGISTRY_NOT_ENOUGH_MEMORY, MSG_NEW_COUNTED, __LINE__);
    }
    return counted;
}

// Reads the first value at once, so a failing query or read throws here, before the loop body
// runs.
CRegistryKey::ValueIterator CRegistryKey::begin() const {
    return ValueIterator(m_pKey);
}

CRegistryKey::ValueIterator CRegistryKey::end() const {
    return ValueIterator();
}

// ---- CRegistryKey::Value ----

CRegistryKey::Value::Value(std::string name, uint32_t type, std::vector<uint8_t> data)
    : m_strName(std::move(name)), m_dwType(type), m_data(std::move(data)) {}

std::string CRegistryKey::Value::Text() const {
    if (m_dwType != REG_SZ && m_dwType != REG_EXPAND_SZ) {
        ThrowRegistry(REGISTRY_INVALID_PARAMETER, MSG_TEXT, __LINE__);
    }
    // Stored text need not end in a zero; never read past the data.
    const auto end = std::find(m_data.begin(), m_data.end(), uint8_t{0});
    // Five data bytes holding "COM3" and its zero give the text "COM3", while Size() still reports
    // 5. Anything after the first zero is left out of the text.
    return std::string(m_data.begin(), end);
}

// ---- CRegistryKey::ValueIterator ----

CRegistryKey::ValueIterator::ValueIterator() = default;

CRegistryKey::ValueIterator::ValueIterator(CCountedRegKey* key) : m_pKey(key) {
    // Taken before the first call that can throw, so that BecomeEnd in the handler below has a
    // reference of its own to release.
    m_pKey->AddRef();
    try {
        uint32_t maxName = 0;
        uint32_t maxData = 0;
        const long result = Registry().QueryInfoKey(m_pKey->Handle(), &maxName, &maxData);
        if (result != REGISTRY_SUCCESS) {
            ThrowRegistry(result, MSG_ITERATOR, __LINE__);
        }
        // The extra char is for the terminating zero, which the reported maximum leaves out: a
        // longest name of 13 chars, such as \Device\ttyS0, needs a buffer of 14.
        Resize(m_name, uint64_t{maxName} + 1, MSG_ITERATOR, __LINE__);
        // The extra byte keeps the buffer from being empty when the largest value has no data, so
        // data() points at real storage.
        Resize(m_data, uint64_t{maxData} + 1, MSG_ITERATOR, __LINE__);
        if (GetValueInfo()) {
            // The value at index 0 is now in the buffers and the index names the next one. With
            // two values, the first ++ reads index 1 and moves to 2; the second finds nothing at 2
            // and turns the iterator into end().
            m_dwIndex = 1;
        } else {
            BecomeEnd();
        }
    } catch (...) {
        BecomeEnd();  // the destructor of a half-built iterator does not run
        throw;
    }
}

CRegistryKey::ValueIterator::ValueIterator(const ValueIterator& other)
    : m_pKey(other.m_pKey),
      m_dwIndex(other.m_dwIndex),
      m_name(other.m_name),
      m_data(other.m_data),
      m_dwType(other.m_dwType),
      m_dwNameLength(other.m_dwNameLength),
      m_dwDataSize(other.m_dwDataSize) {
    if (m_pKey) {
        m_pKey->AddRef();
    }
}

CRegistryKey::ValueIterator& CRegistryKey::ValueIterator::operator=(const ValueIterator& other) {
    if (this != &other) {
        // Buffers first: should copying them fail, this iterator is unchanged.
        std::vector<char> name(other.m_name);
        std::vector<uint8_t> data(other.m_data);
        // Nothing from here on throws: the counting calls do not, and the vectors are moved, not
        // copied.
        if (other.m_pKey) {
            other.m_pKey->AddRef();
        }
        if (m_pKey) {
            m_pKey->Release();
        }
        m_pKey = other.m_pKey;
        m_dwIndex = other.m_dwIndex;
        m_name = std::move(name);
        m_data = std::move(data);
        m_dwType = other.m_dwType;
        m_dwNameLength = other.m_dwNameLength;
        m_dwDataSize = other.m_dwDataSize;
    }
    return *this;
}

CRegistryKey::ValueIterator::~ValueIterator() {
    if (m_pKey) {
        m_pKey->Release();
    }
}

// Returns a copy, so the Value stays good after the iterator moves on. On the end iterator both
// lengths are 0, which gives an empty value of type REG_NONE.
CRegistryKey::Value CRegistryKey::ValueIterator::operator*() const {
    return Value(std::string(m_name.begin(), m_name.begin() + m_dwNameLength), m_dwType,
                 std::vector<uint8_t>(m_data.begin(), m_data.begin() + m_dwDataSize));
}

CRegistryKey::ValueIterator& CRegistryKey::ValueIterator::operator++() {
    if (m_pKey == nullptr) {
        return *this;  // end stays end
    }
    if (GetValueInfo()) {
        // Counted only after a successful read; if GetValueInfo throws, the index stays and
        // another ++ tries the same value again.
        ++m_dwIndex;
    } else {
        BecomeEnd();
    }
    return *this;
}

bool CRegistryKey::ValueIterator::GetValueInfo() {
    // A value that outgrows the buffers again and again is followed; one
    // that keeps asking for more while the key's sizes say the buffers are
    // large enough would loop for ever, so the second such answer fails.
    int stalled = 0;
    for (;;) {
        // EnumValue uses both lengths for input and output, so each turn must set them back to the
        // full buffer sizes.
        uint32_t nameLength = static_cast<uint32_t>(m_name.size());
        uint32_t dataSize = static_cast<uint32_t>(m_data.size());
        uint32_t type = REG_NONE;
        const long result = Registry().EnumValue(m_pKey->Handle(), m_dwIndex, m_name.data(),
                                                 &nameLength, &type, m_data.data(), &dataSize);
        if (result == REGISTRY_NO_MORE_ITEMS) {
            return false;
        }
        if (result == REGISTRY_MORE_DATA) {
            uint32_t maxName = 0;
            uint32_t maxData = 0;
            const long query = Registry().QueryInfoKey(m_pKey->Handle(), &maxName, &maxData);
            if (query != REGISTRY_SUCCESS) {
                ThrowRegistry(query, MSG_GET_VALUE_INFO, __LINE__);
            }
            bool grew = false;
            // Buffers only grow. Name and data are checked separately because the answer does not
            // say which of them was too small.
            if (m_name.size() < uint64_t{maxName} + 1) {
                Resize(m_name, uint64_t{maxName} + 1, MSG_GET_VALUE_INFO, __LINE__);
                grew = true;
            }
            if (m_data.size() < uint64_t{maxData} + 1) {
                Resize(m_data, uint64_t{maxData} + 1, MSG_GET_VALUE_INFO, __LINE__);
                grew = true;
            }
            if (!grew && ++stalled > 1) {
                ThrowRegistry(REGISTRY_MORE_DATA, MSG_GET_VALUE_INFO, __LINE__);
            }
            // Growth clears the count, so only two answers in a row without growth give up.
            if (grew) {
                stalled = 0;
            }
            continue;
        }
        if (result != REGISTRY_SUCCESS) {
            ThrowRegistry(result, MSG_GET_VALUE_INFO, __LINE__);
        }
        // Trust no length beyond the buffers.
        m_dwType = type;
        // A reported length of 20 for a 14-char buffer becomes 14, which keeps the copy in
        // operator* inside m_name.
        m_dwNameLength = std::min(nameLength, static_cast<uint32_t>(m_name.size()));
        m_dwDataSize = std::min(dataSize, static_cast<uint32_t>(m_data.size()));
        return true;
    }
}

void CRegistryKey::ValueIterator::BecomeEnd() {
    if (m_pKey) {
        m_pKey->Release();
        // Cleared so that the destructor, or a second BecomeEnd, does not release the same
        // reference again.
        m_pKey = nullptr;
    }
    // Equality compares the index as well as the key, so it must go back to the 0 of a
    // default-built iterator for the loop to meet end().
    m_dwIndex = 0;
    m_name = {};
    m_data = {};
    m_dwType = REG_NONE;
    m_dwNameLength = 0;
    m_dwDataSize = 0;
}
