/*
 * nvdx-demo-list: searches the local network for Zuvo devices through the
 * NVDX library and prints what answered as a table.
 *
 * Plain C11 against nvdx.h alone, linked to libnvdx.so.
 */
#include <ctype.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "discovery/nvdx.h"

/* The help text repeats both defaults as plain numbers, so change them together. */
#define DEFAULT_QUIET_MS 2000u
#define DEFAULT_TOTAL_MS 15000u

/* These widths set the table columns and also size the text buffers in PrintDevice, which add one
   byte for the terminator. */
#define WIDTH_PRODUCT 24
#define WIDTH_FIRMWARE 26

static void PrintUsage(FILE* out) {
    fputs(
        "Usage: nvdx-demo-list [--quiet MS] [--total MS]\n"
        "Searches the local network for Zuvo devices and lists them. It runs only\n"
        "inside a network lab made by zvlab (ZV_LAB=1).\n"
        "\n"
        "  --quiet MS   end the search MS milliseconds after the last new answer\n"
        "               (default 2000)\n"
        "  --total MS   end the search after MS milliseconds at most (default 15000)\n"
        "  --help       show this help\n"
        "\n"
        "Exit status: 0 when at least one device answered, 1 when none did,\n"
        "2 on a usage error or when the search failed.\n",
        out);
}

/* Writes the value only on success, so a rejected argument leaves the caller's default untouched. */
static int ParseMs(const char* text, unsigned int* value) {
    char* end = NULL;
    unsigned long parsed;
    /* strtoul would accept a minus sign and wrap the number around, so it is refused beforehand. */
    if (text == NULL || *text == '\0' || *text == '-') {
        return 0;
    }
    /* strtoul sets errno on overflow but does not clear it on success, so an older error would
       look like a bad number. */
    errno = 0;
    parsed = strtoul(text, &end, 10);
    /* The end check refuses trailing text such as "500x". Zero is refused too, and 3600000, one
       hour, is the largest value accepted. */
    if (errno != 0 || *end != '\0' || parsed == 0 || parsed > 3600000ul) {
        return 0;
    }
    *value = (unsigned int)parsed;
    return 1;
}

