/*
 * Plays one simulated network device: it answers decoded requests, keeps the device's live network
 * and wireless state, and builds its reply datagrams. A request passes through Handle, which
 * settles whether it is heard at all, then Obey, which checks the password and acts. New settings
 * apply at once while the device has no usable address; otherwise they queue in m_pending until a
 * reboot. Time comes only from the caller: NextDeadline says when something is due and Tick
 * carries it out, with reboot and link-local phase as the two timers. State changes are reported
 * by appending to the caller's event list.
 */
#include "sim/SimDevice.h"

#include <algorithm>
#include <cmath>

namespace zvsim {

namespace {

constexpr uint32_t LINK_LOCAL_MASK = 0xFFFF0000u;

// Lets the config use fractions such as 0.5. The cast is needed because a floating-point duration
// does not convert implicitly to one that counts whole ticks.
CSimClock::duration Seconds(double s) {
    return std::chrono::duration_cast<CSimClock::duration>(std::chrono::duration<double>(s));
}

std::string DescribeNet(uint32_t ip, uint32_t mask, uint32_t gateway) {
    return FormatIp(ip) + "/" + FormatIp(mask) + " gw " + FormatIp(gateway);
}

}  // namespace

// Values set in the later change win and unset ones leave the earlier value alone. For example,
// {ip A} merged with {ip B, mask M} gives {ip B, mask M}.
void CSimWebNetwork::Merge(const CSimWebNetwork& later) {
    auto take = [](auto& mine, const auto& theirs) {
        if (theirs)
            mine = theirs;
    };
    take(dhcp, later.dhcp);
    take(ip, later.ip);
    take(mask, later.mask);
    take(gateway, later.gateway);
    take(dns, later.dns);
    take(hostName, later.hostName);
    take(domain, later.domain);
}

// Lists just the values that are set, so an empty change gives an empty string. The event texts
// for pending and applied web settings are built from it.
std::string CSimWebNetwork::Describe() const {
    std::string out;
    auto add = [&out](const std::string& part) { out += (out.empty() ? "" : ", ") + part; };
    if (dhcp)
        add(*dhcp ? "dhcp on" : "dhcp off");
    if (ip)
        add("ip " + FormatIp(*ip));
    if (mask)
        add("mask " + FormatIp(*mask));
    if (gateway)
        add("gateway " + FormatIp(*gateway));
    if (dns)
        add("dns " + FormatIp(*dns));
    if (hostName)
        add("host name \"" + *hostName + "\"");
    if (domain)
        add("domain \"" + *domain + "\"");
    return out;
}

// The same MAC and salt give the same address every time, so runs are repeatable. Only the low 16
// bits of the salt count.
uint32_t LinkLocalFor(const CSimMac& mac, uint32_t salt) {
    // FNV-1a over salt and MAC; the result avoids 169.254.0.x and 169.254.255.x,
    // which link-local addressing keeps reserved.
    uint32_t h = 2166136261u;
    auto mix = [&h](uint8_t b) { h = (h ^ b) * 16777619u; };
    mix(static_cast<uint8_t>(salt >> 8));
    mix(static_cast<uint8_t>(salt));
    for (uint8_t b : mac) mix(b);
    // The remainder is 0 to 253, so adding 1 gives 1 to 254. With h = 254 both octets come out as
    // 1, which makes 169.254.1.1.
    const uint32_t third = 1 + (h % 254);
    const uint32_t fourth = 1 + ((h >> 8) % 254);
    return 0xA9FE0000u | (third << 8) | fourth;
}

// Copies the settings that can change at run time into members of their own. Later code reads
// those for the current state and m_config for the fixed traits and the faults to play.
CSimDevice::CSimDevice(const CSimDeviceConfig& config)
    : m_config(config),
      m_configError(config.configError),
      m_wireless(config.wireless),
      m_hostName(config.hostName),
      m_domain(config.domain) {
    m_net.ip = config.ip;
    m_net.mask = config.mask;
    m_net.gateway = config.gateway;
    m_net.dns = config.dns;
    m_net.dhcp = config.dhcp;
}

// Decides between applying and queueing new settings. A configuration error makes even a good
// address unusable, so a device that reports one takes new settings immediately instead of waiting
// for a reboot.
bool CSimDevice::HasUsableAddress() const {
    return m_net.ip != 0 && !IsLinkLocal(m_net.ip) && m_configError == 0;
}

// Only discovery may go to the broadcast MAC. A command must name this device's own MAC, so one
// broadcast command cannot change every device.
bool CSimDevice::IsAddressedBy(const CSimRequest& req) const {
    if (!req.valid || !req.target)
        return false;
    if (req.type == SIM_TYPE_DISCOVERY && *req.target == SIM_BROADCAST_MAC)
        return true;
    return *req.target == m_config.mac;
}

void CSimDevice::Boot(ISimLeases& leases, CSimTime now, std::vector<CSimEvent>& events) {
    // A DHCP device configured with an address keeps it as its current lease.
    if (!m_net.dhcp || m_net.ip != 0)
        return;
    const CSimNetState before = m_net;
    StartDhcp(leases, now);
    NoteAddress(before, "dhcp at power-on", events);
}

// Runs the request through the configured faults before obeying it. It does not look at the target
// MAC; that is what IsAddressedBy is for.
CSimOutcome CSimDevice::Handle(const CSimRequest& req, ISimLeases& leases, CSimTime now,
                               std::vector<CSimEvent>& events) {
    CSimOutcome out;
    if (m_config.misbehave.silent) {
        out.skipped = "silent";
        return out;
    }
    if (IsRebooting()) {
        out.skipped = "rebooting";
        return out;
    }
    if (m_config.misbehave.ignore.count(req.type) != 0) {
        out.skipped = "ignored";
        return out;
    }
    // Taken after the silent, rebooting and ignore checks, so requests lost to those do not use up
    // the drop counts. A request with a wrong password does count, since the password is checked
    // later, in Obey.
    const CLoss loss = TakeLoss(req.type);
    if (loss == CLoss::Request) {
        out.skipped = "dropped";
        return out;
    }
    out = Obey(req, leases, now, events);
    // The command has already taken effect here; only the answer is lost. A client that repeats it
    // will therefore have it carried out twice.
    if (loss == CLoss::Reply && out.reply) {
        out.reply.reset();
        out.replyDropped = true;
    }
    return out;
}

// Each request type has its own counter. With dropRequests 2 and dropReplies 1, the first two
// requests of a type are lost, the third is obeyed without a reply, and from the fourth on nothing
// is lost.
CSimDevice::CLoss CSimDevice::TakeLoss(uint16_t type) {
    const CSimMisbehave& bad = m_config.misbehave;
    if ((bad.dropRequests == 0 && bad.dropReplies == 0) ||
        (!bad.dropTypes.empty() && bad.dropTypes.count(type) == 0)) {
        return CLoss::None;
    }
    int& seen = m_requestsSeen[type];
    // The counter stops at the sum of both limits, so it cannot grow without bound.
    if (seen >= bad.dropRequests + bad.dropReplies)
        return CLoss::None;
    return seen++ < bad.dropRequests ? CLoss::Request : CLoss::Reply;
}

// Each call that returns true uses up one drop, so call it once per connection. With dropHttp 2
// the answers are true, true, then false from there on.
bool CSimDevice::DropsHttpConnection() {
    if (m_httpConnectionsDropped >= m_config.misbehave.dropHttp)
        return false;
    ++m_httpConnectionsDropped;
    return true;
}

// Discovery and the country list are answered first, without a password. All other types must pass
// the password check before anything changes. A reply's type is the request's type plus one.
CSimOutcome CSimDevice::Obey(const CSimRequest& req, ISimLeases& leases, CSimTime now,
                             std::vector<CSimEvent>& events) {
    CSimOutcome out;
    out.handled = true;

    switch (req.type) {
        case SIM_TYPE_DISCOVERY:
            out.reply = CSimReply{static_cast<uint16_t>(req.type + 1), DiscoveryPayload()};
            return out;
        case SIM_TYPE_COUNTRY_LIST: {
            CSimFieldList f;
            f.AddMac(SIM_FIELD_MAC, m_config.mac);
            f.AddU8(SIM_FIELD_RESULT, m_config.misbehave.countryListResult);
            // Without a configured list, a wireless device offers its current country, which a
            // wireless command may have changed since the start. A wired device without a list
            // sends no list field at all.
            std::vector<uint16_t> codes = m_config.countries;
            if (codes.empty() && m_wireless)
                codes.push_back(m_wireless->country);
            // A refusal carries no list.
            if (!codes.empty() && m_config.misbehave.countryListResult == 0)
                f.AddCountryList(codes);
            out.reply = CSimReply{static_cast<uint16_t>(req.type + 1), f.Bytes()};
            return out;
        }
        default:
            break;
    }

    // Commands that change the device carry its password.
    if (!req.password || *req.password != m_config.password) {
        out.password = CSimPassword::Rejected;
        out.reply = CommandReply(req.type, 1, 1, "Authentication failed");
        return out;
    }
    out.password = CSimPassword::Accepted;
    // Comes after the password check, so a wrong password still gets the authentication error and
    // not this one. The command is refused before it can change or queue anything.
    if (m_config.misbehave.commandError != 0) {
        out.reply = CommandReply(req.type, 1, m_config.misbehave.commandError, "Command failed");
        return out;
    }

    CPending p;
    p.type = req.type;
    switch (req.type) {
        case SIM_TYPE_SET_NETWORK:
            p.ip = req.ip;
            p.mask = req.mask;
            p.gateway = req.gateway;
            // The reply reports success whether the setting took effect now or merely joined the
            // queue; only the events tell the two apart.
            ApplyOrQueue(p, leases, now, events);
            out.reply = CommandReply(req.type, 0);
            break;
        case SIM_TYPE_SET_DHCP:
            p.dhcpOn = req.dhcpOn;
            ApplyOrQueue(p, leases, now, events);
            out.reply = CommandReply(req.type, 0);
            break;
        case SIM_TYPE_SET_WIRELESS:
            if (!m_wireless) {
                out.reply = CommandReply(req.type, 1, 2, "Wireless not supported");
                break;
            }
            p.wireless = req.wireless;
            ApplyOrQueue(p, leases, now, events);
            out.reply = CommandReply(req.type, 0);
            break;
        case SIM_TYPE_REBOOT:
            // The reply goes out before the device goes quiet, unless it plays one
            // that restarts first.
            if (m_config.rebootReply)
                out.reply = CommandReply(req.type, 0);
            StartReboot(now, events);
            break;
        default:
            break;
    }
    return out;
}

// Returns false and leaves the list as it was once MAX_SETTINGS entries are held, which bounds the
// memory a client can fill.
bool CSimDevice::Remember(std::string entry) {
    if (m_settings.size() >= MAX_SETTINGS)
        return false;
    m_settings.push_back(std::move(entry));
    return true;
}

void CSimDevice::SetWebNetwork(const CSimWebNetwork& change, ISimLeases& leases, CSimTime now,
                               std::vector<CSimEvent>& events) {
    if (change.Empty())
        return;
    // The wizard sends one value a command; they pile up into one setting, so
    // that their order within the batch does not matter.
    if (HasUsableAddress() && !m_pending.empty() && m_pending.back().type == SIM_PENDING_WEB) {
        // Merging is limited to the newest entry. If another command was queued in between, a new
        // web entry starts behind it, so settings still apply in the order they arrived.
        m_pending.back().web.Merge(change);
        events.push_back({"settings-pending", m_config.mac,
                          "web: " + m_pending.back().web.Describe() + " until reboot",
                          std::nullopt});
        return;
    }
    CPending p;
    p.type = SIM_PENDING_WEB;
    p.web = change;
    ApplyOrQueue(p, leases, now, events);
}

// Drops the remembered settings and the web changes still waiting for a reboot. Network and
// wireless commands in the queue stay, as do values that were already applied.
void CSimDevice::FactoryReset(std::vector<CSimEvent>& events) {
    const size_t settings = m_settings.size();
    m_settings.clear();
    const size_t before = m_pending.size();
    std::erase_if(m_pending, [](const CPending& p) { return p.type == SIM_PENDING_WEB; });
    events.push_back({"factory-reset", m_config.mac,
                      std::to_string(settings) + " setting(s) cleared, " +
                          std::to_string(before - m_pending.size()) +
                          " pending web setting(s) dropped; network settings kept",
                      std::nullopt});
}

// A second reboot request during a reboot is ignored and does not push back the end.
void CSimDevice::StartReboot(CSimTime now, std::vector<CSimEvent>& events) {
    if (IsRebooting())
        return;
    m_rebootEnd = now + Seconds(m_config.rebootSeconds);
    // Without this, a Tick during the reboot could take a lease for a device that is meant to be
    // down. Tick starts DHCP afresh when the reboot ends.
    m_linkLocalEnd.reset();
    events.push_back({"reboot-start", m_config.mac,
                      std::to_string(m_pending.size()) + " pending setting(s)", std::nullopt});
}

// Empty when nothing is due. The reboot goes first because StartReboot clears the link-local
// deadline, and DHCP does not start again until the reboot is over.
std::optional<CSimTime> CSimDevice::NextDeadline() const {
    if (m_rebootEnd)
        return m_rebootEnd;
    return m_linkLocalEnd;
}

void CSimDevice::Tick(ISimLeases& leases, CSimTime now, std::vector<CSimEvent>& events) {
    if (m_rebootEnd && *m_rebootEnd <= now) {
        // Taken before any pending setting applies, so the whole reboot yields at most one address
        // event, showing the final state.
        const CSimNetState before = m_net;
        const std::vector<CPending> pending = std::move(m_pending);
        // A moved-from vector has no guaranteed content, so the queue is emptied explicitly.
        m_pending.clear();
        // Still counted as rebooting while they apply, so DHCP starts once, below.
        for (const auto& p : pending) Apply(p, leases, now, events);
        m_rebootEnd.reset();
        // A DHCP device asks again at every start; the pool hands back its lease.
        if (m_net.dhcp)
            StartDhcp(leases, now);
        events.push_back({"reboot-end", m_config.mac,
                          std::to_string(pending.size()) + " pending setting(s) applied",
                          std::nullopt});
        NoteAddress(before, "reboot", events);
    }
    // Follows the reboot step because that step may have set this deadline. With linkLocalSeconds
    // 2, a device whose reboot ends in this call shows a 169.254 address now and asks for its
    // lease two seconds later.
    if (m_linkLocalEnd && *m_linkLocalEnd <= now) {
        m_linkLocalEnd.reset();
        const CSimNetState before = m_net;
        TakeLease(leases);
        NoteAddress(before, "dhcp lease after link-local phase", events);
    }
}

// The one place that chooses between now and later. Immediate changes also report a new address;
// queued ones report just that they are pending, and Tick reports the address after the reboot.
void CSimDevice::ApplyOrQueue(const CPending& p, ISimLeases& leases, CSimTime now,
                              std::vector<CSimEvent>& events) {
    if (!HasUsableAddress()) {
        const CSimNetState before = m_net;
        Apply(p, leases, now, events);
        NoteAddress(before, "applied at once (no usable address)", events);
        return;
    }
    m_pending.push_back(p);
    std::string what;
    switch (p.type) {
        case SIM_TYPE_SET_NETWORK:
            what = "network " + DescribeNet(p.ip, p.mask, p.gateway);
            break;
        case SIM_TYPE_SET_DHCP:
            what = p.dhcpOn ? "dhcp on" : "dhcp off";
            break;
        case SIM_PENDING_WEB:
            what = "web: " + p.web.Describe();
            break;
        default:
            what = "wireless";
            break;
    }
    events.push_back({"settings-pending", m_config.mac, what + " until reboot", std::nullopt});
}

// Carries out one setting, either from ApplyOrQueue or from Tick at the end of a reboot. Callers
// compare the address before and after, so no address event is added here.
void CSimDevice::Apply(const CPending& p, ISimLeases& leases, CSimTime now,
                       std::vector<CSimEvent>& events) {
    switch (p.type) {
        case SIM_TYPE_SET_NETWORK:
            // A static address ends DHCP, or the next start would replace it.
            m_net.ip = p.ip;
            m_net.mask = p.mask;
            m_net.gateway = p.gateway;
            m_net.dhcp = false;
            // Ends a running link-local phase; otherwise the next Tick past its deadline would
            // overwrite the static address with a lease.
            m_linkLocalEnd.reset();
            ClearConfigError();
            events.push_back({"settings-applied", m_config.mac,
                              "network " + DescribeNet(p.ip, p.mask, p.gateway), std::nullopt});
            break;
        case SIM_TYPE_SET_DHCP:
            if (p.dhcpOn) {
                SwitchDhcpOn(leases, now);
            } else {
                // The address stays until something else sets one.
                m_net.dhcp = false;
                m_linkLocalEnd.reset();
            }
            events.push_back({"settings-applied", m_config.mac, p.dhcpOn ? "dhcp on" : "dhcp off",
                              std::nullopt});
            break;
        case SIM_TYPE_SET_WIRELESS:
            if (m_wireless) {
                // Only the values present in the command change; the others keep their current
                // setting.
                const auto& w = p.wireless;
                if (w.ssid)
                    m_wireless->ssid = *w.ssid;
                if (w.anyNetwork)
                    m_wireless->anyNetwork = *w.anyNetwork;
                if (w.authentication)
                    m_wireless->authentication = *w.authentication;
                if (w.encryption)
                    m_wireless->encryption = *w.encryption;
                if (w.key)
                    m_wireless->key = *w.key;
                if (w.country)
                    m_wireless->country = *w.country;
            }
            events.push_back({"settings-applied", m_config.mac, "wireless", std::nullopt});
            break;
        case SIM_PENDING_WEB: {
            const CSimWebNetwork& w = p.web;
            if (w.hostName)
                m_hostName = *w.hostName;
            if (w.domain)
                m_domain = *w.domain;
            // On a DHCP device this value lasts only until the next lease, which brings its own
            // DNS address.
            if (w.dns)
                m_net.dns = *w.dns;
            // Switching off comes before the address values, so a batch with "dhcp off" and an
            // address sets that address even on a device that was using DHCP.
            if (w.dhcp && !*w.dhcp) {
                m_net.dhcp = false;
                m_linkLocalEnd.reset();
            }
            // Address values count only for a device that ends up static. With DHCP on, or being
            // switched on in the same batch, they are passed over and the configuration error is
            // not cleared here.
            if (!m_net.dhcp && !(w.dhcp && *w.dhcp) && (w.ip || w.mask || w.gateway)) {
                if (w.ip)
                    m_net.ip = *w.ip;
                if (w.mask)
                    m_net.mask = *w.mask;
                if (w.gateway)
                    m_net.gateway = *w.gateway;
                ClearConfigError();
            }
            if (w.dhcp && *w.dhcp)
                SwitchDhcpOn(leases, now);
            events.push_back(
                {"settings-applied", m_config.mac, "web: " + w.Describe(), std::nullopt});
            break;
        }
        default:
            break;
    }
}

void CSimDevice::SwitchDhcpOn(ISimLeases& leases, CSimTime now) {
    const bool wasOn = m_net.dhcp;
    m_net.dhcp = true;
    ClearConfigError();
    // Outside a reboot the device starts asking at once (again, when it is
    // stuck without an address); at a reboot Tick starts DHCP after all
    // pending settings.
    const bool stuck = !m_linkLocalEnd && !HasUsableAddress();
    if (!IsRebooting() && (!wasOn || stuck))
        StartDhcp(leases, now);
}

// With a link-local phase configured, the device first takes its own 169.254 address and Tick
// fetches the lease at the deadline. Otherwise the lease is taken at once. The DNS address is left
// alone during the phase.
void CSimDevice::StartDhcp(ISimLeases& leases, CSimTime now) {
    if (m_config.linkLocalSeconds > 0) {
        m_net.ip = LinkLocalFor(m_config.mac, SIM_SALT_DEVICE);
        m_net.mask = LINK_LOCAL_MASK;
        m_net.gateway = 0;
        m_linkLocalEnd = now + Seconds(m_config.linkLocalSeconds);
        return;
    }
    TakeLease(leases);
}

void CSimDevice::TakeLease(ISimLeases& leases) {
    const auto lease = leases.Lease(m_config.mac);
    // No deadline is set, so Tick does not retry. The device asks again after a reboot or another
    // command to turn DHCP on, since a link-local address counts as unusable.
    if (!lease) {
        // An exhausted pool leaves the device on its own link-local address.
        m_net.ip = LinkLocalFor(m_config.mac, SIM_SALT_DEVICE);
        m_net.mask = LINK_LOCAL_MASK;
        m_net.gateway = 0;
        return;
    }
    m_net.ip = lease->ip;
    m_net.mask = lease->mask;
    m_net.gateway = lease->gateway;
    m_net.dns = lease->dns;
}

void CSimDevice::ClearConfigError() {
    if (!m_config.keepConfigError)
        m_configError = 0;
}

// Stays quiet when the address did not change, so callers can call it after any step. The event
// carries the state after the change.
void CSimDevice::NoteAddress(const CSimNetState& before, const std::string& why,
                             std::vector<CSimEvent>& events) const {
    if (before.SameAddress(m_net))
        return;
    events.push_back({"address", m_config.mac, why, m_net});
}

// The names passed in must match the canonical ones kept in the omit set; a name spelt differently
// is simply not found and its field is sent.
bool CSimDevice::Omitted(const char* name) const {
    return m_config.omit.count(name) != 0;
}

// The error code and message fields are left out when zero or empty, so a success reply holds just
// the MAC and the result byte.
CSimReply CSimDevice::CommandReply(uint16_t requestType, uint8_t result, uint8_t errorCode,
                                   const std::string& message) const {
    CSimFieldList f;
    f.AddMac(SIM_FIELD_MAC, m_config.mac);
    f.AddU8(SIM_FIELD_RESULT, result);
    if (errorCode != 0)
        f.AddU8(SIM_FIELD_ERROR_CODE, errorCode);
    if (!message.empty())
        f.AddBytes(SIM_FIELD_MESSAGE, message);
    return CSimReply{static_cast<uint16_t>(requestType + 1), f.Bytes()};
}

// Mixes live state (address, host name, domain, error, wireless) with fixed traits from the
// config, so a discovery after a reboot shows the settings applied by it.
std::vector<uint8_t> CSimDevice::DiscoveryPayload() const {
    CSimFieldList f;
    if (!Omitted("mac"))
        f.AddMac(SIM_FIELD_MAC, m_config.mac);
    if (!Omitted("ip"))
        f.AddIp(SIM_FIELD_IP, m_net.ip);
    if (!Omitted("mask"))
        f.AddIp(SIM_FIELD_MASK, m_net.mask);
    if (!Omitted("gateway"))
        f.AddIp(SIM_FIELD_GATEWAY, m_net.gateway);
    if (!Omitted("dns"))
        f.AddIp(SIM_FIELD_DNS, m_net.dns);
    if (!Omitted("dhcp"))
        f.AddU8(SIM_FIELD_DHCP, m_net.dhcp ? 1 : 0);
    if (!Omitted("hostName"))
        f.AddBytes(SIM_FIELD_HOST_NAME, m_hostName);
    if (!Omitted("domain"))
        f.AddBytes(SIM_FIELD_DOMAIN, m_domain);
    if (!Omitted("hardwareType"))
        f.AddU8(SIM_FIELD_HARDWARE_TYPE, m_config.hardwareType);
    if (!Omitted("hardwareRevision")) {
        f.AddU8(SIM_FIELD_HARDWARE_REVISION, m_config.hardwareRevision);
    }
    if (!Omitted("firmware"))
        f.AddBytes(SIM_FIELD_FIRMWARE, m_config.firmware);
    if (!Omitted("productName"))
        f.AddBytes(SIM_FIELD_PRODUCT, m_config.product);
    if (!Omitted("portCount"))
        f.AddU8(SIM_FIELD_PORT_COUNT, m_config.ports);
    // A zero error is normally left out; configErrorSet forces the field into the reply even then.
    if (!Omitted("configError") && (m_configError != 0 || m_config.configErrorSet)) {
        f.AddU16(SIM_FIELD_CONFIG_ERROR, m_configError);
    }
    if (!Omitted("value14"))
        f.AddU16(SIM_FIELD_VALUE14, m_config.value14);
    if (!Omitted("revisionMark") && m_config.revisionMark) {
        f.AddU8(SIM_FIELD_REVISION_MARK, *m_config.revisionMark);
    }
    // Wired devices send none of these fields. Omitting "wireless" drops the whole group, while
    // the single names drop one field each.
    if (m_wireless && !Omitted("wireless")) {
        const auto& w = *m_wireless;
        if (!Omitted("ssid"))
            f.AddBytes(SIM_FIELD_SSID, w.ssid);
        if (!Omitted("anyNetwork"))
            f.AddU16(SIM_FIELD_ANY_NETWORK, w.anyNetwork);
        if (!Omitted("authentication"))
            f.AddU16(SIM_FIELD_AUTHENTICATION, w.authentication);
        if (!Omitted("encryption"))
            f.AddU16(SIM_FIELD_ENCRYPTION, w.encryption);
        if (!Omitted("key"))
            f.AddBytes(SIM_FIELD_KEY, w.key);
        if (!Omitted("country"))
            f.AddU16(SIM_FIELD_COUNTRY, w.country);
    }
    return f.Bytes();
}

// Spoils the bytes as configured, working on a copy so the reply itself stays intact. The bad
// field goes in before encoding and so counts as payload; the truncation comes after, so the
// header still states the full length.
std::vector<uint8_t> CSimDevice::Datagram(const CSimReply& reply, uint32_t magic) const {
    const auto& bad = m_config.misbehave;
    std::vector<uint8_t> payload = reply.payload;
    if (bad.invalidField)
        payload.insert(payload.end(), {SIM_FIELD_HARDWARE_REVISION, 3, 0, 0, 0});
    std::vector<uint8_t> out = EncodeDatagram(bad.magic.value_or(magic), reply.type, payload);
    if (bad.truncateBytes > 0) {
        // The header keeps the full length; the tail never leaves.
        const size_t cut = std::min(static_cast<size_t>(bad.truncateBytes), payload.size());
        out.resize(out.size() - cut);
    }
    return out;
}

}  // namespace zvsim
