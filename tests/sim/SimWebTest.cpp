// The web side's interpreters and authentication, driven directly on a clock
// the test moves: what a posted command or RCI document does to the device,
// and which credentials get in.
#include <gtest/gtest.h>

#include <memory>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "sim/SimNetwork.h"
#include "sim/SimWebAuth.h"
#include "sim/SimWebCommands.h"
#include "tests/sim/Base64.h"

using namespace zvsim;
using namespace std::chrono_literals;

namespace {

// The 0x02 in the first byte marks a locally administered address, so it cannot clash with a
// vendor's. Play() gives it to the one device, and Dev() finds the device by it.
const CSimMac MAC_A = {0x02, 0x00, 0x00, 0x00, 0x00, 0x01};

// Only for literals known to parse: the result is dereferenced without a check, so a mistyped
// address here is undefined behaviour, not a failed test.
uint32_t Ip(const char* text) {
    return *ParseIp(text);
}

// One device on a simulated network, with the clock and the event list held by the fixture. A test
// has to call Play() first, since m_net is null until then and every other helper goes through it.
class SimWeb : public ::testing::Test {
protected:
    void Play(bool dhcp = false) {
        CSimDeviceConfig d;
        d.mac = MAC_A;
        d.origin = "A";
        d.dhcp = dhcp;
        if (!dhcp) {
            d.ip = Ip("10.1.0.20");
            d.mask = 0xFFFFFF00;
            d.gateway = Ip("10.1.0.1");
        }
        // Reboot() moves the clock by 3 s and ticks once, so this has to stay below 3 or the
        // device would still be down when a test looks at it.
        d.rebootSeconds = 2;
        CSimConfig config;
        config.devices = {d};
        m_net = std::make_unique<CSimNetwork>(config);
        m_net->Boot(m_now, m_events);
    }
    // Looks the device up anew on each call and dereferences the result unchecked, which holds as
    // long as Play() configured MAC_A.
    CSimDevice& Dev() { return *m_net->Find(MAC_A); }
    CSimWebResult Cmd(const std::string& body) {
        return ExecuteCommand(Dev(), body, *m_net, m_now, m_events);
    }
    CSimWebResult Rci(const std::string& body) {
        return ExecuteRci(Dev(), body, *m_net, m_now, m_events);
    }
    // Starts the reboot, steps one second past its configured length and lets a single Tick()
    // finish it. Waiting settings are expected to be in force when this returns.
    void Reboot() {
        Dev().StartReboot(m_now, m_events);
        m_now += 3s;
        m_net->Tick(m_now, m_events);
    }
    std::string IpNow() { return FormatIp(Dev().Net().ip); }

    // Moves only in Reboot(), so commands posted between two reboots all happen at the same
    // instant and the speed of the test run plays no part.
    CSimTime m_now = CSimTime() + 1000s;
    // Collects events from every call since Play(). A test that wants those of one command clears
    // it first.
    std::vector<CSimEvent> m_events;
    std::unique_ptr<CSimNetwork> m_net;
};

// The reset with its action spelled out. A bare set_factory_default is accepted too, while an
// action the device does not know is refused; both are checked further down.
const char* RCI_RESET =
    "<rci_request version=\"1.1\"><set_factory_default action=\"revert\"/></rci_request>";

// The body goes in as it is, so a caller has to escape its own text, as in &amp;. The newline at
// the end makes each use also show that white space after the root element is accepted.
std::string SetSetting(const std::string& body) {
    return "<rci_request version=\"1.1\"><set_setting>" + body + "</set_setting></rci_request>\n";
}

}  // namespace

