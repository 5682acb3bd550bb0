/* Built against the installed <nvdx.h> and libnvdx.so; touches no network. */
#include <nvdx.h>
#include <stdio.h>

int main(void) {
    /* magic 0 opens nothing; a null handle has no last error */
    if (NVDXOpen(0) != NULL || NVDXGetLastError(NULL) != -1) {
        fprintf(stderr, "libnvdx answered unexpectedly\n");
        return 1;
    }
    printf("NVDX_DEVICE_INFO is %u bytes\n", (unsigned)sizeof(NVDX_DEVICE_INFO));
    return 0;
}
