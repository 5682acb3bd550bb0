/*
 * Holds the one registered COM port database pointer, null until SetComPortNames runs.
 */
#include "config/ComPortNames.h"

#include <atomic>

namespace {
std::atomic<IComPortNames*> g_names{nullptr};
}

void SetComPortNames(IComPortNames* names) { g_names = names; }

IComPortNames* GetComPortNames() { return g_names; }
