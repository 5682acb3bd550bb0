/*
 * Holds the one registry backend that the process shares and chooses it on first use. Registry()
 * builds the default under the lock, but the reference it returns is used after the lock is gone.
 * A backend may therefore be replaced only when nobody is still calling the old one, and when keys
 * opened through it are closed, since a key closes through whatever backend Registry() then
 * returns.
 */
#include "util/RegistryBackend.h"

#include <cstdlib>
#include <mutex>
#include <utility>

#include "util/FixtureRegistry.h"
#include "util/LinuxRegistry.h"

namespace {

// The root is an address no backend can hand out as an open key.
char g_localMachine;

std::mutex g_backendLock;
std::unique_ptr<IRegistryBackend> g_backend;

std::unique_ptr<IRegistryBackend> DefaultBackend() {
    const char* fixture = std::getenv("ZV_REGISTRY_FIXTURE");
    // A variable that is set but empty counts as unset.
    if (fixture != nullptr && *fixture != '\0') {
        return std::make_unique<CFixtureRegistry>(fixture);
    }
    return std::make_unique<CLinuxRegistry>();
}

}  // namespace

HKEY RegistryLocalMachine() {
    return reinterpret_cast<HKEY>(&g_localMachine);
}

const char* RegistryErrorText(uint32_t code) {
    switch (code) {
        case REGISTRY_SUCCESS:
            return "the registry operation succeeded";
        case REGISTRY_FILE_NOT_FOUND:
            return "the registry key or value does not exist";
        case REGISTRY_ACCESS_DENIED:
            return "access to the registry key is denied";
        case REGISTRY_NOT_ENOUGH_MEMORY:
            return "not enough memory for the registry operation";
        case REGISTRY_INVALID_PARAMETER:
            return "a parameter of the registry operation is invalid";
        case REGISTRY_MORE_DATA:
            return "the registry value does not fit the buffer";
        case REGISTRY_NO_MORE_ITEMS:
            return "the registry key has no more values";
        default:
            return nullptr;
    }
}

IRegistryBackend& Registry() {
    std::lock_guard guard(g_backendLock);
    if (!g_backend) {
        g_backend = DefaultBackend();
    }
    return *g_backend;
}

void SetRegistryBackend(std::unique_ptr<IRegistryBackend> backend) {
    // Declared outside the locked block so that the old backend is destroyed after the mutex is
    // free; a destructor that called Registry() under the lock would deadlock.
    std::unique_ptr<IRegistryBackend> old;
    {
        std::lock_guard guard(g_backendLock);
        old = std::exchange(g_backend, std::move(backend));
    }
}
