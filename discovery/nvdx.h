/*
 * nvdx.h - NVDX device discovery library.
 *
 * Finds Zuvo device servers on the local network by UDP multicast
 * (group 224.0.5.128, port 2362), whatever their IP settings, and sends the
 * few commands that work before a device has a usable IP configuration.
 * Link with -lnvdx (libnvdx.so). examples/nvdx_list_example.c is a whole
 * program in a page (open, search, fetch, close); tools/nvdxfind.c uses
 * every lookup and command.
 *
 * Every function takes a handle from NVDXOpen and returns a numbered result;
 * the handle keeps the last error code and message of its last search,
 * lookup or command:
 *
 *    0   "Operation succeeded"
 *   -2   "Operation timed out"
 *   n    a device's own error code (1: the device rejected the password)
 *
 * Results: -1 means the call was refused or failed before or without a
 * reply (a handle that is not open, a null pointer, a zero size, a search
 * already running, no usable network interface); -2 a time-out; the device
 * commands return the device's own result byte (0 success). A call refused
 * for its arguments leaves the error state as it was; a call that passed
 * its checks first resets it to 0 "Operation succeeded". So read
 * NVDXGetLastError right after your own call.
 *
 * Memory: the library allocates nothing for the caller to free. Callers
 * pass the memory for records and messages; the library copies into it.
 * Queued search records belong to the handle until NVDXGetSearchResults
 * moves them out, the next search discards them, or NVDXClose frees them.
 *
 * Thread rules: on one handle, start, stop and close searches from one
 * thread. Results may be fetched from any thread, also from the callback of
 * a callback search. Lookups and commands block the calling thread (up to
 * 5 s for a lookup, up to 35 s for a command); they use sockets of their
 * own, so they may run on another thread during a search on the same
 * handle, but they share its error state. Different handles are
 * independent and may be used from different threads at the same time.
 *
 * The network: every search, lookup and command sends from each local IPv4
 * address of an interface that is up (loopback excluded), or from the one
 * address that reaches the device. Passwords travel in clear, as the
 * protocol has them. Texts in records and device messages come from the
 * devices: treat them as untrusted (any bytes but NUL) before showing them.
 *
 * Addresses are IPv4 in network byte order; a MAC address is six bytes,
 * first byte first. FF:FF:FF:FF:FF:FF (broadcast) names no device and is
 * refused by the lookup and the commands.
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

/* An open handle of NVDXOpen; opaque. Null is never a valid handle. */
typedef struct NVDX_STATE* NVDX_HANDLE;

/* A message target of the host program's platform layer (a window). */
typedef void* NVDX_WINDOW;

/* The callback of NVDXStartAsyncSearchCallback, called on the library's
 * worker thread with the handle and the caller's user value. */
typedef void(NVDX_CALL* NVDX_CALLBACK)(NVDX_HANDLE handle, uintptr_t userValue);

/* Presence bits of NVDX_DEVICE_INFO.flags: a bit is set when the device's
 * reply carried the field. An absent field reads as 0 or "". */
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

/* A wireless device's settings as its record holds them. Only the fields
 * whose NVDX_WL_ bits are set in flags are meaningful. */
typedef struct NVDX_WIRELESS_INFO {
    uint32_t size; /* always 64 */
    uint32_t flags;
    uint8_t ssidLength; /* bytes used in ssid, at most 32 */
    uint8_t ssid[33];   /* zero-padded; an SSID may hold zero bytes */
    uint16_t anyNetwork;
    uint16_t authentication; /* 1 Open, 2 Shared */
    uint16_t encryption;     /* 1 Disabled, 2 WEP */
    uint8_t keyLength;       /* bytes used in key, at most 13 */
    uint8_t key[13];         /* the network (WEP) key, a secret: do not show it */
    uint16_t country;
} NVDX_WIRELESS_INFO;

/* One device as its discovery reply described it. Fixed layout of 1148
 * bytes; callers provide the memory, the library copies whole records.
 * Text fields hold up to 255 bytes of the device's text and a zero byte. */
