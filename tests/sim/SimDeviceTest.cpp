// The device model driven directly, on a clock the test moves: passwords,
// settings that apply at once or wait for the reboot, DHCP and the pool.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sim/SimNetwork.h"

using namespace zvsim;
using namespace std::chrono_literals;

namespace {

// Drives a simulated network of devices without sockets and without waiting for real time. The
// SimModel fixture boots a CSimNetwork in Play, builds requests with Command and its variants,
// handles one with Send and moves the clock with Advance. Play has to come first, because the
// other steps use the network it creates. Handled requests and clock ticks add to one shared event
// list, which a test clears when it wants later events only. The last test needs no network and
// checks how link-local addresses are derived from MACs.
const CSimMac MAC_A = {0x02, 0x00, 0x00, 0x00, 0x00, 0x01};
const CSimMac MAC_B = {0x02, 0x00, 0x00, 0x00, 0x00, 0x02};
const CSimMac MAC_C = {0x02, 0x00, 0x00, 0x00, 0x00, 0x03};

// Dereferences the parse result unchecked, so the text must be a well-formed address.
uint32_t Ip(const char* text) {
    return *ParseIp(text);
}

CSimDeviceConfig Device(const CSimMac& mac, const char* ip = "0.0.0.0") {
    CSimDeviceConfig d;
    d.mac = mac;
    d.origin = FormatMac(mac);
    d.ip = Ip(ip);
    d.mask = d.ip ? 0xFFFFFF00u : 0;
    d.password = "secret";
    return d;
}

// Fields of a reply payload by code (the last one of a code wins).
std::map<int, std::vector<uint8_t>> Fields(const std::vector<uint8_t>& payload) {
    // The payload is a row of fields, each a code byte, a length byte and that many value bytes.
    // For 10, 1, 0 the map gets code 10 with the single value 0, and the walk moves on by 2 + 1 =
    // 3. The loop condition makes sure that both header bytes are there before they are read.
    std::map<int, std::vector<uint8_t>> out;
    for (size_t i = 0; i + 2 <= payload.size(); i += 2 + payload[i + 1]) {
        out[payload[i]] =
            std::vector<uint8_t>(payload.begin() + static_cast<long>(i) + 2,
                                 payload.begin() + static_cast<long>(i) + 2 + payload[i + 1]);
    }
    return out;
}

// gtest creates a new fixture object for each test, so clock, events and network never carry over
// from one test to the next.
class SimModel : public ::testing::Test {
protected:
    // Builds the network and boots it at the current test time. Whatever events booting gives land
    // in m_events too, which is why tests that look for later events clear the list first. Without
    // a pool argument the pool's own defaults apply.
    void Play(std::vector<CSimDeviceConfig> devices, CSimPoolConfig pool = {}) {
        CSimConfig config;
        config.devices = std::move(devices);
        config.pool = pool;
        m_net = std::make_unique<CSimNetwork>(config);
        m_net->Boot(m_now, m_events);
    }

    // Makes a request as if it had already been decoded from the wire, so no bytes are parsed
    // here. Discovery and country list requests get no password, which is how the outcome can
    // report CSimPassword::None for them.
    CSimRequest Command(uint16_t type, const CSimMac& target, const char* password = "secret") {
        CSimRequest r;
        r.valid = true;
        r.hasHeader = true;
        r.magic = SIM_MAGIC_ZUVO;
        r.type = type;
        r.target = target;
        if (type != SIM_TYPE_DISCOVERY && type != SIM_TYPE_COUNTRY_LIST)
            r.password = password;
        return r;
    }
    CSimRequest SetNetwork(const CSimMac& target, const char* ip, const char* pw = "secret") {
        CSimRequest r = Command(SIM_TYPE_SET_NETWORK, target, pw);
        r.ip = Ip(ip);
        r.mask = 0xFFFFFF00;
        r.gateway = Ip("10.1.0.1");
        return r;
    }
    CSimRequest SetDhcp(const CSimMac& target, bool on, const char* pw = "secret") {
        CSimRequest r = Command(SIM_TYPE_SET_DHCP, target, pw);
        r.dhcpOn = on;
        return r;
    }

