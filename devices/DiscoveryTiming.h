// The waits of lookups, commands and searches. Production keeps these
// values; tests shorten them.
#pragma once

struct CDiscoveryTiming {
    unsigned int lookupTimeoutMs = 5000;
    unsigned int commandTimeoutMs = 30000;
    unsigned int pollIntervalMs = 200;
    unsigned int findPauseMs = 2000;   // between lookups while finding a device again
    unsigned int searchTimeMs = 10000;  // the background search
    // The library's retransmission of lookups and commands; 0 keeps its own
    // policy (nvdx.h), which production never changes.
    unsigned int lookupResendMs = 0;
    unsigned int commandResendMs = 0;
};
