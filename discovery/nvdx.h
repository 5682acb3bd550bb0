/*
 * nvdx.h - NVDX device discovery library.
 *
 * Finds Zuvo device servers on the local network by UDP multicast
 * (group 224.0.5.128, port 2362), whatever their IP settings, and sends the
 * few commands that work before a device has a usable IP configuration.
 *
 * Every function takes a handle from NVDXOpen and returns a numbered result;
 * the handle keeps the last error code and message of its last search,
 * lookup or command:
 *
 *    0   "Operation succeeded"
 *   -2   "Operation timed out"
 *   n    a device's own error code (1: the device rejected the password)
 *
 * Thread rules: on one handle, start, stop and close searches from one
 * thread. Results may be fetched from any thread, also from the callback of
 * a callback search. Lookups and commands block the calling thread (up to
 * 5 s for a lookup, up to 35 s for a command). Different handles are
 * independent.
 *
 * Addresses are IPv4 in network byte order; a MAC address is six bytes,
 * first byte first.
 */
#ifndef NVDX_H
#define NVDX_H

#include <stdint.h>

#if defined(_WIN32) && !defined(_WIN64)
#define NVDX_CALL __stdcall
#else
#define NVDX_CALL
#endif

#if defined(_WIN32)
#define NVDX_API
#else
#define NVDX_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct NVDX_STATE* NVDX_HANDLE;

/* A message target of the host program's platform layer (a window). */
typedef void* NVDX_WINDOW;

typedef void(NVDX_CALL* NVDX_CALLBACK)(NVDX_HANDLE handle, uintptr_t userValue);

/* Presence bits of NVDX_DEVICE_INFO.flags */
#define NVDX_HAS_MAC 0x00001u
#define NVDX_HAS_IP 0x00002u
#define NVDX_HAS_SUBNET_MASK 0x00004u
#define NVDX_HAS_GATEWAY 0x00008u
#define NVDX_HAS_DNS_SERVER 0x00010u
#define NVDX_HAS_DHCP 0x00020u
#define NVDX_HAS_VALUE14 0x00040u
#define NVDX_HAS_HOST_NAME 0x00080u
#define NVDX_HAS_DOMAIN 0x00100u
#define NVDX_HAS_HARDWARE_TYPE 0x00200u
#define NVDX_HAS_HARDWARE_REVISION 0x00400u
#define NVDX_HAS_FIRMWARE_VERSION 0x00800u
#define NVDX_HAS_PRODUCT_NAME 0x01000u
#define NVDX_HAS_PORT_COUNT 0x02000u
#define NVDX_HAS_CONFIG_ERROR 0x04000u
#define NVDX_HAS_WIRELESS 0x08000u
#define NVDX_HAS_REVISION_MARK 0x10000u

/* Presence bits of NVDX_WIRELESS_INFO.flags */
#define NVDX_WL_SSID 0x01u
#define NVDX_WL_ANY_NETWORK 0x02u
#define NVDX_WL_AUTHENTICATION 0x04u
#define NVDX_WL_ENCRYPTION 0x08u
#define NVDX_WL_KEY 0x10u
#define NVDX_WL_COUNTRY 0x20u

#define NVDX_DEVICE_INFO_SIZE 1148u
#define NVDX_DEVICE_INFO_VERSION 288u
#define NVDX_WIRELESS_INFO_SIZE 64u

/* The magic every Zuvo program uses: the four bytes "ZUVO". */
#define NVDX_MAGIC_ZUVO 0x5A55564Fu

/* Passed as a time to NVDXStartSyncSearchEx: no limit. */
#define NVDX_INFINITE 0xFFFFFFFFu

typedef struct NVDX_WIRELESS_INFO {
    uint32_t size; /* always 64 */
    uint32_t flags;
    uint8_t ssidLength;
    uint8_t ssid[33];
    uint16_t anyNetwork;
    uint16_t authentication; /* 1 Open, 2 Shared */
    uint16_t encryption;     /* 1 Disabled, 2 WEP */
    uint8_t keyLength;
    uint8_t key[13];
    uint16_t country;
} NVDX_WIRELESS_INFO;