    // The single outcome of a request to one device.
    CSimOutcome Send(const CSimRequest& r) {
        // One entry comes back for each device addressed, even if that device skipped the request,
        // so one MAC must give exactly one. The check is an EXPECT because the function returns a
        // value, and the empty outcome keeps front() from being called on an empty vector.
        auto handled = m_net->HandleRequest(r, m_now, m_events);
        EXPECT_EQ(1u, handled.size());
        return handled.empty() ? CSimOutcome{} : handled.front().outcome;
    }
    // Jumps the clock in one step and ticks once at the new time. Reboots and link-local phases
    // end only through this call; sending requests alone never moves time on.
    void Advance(CSimClock::duration d) {
        m_now += d;
        m_net->Tick(m_now, m_events);
    }
    // The MAC must belong to a device given to Play, as the result of Find is dereferenced
    // unchecked.
    const CSimDevice& Dev(const CSimMac& mac) { return *m_net->Find(mac); }
    std::string IpOf(const CSimMac& mac) { return FormatIp(Dev(mac).Net().ip); }

    // Starts well after the clock's zero, so a default-constructed time lies in the past.
    CSimTime m_now = CSimTime() + 1000s;
    std::vector<CSimEvent> m_events;
    std::unique_ptr<CSimNetwork> m_net;
};

}  // namespace

TEST_F(SimModel, WrongPasswordIsRefusedAndChangesNothing) {
    Play({Device(MAC_A, "10.1.0.20")});
    CSimRequest wireless = Command(SIM_TYPE_SET_WIRELESS, MAC_A, "guess");
    wireless.wireless.ssid = "x";
    const std::vector<CSimRequest> commands = {
        SetNetwork(MAC_A, "10.1.0.30", "guess"), SetDhcp(MAC_A, true, "guess"),
        Command(SIM_TYPE_REBOOT, MAC_A, "guess"), wireless, SetNetwork(MAC_A, "10.1.0.30", "")};
    for (const auto& c : commands) {
        // The commands go to the same device one after another. If any of them took effect in
        // spite of its refusal, the checks after the loop would show it as a reboot, a pending
        // setting or a moved address.
        const CSimOutcome out = Send(c);
        ASSERT_TRUE(out.reply) << c.type;
        // A reply's type is the request's type plus one.
        EXPECT_EQ(c.type + 1, out.reply->type);
        EXPECT_EQ(CSimPassword::Rejected, out.password);
        // Not const, because operator[] adds an empty entry for a missing code. A missing field
        // then fails the comparison instead of ending the test program.
        auto f = Fields(out.reply->payload);
        EXPECT_EQ(std::vector<uint8_t>(MAC_A.begin(), MAC_A.end()), f[SIM_FIELD_MAC]);
        EXPECT_EQ(std::vector<uint8_t>{1}, f[SIM_FIELD_RESULT]);
        EXPECT_EQ(std::vector<uint8_t>{1}, f[SIM_FIELD_ERROR_CODE]);
        const auto& msg = f[SIM_FIELD_MESSAGE];
        EXPECT_EQ("Authentication failed", std::string(msg.begin(), msg.end()));
    }
    EXPECT_FALSE(Dev(MAC_A).IsRebooting());
    EXPECT_EQ(0u, Dev(MAC_A).PendingCount());
    EXPECT_EQ("10.1.0.20", IpOf(MAC_A));
}

TEST_F(SimModel, RightPasswordGetsResultZeroWithTheMac) {
    Play({Device(MAC_A, "10.1.0.20")});
    const CSimOutcome out = Send(SetNetwork(MAC_A, "10.1.0.30"));
    EXPECT_EQ(CSimPassword::Accepted, out.password);
    ASSERT_TRUE(out.reply);
    EXPECT_EQ(SIM_TYPE_SET_NETWORK + 1, out.reply->type);
    // Compared byte for byte, so field order counts: code 1 with length 6 and the MAC, then code
    // 10 with length 1 and result 0.
    EXPECT_EQ((std::vector<uint8_t>{1, 6, 0x02, 0x00, 0x00, 0x00, 0x00, 0x01, 10, 1, 0}),
              out.reply->payload);
}

