// The Authorization header is read before anyone has proved who they are.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "sim/SimWebAuth.h"

using namespace zvsim;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Static, so one object serves every input of the process and keeps whatever state earlier
    // inputs left in it.
    static CSimWebAuth auth(SIM_WEB_REALM, "0123456789abcdef");
    const CSimTime now = CSimTime() + std::chrono::seconds(1000);
    // The static initialiser runs on the first input only, so Challenges is called once, ahead of
    // the first Check.
    static const bool primed = [&] { auth.Challenges(now); return true; }();
    (void)primed;
    const std::string_view header(reinterpret_cast<const char*>(data), size);
    (void)auth.Check(header, "POST", "/UE/rci", SIM_WEB_USER, "secret", now);
    (void)DecodeBase64(header);
    return 0;
}
