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

/* Reads the country/region codes the device supports into buffer, in the
 * device's order, at most capacity entries. Returns what every command
 * returns: 0 when the device answered with its list, -1, -2, or the
 * device's nonzero result byte when it refused. *count is the number of
 * codes written: 0 unless the call returns 0 (a refusal writes none). A
 * call refused for its arguments (count, buffer or mac null, capacity 0)
 * returns -1 and writes nothing, count included. */
int NVDX_CALL NVDXGetCountryListEx(NVDX_HANDLE handle, const unsigned char* mac,
                                   uint16_t* buffer, unsigned int capacity,
                                   unsigned int* count);

/* The older form: returns the number of codes written, or -1, -2 or the
 * device's nonzero result byte. A refusal (1 to 255) reads like a count
 * here and writes no code, so a caller that needs to tell them apart
 * calls NVDXGetCountryListEx. */
int NVDX_CALL NVDXGetCountryList(NVDX_HANDLE handle, const unsigned char* mac, uint16_t* buffer,
                                 unsigned int capacity);

/* Sends the wireless fields whose bits are set in info->flags. */
int NVDX_CALL NVDXSetWireless(NVDX_HANDLE handle, const unsigned char* mac,
                              const NVDX_WIRELESS_INFO* info, const char* password);

/* Timing and addressing of a handle. Zero fields keep their current value.
 * The resend fields are the retransmission policy that nvdx.h describes: a
 * lookup's or a command's request goes again after ...ResendMs without an
 * answer, ...Copies times in all (1: never again). */
typedef struct NVDX_TIMING {
    unsigned int pollIntervalMs;       /* lookup and command waits, default 200 */
    unsigned int workerPollIntervalMs; /* search worker waits, default 200 */
    unsigned int commandTimeoutMs;     /* default 30000 */
    unsigned int lookupTimeoutMs;      /* default 5000 */
    uint32_t group;                    /* network order, default 224.0.5.128 */
    uint16_t port;                     /* default 2362 */
    int ttl;                           /* default 64 */
    unsigned int lookupResendMs;       /* default 1500 */
    unsigned int lookupCopies;         /* default 3 */
    unsigned int commandResendMs;      /* default 3000 */
    unsigned int commandCopies;        /* default 5 */
} NVDX_TIMING;

int NVDX_CALL NVDXSetTiming(NVDX_HANDLE handle, const NVDX_TIMING* timing);
int NVDX_CALL NVDXGetTiming(NVDX_HANDLE handle, NVDX_TIMING* timing);

#ifdef __cplusplus
}
#endif

#endif /* NVDX_INTERNAL_H */