typedef struct NVDX_DEVICE_INFO {
    uint32_t size;         /* always 1148 */
    uint32_t version;      /* always 288 */
    uint32_t localAddress; /* local interface that received the reply */
    uint32_t magic;        /* the handle's magic, e.g. NVDX_MAGIC_ZUVO */
    uint32_t flags;        /* NVDX_HAS_ bits: which fields the device sent */
    uint8_t mac[6];
    uint32_t ipAddress;
    uint32_t subnetMask;
    uint32_t gateway;
    uint32_t dnsServer;
    uint8_t dhcpEnabled; /* nonzero: the device takes its address by DHCP */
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

/* Opens a handle for searches, lookups and commands. magic goes into every
 * request, and replies with another magic are ignored; Zuvo programs pass
 * NVDX_MAGIC_ZUVO. Returns null when magic is 0 or memory or an event
 * descriptor cannot be had. A new handle's error state is 0 "Operation
 * succeeded". Each handle has its own queue, error state and worker; close
 * it with NVDXClose. */
NVDX_API NVDX_HANDLE NVDX_CALL NVDXOpen(uint32_t magic);

/* Stops a running asynchronous search and waits for its worker, frees the
 * queued records and closes the handle; returns 0. A null handle or one
 * that is not open: nothing, 0. Called from a search callback it would
 * wait for itself: it does nothing and returns -1. Afterwards the handle
 * must not be used again (its value may come back for a new handle). Close
 * from the thread that starts and stops the handle's searches. */
NVDX_API int NVDX_CALL NVDXClose(NVDX_HANDLE handle);

/* The handle's last error code: 0, -2 (time-out) or the error code byte of
 * a device's reply to a command (1: wrong password). -1 when the handle is
 * not open; that is no error state of any handle. Callable from any
 * thread; it does not block. */
NVDX_API int NVDX_CALL NVDXGetLastError(NVDX_HANDLE handle);

/* Copies the last error message ("Operation succeeded", "Operation timed
 * out" or the device's own message, which may be empty; at most 255
 * characters) into buffer: at most size - 1 characters and a terminating
 * zero. Returns 0, or -1 (nothing written) when the handle is not open,
 * buffer is null or size is 0. Callable from any thread. */
NVDX_API int NVDX_CALL NVDXGetLastErrorMessage(NVDX_HANDLE handle, char* buffer,
                                               unsigned int size);

/* NVDXStartSyncSearchEx(handle, 5000, 60000). */
NVDX_API int NVDX_CALL NVDXStartSyncSearch(NVDX_HANDLE handle);

/* Searches and blocks the calling thread until the search ends: quietMs
 * after the last wake-up that brought answers, or totalMs after the start,
 * whichever comes first (NVDX_INFINITE for either, not both: with an
 * infinite total and no device answering it never returns). Without any
 * answer it lasts totalMs. Discards unread records of an earlier search,
 * resets the error state and sends one discovery request from each local
 * address. Returns the number of records then queued, one per MAC (a
 * device heard on two interfaces is queued once); fetch them with
 * NVDXGetSearchResults. A host without a usable interface finds nothing.
 * -1 when the handle is not open, a search is running, a time is 0, both
 * are infinite, or the worker thread cannot start. NVDXStopSearch does not
 * end it. */
NVDX_API int NVDX_CALL NVDXStartSyncSearchEx(NVDX_HANDLE handle, unsigned int quietMs,
                                             unsigned int totalMs);

/* Starts a search on a worker thread and returns at once: 0 while it runs,
 * -1 when the handle is not open, callback is null, a search is running or
 * the worker cannot start. It discards unread records of an earlier
 * search, resets the error state and sends one discovery request from each
 * local address, then queues every valid reply (one per device and
 * interface; not merged by MAC) until NVDXStopSearch or NVDXClose. The
 * callback runs on the worker thread, with userValue, after each wake-up
 * that found answers while records are queued, so it may see the same
 * records again until they are fetched. It may fetch results; it must not
 * stop or close the handle (those calls do nothing there), and while it
 * runs no further answers are read. */
NVDX_API int NVDX_CALL NVDXStartAsyncSearchCallback(NVDX_HANDLE handle, NVDX_CALLBACK callback,
                                                    uintptr_t userValue);

/* As NVDXStartAsyncSearchCallback, but each notification posts message
 * with the parameters (0, userValue) to window. -1 also when message is 0
 * or window is not a live message target. The window must be a live
 * message target of the program's own platform layer. On Linux only the
 * Zuvo wizard has such targets: in any other program every window is
 * invalid and this call returns -1; use the callback or the event search
 * instead. */
NVDX_API int NVDX_CALL NVDXStartAsyncSearchMessage(NVDX_HANDLE handle, NVDX_WINDOW window,
                                                   unsigned int message, uintptr_t userValue);

/* As NVDXStartAsyncSearchCallback, but each notification adds 1 to the
 * eventfd descriptor eventFd (an 8-byte write), for poll loops. A negative
 * descriptor is refused with -1. The descriptor stays the caller's: keep
 * it open until NVDXStopSearch or NVDXClose has returned, then close it. */
NVDX_API int NVDX_CALL NVDXStartAsyncSearchEvent(NVDX_HANDLE handle, int eventFd);

/* Number of queued records, or -1 when the handle is not open. Callable
 * from any thread, also from the search callback; it does not block. */
NVDX_API int NVDX_CALL NVDXGetSearchResultCount(NVDX_HANDLE handle);

/* Moves up to count queued records, oldest first, into records (which
 * must hold count records of NVDX_DEVICE_INFO_SIZE bytes) and removes them
 * from the queue. Returns the number moved, 0 when none is queued, or -1
 * when the handle is not open, records is null or count is 0. Callable
 * from any thread, also from the search callback. */
NVDX_API int NVDX_CALL NVDXGetSearchResults(NVDX_HANDLE handle, NVDX_DEVICE_INFO* records,
                                            unsigned int count);

/* Stops an asynchronous search and waits until its worker has ended
 * (normally within about 200 ms); queued records stay for fetching. Does
 * nothing for a handle that is not open or not searching, for a
 * synchronous search, or when called from the search callback. */
NVDX_API void NVDX_CALL NVDXStopSearch(NVDX_HANDLE handle);

/* Looks one device up by its MAC: sends a discovery request for that MAC
 * from each local address and blocks up to 5 s for its answer. While none
 * has come, the request goes again, byte for byte, 1.5 s and 3 s after the
 * first (3 copies at most); an answer to any copy ends the wait. 0 with the
 * device's record copied to info (info is written only then); -2 and
 * "Operation timed out" without an answer; -1 when the handle is not open,
 * mac or info is null (error state unchanged), for the broadcast MAC, on a
 * host without a usable interface, or when waiting fails. Leaves the
 * search queue alone. */
NVDX_API int NVDX_CALL NVDXGetDeviceInfo(NVDX_HANDLE handle, const unsigned char* mac,
                                         NVDX_DEVICE_INFO* info);

/* Device commands: one request to the device with that MAC, authenticated
 * by its password, and one reply. Each blocks the calling thread: on a host
 * with several local addresses it first looks the device up (up to 5 s) to
 * choose the address that reaches it, then waits up to 30 s for the reply.
 *
 * Retransmission: a datagram can be lost on the way there or back, so
 * while no reply has come the request is sent again, byte for byte, every
 * 3 s, 5 copies at most (the last 12 s after the first); the first valid
 * reply to any copy ends the wait, and the time-out still comes 30 s after
 * the first copy. On a network that loses nothing the device gets exactly
 * one copy, at the same moment as ever. Repeating a command is safe for the
 * device: each one sets a value (network settings, DHCP, wireless settings)
 * or reads one (the country list), so a device that got two copies, having
 * answered the first into the void, ends as with one; a repeated reboot
 * only restarts the device once more.
 *
 * Returns the reply's result byte: 0 success, otherwise the device refused.
 * After a reply, success or not, the error state holds the reply's error
 * code (1: wrong password) and its message (may be empty). -2 and
 * "Operation timed out" without a reply within 30 s. -1 when the handle is
 * not open, mac or password is null, or the password is longer than 255
 * bytes (all three leave the error state unchanged; a long password is
 * refused rather than sent cut); also for the broadcast MAC, on a host
 * without a usable interface, or when the lookup that chooses the
 * interface failed (error -2 when it timed out). An empty password is sent
 * as such, for a device that has none.
 *
 * A device with a working address usually applies new settings at its
 * next reboot; one without a usable address at once. A device may restart
 * at once on NVDXRebootDevice without replying: -2 after a reboot, which
 * says that none of the copies got a reply, need not be a failure. */

/* Restarts the device. */
NVDX_API int NVDX_CALL NVDXRebootDevice(NVDX_HANDLE handle, const unsigned char* mac,
                                        const char* password);
/* Gives the device a static IP address, subnet mask and default gateway
 * (0 for none), all in network byte order; a static address also switches
 * DHCP off. The library does not check the values. */
NVDX_API int NVDX_CALL NVDXSetNetwork(NVDX_HANDLE handle, const unsigned char* mac,
                                      uint32_t ipAddress, uint32_t subnetMask, uint32_t gateway,
                                      const char* password);
/* Switches the device's DHCP client on (enable 1) or off (0). Only the low
 * byte of enable is sent: pass 1 or 0. */
NVDX_API int NVDX_CALL NVDXSetDHCP(NVDX_HANDLE handle, const unsigned char* mac,
                                   unsigned int enable, const char* password);

#ifdef __cplusplus
}
#endif

#endif /* NVDX_H */
