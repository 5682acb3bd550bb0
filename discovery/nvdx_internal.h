/*
 * Parts of the NVDX library that the Zuvo programs use but the shared
 * library does not export: the wireless commands and the timing settings
 * that tests shorten.
 */
#ifndef NVDX_INTERNAL_H
#define NVDX_INTERNAL_H

#include "discovery/nvdx.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Reads the country/region codes the device supports into buffer (at most
 * capacity entries); returns the number written, -1, -2 or the device's
 * nonzero result byte. */
int NVDX_CALL NVDXGetCountryList(NVDX_HANDLE handle, const unsigned char* mac, uint16_t* buffer,
                                 unsigned int capacity);

/* Sends the wireless fields whose bits are set in info->flags. */
int NVDX_CALL NVDXSetWireless(NVDX_HANDLE handle, const unsigned char* mac,
                              const NVDX_WIRELESS_INFO* info, const char* password);

/* Timing and addressing of a handle. Zero fields keep their current value. */
typedef struct NVDX_TIMING {
    unsigned int pollIntervalMs;       /* lookup and command waits, default 200 */
    unsigned int workerPollIntervalMs; /* search worker waits, default 200 */
    unsigned int commandTimeoutMs;     /* default 30000 */
    unsigned int lookupTimeoutMs;      /* default 5000 */
    uint32_t group;                    /* network order, default 224.0.5.128 */
    uint16_t port;                     /* default 2362 */
    int ttl;                           /* default 64 */
} NVDX_TIMING;

int NVDX_CALL NVDXSetTiming(NVDX_HANDLE handle, const NVDX_TIMING* timing);
int NVDX_CALL NVDXGetTiming(NVDX_HANDLE handle, NVDX_TIMING* timing);

#ifdef __cplusplus
}
#endif

#endif /* NVDX_INTERNAL_H */