TEST_F(SimModel, SettingsWaitForTheRebootOnADeviceWithAUsableAddress) {
    CSimDeviceConfig a = Device(MAC_A, "10.1.0.20");
    a.rebootSeconds = 2.5;
    Play({a});
    Send(SetNetwork(MAC_A, "10.1.0.30"));
    EXPECT_EQ("10.1.0.20", IpOf(MAC_A));
    // The new address is queued, not refused: the device goes on using the old one and counts one
    // pending change.
    EXPECT_EQ(1u, Dev(MAC_A).PendingCount());

    // The reply comes first, then the device is quiet for 2.5 s.
    const CSimOutcome reboot = Send(Command(SIM_TYPE_REBOOT, MAC_A));
    ASSERT_TRUE(reboot.reply);
    EXPECT_EQ(std::vector<uint8_t>{0}, Fields(reboot.reply->payload)[SIM_FIELD_RESULT]);
    Advance(2400ms);
    const CSimOutcome quiet = Send(Command(SIM_TYPE_DISCOVERY, MAC_A));
    // A rebooting device still has an entry in the result, with a reason in place of a reply. That
    // keeps "did not answer" apart from "was not addressed".
    EXPECT_FALSE(quiet.handled);
    EXPECT_EQ("rebooting", quiet.skipped);
    EXPECT_FALSE(quiet.reply);
    EXPECT_EQ("10.1.0.20", IpOf(MAC_A));

    // 2400 ms and 100 ms add up to exactly the 2.5 s set above, so the reboot must be over at its
    // deadline and not only after it. The pending address takes effect at the same moment.
    Advance(100ms);
    EXPECT_FALSE(Dev(MAC_A).IsRebooting());
    EXPECT_EQ("10.1.0.30", IpOf(MAC_A));
    EXPECT_EQ(0u, Dev(MAC_A).PendingCount());
    EXPECT_TRUE(Send(Command(SIM_TYPE_DISCOVERY, MAC_A)).reply);
}

TEST_F(SimModel, SettingsApplyAtOnceWithoutAUsableAddress) {
    // Four ways to lack a usable address: none at all, a link-local one, and two ordinary ones
    // with a config error. No reboot is sent in this test, so each new address has to show right
    // after its command.
    CSimDeviceConfig none = Device(MAC_A);
    CSimDeviceConfig linkLocal = Device(MAC_B, "169.254.10.10");
    CSimDeviceConfig misconfigured = Device({0x02, 0x00, 0x00, 0x00, 0x00, 0x03}, "10.1.0.23");
    misconfigured.configError = 1;
    CSimDeviceConfig stubborn = Device({0x02, 0x00, 0x00, 0x00, 0x00, 0x04}, "10.1.0.24");
    stubborn.configError = 1;
    stubborn.keepConfigError = true;
    Play({none, linkLocal, misconfigured, stubborn});

    const std::vector<std::pair<CSimMac, const char*>> moves = {{none.mac, "10.1.0.50"},
                                                                {linkLocal.mac, "10.1.0.51"},
                                                                {misconfigured.mac, "10.1.0.52"},
                                                                {stubborn.mac, "10.1.0.53"}};
    for (const auto& [mac, ip] : moves) {
        Send(SetNetwork(mac, ip));
        EXPECT_EQ(ip, IpOf(mac)) << FormatMac(mac);
        EXPECT_EQ(0u, Dev(mac).PendingCount());
    }
    // New settings mend a misconfigured device unless it is told to stay broken.
    EXPECT_EQ(0, Dev(misconfigured.mac).ConfigError());
    EXPECT_EQ(1, Dev(stubborn.mac).ConfigError());
    EXPECT_FALSE(Dev(stubborn.mac).HasUsableAddress());
}

TEST_F(SimModel, DhcpOnTakesAPoolAddressAtTheReboot) {
    Play({Device(MAC_A, "10.1.0.20")});
    Send(SetDhcp(MAC_A, true));
    EXPECT_FALSE(Dev(MAC_A).Net().dhcp);
    EXPECT_EQ("10.1.0.20", IpOf(MAC_A));
    Send(Command(SIM_TYPE_REBOOT, MAC_A));
    // Long enough for the default reboot time, which Device leaves as it is.
    Advance(3s);
    const CSimNetState& n = Dev(MAC_A).Net();
    EXPECT_TRUE(n.dhcp);
    // The first address of the default pool; mask, gateway and DNS come from the pool with it and
    // replace what the device had.
    EXPECT_EQ("10.1.0.100", FormatIp(n.ip));
    EXPECT_EQ("255.255.255.0", FormatIp(n.mask));
    EXPECT_EQ("10.1.0.1", FormatIp(n.gateway));
    EXPECT_EQ("10.1.0.1", FormatIp(n.dns));
}

