// HTTP authentication of the simulated device's web server: Basic and Digest
// (MD5, qop=auth), user "root" and the device's password. One CSimWebAuth per
// listening socket keeps the nonces it handed out; it is thread-safe.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/SimTypes.h"

namespace zvsim {

constexpr const char* SIM_WEB_REALM = "Zuvo device";
constexpr const char* SIM_WEB_USER = "root";

enum class CSimAuthScheme { None, Basic, Digest };

struct CSimAuthResult {
    bool ok = false;
    CSimAuthScheme scheme = CSimAuthScheme::None;  // of the credentials offered, even refused ones
    bool stale = false;   // right credentials on a nonce that is no longer ours
    std::string problem;  // why not; never a secret
};

// Lower-case hex MD5.
std::string Md5Hex(std::string_view data);
// Takes as long for every pair of the same lengths, wherever they differ.
bool ConstantTimeEquals(std::string_view a, std::string_view b);
// Standard alphabet with padding; nullopt for anything else.
std::optional<std::string> DecodeBase64(std::string_view text);

class CSimWebAuth {
public:
    // `opaque` empty: a random one.
    explicit CSimWebAuth(std::string realm = SIM_WEB_REALM, std::string opaque = {});
    CSimWebAuth(const CSimWebAuth&) = delete;
    CSimWebAuth& operator=(const CSimWebAuth&) = delete;

    // WWW-Authenticate values for a 401, Digest first: clients that can do
    // both take the first one they know.
    std::vector<std::string> Challenges(CSimTime now, bool stale = false);

    // `authorization` is the request's Authorization header ("" when absent),
    // `uri` its request target as sent.
    CSimAuthResult Check(std::string_view authorization, std::string_view method,
                         std::string_view uri, std::string_view user, std::string_view password,
                         CSimTime now);

    const std::string& Realm() const { return m_realm; }
    const std::string& Opaque() const { return m_opaque; }

    // How long a nonce is good for, and how many are kept at most.
    static constexpr std::chrono::seconds NONCE_LIFETIME{300};
    static constexpr size_t MAX_NONCES = 1024;

private:
    struct CNonce {
        CSimTime issued;
        uint32_t lastCount = 0;
    };

    CSimAuthResult CheckBasic(std::string_view credentials, std::string_view user,
                              std::string_view password) const;
    CSimAuthResult CheckDigest(std::string_view params, std::string_view method,
                               std::string_view uri, std::string_view user,
                               std::string_view password, CSimTime now);
    std::string NewNonce(CSimTime now);

    const std::string m_realm;
    const std::string m_opaque;
    std::mutex m_mutex;
    std::map<std::string, CNonce> m_nonces;
    std::deque<std::string> m_order;  // oldest first, to bound m_nonces
};

}  // namespace zvsim
