/*
 * Issues Basic and Digest login challenges and checks the Authorization header that comes back.
 * Challenges stores a fresh nonce through NewNonce, and Check hands the header to CheckBasic or
 * CheckDigest by its scheme word. A Digest login passes only while its nonce is still in the
 * table, so a client has to be challenged first. The nonce table and its age queue are the only
 * members that change, and one mutex guards both; CheckDigest does its parsing and hashing before
 * taking it.
 */
#include "sim/SimWebAuth.h"

#include <openssl/evp.h>
#include <sys/random.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <random>

namespace zvsim {

namespace {

std::string Hex(const unsigned char* data, size_t size) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        out.push_back(digits[data[i] >> 4]);
        out.push_back(digits[data[i] & 0x0F]);
    }
    return out;
}

// The result has two characters for each random byte, so 16 bytes give a 32-character nonce.
std::string RandomHex(size_t bytes) {
    std::vector<unsigned char> buf(bytes);
    size_t got = 0;
    while (got < bytes) {
        // getrandom may deliver fewer bytes than asked for or be interrupted by a signal, so the
        // loop carries on from what it already has. On any other error the rest comes from
        // random_device, which also ends the loop.
        const ssize_t n = getrandom(buf.data() + got, bytes - got, 0);
        if (n > 0) {
            got += static_cast<size_t>(n);
        } else if (n < 0 && errno != EINTR) {
            std::random_device device;  // a kernel without getrandom
            for (; got < bytes; ++got) buf[got] = static_cast<unsigned char>(device());
        }
    }
    return Hex(buf.data(), buf.size());
}

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool IEquals(std::string_view a, std::string_view b) {
    return a.size() == b.size() && Lower(a) == Lower(b);
}

std::string_view TrimSpaces(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// key=token or key="quoted string" pairs, separated by commas. Keys come back
// in lower case; nullopt when the list does not parse.
std::optional<std::map<std::string, std::string>> ParseParams(std::string_view s) {
    // A single left-to-right pass in which i is the next unread character. For nc=00000001,
    // qop="auth" it yields nc and qop, the second without its quotes. An empty list parses to an
    // empty map, and CheckDigest then reports the first missing parameter.
    std::map<std::string, std::string> out;
    size_t i = 0;
    // Swallows runs of commas as well as blanks, so empty list elements are tolerated.
    auto skip = [&] {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == ',')) ++i;
    };
    skip();
    while (i < s.size()) {
        const size_t keyStart = i;
        while (i < s.size() && s[i] != '=' && s[i] != ',' && s[i] != ' ') ++i;
        const std::string key = Lower(s.substr(keyStart, i - keyStart));
        while (i < s.size() && s[i] == ' ') ++i;
        if (key.empty() || i >= s.size() || s[i] != '=')
            return std::nullopt;
        ++i;
        while (i < s.size() && s[i] == ' ') ++i;
        std::string value;
        if (i < s.size() && s[i] == '"') {
            ++i;
            bool closed = false;
            while (i < s.size()) {
                // Inside quotes a backslash makes the next character literal, so \" does not end
                // the string. A backslash at the very end is kept as an ordinary character, and
                // the string then counts as unclosed.
                if (s[i] == '\\' && i + 1 < s.size()) {
                    value.push_back(s[i + 1]);
                    i += 2;
                } else if (s[i] == '"') {
                    ++i;
                    closed = true;
                    break;
                } else {
                    value.push_back(s[i++]);
                }
            }
            if (!closed)
                return std::nullopt;
        } else {
            // An unquoted value runs to the next comma, so inner blanks stay in it and only the
            // outer ones are trimmed.
            const size_t start = i;
            while (i < s.size() && s[i] != ',') ++i;
            value = std::string(TrimSpaces(s.substr(start, i - start)));
        }
        if (out.count(key))
            return std::nullopt;  // a repeated parameter is a forged or broken header
        out[key] = value;
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        // Only a quoted value can stop short of a comma, so this refuses input such as a="x"y.
        if (i < s.size() && s[i] != ',')
            return std::nullopt;
        skip();
    }
    return out;
}

// Requires exactly eight hex digits, which fill 32 bits without overflow: 0000000a gives 10.
std::optional<uint32_t> ParseNonceCount(std::string_view nc) {
    if (nc.size() != 8)
        return std::nullopt;
    uint32_t value = 0;
    for (char c : nc) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return std::nullopt;
        value = (value << 4) | static_cast<uint32_t>(d);
    }
    return value;
}

}  // namespace

std::string Md5Hex(std::string_view data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(data.data(), data.size(), digest, &size, EVP_md5(), nullptr);
    return Hex(digest, size);
}