TEST_F(SimModel, DhcpGoesThroughItsLinkLocalPhaseFirst) {
    CSimDeviceConfig a = Device(MAC_A);
    a.linkLocalSeconds = 2;
    Play({a});
    Send(SetDhcp(MAC_A, true));
    // The device had no usable address, so DHCP starts at once without a reboot, and the two
    // seconds count from this command.
    EXPECT_TRUE(IsLinkLocal(Dev(MAC_A).Net().ip)) << IpOf(MAC_A);
    EXPECT_EQ("255.255.0.0", FormatIp(Dev(MAC_A).Net().mask));
    // Still without a usable address: a second command is taken at once too.
    EXPECT_FALSE(Dev(MAC_A).HasUsableAddress());
    Advance(1999ms);
    EXPECT_TRUE(IsLinkLocal(Dev(MAC_A).Net().ip));
    // 1999 ms and 1 ms make exactly 2 s. One millisecond earlier the address was still link-local,
    // so the phase ends on time and neither sooner nor later.
    Advance(1ms);
    EXPECT_EQ("10.1.0.100", IpOf(MAC_A));
}

TEST_F(SimModel, DhcpOffKeepsTheCurrentAddress) {
    CSimDeviceConfig a = Device(MAC_A);
    a.dhcp = true;
    Play({a});
    ASSERT_EQ("10.1.0.100", IpOf(MAC_A));  // leased at power-on
    Send(SetDhcp(MAC_A, false));           // usable address: pending
    Send(Command(SIM_TYPE_REBOOT, MAC_A));
    Advance(3s);
    // Switching DHCP off only drops the flag. The leased address stays as a static one, so the
    // device remains reachable where it was.
    EXPECT_FALSE(Dev(MAC_A).Net().dhcp);
    EXPECT_EQ("10.1.0.100", IpOf(MAC_A));
}

TEST_F(SimModel, PendingSettingsApplyInTheOrderTheyCame) {
    Play({Device(MAC_A, "10.1.0.20"), Device(MAC_B, "10.1.0.21")});
    // Static after DHCP: the static address stands, DHCP is off.
    Send(SetDhcp(MAC_A, true));
    Send(SetNetwork(MAC_A, "10.1.0.40"));
    // DHCP after static: the pool decides.
    Send(SetNetwork(MAC_B, "10.1.0.41"));
    Send(SetDhcp(MAC_B, true));
    Send(Command(SIM_TYPE_REBOOT, MAC_A));
    Send(Command(SIM_TYPE_REBOOT, MAC_B));
    Advance(3s);
    EXPECT_EQ("10.1.0.40", IpOf(MAC_A));
    EXPECT_FALSE(Dev(MAC_A).Net().dhcp);
    // The first pool address is free for this device: the DHCP command that the other one overrode
    // with a static address leaves no lease behind.
    EXPECT_EQ("10.1.0.100", IpOf(MAC_B));
    EXPECT_TRUE(Dev(MAC_B).Net().dhcp);
}

TEST_F(SimModel, ADeviceThatRestartsBeforeAnsweringStillReboots) {
    CSimDeviceConfig a = Device(MAC_A, "10.1.0.20");
    a.rebootReply = false;
    Play({a});
    // The reboot is obeyed and the password accepted, but no reply leaves the device. A caller
    // therefore cannot take a missing reply as a sign that nothing happened.
    const CSimOutcome out = Send(Command(SIM_TYPE_REBOOT, MAC_A));
    EXPECT_TRUE(out.handled);
    EXPECT_EQ(CSimPassword::Accepted, out.password);
    EXPECT_FALSE(out.reply);
    EXPECT_TRUE(Dev(MAC_A).IsRebooting());
    // A wrong password is still answered: nothing restarts then.
    Advance(10s);
    EXPECT_TRUE(Send(Command(SIM_TYPE_REBOOT, MAC_A, "guess")).reply);
}