typedef struct NVDX_DEVICE_INFO {
    uint32_t size;         /* always 1148 */
    uint32_t version;      /* always 288 */
    uint32_t localAddress; /* local interface that received the reply */
    uint32_t magic;
    uint32_t flags;
    uint8_t mac[6];
    uint32_t ipAddress;
    uint32_t subnetMask;
    uint32_t gateway;
    uint32_t dnsServer;
    uint8_t dhcpEnabled;
    uint16_t value14;
    char hostName[256];
    char domain[256];
    uint8_t hardwareType;
    uint8_t hardwareRevision;
    char firmwareVersion[256];
    char productName[256];
    uint8_t portCount;
    uint16_t configError; /* nonzero: the device finds its IP settings faulty */
    NVDX_WIRELESS_INFO wireless;
    uint8_t revisionMark;
} NVDX_DEVICE_INFO;

/* Opens a handle; null when magic is 0 or resources are short. */
NVDX_API NVDX_HANDLE NVDX_CALL NVDXOpen(uint32_t magic);

/* Stops a running search, frees queued records, closes the handle. */
NVDX_API int NVDX_CALL NVDXClose(NVDX_HANDLE handle);

/* Last error code, or -1 when the handle is not open. */
NVDX_API int NVDX_CALL NVDXGetLastError(NVDX_HANDLE handle);

/* Copies the last error message (cut to size - 1, always terminated). */
NVDX_API int NVDX_CALL NVDXGetLastErrorMessage(NVDX_HANDLE handle, char* buffer,
                                               unsigned int size);

/* Blocking search: quiet time 5000 ms, total time 60000 ms. */
NVDX_API int NVDX_CALL NVDXStartSyncSearch(NVDX_HANDLE handle);

/* Blocking search: ends quietMs after the last answers or after totalMs.
 * Returns the number of records queued (one per MAC), or -1. */
NVDX_API int NVDX_CALL NVDXStartSyncSearchEx(NVDX_HANDLE handle, unsigned int quietMs,
                                             unsigned int totalMs);

/* Searches until NVDXStopSearch; the callback runs on the library's worker
 * thread after each wake-up that found answers while records are queued. It
 * may fetch results but must not stop or close the handle. */
NVDX_API int NVDX_CALL NVDXStartAsyncSearchCallback(NVDX_HANDLE handle, NVDX_CALLBACK callback,
                                                    uintptr_t userValue);

/* Searches until NVDXStopSearch, posting message (0, userValue) to window.
 * The window must be a live message target of the program's own platform
 * layer. On Linux only the Zuvo wizard has such targets: in any other
 * program every window is invalid and this call returns -1; use the
 * callback or the event search instead. */
NVDX_API int NVDX_CALL NVDXStartAsyncSearchMessage(NVDX_HANDLE handle, NVDX_WINDOW window,
                                                   unsigned int message, uintptr_t userValue);

/* Searches until NVDXStopSearch; adds 1 to the eventfd descriptor at each
 * notification. A negative descriptor is refused with -1. */
NVDX_API int NVDX_CALL NVDXStartAsyncSearchEvent(NVDX_HANDLE handle, int eventFd);

/* Number of queued records, or -1. */
NVDX_API int NVDX_CALL NVDXGetSearchResultCount(NVDX_HANDLE handle);

/* Moves up to count queued records, oldest first, into records. */
NVDX_API int NVDX_CALL NVDXGetSearchResults(NVDX_HANDLE handle, NVDX_DEVICE_INFO* records,
                                            unsigned int count);

/* Stops an asynchronous search and waits for its worker; records stay. */
NVDX_API void NVDX_CALL NVDXStopSearch(NVDX_HANDLE handle);

/* Looks one device up by MAC: 0 with its record, -2 after 5 s without answer. */
NVDX_API int NVDX_CALL NVDXGetDeviceInfo(NVDX_HANDLE handle, const unsigned char* mac,
                                         NVDX_DEVICE_INFO* info);

/* Device commands: -1 when nothing could be sent, -2 without a reply within
 * 30 s, otherwise the device's result byte (0 success). A password is at
 * most 255 bytes. */
NVDX_API int NVDX_CALL NVDXRebootDevice(NVDX_HANDLE handle, const unsigned char* mac,
                                        const char* password);
NVDX_API int NVDX_CALL NVDXSetNetwork(NVDX_HANDLE handle, const unsigned char* mac,
                                      uint32_t ipAddress, uint32_t subnetMask, uint32_t gateway,
                                      const char* password);
NVDX_API int NVDX_CALL NVDXSetDHCP(NVDX_HANDLE handle, const unsigned char* mac,
                                   unsigned int enable, const char* password);

#ifdef __cplusplus
}
#endif

#endif /* NVDX_H */