// The same command object and error string serve all the calls, so the second parse also shows
// that old arguments are replaced: args[0] is then ip, not the earlier name.
TEST(SimWebCommandParse, WordsArgumentsAndQuotes) {
    CSimCommand c;
    std::string error;
    // The wizard's own spacing: two blanks inside, one at the end.
    ASSERT_TRUE(
        ParseCommand("set user name=\"dial in\" connectesc=^[ telnetesc=^] rloginesc=~  "
                     "killesc=. bringup=\"\" id=\"a\"b ",
                     c, error))
        << error;
    EXPECT_EQ("set", c.verb);
    // Words without an equals sign land here, apart from the verb. What has one becomes a key and
    // a value in args.
    EXPECT_EQ(std::vector<std::string>{"user"}, c.words);
    // Seven from name to id: the double blank before killesc and the one at the end add no empty
    // argument.
    ASSERT_EQ(7u, c.args.size());
    EXPECT_EQ("name", c.args[0].key);
    EXPECT_EQ("dial in", c.args[0].value);
    EXPECT_EQ("^[", c.args[1].value);
    EXPECT_EQ(".", c.args[4].value);
    // An empty quoted value stays an argument with an empty value; it is not dropped.
    EXPECT_EQ("", c.args[5].value);
    // Quotes only shield characters, they do not end a value: \"a\" followed directly by b reads
    // as ab.
    EXPECT_EQ("ab", c.args[6].value);

    ASSERT_TRUE(ParseCommand("set config ip=10.1.0.40 note=\"a=b\"", c, error));
    EXPECT_EQ("10.1.0.40", c.args[0].value);
    // The first equals sign splits key from value; one inside the quotes belongs to the value.
    EXPECT_EQ("a=b", c.args[1].value);

    // Each body is paired with the start of the message it has to give.
    const std::vector<std::pair<std::string, std::string>> bad = {
        {"", "no command"},
        {"  \t ", "no command"},
        {"ip=10.1.0.40", "no command verb"},
        {"set port range=1 id=\"Scale", "unbalanced quotes"},
        {"set config =on", "a value without a name"},
        {"set config dhcp=on\nset config ip=10.1.0.40", "one command a request"},
    };
    for (const auto& [text, why] : bad) {
        EXPECT_FALSE(ParseCommand(text, c, error)) << text;
        // rfind with position 0 can match only at the start, so this is a prefix test and leaves
        // the message free to add detail.
        EXPECT_EQ(0u, error.rfind(why, 0)) << text << ": " << error;
    }
}

TEST_F(SimWeb, ScriptAfterAFactoryResetWaitsForTheReboot) {
    Play();
    EXPECT_EQ("OK", Cmd("revert all=factory").reply);
    const std::vector<std::string> script = {
        "set config myname=\"kx8\"",     "set config domain=\"lab\"",
        "set config ip=10.1.0.40",       "set config submask=255.255.0.0",
        "set config gateway=10.1.0.254", "set config dns=10.1.0.2",
        "set port range=1 dev=prn",
    };
    for (const auto& line : script) {
        // The newline is posted but not stored: the settings are compared further down with the
        // lines as they stand in the script.
        const CSimWebResult r = Cmd(line + "\n");
        EXPECT_TRUE(r.ok) << line << ": " << r.reply;
        EXPECT_EQ("OK", r.reply);
    }
    EXPECT_EQ(script, Dev().Settings());
    // Still reachable where the wizard talks to it; one merged setting waits.
    EXPECT_EQ("10.1.0.20", IpNow());
    EXPECT_EQ("", Dev().HostName());
    // The six set config lines are merged into one entry. The port line is stored as well but
    // queues nothing.
    EXPECT_EQ(1u, Dev().PendingCount());

    Reboot();
    EXPECT_EQ("10.1.0.40", IpNow());
    EXPECT_EQ("255.255.0.0", FormatIp(Dev().Net().mask));
    EXPECT_EQ("10.1.0.254", FormatIp(Dev().Net().gateway));
    EXPECT_EQ("10.1.0.2", FormatIp(Dev().Net().dns));
    // The script never mentions DHCP, so giving an address must leave the switch as it was.
    EXPECT_FALSE(Dev().Net().dhcp);
    EXPECT_EQ("kx8", Dev().HostName());
    EXPECT_EQ("lab", Dev().Domain());
    EXPECT_EQ(0u, Dev().PendingCount());
    EXPECT_EQ(script, Dev().Settings());  // a reboot keeps the configuration
}

TEST_F(SimWeb, DhcpOverTheWebTakesEffectAtTheReboot) {
    Play();
    Cmd("set config dhcp=on");
    Cmd("set config ip=10.1.0.40");  // waits unused while DHCP is on
    EXPECT_EQ("10.1.0.20", IpNow());
    Reboot();
    EXPECT_TRUE(Dev().Net().dhcp);
    EXPECT_EQ("10.1.0.100", IpNow());

    // Back to static, the address before the switch: the batch is one setting,
    // so its order does not matter.
    Cmd("set config ip=10.1.0.41");
    Cmd("set config dhcp=off");
    Reboot();
    EXPECT_FALSE(Dev().Net().dhcp);
    EXPECT_EQ("10.1.0.41", IpNow());
}