// A lossy link played deterministically: per request type, the first copies
// never arrive, the next ones are obeyed with their replies lost, the rest
// are answered; what a rebooting device did not hear does not count.
TEST_F(SimModel, DroppedRequestsAndRepliesCountPerTypeInOrder) {
    CSimDeviceConfig a = Device(MAC_A);
    a.misbehave.dropRequests = 1;
    // With 1 and 2, the first copy of a type is lost, the second and third are obeyed without a
    // reply, and the fourth is answered. For the network command these are .30, then .31 and .32,
    // then .33. Reboots keep a count of their own and run through the same four steps further
    // down.
    a.misbehave.dropReplies = 2;
    a.misbehave.dropTypes = {SIM_TYPE_SET_NETWORK, SIM_TYPE_REBOOT};
    a.rebootSeconds = 1;
    Play({a});

    CSimOutcome out = Send(SetNetwork(MAC_A, "10.1.0.30"));
    EXPECT_FALSE(out.handled);
    EXPECT_EQ("dropped", out.skipped);
    EXPECT_EQ("0.0.0.0", IpOf(MAC_A)) << "a lost request changes nothing";
    // Obeyed (the device has no address: at once), but the reply is lost.
    out = Send(SetNetwork(MAC_A, "10.1.0.31"));
    EXPECT_TRUE(out.handled);
    EXPECT_EQ(CSimPassword::Accepted, out.password);
    EXPECT_FALSE(out.reply);
    EXPECT_TRUE(out.replyDropped);
    EXPECT_EQ("10.1.0.31", IpOf(MAC_A));
    // Other types are not in dropTypes: answered at once.
    EXPECT_TRUE(Send(Command(SIM_TYPE_DISCOVERY, MAC_A)).reply);
    EXPECT_TRUE(Send(SetDhcp(MAC_A, false)).reply);
    // The device now has a usable address, so this change only waits for a reboot; its reply is
    // lost all the same, as the third copy of its type.
    out = Send(SetNetwork(MAC_A, "10.1.0.32"));
    EXPECT_TRUE(out.replyDropped);
    out = Send(SetNetwork(MAC_A, "10.1.0.33"));
    ASSERT_TRUE(out.reply);
    EXPECT_FALSE(out.replyDropped);

    // The reboot's own count: lost, then carried out with the reply lost.
    EXPECT_EQ("dropped", Send(Command(SIM_TYPE_REBOOT, MAC_A)).skipped);
    EXPECT_FALSE(Dev(MAC_A).IsRebooting());
    out = Send(Command(SIM_TYPE_REBOOT, MAC_A));
    EXPECT_TRUE(out.replyDropped);
    EXPECT_TRUE(Dev(MAC_A).IsRebooting());
    // Rebooting is checked before the drop count, so this copy leaves the count untouched and the
    // next one heard is the third.
    EXPECT_EQ("rebooting", Send(Command(SIM_TYPE_REBOOT, MAC_A)).skipped);
    // Longer than the 1 s reboot set above, so the device listens again.
    Advance(2s);
    EXPECT_TRUE(Send(Command(SIM_TYPE_REBOOT, MAC_A)).replyDropped)
        << "the copy the rebooting device never heard does not count";
    Advance(2s);
    EXPECT_TRUE(Send(Command(SIM_TYPE_REBOOT, MAC_A)).reply);
}

TEST_F(SimModel, DroppedHttpConnectionsAreTheFirstOnes) {
    CSimDeviceConfig a = Device(MAC_A, "10.1.0.20");
    a.misbehave.dropHttp = 2;
    Play({a});
    // Taken from Find and not through Dev, which returns a const reference, because the call below
    // changes the device's count.
    CSimDevice& d = *m_net->Find(MAC_A);
    // Each call stands for one incoming connection and uses up one drop, so it is not a plain
    // query: an extra call would shift every answer after it. With dropHttp at 2, two connections
    // are dropped and the rest are served.
    EXPECT_TRUE(d.DropsHttpConnection());
    EXPECT_TRUE(d.DropsHttpConnection());
    EXPECT_FALSE(d.DropsHttpConnection());
    EXPECT_FALSE(d.DropsHttpConnection());
}

