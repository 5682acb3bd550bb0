// The one list type of the library: an ordered set of values, oldest first,
// guarded by its own re-entrant lock for the length of each operation.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <unordered_set>

namespace nvdx {

template <typename T>
class CNvdxList {
public:
    // -1 when the value is already listed, otherwise the count before.
    int Append(const T& value) {
        std::lock_guard lock(m_lock);
        if (!m_index.insert(value).second) {
            return -1;
        }
        m_items.push_back(value);
        return static_cast<int>(m_items.size() - 1);
    }
    // The oldest value, or T{} when empty.
    T Pop() {
        std::lock_guard lock(m_lock);
        if (m_items.empty()) {
            return T{};
        }
        T value = m_items.front();
        m_items.pop_front();
        m_index.erase(value);
        return value;
    }
    size_t Count() const {
        std::lock_guard lock(m_lock);
        return m_items.size();
    }
    T At(size_t index) const {
        std::lock_guard lock(m_lock);
        return index < m_items.size() ? m_items[index] : T{};
    }
    bool Find(const T& value) const {
        std::lock_guard lock(m_lock);
        return m_index.contains(value);
    }
    // First value for which compare returns 0, or T{}.
    T FindIf(const std::function<int(const T&)>& compare) const {
        std::lock_guard lock(m_lock);
        for (const T& item : m_items) {
            if (compare(item) == 0) {
                return item;
            }
        }
        return T{};
    }
    bool Remove(const T& value) {
        std::lock_guard lock(m_lock);
        if (m_index.erase(value) == 0) {
            return false;
        }
        for (auto it = m_items.begin(); it != m_items.end(); ++it) {
            if (*it == value) {
                m_items.erase(it);
                return true;
            }
        }
        return false;
    }
    // Hands every value to dispose (for owned pointers), then empties the list.
    void Clear(const std::function<void(T&)>& dispose = {}) {
        std::lock_guard lock(m_lock);
        while (!m_items.empty()) {
            T value = Pop();
            if (dispose) {
                dispose(value);
            }
        }
    }

private:
    mutable std::recursive_mutex m_lock;
    std::deque<T> m_items;
    // The same values, so that appending to a long list (a burst of
    // thousands of answers) need not walk it for the duplicate test.
    std::unordered_set<T> m_index;
};

}  // namespace nvdx