TEST_F(SimWeb, FactoryResetDropsWebSettingsButKeepsTheNetwork) {
    Play();
    // Queued over NVDX first: the reset leaves that to the reboot.
    CSimRequest nvdx;
    nvdx.valid = true;
    nvdx.type = SIM_TYPE_SET_DHCP;
    nvdx.target = MAC_A;
    nvdx.password = "qxwn";
    // The device is static already, so this request is queued without altering the address. The
    // last check then depends only on whether the web setting was dropped.
    nvdx.dhcpOn = false;
    m_net->HandleRequest(nvdx, m_now, m_events);
    ASSERT_EQ(1u, Dev().PendingCount());

    Cmd("set config ip=10.1.0.40");
    Cmd("set user name=\"dial\" pappasswd=\"pw\"");
    // One entry from the NVDX request and one from the web address. The user line goes into the
    // settings but needs no reboot.
    ASSERT_EQ(2u, Dev().PendingCount());
    // Emptied so that the last event looked at below can only come from the reset.
    m_events.clear();
    EXPECT_EQ("OK", Cmd("revert all=factory\n").reply);
    EXPECT_TRUE(Dev().Settings().empty());
    EXPECT_EQ(1u, Dev().PendingCount());
    ASSERT_FALSE(m_events.empty());
    EXPECT_EQ("factory-reset", m_events.back().name);
    EXPECT_EQ("10.1.0.20", IpNow());
    Reboot();
    // The surviving entry was applied by the reboot; had the web address outlived the reset, this
    // would read 10.1.0.40.
    EXPECT_EQ("10.1.0.20", IpNow());
}

TEST_F(SimWeb, RefusedCommandsChangeNothing) {
    Play();
    const std::vector<std::string> refused = {
        "set config ip=10.1.0.300",
        "set config ip=0.0.0.0",
        "set config ip=127.0.0.5",
        "set config ip=224.0.5.128",
        "set config submask=255.0.255.0",
        "set config submask=0.0.0.0",
        "set config gateway=gw",
        "set config dhcp=maybe",
        // One bad value spoils the command: the good one before it does not apply.
        "set config ip=10.1.0.40 dns=10.1.0",
        "set config myname=\"" + std::string(64, 'h') + "\"",
        "set port range=1 id=\"Scale",
        "revert all",
        "revert all=factory now",
        "show config",
        "set",
        "=on",
        "",
        "\n",
    };
    for (const auto& body : refused) {
        const CSimWebResult r = Cmd(body);
        EXPECT_FALSE(r.ok) << body;
        EXPECT_EQ(0u, r.reply.rfind("Error", 0)) << body << ": " << r.reply;
    }
    // Checked once after the whole list, as a single accepted command would leave a trace. A
    // refused line is not even kept as text.
    EXPECT_TRUE(Dev().Settings().empty());
    EXPECT_EQ(0u, Dev().PendingCount());
}

TEST_F(SimWeb, OtherSettingsAreKeptUninterpretedUpToALimit) {
    Play();
    EXPECT_EQ("OK", Cmd("set config autoip=on").reply);
    // The verb is matched without regard to case.
    EXPECT_EQ("OK", Cmd("SET Port range=1 dev=prn").reply);
    // Being a set config line is not enough to queue something: autoip is stored like the port
    // line, with no effect on the network.
    EXPECT_EQ(0u, Dev().PendingCount());
    while (Dev().Settings().size() < CSimDevice::MAX_SETTINGS) Cmd("set port range=1 dev=prn");
    // The loop above filled the list with one and the same line, so repeats count towards the
    // limit. It ends only because each accepted command adds an entry.
    const CSimWebResult full = Cmd("set config ip=10.1.0.40");
    EXPECT_FALSE(full.ok);
    EXPECT_EQ(0u, Dev().PendingCount());  // refused whole, the address included
    // The reset has to work on a full list, since it is the way to make room again; the address
    // refused before is then accepted.
    EXPECT_EQ("OK", Cmd("revert all=factory").reply);
    EXPECT_EQ("OK", Cmd("set config ip=10.1.0.40").reply);
}

