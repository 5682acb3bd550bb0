/*
 * The shortest whole use of the NVDX library: open a handle, search
 * synchronously, fetch the records, print them, close the handle.
 *
 * Build against the installed library (package libnvdx-dev):
 *   cc -std=c11 nvdx_list_example.c $(pkg-config --cflags --libs nvdx)
 *
 * It multicasts on every local interface: run it only where that is welcome.
 */
#include <stdio.h>
#include <stdlib.h>

#include <nvdx.h>

/* Device texts are untrusted: keep a terminal safe from escape sequences. */
static void PrintText(const char* text, size_t size) {
    size_t i;
    for (i = 0; i < size && text[i] != '\0'; ++i) {
        const unsigned char c = (unsigned char)text[i];
        putchar(c >= 0x20 && c < 0x7F ? c : '?');
    }
}

int main(void) {
    NVDX_HANDLE handle = NVDXOpen(NVDX_MAGIC_ZUVO);
    NVDX_DEVICE_INFO* records;
    int count, i;

    if (handle == NULL) {
        fprintf(stderr, "NVDXOpen failed\n");
        return 1;
    }
    /* Blocks until 2 s pass without a new answer, 10 s at most. */
    count = NVDXStartSyncSearchEx(handle, 2000, 10000);
    if (count < 0) {
        char message[256];
        NVDXGetLastErrorMessage(handle, message, sizeof message);
        fprintf(stderr, "search failed: %s\n", message);
        NVDXClose(handle);
        return 1;
    }
    if (count == 0) {
        printf("no devices\n");
        NVDXClose(handle);
        return 0;
    }
    /* The caller owns the memory; the library copies records into it and
     * drops them from its queue. */
    records = calloc((size_t)count, sizeof *records);
    if (records == NULL) {
        NVDXClose(handle);
        return 1;
    }
    count = NVDXGetSearchResults(handle, records, (unsigned int)count);
    for (i = 0; i < count; ++i) {
        const NVDX_DEVICE_INFO* d = &records[i];
        const unsigned char* ip = (const unsigned char*)&d->ipAddress; /* network order */
        printf("%02X:%02X:%02X:%02X:%02X:%02X  %u.%u.%u.%u  ", d->mac[0], d->mac[1], d->mac[2],
               d->mac[3], d->mac[4], d->mac[5], ip[0], ip[1], ip[2], ip[3]);
        if (d->flags & NVDX_HAS_PRODUCT_NAME) {
            PrintText(d->productName, sizeof d->productName);
        }
        putchar('\n');
    }
    free(records);
    NVDXClose(handle);
    return 0;
}
