// The lab the *_lab benchmarks run in: a private network with segment "lan"
// and the host at 10.1.0.1/24.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "tests/lab/Lab.h"

// Null when the lab cannot be made; exitCode then says how to end (the
// skip code when this machine offers no private network).
inline std::unique_ptr<zvlab::CLab> OpenBenchLab(const char* program, int& exitCode) {
    std::string why;
    if (!zvlab::EnterPrivateNetwork(&why)) {
        std::fprintf(stderr, "%s: no network lab: %s\n", program, why.c_str());
        exitCode = zvlab::LAB_SKIPPED_EXIT_CODE;
        return nullptr;
    }
    auto lab = std::make_unique<zvlab::CLab>();
    if (!lab->AddSegment("lan") || lab->AddHostInterface("lan", "10.1.0.1/24").empty()) {
        std::fprintf(stderr, "%s: %s\n", program, lab->LastError().c_str());
        exitCode = 1;
        return nullptr;
    }
    return lab;
}