TEST_F(SimWeb, RciResetAndBootDocumentsOfTheWizard) {
    Play();
    Cmd("set port range=1 dev=prn");
    CSimWebResult r = Rci(RCI_RESET);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ("<rci_reply version=\"1.1\"><set_factory_default/></rci_reply>", r.reply);
    EXPECT_TRUE(Dev().Settings().empty());

    const std::string boot =
        "<boot><dhcp>off</dhcp><static>on</static><ip>10.1.0.41</ip><subnet>255.255.0.0</subnet>"
        "<gateway>10.1.0.254</gateway></boot>";
    r = Rci(SetSetting(boot));
    EXPECT_TRUE(r.ok) << r.reply;
    // The reply names each group that was taken but does not repeat its content. For the serial
    // group below, the index attribute comes back too, so a client can tell the ports apart.
    EXPECT_EQ("<rci_reply version=\"1.1\"><set_setting><boot/></set_setting></rci_reply>", r.reply);
    const std::string serial = "<serial index=\"1\"><baud>9600</baud><desc>Scale</desc></serial>";
    r = Rci(SetSetting(serial));
    EXPECT_EQ(
        "<rci_reply version=\"1.1\"><set_setting><serial index=\"1\"/></set_setting></rci_reply>",
        r.reply);
    // An empty set_setting is what the wizard sends for ports without a service.
    r = Rci(SetSetting(""));
    EXPECT_TRUE(r.ok);
    EXPECT_EQ("<rci_reply version=\"1.1\"><set_setting/></rci_reply>", r.reply);
    // Each group is stored as its own XML text, without the set_setting around it. The port line
    // from before the reset is gone, and the empty set_setting added nothing.
    EXPECT_EQ((std::vector<std::string>{boot, serial}), Dev().Settings());

    EXPECT_EQ("10.1.0.20", IpNow());
    Reboot();
    EXPECT_EQ("10.1.0.41", IpNow());
    EXPECT_EQ("255.255.0.0", FormatIp(Dev().Net().mask));
    EXPECT_EQ("10.1.0.254", FormatIp(Dev().Net().gateway));

    // Only the two switches are sent, without an address. After the reboot the leased address
    // replaces the static one set above.
    Rci(SetSetting("<boot><dhcp>on</dhcp><static>off</static></boot>"));
    Reboot();
    EXPECT_TRUE(Dev().Net().dhcp);
    EXPECT_EQ("10.1.0.100", IpNow());
}

TEST_F(SimWeb, RciErrorsAreWellFormedAndLocal) {
    Play();
    // Besides text that is no XML at all, these cover a missing and a wrong version, a wrong root
    // element, two roots and text after the root. The version is required even when the rest could
    // be understood.
    const std::vector<std::string> malformed = {
        "",
        "set config ip=10.1.0.40",
        "<rci_request version=\"1.1\"><set_setting>",
        "<rci_request><set_factory_default/></rci_request>",
        "<rci_request version=\"2.0\"><set_factory_default/></rci_request>",
        "<rci_reply version=\"1.1\"/>",
        "<rci_request version=\"1.1\"/><rci_request version=\"1.1\"/>",
        "<rci_request version=\"1.1\"/>trailing",
    };
    for (const auto& body : malformed) {
        const CSimWebResult r = Rci(body);
        EXPECT_FALSE(r.ok) << body;
        // When the document as a whole fails, the error sits directly under the root. A fault in
        // one group is reported inside that group instead, as the next case shows.
        EXPECT_EQ(0u, r.reply.rfind("<rci_reply version=\"1.1\"><error>", 0))
            << body << ": " << r.reply;
    }

    // A bad boot group is refused alone; the group beside it is kept.
    const CSimWebResult r =
        Rci(SetSetting("<boot><static>on</static><ip>10.1.0.&amp;</ip></boot><serial "
                       "index=\"2\"><baud>9600</baud></serial>"));
    // One failed group makes the whole result a failure, although the other group was applied.
    EXPECT_FALSE(r.ok);
    // Parsed, not compared as text, because the message quotes the ampersand. It has to be escaped
    // in the reply for this load to succeed, and the parser turns it back for the comparison.
    pugi::xml_document reply;
    ASSERT_TRUE(reply.load_string(r.reply.c_str())) << r.reply;
    EXPECT_EQ(std::string("ip: \"10.1.0.&\" is not a host address"),
              reply.select_node("/rci_reply/set_setting/boot/error").node().text().get());
    EXPECT_TRUE(reply.select_node("/rci_reply/set_setting/serial[@index='2']").node());
    // The serial group alone; the refused boot group is neither stored nor queued.
    EXPECT_EQ(1u, Dev().Settings().size());
    EXPECT_EQ(0u, Dev().PendingCount());

    const std::vector<std::string> badBoot = {
        "<boot><dhcp>on</dhcp><static>on</static></boot>",
        "<boot><dhcp>yes</dhcp></boot>",
        "<boot><static>on</static><subnet>255.255.0.255</subnet></boot>",
    };
    for (const auto& b : badBoot) EXPECT_FALSE(Rci(SetSetting(b)).ok) << b;
    EXPECT_FALSE(
        Rci("<rci_request version=\"1.1\"><set_factory_default action=\"wipe\"/></rci_request>")
            .ok);
    EXPECT_EQ(0u, Dev().PendingCount());
}