bool ConstantTimeEquals(std::string_view a, std::string_view b) {
    // Runs over the longer one, so that neither where they differ nor the
    // length of the shorter one shows in the time taken.
    const size_t n = std::max(a.size(), b.size());
    // A length difference has to be recorded up front. The shorter string is padded with zero
    // bytes below, so "a" and "a" followed by a zero byte would otherwise compare equal.
    unsigned diff = a.size() == b.size() ? 0u : 1u;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        diff |= static_cast<unsigned>(x ^ y);
    }
    return diff == 0;
}

// Turns each group of four characters into 24 bits and then into three bytes, less one for each
// '='. "cm9vdA==" gives "roo" from the first group and "t" from the second. Empty text decodes to
// an empty string, not to nullopt.
std::optional<std::string> DecodeBase64(std::string_view text) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z')
            return c - 'A';
        if (c >= 'a' && c <= 'z')
            return c - 'a' + 26;
        if (c >= '0' && c <= '9')
            return c - '0' + 52;
        if (c == '+')
            return 62;
        if (c == '/')
            return 63;
        return -1;
    };
    if (text.size() % 4 != 0)
        return std::nullopt;
    std::string out;
    for (size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int v[4];
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = text[i + static_cast<size_t>(k)];
            // Padding counts only in the last two places of the last group. Anywhere else '='
            // falls through to value(), which rejects it.
            if (c == '=' && last && k >= 2) {
                v[k] = 0;
                ++pad;
                continue;
            }
            if (pad > 0)
                return std::nullopt;  // data after padding
            v[k] = value(c);
            if (v[k] < 0)
                return std::nullopt;
        }
        const uint32_t bits = (static_cast<uint32_t>(v[0]) << 18) |
                              (static_cast<uint32_t>(v[1]) << 12) |
                              (static_cast<uint32_t>(v[2]) << 6) | static_cast<uint32_t>(v[3]);
        out.push_back(static_cast<char>(bits >> 16));
        if (pad < 2)
            out.push_back(static_cast<char>((bits >> 8) & 0xFF));
        if (pad < 1)
            out.push_back(static_cast<char>(bits & 0xFF));
    }
    return out;
}

// A random opaque has 16 hex digits. It stays the same for the life of the object, because
// CheckDigest compares it with the one the client sends back.
CSimWebAuth::CSimWebAuth(std::string realm, std::string opaque)
    : m_realm(std::move(realm)), m_opaque(opaque.empty() ? RandomHex(8) : std::move(opaque)) {}

std::string CSimWebAuth::NewNonce(CSimTime now) {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::string nonce = RandomHex(16);
    // Makes room before inserting, so the table never exceeds MAX_NONCES. A client holding an
    // evicted nonce is told it is stale and can carry on with a new one. m_order and m_nonces must
    // always hold the same nonces, or the bound no longer works.
    while (m_order.size() >= MAX_NONCES) {
        m_nonces.erase(m_order.front());
        m_order.pop_front();
    }
    m_nonces[nonce] = CNonce{now, 0};
    m_order.push_back(nonce);
    return nonce;
}

// Every call uses up a table slot, even if the client then answers with Basic. Pass stale when
// Check reported it, so the client can retry with the new nonce without asking for the password
// again.
std::vector<std::string> CSimWebAuth::Challenges(CSimTime now, bool stale) {
    std::string digest = "Digest realm=\"" + m_realm + "\", qop=\"auth\", algorithm=MD5, nonce=\"" +
                         NewNonce(now) + "\", opaque=\"" + m_opaque + "\"";
    if (stale)
        digest += ", stale=true";
    return {digest, "Basic realm=\"" + m_realm + "\""};
}

CSimAuthResult CSimWebAuth::Check(std::string_view authorization, std::string_view method,
                                  std::string_view uri, std::string_view user,
                                  std::string_view password, CSimTime now) {
    const std::string_view header = TrimSpaces(authorization);
    if (header.empty())
        return {false, CSimAuthScheme::None, false, "no credentials"};
    const size_t space = header.find(' ');
    const std::string_view scheme = header.substr(0, space);
    // A scheme without anything after it leaves rest empty. "Basic" alone then decodes to an empty
    // string, has no colon and is reported as malformed.
    const std::string_view rest =
        space == std::string_view::npos ? std::string_view() : TrimSpaces(header.substr(space));
    if (IEquals(scheme, "Basic"))
        return CheckBasic(rest, user, password);
    if (IEquals(scheme, "Digest"))
        return CheckDigest(rest, method, uri, user, password, now);
    return {false, CSimAuthScheme::None, false, "unsupported scheme"};
}

