/*
 * Keeps one flag byte per COM number in a map shared by the whole process. The first object fills
 * it from the registry's serial port list and registers itself as the source of port names, while
 * later ones only raise the count. Claims and releases change the flags under the shared lock, and
 * whether a port is free is worked out from them on demand. Once the count is back at zero, the
 * next object loads afresh and earlier claims are gone.
 */
#include "comm/ComDB.h"

#include <cstdlib>
#include <mutex>
#include <strings.h>
#include <vector>

#include "util/ErrorException.h"
#include "util/RegistryKey.h"

namespace {

constexpr const char* MODULE = "ComDB";
constexpr int FIRST_PORT = 1;
constexpr int LAST_PORT = 256;

struct Database {
    // Recursive because the constructor holds it while Load() takes it again.
    std::recursive_mutex lock;
    std::vector<uint8_t> flags;
    int instances = 0;
};

Database& Db() {
    // Never deleted, so a database object destroyed during process exit still finds the lock and
    // the map.
    static auto* db = new Database;
    return *db;
}

bool IsValid(int n) { return n >= FIRST_PORT && n <= LAST_PORT; }

void Load() {
    Database& db = Db();
    std::lock_guard guard(db.lock);
    db.flags.assign(LAST_PORT, 0);
    try {
        CRegistryKey key(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", KEY_ALL_ACCESS);
        for (auto it = key.begin(); it != key.end(); ++it) {
            const CRegistryKey::Value value = *it;
            if (value.Type() != REG_SZ) {
                continue;
            }
            const int n = CComDB::ParsePortName(value.Text().c_str());
            if (IsValid(n)) {
                db.flags[static_cast<size_t>(n - 1)] = CComDB::PORT_IN_USE;
            }
        }
    } catch (const CErrorException&) {
        // Without the system's list every name counts as free; the user is
        // not told.
        db.flags.assign(LAST_PORT, 0);
    }
}

// The caller holds the lock and passes n of at least 1. PORT_RELEASED outranks PORT_IN_USE: a
// listed port starts at 1 and is taken, a claim makes it 3, and a release makes it 5, which is
// free again.
bool IsFreeLocked(Database& db, int n) {
    if (static_cast<size_t>(n) > db.flags.size()) {
        return true;
    }
    const uint8_t f = db.flags[static_cast<size_t>(n - 1)];
    if (f & CComDB::PORT_IN_USE) {
        return (f & CComDB::PORT_RELEASED) != 0;
    }
    return (f & CComDB::PORT_CLAIMED) == 0;
}

}  // namespace

CComDB::CComDB() {
    Database& db = Db();
    std::lock_guard guard(db.lock);
    if (db.instances++ == 0) {
        Load();
        SetComPortNames(this);
    }
}

CComDB::~CComDB() {
    Database& db = Db();
    std::lock_guard guard(db.lock);
    --db.instances;
    if (GetComPortNames() == this) {
        SetComPortNames(nullptr);
    }
}

bool CComDB::IsPortFree(int n) {
    if (!IsValid(n)) {
        return false;
    }
    Database& db = Db();
    std::lock_guard guard(db.lock);
    return IsFreeLocked(db, n);
}

bool CComDB::ClaimPort(int n, bool force) {
    Database& db = Db();
    std::lock_guard guard(db.lock);
    try {
        Affirm(IsValid(n), "CComDB::ClaimPort()", MODULE, __LINE__, true);
    } catch (const CAffirmException&) {
        return false;
    }
    // force skips only this test: a taken name can then be claimed, but a number outside 1 to 256
    // still cannot.
    if (!force && !IsFreeLocked(db, n)) {
        return false;
    }
    if (static_cast<size_t>(n) > db.flags.size()) {
        // Reached only when the map is shorter than Load() leaves it, as after ResetForTests():
        // claiming 12 then makes 1024 entries.
        db.flags.resize((static_cast<size_t>(n) / 1024 + 1) * 1024, 0);
    }
    uint8_t& f = db.flags[static_cast<size_t>(n - 1)];
    f = static_cast<uint8_t>((f | PORT_CLAIMED) & ~PORT_RELEASED);
    return true;
}

bool CComDB::ReleasePort(const std::string& name) {
    const int n = ParsePortName(name.c_str());
    Database& db = Db();
    std::lock_guard guard(db.lock);
    try {
        Affirm(IsValid(n), "CComDB::ReleasePort()", MODULE, __LINE__, true);
        Affirm(static_cast<size_t>(n) <= db.flags.size(), "CComDB::ReleasePort()", MODULE,
               __LINE__, true);
        Affirm(!IsFreeLocked(db, n), "CComDB::ReleasePort()", MODULE, __LINE__, true);
    } catch (const CAffirmException&) {
        return false;
    }
    uint8_t& f = db.flags[static_cast<size_t>(n - 1)];
    f = static_cast<uint8_t>((f | PORT_RELEASED) & ~PORT_CLAIMED);
    return true;
}

int CComDB::ParsePortName(const char* text) {
    try {
        Affirm(text != nullptr, "CComDB::ParsePortName()", MODULE, __LINE__, true);
    } catch (const CAffirmException&) {
        return 0;
    }
    if (strncasecmp(text, "COM", 3) != 0 || text[3] == '\0') {
        return 0;
    }
    const long n = std::strtol(text + 3, nullptr, 10);
    // No port limit applies here: "COM300" gives 300, and Load() and ReleasePort() check the range
    // themselves. "COM-3" gives 0.
    return n > 0 && n <= 0x7FFFFFFF ? static_cast<int>(n) : 0;
}

std::string CComDB::FormatPortName(int n) { return "COM" + std::to_string(n); }

void CComDB::GetPortRange(int& first, int& last) {
    first = FIRST_PORT;
    last = LAST_PORT;
}

void CComDB::ResetForTests() {
    Database& db = Db();
    std::lock_guard guard(db.lock);
    db.flags.clear();
    // Needs every database object gone first: a later destructor would take the count to -1, and
    // the next constructor would then skip Load().
    db.instances = 0;
    SetComPortNames(nullptr);
}