TEST_F(SimModel, PoolHandsOutFreeAddressesAndKeepsLeases) {
    CSimPoolConfig pool;
    pool.first = Ip("10.1.0.100");
    pool.last = Ip("10.1.0.102");
    const CSimMac c = {0x02, 0x00, 0x00, 0x00, 0x00, 0x03};
    const CSimMac d = {0x02, 0x00, 0x00, 0x00, 0x00, 0x04};
    CSimDeviceConfig fixed = Device(MAC_A, "10.1.0.100");  // a static device inside the pool
    std::vector<CSimDeviceConfig> devices = {fixed};
    for (const CSimMac& mac : {MAC_B, c, d}) {
        CSimDeviceConfig dev = Device(mac);
        dev.dhcp = true;
        // The order in this list decides who gets which address. Three pool addresses meet one
        // static device and three DHCP clients, so the last client finds none left.
        devices.push_back(dev);
    }
    Play(devices, pool);
    EXPECT_EQ("10.1.0.101", IpOf(MAC_B));
    EXPECT_EQ("10.1.0.102", IpOf(c));
    // Exhausted: the last one falls back to its own link-local address.
    EXPECT_TRUE(IsLinkLocal(Dev(d).Net().ip)) << IpOf(d);

    // A reboot hands the same lease back.
    Send(Command(SIM_TYPE_REBOOT, MAC_B));
    Advance(3s);
    EXPECT_EQ("10.1.0.101", IpOf(MAC_B));
}

TEST_F(SimModel, WhoIsAddressed) {
    CSimDeviceConfig silent = Device({0x02, 0x00, 0x00, 0x00, 0x00, 0x03});
    silent.misbehave.silent = true;
    Play({Device(MAC_A), Device(MAC_B), silent});

    auto handled =
        m_net->HandleRequest(Command(SIM_TYPE_DISCOVERY, SIM_BROADCAST_MAC), m_now, m_events);
    // Guards the indexing below. The entries come in the order the devices were given to Play, and
    // the silent device is listed too, only without a reply.
    ASSERT_EQ(3u, handled.size());
    EXPECT_TRUE(handled[0].outcome.reply);
    EXPECT_TRUE(handled[1].outcome.reply);
    EXPECT_FALSE(handled[2].outcome.reply);
    EXPECT_EQ("silent", handled[2].outcome.skipped);

    // Commands never reach everyone through the broadcast MAC.
    EXPECT_TRUE(
        m_net->HandleRequest(Command(SIM_TYPE_REBOOT, SIM_BROADCAST_MAC), m_now, m_events).empty());
    // Nobody answers for a MAC it does not have, nor to an invalid request.
    EXPECT_TRUE(
        m_net->HandleRequest(Command(SIM_TYPE_DISCOVERY, {1, 2, 3, 4, 5, 6}), m_now, m_events)
            .empty());
    // Only the valid flag differs from a discovery that would be answered, so the empty result
    // comes from the flag alone.
    CSimRequest invalid = Command(SIM_TYPE_DISCOVERY, MAC_A);
    invalid.valid = false;
    EXPECT_TRUE(m_net->HandleRequest(invalid, m_now, m_events).empty());
}

