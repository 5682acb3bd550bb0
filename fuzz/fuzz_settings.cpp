// The settings file is the user's to edit, so anything may be in it.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "util/Settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = [] {
        char name[] = "/tmp/zv_fuzz_settings_XXXXXX";
        const int fd = mkstemp(name);
        if (fd >= 0) close(fd);
        return std::string(name);
    }();
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size > 0) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    CSettings settings;
    (void)settings.Load(path);
    (void)settings.DefaultDevicePassword();
    (void)settings.RegistrationUrl();
    (void)settings.MakerUrl();
    (void)settings.Copyright();
    // libFuzzer ends without running exit handlers: leave no file behind.
    std::remove(path.c_str());
    return 0;
}