// Elements take effect in document order: the boot group is queued, the reset drops it, and the
// query after the reset is kept.
TEST_F(SimWeb, RciResetInsideARequestDropsWhatCameBefore) {
    Play();
    const CSimWebResult r = Rci(
        "<rci_request "
        "version=\"1.1\"><set_setting><boot><static>on</static><ip>10.1.0.42</ip></boot>"
        "</set_setting><set_factory_default/><query_setting><boot/></query_setting></rci_request>");
    EXPECT_TRUE(r.ok) << r.reply;
    // The reply still lists the boot group, since it was accepted at the time, even though the
    // reset then undid it.
    EXPECT_EQ(
        "<rci_reply version=\"1.1\"><set_setting><boot/></set_setting><set_factory_default/>"
        "<query_setting/></rci_reply>",
        r.reply);
    EXPECT_EQ(0u, Dev().PendingCount());
    // An element other than set_setting is stored whole, with its own tag, and is not interpreted.
    EXPECT_EQ(std::vector<std::string>{"<query_setting><boot/></query_setting>"}, Dev().Settings());
}

TEST(SimWebAuth, HelpersAgainstKnownValues) {
    // The well-known MD5 test values for the empty string and for abc.
    EXPECT_EQ("d41d8cd98f00b204e9800998ecf8427e", Md5Hex(""));
    EXPECT_EQ("900150983cd24fb0d6963f7d28e17f72", Md5Hex("abc"));

    EXPECT_EQ("root:qxwn", DecodeBase64("cm9vdDpxeHdu"));
    // Empty input is a success with an empty result, which differs from the failure the bad inputs
    // below return.
    EXPECT_EQ("", DecodeBase64(""));
    EXPECT_EQ("a", DecodeBase64("YQ=="));
    EXPECT_EQ("ab", DecodeBase64("YWI="));
    // Wrong padding, data after the padding, a character outside the alphabet, and a length that
    // is no multiple of four. The decoder is strict, so none of them yields a partial result.
    for (const char* bad : {"YQ=", "Y===", "YQ==YQ==", "cm9v*DpxeHdu", "YQ=a", "cm9vdDpxeHd"})
        EXPECT_FALSE(DecodeBase64(bad)) << bad;

    EXPECT_TRUE(ConstantTimeEquals("secret", "secret"));
    EXPECT_TRUE(ConstantTimeEquals("", ""));
    // A difference in length counts in both directions: a password that is a prefix of the other
    // must not match.
    EXPECT_FALSE(ConstantTimeEquals("secret", "secre"));
    EXPECT_FALSE(ConstantTimeEquals("secre", "secret"));
    EXPECT_FALSE(ConstantTimeEquals("secret", "Secret"));
    EXPECT_FALSE(ConstantTimeEquals("", "x"));
}