CSimAuthResult CSimWebAuth::CheckBasic(std::string_view credentials, std::string_view user,
                                       std::string_view password) const {
    CSimAuthResult r;
    r.scheme = CSimAuthScheme::Basic;
    const auto decoded = DecodeBase64(credentials);
    // Splits at the first colon, so a password may contain colons: "root:a:b" is user "root" with
    // password "a:b".
    const size_t colon = decoded ? decoded->find(':') : std::string::npos;
    if (colon == std::string::npos) {
        r.problem = "malformed Basic credentials";
        return r;
    }
    const std::string_view given(*decoded);
    // Both compared in full either way: a wrong user takes as long as a wrong password.
    const bool userOk = ConstantTimeEquals(given.substr(0, colon), user);
    const bool passwordOk = ConstantTimeEquals(given.substr(colon + 1), password);
    r.ok = userOk && passwordOk;
    if (!r.ok)
        r.problem = "wrong user or password";
    return r;
}

CSimAuthResult CSimWebAuth::CheckDigest(std::string_view params, std::string_view method,
                                        std::string_view uri, std::string_view user,
                                        std::string_view password, CSimTime now) {
    CSimAuthResult r;
    r.scheme = CSimAuthScheme::Digest;
    const auto p = ParseParams(params);
    if (!p) {
        r.problem = "malformed Digest credentials";
        return r;
    }
    auto get = [&p](const char* key) -> std::string {
        const auto it = p->find(key);
        return it == p->end() ? std::string() : it->second;
    };
    // All of these must be present, because get() returns an empty string for a missing key and
    // the checks below could not tell the two apart. algorithm is left out of the list as it may
    // be absent, which counts as MD5.
    for (const char* key :
         {"username", "realm", "nonce", "uri", "response", "qop", "nc", "cnonce", "opaque"}) {
        if (!p->count(key)) {
            r.problem = std::string("Digest credentials without ") + key;
            return r;
        }
    }
    const std::string algorithm = get("algorithm");
    if (!algorithm.empty() && !IEquals(algorithm, "MD5")) {
        r.problem = "unsupported algorithm " + algorithm;
        return r;
    }
    if (get("qop") != "auth") {
        r.problem = "unsupported qop " + get("qop");
        return r;
    }
    if (get("realm") != m_realm || get("opaque") != m_opaque) {
        r.problem = "foreign realm or opaque";
        return r;
    }
    // The digest covers the uri parameter, so it must equal the real request target. Otherwise a
    // response computed for one page would be accepted for another.
    if (get("uri") != uri) {
        r.problem = "uri does not match the request";
        return r;
    }
    const auto count = ParseNonceCount(get("nc"));
    if (!count || get("cnonce").empty()) {
        r.problem = "malformed nonce count or cnonce";
        return r;
    }
    const std::string& nonce = p->at("nonce");
    // Built from the expected user name, not the one offered, which is why username needs its own
    // comparison below. The nonce count goes in as the client wrote it, since the client hashed
    // those characters and not the number.
    const std::string ha1 = Md5Hex(std::string(user) + ":" + m_realm + ":" + std::string(password));
    const std::string ha2 = Md5Hex(std::string(method) + ":" + get("uri"));
    const std::string expected =
        Md5Hex(ha1 + ":" + nonce + ":" + get("nc") + ":" + get("cnonce") + ":auth:" + ha2);
    const bool userOk = ConstantTimeEquals(get("username"), user);
    // Hex writes lower case, so the response is lowered first and upper-case digits match too.
    const bool responseOk = ConstantTimeEquals(Lower(get("response")), expected);
    if (!userOk || !responseOk) {
        r.problem = "wrong user or password";
        return r;
    }

    // The nonce is looked up only after the password check, so stale is reported only to a client
    // whose response was right. Lookup, comparison and update share one lock, so two requests with
    // the same count cannot both pass.
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_nonces.find(nonce);
    // An age of exactly NONCE_LIFETIME still passes. An expired entry stays in the table until
    // NewNonce evicts it.
    if (it == m_nonces.end() || now - it->second.issued > NONCE_LIFETIME) {
        // The client knows the password; it only needs a fresh nonce.
        r.stale = true;
        r.problem = "stale nonce";
        return r;
    }
    // lastCount starts at 0, so 00000000 is refused and 00000001 passes. Counts may skip: after 5,
    // 7 is accepted, and a 6 arriving later is refused.
    if (*count <= it->second.lastCount) {
        r.problem = "replayed nonce count";
        return r;
    }
    it->second.lastCount = *count;
    r.ok = true;
    return r;
}

}  // namespace zvsim