/* Network-order address to dotted text. */
static void FormatIp(uint32_t address, char* text, size_t size) {
    /* In network order the first byte in memory is the first number of the dotted text, so copying
       the bytes works on any host without swapping. The longest result is 15 characters, which
       fits the callers' 16 bytes. */
    unsigned char b[4];
    memcpy(b, &address, sizeof b);
    snprintf(text, size, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
}

/* Device texts go to a terminal: keep only printable ASCII, cut to width. */
static void CleanText(const char* source, size_t sourceSize, char* text, size_t width) {
    /* The text buffer must hold width + 1 bytes. The source needs no terminator, since reading
       also stops at sourceSize. */
    size_t in = 0, out = 0;
    while (in < sourceSize && source[in] != '\0' && out < width) {
        /* isprint is undefined for negative values other than EOF, which a plain char above 127
           could produce. */
        unsigned char c = (unsigned char)source[in++];
        text[out++] = isprint(c) ? (char)c : '?';
    }
    /* Source text left over means the column was too narrow. With a width of 24, a 30-character
       name keeps its first 21 characters and ends in three dots. */
    if (in < sourceSize && source[in] != '\0' && out >= 3) {
        text[out - 1] = text[out - 2] = text[out - 3] = '.';
    }
    text[out] = '\0';
}

static void PrintRow(const char* mark, const char* mac, const char* ip, const char* mask,
                     const char* product, const char* firmware, const char* ports, const char* dhcp,
                     const char* local, const char* note) {
    char line[256];
    size_t length;
    snprintf(line, sizeof line, "%s %-17s  %-15s  %-15s  %-*s  %-*s  %5s  %-4s  %-15s  %s", mark,
             mac, ip, mask, WIDTH_PRODUCT, product, WIDTH_FIRMWARE, firmware, ports, dhcp, local,
             note);
    length = strlen(line);
    /* A row without a note would otherwise end in column padding. */
    while (length > 0 && line[length - 1] == ' ') {
        line[--length] = '\0';
    }
    puts(line);
}

static int CompareByMac(const void* left, const void* right) {
    const NVDX_DEVICE_INFO* a = (const NVDX_DEVICE_INFO*)left;
    const NVDX_DEVICE_INFO* b = (const NVDX_DEVICE_INFO*)right;
    /* memcmp compares unsigned bytes from the first on, which is the same order as the printed hex
       text. */
    return memcmp(a->mac, b->mac, sizeof a->mac);
}

/* What stands out about a device's IP settings, or "". */
static const char* Note(const NVDX_DEVICE_INFO* device) {
    /* The first matching note wins, so a reported configuration error hides a missing address or a
       subnet mismatch. */
    if ((device->flags & NVDX_HAS_CONFIG_ERROR) && device->configError != 0) {
        return "misconfigured";
    }
    if (!(device->flags & NVDX_HAS_IP) || device->ipAddress == 0) {
        return "no IP address";
    }
    if ((device->flags & NVDX_HAS_SUBNET_MASK) && device->localAddress != 0 &&
        ((device->ipAddress ^ device->localAddress) & device->subnetMask) != 0) {
        return "other subnet";
    }
    return "";
}

static void PrintDevice(const NVDX_DEVICE_INFO* device) {
    char ip[16], mask[16], local[16], product[WIDTH_PRODUCT + 1], firmware[WIDTH_FIRMWARE + 1];
    char ports[8], mac[18];
    const char* dhcp = "-";
    const char* note = Note(device);

    snprintf(mac, sizeof mac, "%02X:%02X:%02X:%02X:%02X:%02X", device->mac[0], device->mac[1],
             device->mac[2], device->mac[3], device->mac[4], device->mac[5]);
    FormatIp(device->ipAddress, ip, sizeof ip);
    FormatIp(device->subnetMask, mask, sizeof mask);
    FormatIp(device->localAddress, local, sizeof local);
    /* A field counts only if its flag is set; the text formatted above is replaced by a dash
       otherwise. */
    if (!(device->flags & NVDX_HAS_IP)) {
        strcpy(ip, "-");
    }
    if (!(device->flags & NVDX_HAS_SUBNET_MASK)) {
        strcpy(mask, "-");
    }
    if (device->flags & NVDX_HAS_PRODUCT_NAME) {
        CleanText(device->productName, sizeof device->productName, product, WIDTH_PRODUCT);
    } else if (device->flags & NVDX_HAS_HARDWARE_TYPE) {
        /* Without a name, the hardware type number still helps to tell devices apart. */
        snprintf(product, sizeof product, "(hardware type %u)", device->hardwareType);
    } else {
        strcpy(product, "-");
    }
    if (device->flags & NVDX_HAS_FIRMWARE_VERSION) {
        CleanText(device->firmwareVersion, sizeof device->firmwareVersion, firmware,
                  WIDTH_FIRMWARE);
    } else {
        strcpy(firmware, "-");
    }
    if (device->flags & NVDX_HAS_PORT_COUNT) {
        snprintf(ports, sizeof ports, "%u", device->portCount);
    } else {
        strcpy(ports, "-");
    }
    if (device->flags & NVDX_HAS_DHCP) {
        dhcp = device->dhcpEnabled ? "on" : "off";
    }
    /* The mark follows from the note, the same test main uses for its closing hint. */
    PrintRow(*note ? "!" : " ", mac, ip, mask, product, firmware, ports, dhcp, local, note);
}

int main(int argc, char** argv) {
    unsigned int quietMs = DEFAULT_QUIET_MS;
    unsigned int totalMs = DEFAULT_TOTAL_MS;
    NVDX_HANDLE handle;
    NVDX_DEVICE_INFO* devices;
    int found, count, i;

    for (i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) {
            PrintUsage(stdout);
            return 0;
        } else if (strcmp(argv[i], "--quiet") == 0 || strcmp(argv[i], "--total") == 0) {
            /* Both names have matched in full above, so the first letter after the dashes is
               enough to tell them apart. */
            unsigned int* target = argv[i][2] == 'q' ? &quietMs : &totalMs;
            if (i + 1 >= argc || !ParseMs(argv[i + 1], target)) {
                fprintf(stderr, "nvdx-demo-list: %s needs a time in milliseconds (1 to 3600000)\n",
                        argv[i]);
                return 2;
            }
            ++i;
        } else {
            fprintf(stderr, "nvdx-demo-list: unknown option '%s'\n", argv[i]);
            PrintUsage(stderr);
            return 2;
        }
    }

    /* A demo belongs in the lab: never multicast into the network the
     * machine itself is on. */
    if (getenv("ZV_LAB") == NULL || strcmp(getenv("ZV_LAB"), "1") != 0) {
        fprintf(stderr,
                "nvdx-demo-list: runs only inside a network lab (ZV_LAB=1), e.g.\n"
                "  zvlab --sim tests/lab/demo-devices.json -- nvdx-demo-list\n");
        return 2;
    }

    handle = NVDXOpen(NVDX_MAGIC_ZUVO);
    if (handle == NULL) {
        fprintf(stderr, "nvdx-demo-list: cannot open the NVDX library\n");
        return 2;
    }
    printf("Searching for Zuvo devices (until %u ms without new answers, %u ms at most)...\n",
           quietMs, totalMs);
    /* The search blocks for seconds, and buffered output would show this line only afterwards when
       stdout is a pipe. */
    fflush(stdout);
    found = NVDXStartSyncSearchEx(handle, quietMs, totalMs);
    if (found < 0) {
        char message[256];
        /* The error text is fetched through the handle, so this has to come before NVDXClose. */
        NVDXGetLastErrorMessage(handle, message, sizeof message);
        fprintf(stderr, "nvdx-demo-list: the search failed (%d): %s\n", NVDXGetLastError(handle),
                message);
        NVDXClose(handle);
        return 2;
    }
    count = NVDXGetSearchResultCount(handle);
    /* Leaving here also means calloc below is asked for at least one element. */
    if (count <= 0) {
        printf("No devices found.\n");
        NVDXClose(handle);
        return 1;
    }
    devices = (NVDX_DEVICE_INFO*)calloc((size_t)count, sizeof *devices);
    if (devices == NULL) {
        fprintf(stderr, "nvdx-demo-list: out of memory\n");
        NVDXClose(handle);
        return 2;
    }
    /* From here on count is the number this call returned, not the size of the array. A negative
       result becomes 0, which leaves the table empty and makes the exit status 1. */
    count = NVDXGetSearchResults(handle, devices, (unsigned int)count);
    if (count < 0) {
        count = 0;
    }
    qsort(devices, (size_t)count, sizeof *devices, CompareByMac);

    printf("\n");
    PrintRow(" ", "MAC address", "IP address", "Subnet mask", "Product", "Firmware", "Ports",
             "DHCP", "Heard on", "Note");
    for (i = 0; i < count; ++i) {
        PrintDevice(&devices[i]);
    }
    printf("\n%d device%s found.", count, count == 1 ? "" : "s");
    /* The hint is printed once, however many devices carry a note. */
    for (i = 0; i < count; ++i) {
        if (*Note(&devices[i])) {
            printf(" Those marked ! need new IP settings before they can be reached.");
            break;
        }
    }
    printf("\n");
    free(devices);
    NVDXClose(handle);
    return count > 0 ? 0 : 1;
}