TEST(SimWebAuth, Basic) {
    CSimWebAuth auth;
    const CSimTime now = CSimTime() + 1000s;
    // The default password holds a colon on purpose: the decoded text must be split at its first
    // colon only, giving root and se:cret.
    auto check = [&](const std::string& header, const std::string& password = "se:cret") {
        return auth.Check(header, "POST", "/UE/ExecCmd", "root", password, now);
    };
    const CSimAuthResult ok = check("Basic " + Base64("root:se:cret"));
    EXPECT_TRUE(ok.ok) << ok.problem;
    EXPECT_EQ(CSimAuthScheme::Basic, ok.scheme);
    // The scheme name is matched without regard to case, and more than one blank may follow it.
    EXPECT_TRUE(check("basic  " + Base64("root:se:cret")).ok);
    // An empty password is valid when the device has one configured; only a missing colon makes
    // the credentials malformed.
    EXPECT_TRUE(check("Basic " + Base64("root:"), "").ok);

    const std::vector<std::string> refused = {
        "Basic " + Base64("root:se:cre"),
        "Basic " + Base64("admin:se:cret"),
        "Basic " + Base64("root"),
        "Basic !!!!",
        "Basic",
        "",
        "Bearer " + Base64("root:se:cret"),
    };
    for (const auto& h : refused) {
        const CSimAuthResult r = check(h);
        EXPECT_FALSE(r.ok) << h;
        EXPECT_FALSE(r.problem.empty()) << h;
        // The problem text may end up in a log or reply, so it must not give away the expected
        // password.
        EXPECT_EQ(std::string::npos, r.problem.find("se:cret")) << h;
    }
    EXPECT_EQ(CSimAuthScheme::None, check("").scheme);
}

namespace {

// The client's side of a digest login. Header() derives the response from these same fields, so a
// test that changes one gets a header that is consistent in itself and wrong only in that point.
struct CDigest {
    std::string user = "root", realm = SIM_WEB_REALM, password = "secret", method = "POST",
                uri = "/UE/rci", nonce, nc = "00000001", cnonce = "0a4f113b", qop = "auth", opaque,
                extra;

    // Follows the qop form of the digest: HA1 covers user, realm and password, HA2 covers method
    // and URI, and both are hashed again with the nonce, its count, the cnonce and the qop. The
    // extra text is appended afterwards and does not enter the hash.
    std::string Header() const {
        const std::string ha1 = Md5Hex(user + ":" + realm + ":" + password);
        const std::string ha2 = Md5Hex(method + ":" + uri);
        const std::string response =
            Md5Hex(ha1 + ":" + nonce + ":" + nc + ":" + cnonce + ":" + qop + ":" + ha2);
        return "Digest username=\"" + user + "\", realm=\"" + realm + "\", nonce=\"" + nonce +
               "\", uri=\"" + uri + "\", qop=" + qop + ", nc=" + nc + ", cnonce=\"" + cnonce +
               "\", response=\"" + response + "\", opaque=\"" + opaque + "\"" + extra;
    }
};

// Returns the quoted value that follows the key, or an empty string if the key is missing. It
// takes the first match, so the key must not also be the tail of an earlier parameter's name.
std::string Param(const std::string& challenge, const std::string& key) {
    const size_t at = challenge.find(key + "=\"");
    if (at == std::string::npos)
        return {};
    // Skips the key, the equals sign and the opening quote: for nonce that is 5 + 2 characters.
    const size_t start = at + key.size() + 2;
    return challenge.substr(start, challenge.find('"', start) - start);
}

}  // namespace

TEST(SimWebAuth, DigestExampleOfRfc2617) {
    // The RFC's own request: right credentials, but a nonce this server never
    // gave out, so the client is to retry with a fresh one.
    CSimWebAuth auth("testrealm@host.com", "5ccc069c403ebaf9f0171e9517f40e41");
    const std::string header =
        "Digest username=\"Mufasa\", realm=\"testrealm@host.com\", "
        "nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\", uri=\"/dir/index.html\", qop=auth, "
        "nc=00000001, cnonce=\"0a4f113b\", response=\"6629fae49393a05397450978507c4ef1\", "
        "opaque=\"5ccc069c403ebaf9f0171e9517f40e41\"";
    const CSimTime now = CSimTime() + 1000s;
    CSimAuthResult r =
        auth.Check(header, "GET", "/dir/index.html", "Mufasa", "Circle Of Life", now);
    EXPECT_FALSE(r.ok);
    // Stale means that the response was right for the password and only the nonce is unknown, so
    // the client can retry without asking the user again.
    EXPECT_TRUE(r.stale) << r.problem;
    EXPECT_EQ(CSimAuthScheme::Digest, r.scheme);
    // One letter of the password differs in case. With a wrong response the answer must not be
    // stale, or a client would go on retrying with bad credentials.
    r = auth.Check(header, "GET", "/dir/index.html", "Mufasa", "Circle of Life", now);
    EXPECT_FALSE(r.ok || r.stale);
}