TEST_F(SimModel, CountryListsAndWireless) {
    CSimDeviceConfig wireless = Device(MAC_A, "10.1.0.20");
    wireless.wireless = CSimWirelessConfig{};
    wireless.wireless->country = 124;
    // Fills the list with the codes 1 to 120, so its length and its last entry are known in
    // advance.
    for (uint16_t i = 1; i <= 120; ++i) wireless.countries.push_back(i);
    CSimDeviceConfig wired = Device(MAC_B);
    CSimDeviceConfig refusing = Device(MAC_C, "10.1.0.22");
    refusing.wireless = CSimWirelessConfig{};
    refusing.countries = {840, 124};
    refusing.misbehave.countryListResult = 7;
    Play({wireless, wired, refusing});

    const CSimOutcome list = Send(Command(SIM_TYPE_COUNTRY_LIST, MAC_A));
    ASSERT_TRUE(list.reply);
    EXPECT_EQ(CSimPassword::None, list.password);
    auto f = Fields(list.reply->payload);
    // 120 countries at two bytes each give 240 bytes. The high byte comes first, so the last code,
    // 120, stands as 0 and 120 at positions 238 and 239.
    ASSERT_EQ(240u, f[SIM_FIELD_COUNTRY_LIST].size());
    EXPECT_EQ(0, f[SIM_FIELD_COUNTRY_LIST][238]);
    EXPECT_EQ(120, f[SIM_FIELD_COUNTRY_LIST][239]);
    EXPECT_EQ(std::vector<uint8_t>{0}, f[SIM_FIELD_RESULT]);
    // A wired device has no list to give.
    EXPECT_EQ(0u, Fields(Send(Command(SIM_TYPE_COUNTRY_LIST, MAC_B)).reply->payload)
                      .count(SIM_FIELD_COUNTRY_LIST));
    // A refusal says so in its result and carries no list.
    auto refused = Fields(Send(Command(SIM_TYPE_COUNTRY_LIST, MAC_C)).reply->payload);
    EXPECT_EQ(std::vector<uint8_t>{7}, refused[SIM_FIELD_RESULT]);
    EXPECT_EQ(0u, refused.count(SIM_FIELD_COUNTRY_LIST));

    CSimRequest set = Command(SIM_TYPE_SET_WIRELESS, MAC_A);
    // Only the SSID and the country are filled in. Members left unset mean "leave as it is", which
    // the check of the authentication after the reboot relies on.
    set.wireless.ssid = "newnet";
    set.wireless.country = 276;
    EXPECT_EQ(std::vector<uint8_t>{0}, Fields(Send(set).reply->payload)[SIM_FIELD_RESULT]);
    EXPECT_EQ("", Dev(MAC_A).Wireless()->ssid);  // pending: the device has an address
    Send(Command(SIM_TYPE_REBOOT, MAC_A));
    Advance(3s);
    EXPECT_EQ("newnet", Dev(MAC_A).Wireless()->ssid);
    EXPECT_EQ(276, Dev(MAC_A).Wireless()->country);
    EXPECT_EQ(1, Dev(MAC_A).Wireless()->authentication);  // not sent, kept

    // The password is right, but a wired device has no wireless settings to change. It gives
    // result 1 with error code 2, where a wrong password gives result 1 with error code 1.
    set.target = MAC_B;
    auto unsupported = Fields(Send(set).reply->payload);
    EXPECT_EQ(std::vector<uint8_t>{1}, unsupported[SIM_FIELD_RESULT]);
    EXPECT_EQ(std::vector<uint8_t>{2}, unsupported[SIM_FIELD_ERROR_CODE]);
}

TEST_F(SimModel, AddressEventsAndWhatTheInterfaceMustCarry) {
    CSimDeviceConfig odd = Device({0x02, 0x00, 0x00, 0x00, 0x00, 0x03}, "10.9.0.1");
    odd.mask = 0;  // no mask: the address alone
    Play({Device(MAC_A, "10.1.0.20"), Device(MAC_B), odd});
    EXPECT_EQ((std::vector<CSimIfAddress>{{Ip("10.1.0.20"), 24}, {Ip("10.9.0.1"), 32}}),
              m_net->WantedAddresses());

    // Drops the events from booting, so the search below can only find one caused by the new
    // setting.
    m_events.clear();
    Send(SetNetwork(MAC_B, "10.1.0.21"));
    const auto moved = std::find_if(m_events.begin(), m_events.end(),
                                    [](const CSimEvent& e) { return e.name == "address"; });
    // Has to hold before the iterator is dereferenced.
    ASSERT_NE(m_events.end(), moved);
    EXPECT_EQ(MAC_B, moved->mac);
    EXPECT_EQ(Ip("10.1.0.21"), moved->net->ip);
    // The device that had no address now adds one, making three in all. Whoever keeps the
    // interface's addresses in step needs both the event and this list to agree.
    EXPECT_EQ(3u, m_net->WantedAddresses().size());

    // Pending settings move nothing yet.
    m_events.clear();
    Send(SetNetwork(MAC_A, "10.1.0.22"));
    for (const auto& e : m_events) EXPECT_NE("address", e.name);
}

TEST(SimLinkLocal, AddressesStayInsideTheUsableRange) {
    for (uint32_t i = 0; i < 2000; ++i) {
        // Counts up from one MAC, so 2000 neighbouring devices are tried, each with both salts,
        // 4000 addresses in all. ASSERT stops at the first one out of range.
        const CSimMac mac = MacPlus({0x02, 0x00, 0x00, 0x00, 0x00, 0x00}, i);
        for (uint32_t salt : {SIM_SALT_DEVICE, SIM_SALT_HELPER}) {
            const uint32_t ip = LinkLocalFor(mac, salt);
            ASSERT_TRUE(IsLinkLocal(ip));
            const uint32_t third = (ip >> 8) & 0xFF;
            ASSERT_GE(third, 1u);
            ASSERT_LE(third, 254u);
            ASSERT_NE(0u, ip & 0xFF);
            ASSERT_NE(255u, ip & 0xFF);
        }
    }
}