TEST(SimWebAuth, DigestWithOurNonces) {
    CSimWebAuth auth;
    CSimTime now = CSimTime() + 1000s;
    const auto challenges = auth.Challenges(now);
    ASSERT_EQ(2u, challenges.size());
    EXPECT_EQ(0u, challenges[0].rfind("Digest ", 0));
    EXPECT_NE(std::string::npos, challenges[0].find("qop=\"auth\""));
    EXPECT_EQ(0u, challenges[1].rfind("Basic realm=\"Zuvo device\"", 0));
    // This call hands out a further nonce; the one taken from the first challenges has to stay
    // valid beside it.
    EXPECT_NE(std::string::npos, auth.Challenges(now, true)[0].find("stale=true"));

    CDigest d;
    d.nonce = Param(challenges[0], "nonce");
    d.opaque = Param(challenges[0], "opaque");
    // Also stops the test here if Param() found nothing, as every later check would then fail for
    // the wrong reason.
    ASSERT_EQ(32u, d.nonce.size());
    // The server's view of the request stays fixed while the header varies. The clock is captured
    // by reference, so moving it later counts here too.
    auto check = [&](const CDigest& x) {
        return auth.Check(x.Header(), "POST", "/UE/rci", "root", "secret", now);
    };
    CSimAuthResult r = check(d);
    EXPECT_TRUE(r.ok) << r.problem;
    EXPECT_EQ(CSimAuthScheme::Digest, r.scheme);
    r = check(d);
    EXPECT_FALSE(r.ok) << "a replayed nonce count";
    EXPECT_FALSE(r.stale);
    d.nc = "00000002";
    EXPECT_TRUE(check(d).ok) << "the next count on the same nonce";

    // Each one wrong in one way.
    auto with = [&d](auto change) {
        CDigest x = d;
        x.nc = "00000010";
        change(x);
        return x;
    };
    // The URI and method cases carry a correct digest for a request other than the one being made.
    // The count 1 lacks its eight digits, and the last two add an unsupported algorithm and a
    // second nonce.
    const std::vector<CDigest> refused = {
        with([](CDigest& x) { x.password = "guess"; }),
        with([](CDigest& x) { x.user = "admin"; }),
        with([](CDigest& x) { x.uri = "/UE/ExecCmd"; }),
        with([](CDigest& x) { x.method = "GET"; }),
        with([](CDigest& x) { x.opaque = "0000"; }),
        with([](CDigest& x) { x.realm = "other"; }),
        with([](CDigest& x) { x.qop = "auth-int"; }),
        with([](CDigest& x) { x.nc = "1"; }),
        with([](CDigest& x) { x.extra = ", algorithm=MD5-sess"; }),
        with([](CDigest& x) { x.extra = ", nonce=\"again\""; }),
    };
    for (size_t i = 0; i < refused.size(); ++i) {
        const CSimAuthResult x = check(refused[i]);
        EXPECT_FALSE(x.ok || x.stale) << i << ": " << x.problem;
    }
    // The realm's quote is never closed, so the header cannot be split into parameters.
    EXPECT_FALSE(auth.Check("Digest username=\"root\", realm=\"Zuvo device", "POST", "/UE/rci",
                            "root", "secret", now)
                     .ok);

    // Old nonces, and nonces pushed out by newer ones, are stale.
    d.nc = "00000003";
    // One second past the lifetime. The count 3 would be the next valid one, so age alone makes
    // this login stale.
    now += CSimWebAuth::NONCE_LIFETIME + 1s;
    r = check(d);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.stale);
    CDigest fresh = d;
    fresh.nonce = Param(auth.Challenges(now)[0], "nonce");
    // Each call hands out one nonce, so this many push the fresh one out. The clock stands still
    // meanwhile, which rules out age as the reason.
    for (size_t i = 0; i < CSimWebAuth::MAX_NONCES; ++i) auth.Challenges(now);
    EXPECT_TRUE(check(fresh).stale);
}
