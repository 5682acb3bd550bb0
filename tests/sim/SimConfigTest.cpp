// Reading what the simulator is to play: the JSON file, --device options and
// the command line, with errors that name the place of the mistake.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "sim/SimConfig.h"
#include "sim/SimNetwork.h"
#include "sim/SimOptions.h"

using namespace zvsim;

namespace {

// Turns simulator settings from JSON text, --device strings and command-line arguments into config
// structures, and checks the values they hold or the error they give. JSON cases go through Parse,
// or through Devices and ErrorOf where a failure is wanted. Option cases call ParseDeviceOption
// and ParseOptions directly, and BuildConfig then joins a file with the options. The assertions in
// FullDocument repeat the values of the text below, so the two have to be changed together.
const char* FULL = R"({
  "interface": "veth7", "journal": "/tmp/j.jsonl", "magic": "ABCD",
  "pool": {"first": "10.2.0.10", "last": "10.2.0.20", "mask": "255.255.0.0",
           "gateway": "10.2.0.1", "dns": "10.2.0.2"},
  "devices": [
    { "mac": "02:00:00:11:22:33", "product": "Zuvo Solo KX W", "hardwareType": 11,
      "hardwareRevision": 3, "firmware": "Version 47132193_L", "ports": 1,
      "ip": "10.1.0.20", "mask": "255.255.0.0", "gateway": "10.1.0.1", "dns": "10.1.0.2",
      "dhcp": false, "hostName": "solo", "domain": "lab", "configError": 0, "value14": 7,
      "password": "", "rebootSeconds": 0.5, "rebootReply": false, "linkLocalSeconds": 2,
      "http": false, "httpPort": 8080,
      "wireless": {"ssid": "lab", "anyNetwork": 1, "authentication": 2, "encryption": 2,
                   "key": "abcde", "country": 124},
      "countries": [840, 124, 276], "omit": ["product", "portCount"],
      "misbehave": {"magic": "XXXX", "invalidField": true, "silent": false,
                    "replyDelayMs": 250, "truncate": true, "countryListResult": 7,
                    "http401": true,
                    "httpContentLength": 4294967296} },
    { "mac": "02:00:00:11:22:34", "ip": "10.1.0.21" }
  ] })";

// Fixes the source name at "lab.json". The parser puts that name in front of its messages and of
// each device's origin, so expected strings such as "lab.json: devices[0]" depend on it.
bool Parse(const std::string& text, CSimConfig& config, std::string& error) {
    return ParseConfigText(text, "lab.json", config, error);
}

// Returns the message of a parse that has to fail. EXPECT is used because gtest's ASSERT macros
// need a void function; if the text is accepted, the failure is recorded with that text and the
// caller goes on with whatever the message holds.
std::string ErrorOf(const std::string& text) {
    CSimConfig config;
    std::string error;
    EXPECT_FALSE(Parse(text, config, error)) << text;
    return error;
}

// Wraps one device object in the smallest document that can hold it, so a mistake inside it is
// reported under devices[0].
std::string Devices(const std::string& device) {
    return R"({"devices": [)" + device + "]}";
}

}  // namespace

TEST(SimConfig, FullDocument) {
    CSimConfig c;
    std::string error;
    // ASSERT ends the test here on failure, since everything after it reads what the parse filled
    // in.
    ASSERT_TRUE(Parse(FULL, c, error)) << error;
    EXPECT_EQ("veth7", c.interfaceName);
    EXPECT_EQ("/tmp/j.jsonl", c.journal);
    // The results of ParseMagic and ParseIp are dereferenced unchecked, which holds only while the
    // texts given to them are well formed.
    EXPECT_EQ(*ParseMagic("ABCD"), c.magic);
    EXPECT_EQ(*ParseIp("10.2.0.10"), c.pool.first);
    EXPECT_EQ(*ParseIp("10.2.0.2"), c.pool.dns);
    // Guards the indexing of devices[0] and devices[1] that follows.
    ASSERT_EQ(2u, c.devices.size());

    const CSimDeviceConfig& d = c.devices[0];
    // The origin joins the source name with the position in the array. BuildConfig's duplicate
    // message and the reply size check quote it to tell the user which device is meant.
    EXPECT_EQ("lab.json: devices[0]", d.origin);
    EXPECT_EQ("02:00:00:11:22:33", FormatMac(d.mac));
    EXPECT_EQ("Zuvo Solo KX W", d.product);
    EXPECT_EQ(11, d.hardwareType);
    EXPECT_EQ(3, d.hardwareRevision);
    EXPECT_EQ(1, d.ports);
    EXPECT_EQ(*ParseIp("255.255.0.0"), d.mask);
    // The document gives configError as 0, so the number alone could not tell a key that was given
    // from one that was left out. This flag does, and it stays false for the second device.
    EXPECT_TRUE(d.configErrorSet);
    EXPECT_EQ(7, d.value14);
    EXPECT_EQ("", d.password);
    EXPECT_DOUBLE_EQ(0.5, d.rebootSeconds);
    EXPECT_FALSE(d.rebootReply);
    EXPECT_DOUBLE_EQ(2, d.linkLocalSeconds);
    // Has to hold before the arrows below, because a device without a wireless object leaves this
    // member empty.
    ASSERT_TRUE(d.wireless);
    EXPECT_EQ("abcde", d.wireless->key);
    EXPECT_EQ(124, d.wireless->country);
    EXPECT_EQ((std::vector<uint16_t>{840, 124, 276}), d.countries);
    // The document says "product" but the set holds "productName": names in "omit" are brought to
    // one spelling while parsing. Being a set, it does not keep the order of the list.
    EXPECT_EQ((std::set<std::string>{"productName", "portCount"}), d.omit);
    EXPECT_EQ(*ParseMagic("XXXX"), *d.misbehave.magic);
    EXPECT_TRUE(d.misbehave.invalidField);
    EXPECT_EQ(250, d.misbehave.replyDelayMs);
    // The document only says true; the parser turns that into a count of 2 bytes to cut off.
    EXPECT_EQ(2, d.misbehave.truncateBytes);
    EXPECT_EQ(7, d.misbehave.countryListResult);
    EXPECT_FALSE(d.http);
    EXPECT_EQ(8080, d.httpPort);
    EXPECT_TRUE(d.misbehave.http401);
    EXPECT_FALSE(d.misbehave.http500);
    // 4294967296 is 2^32, one more than 32 bits can hold, so a field narrowed to uint32_t would
    // come out as 0 and fail here. An absent value also becomes 0 through value_or and fails the
    // same way.
    EXPECT_EQ(4294967296u, d.misbehave.httpContentLength.value_or(0));
    // Asks whether a value is present at all, not whether it is zero.
    EXPECT_FALSE(d.misbehave.httpNoContentLength);

    // Absent keys: a catalogued default device, the factory password, a /24
    // mask once there is an address.
    const CSimDeviceConfig& e = c.devices[1];
    EXPECT_EQ("Termora KX 8", e.product);
    EXPECT_EQ(8, e.ports);
    EXPECT_EQ("qxwn", e.password);
    EXPECT_EQ(*ParseIp("255.255.255.0"), e.mask);
    EXPECT_DOUBLE_EQ(3, e.rebootSeconds);
    EXPECT_TRUE(e.rebootReply);
    EXPECT_FALSE(e.wireless);
    EXPECT_FALSE(e.configErrorSet);
    EXPECT_TRUE(e.http);
    EXPECT_EQ(80, e.httpPort);
}

TEST(SimConfig, MistakesAreNamedWithTheirPlace) {
    // One bad document and a piece of the message it must give. Only a piece is kept, so the rest
    // of the wording may change without touching the table.
    struct Case {
        std::string text;
        std::string expected;
    };
    // Each row checks one mistake, several of them just past a limit: 256 ports do not fit in a
    // byte, and a 256 byte host name is one longer than a one-byte length can count. The two
    // httpNoContentLength rows hold the same number written differently: 1e9 is refused as not
    // being a whole number, while 1000000000 passes that check and is then refused for its range.
    const std::vector<Case> cases = {
        {R"({"devices": [ {"mac": "02:00:00:11:22:33",} ]})", "lab.json: malformed JSON"},
        {"[1, 2]", "lab.json: expected an object"},
        {R"({"device": []})", "lab.json: unknown key \"device\""},
        {Devices(R"({"ip": "10.1.0.2"})"), "devices[0]: a device needs a \"mac\""},
        {Devices(R"({"mac": "02:00:00:11:22"})"),
         "devices[0].mac: \"02:00:00:11:22\" is not a MAC"},
        {Devices(R"({"mac": "FF:FF:FF:FF:FF:FF"})"), "devices[0].mac: the broadcast MAC"},
        {Devices(R"({"mac": "02:00:00:11:22:33", "ip": "10.1.0.256"})"),
         "devices[0].ip: \"10.1.0.256\" is not an IPv4 address"},
        {Devices(R"({"mac": "02:00:00:11:22:33", "ports": 256})"), "devices[0].ports: 256 is out"},
        {Devices(R"({"mac": "02:00:00:11:22:33", "ports": "8"})"),
         "devices[0].ports: expected a whole number"},
        {Devices(R"({"mac": "02:00:00:11:22:33", "dhcp": "yes"})"),
         "devices[0].dhcp: expected true or false"},
        {Devices(R"({"mac": "02:00:00:11:22:33", "rebootSeconds": -1})"),
         "devices[0].rebootSeconds"},
        {Devices(R"({"mac": "02:00:00:11:22:33", "prodcut": "x"})"),
         "devices[0]: unknown key \"prodcut\""},
        {Devices(R"({"mac": "02:00:00:11:22:33", "omit": ["serial"]})"),
         "devices[0].omit[0]: cannot omit \"serial\""},
        {Devices(R"({"mac": "02:00:00:11:22:33", "misbehave": {"magic": "XX"}})"),
         "devices[0].misbehave.magic"},
        {Devices(R"({"mac": "02:00:00:11:22:33", "misbehave": {"slow": 1}})"),
         "devices[0].misbehave: unknown key \"slow\""},
        {Devices(R"({"mac": "02:00:00:11:22:33", "httpPort": 0})"),
         "devices[0].httpPort: 0 is out of range"},
        {Devices(R"({"mac": "02:00:00:11:22:33", "misbehave": {"httpContentLength": 0}})"),
         "devices[0].misbehave.httpContentLength: 0 is out of range"},
        {Devices(R"({"mac": "02:00:00:11:22:33", "misbehave": {"httpNoContentLength": 1e9}})"),
         "devices[0].misbehave.httpNoContentLength: expected a whole number"},
        {Devices(
             R"({"mac": "02:00:00:11:22:33", "misbehave": {"httpNoContentLength": 1000000000}})"),
         "devices[0].misbehave.httpNoContentLength: 1000000000 is out of range"},
        {Devices(R"({"mac": "02:00:00:11:22:33", "wireless": {"channel": 6}})"),
         "devices[0].wireless: unknown key \"channel\""},
        {Devices(R"({"mac": "02:00:00:11:22:33", "hostName": ")" + std::string(256, 'h') + R"("})"),
         "devices[0].hostName: text of 256 bytes"},
        {R"({"pool": {"first": "10.1.0.200", "last": "10.1.0.100"}, "devices": []})",
         "lab.json: pool: needs first <= last"},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after one fails, and the message shows
    // the error that was actually given.
    for (const auto& c : cases) {
        const std::string error = ErrorOf(c.text);
        EXPECT_NE(std::string::npos, error.find(c.expected)) << "got: " << error;
    }
}

// For a file on disk its path takes the place that "lab.json" has in the parsed texts, so the
// message leads the user to the right file.
TEST(SimConfig, UnreadableFileIsNamed) {
    CSimConfig c;
    std::string error;
    EXPECT_FALSE(LoadConfigFile("/nonexistent/devices.json", c, error));
    EXPECT_NE(std::string::npos, error.find("/nonexistent/devices.json: cannot read")) << error;
}

// The option string carries the JSON keys in a flat form. A comma parts the pairs, a dot reaches
// into a nested object as in misbehave.junk, and a colon parts the items of a list. A comma inside
// a value needs a backslash, so se\,cret is read as "se,cret". Booleans may also be written as no
// or off.
TEST(SimConfig, DeviceOptionUsesTheDeviceKeys) {
    CSimDeviceConfig d;
    std::string error;
    ASSERT_TRUE(ParseDeviceOption(
        "mac=02:00:00:00:00:01,product=Termora KX 8,ip=10.1.0.20,mask=255.255.255.0,"
        "password=se\\,cret,dhcp=no,rebootSeconds=1.5,countries=840:124,omit=productName:ports,"
        "wireless.ssid=lab,misbehave.replyDelayMs=200,misbehave.silent=true,http=off,httpPort=81,"
        "misbehave.httpNoContentLength=100000,misbehave.httpSilent=true,misbehave.junk=500,"
        "misbehave.junkTypes=3:5,misbehave.junkPerMs=40,misbehave.dropRequests=2,"
        "misbehave.dropReplies=1,misbehave.dropTypes=3:7,misbehave.dropHttp=4",
        1, d, error))
        << error;
    EXPECT_EQ("02:00:00:00:00:01", FormatMac(d.mac));
    EXPECT_EQ("Termora KX 8", d.product);
    EXPECT_EQ(*ParseIp("10.1.0.20"), d.ip);
    EXPECT_EQ("se,cret", d.password);
    EXPECT_FALSE(d.dhcp);
    EXPECT_DOUBLE_EQ(1.5, d.rebootSeconds);
    EXPECT_EQ((std::vector<uint16_t>{840, 124}), d.countries);
    // "ports" was given and "portCount" is stored, the same kind of renaming that turns "product"
    // into "productName" in the JSON document.
    EXPECT_EQ((std::set<std::string>{"productName", "portCount"}), d.omit);
    // Naming wireless.ssid alone is enough to create the wireless object.
    ASSERT_TRUE(d.wireless);
    EXPECT_EQ("lab", d.wireless->ssid);
    EXPECT_EQ(200, d.misbehave.replyDelayMs);
    EXPECT_TRUE(d.misbehave.silent);
    EXPECT_FALSE(d.http);
    EXPECT_EQ(81, d.httpPort);
    EXPECT_EQ(100000u, d.misbehave.httpNoContentLength.value_or(0));
    EXPECT_TRUE(d.misbehave.httpSilent);
    EXPECT_EQ(500, d.misbehave.junk);
    // The colon separates items and does not mark a range: 3:5 gives 3 and 5, without 4.
    EXPECT_EQ((std::set<int>{3, 5}), d.misbehave.junkTypes);
    EXPECT_EQ(40, d.misbehave.junkPerMs);
    EXPECT_EQ(2, d.misbehave.dropRequests);
    EXPECT_EQ(1, d.misbehave.dropReplies);
    EXPECT_EQ((std::set<int>{3, 7}), d.misbehave.dropTypes);
    EXPECT_EQ(4, d.misbehave.dropHttp);

    // Here wireless=true switches the whole object on without giving any setting in it, where the
    // JSON form takes an object.
    CSimDeviceConfig w;
    ASSERT_TRUE(ParseDeviceOption("mac=02:00:00:00:00:02,wireless=true", 2, w, error)) << error;
    EXPECT_TRUE(w.wireless);

    // These rows are parsed with index 3, which is where the "#3" in the expected messages comes
    // from. The index tells several --device options apart, as the array position does in a file.
    const std::vector<std::pair<std::string, std::string>> bad = {
        {"mac=02:00:00:00:00:01,ports=eight",
         "--device #3: ports: \"eight\" is not a whole number"},
        {"mac=02:00:00:00:00:01,colour=red", "--device #3: unknown key \"colour\""},
        {"mac=02:00:00:00:00:01,dhcp", "--device #3: \"dhcp\" is not KEY=VALUE"},
        {"mac=02:00:00:00:00:0Z", "--device #3.mac"},
        {"product=Termora KX 8", "--device #3: a device needs a \"mac\""},
        {"mac=02:00:00:00:00:01,ip=10.1.0.1/24", "--device #3.ip"},
        {"mac=02:00:00:00:00:01,misbehave.junk=-1", "misbehave.junk"},
        {"mac=02:00:00:00:00:01,misbehave.junkTypes=0", "misbehave.junkTypes"},
        {"mac=02:00:00:00:00:01,misbehave.dropRequests=-1", "misbehave.dropRequests"},
        {"mac=02:00:00:00:00:01,misbehave.dropTypes=0", "misbehave.dropTypes"},
        {"mac=02:00:00:00:00:01,misbehave.dropHttp=many", "misbehave.dropHttp"},
    };
    for (const auto& [text, expected] : bad) {
        CSimDeviceConfig x;
        EXPECT_FALSE(ParseDeviceOption(text, 3, x, error)) << text;
        EXPECT_NE(std::string::npos, error.find(expected)) << "got: " << error;
    }
}

TEST(SimConfig, ClonesCountOnFromTheFirstMacAndIp) {
    CSimDeviceConfig d;
    d.mac = {0x02, 0x00, 0x00, 0x00, 0x00, 0xFE};
    d.ip = *ParseIp("10.1.0.254");
    d.origin = "--device #1";
    const auto clones = CloneDevices(d, 3);
    ASSERT_EQ(3u, clones.size());
    EXPECT_EQ("02:00:00:00:00:FE", FormatMac(clones[0].mac));
    EXPECT_EQ("02:00:00:00:01:00", FormatMac(clones[2].mac));
    EXPECT_EQ("10.1.1.0", FormatIp(clones[2].ip));
    EXPECT_EQ("--device #1 (copy 3)", clones[2].origin);

    d.ip = 0;  // without an address the copies have none either
    EXPECT_EQ(0u, CloneDevices(d, 2)[1].ip);
}

TEST(SimOptions, CommandLine) {
    // The arguments mix both spellings, "--interface=veth1" and "--config" followed by its value,
    // so each form is covered by one parse.
    CSimOptions o;
    std::string error;
    ASSERT_TRUE(
        ParseOptions({"--config", "x.json", "--interface=veth1", "--journal", "j", "--ready-file",
                      "r", "--no-addresses", "--device", "mac=02:00:00:00:00:01", "--count", "4"},
                     o, error))
        << error;
    EXPECT_EQ("x.json", o.configFile);
    // The interface name, journal, count and shared address are dereferenced because they may be
    // unset. That lets "not given" differ from any value, which matters when options are laid over
    // a config file.
    EXPECT_EQ("veth1", *o.interfaceName);
    EXPECT_EQ("j", *o.journal);
    EXPECT_EQ("r", o.readyFile);
    EXPECT_TRUE(o.noAddresses);
    EXPECT_EQ(4, *o.count);
    EXPECT_FALSE(o.sharedAddress);
    EXPECT_FALSE(o.noHttp);

    CSimOptions crowd;
    ASSERT_TRUE(ParseOptions({"--shared-address", "10.1.0.250/24", "--no-http"}, crowd, error))
        << error;
    EXPECT_EQ(*ParseIp("10.1.0.250"), *crowd.sharedAddress);
    EXPECT_EQ(24, crowd.sharedPrefix);
    EXPECT_TRUE(crowd.noHttp);
    CSimOptions host;
    ASSERT_TRUE(ParseOptions({"--shared-address=10.1.0.250"}, host, error)) << error;
    // Without a slash the prefix is 32, the address alone.
    EXPECT_EQ(32, host.sharedPrefix);

    // The shared address must be one a host can own: a loopback address and a multicast group are
    // refused, as are a prefix above 32, an empty prefix and trailing letters. The interface name
    // has 19 characters, while Linux allows 15. A count needs at least one --device to multiply,
    // and a switch such as --no-http refuses even "=1".
    const std::vector<std::pair<std::vector<std::string>, std::string>> bad = {
        {{"--bogus"}, "unknown option \"--bogus\""},
        {{"--config"}, "--config needs a value"},
        {{"--count", "3"}, "give at least one --device"},
        {{"--device", "mac=02:00:00:00:00:01", "--count", "0"}, "--count: \"0\""},
        {{"--device", "mac=02:00:00:00:00:01", "--count", "many"}, "--count: \"many\""},
        {{"--no-addresses=yes"}, "takes no value"},
        {{"--interface", "a-name-far-too-long"}, "not an interface name"},
        {{"--shared-address", "10.1.0.250/33"}, "--shared-address: \"10.1.0.250/33\""},
        {{"--shared-address", "10.1.0.250/"}, "not a host address"},
        {{"--shared-address", "10.1.0.250/2x"}, "not a host address"},
        {{"--shared-address", "127.0.0.1/8"}, "not a host address"},
        {{"--shared-address", "224.0.5.128"}, "not a host address"},
        {{"--shared-address", "10.1.0"}, "not a host address"},
        {{"--no-http=1"}, "takes no value"},
    };
    for (const auto& [args, expected] : bad) {
        CSimOptions x;
        EXPECT_FALSE(ParseOptions(args, x, error));
        EXPECT_NE(std::string::npos, error.find(expected)) << "got: " << error;
    }
}

TEST(SimOptions, BuildConfigJoinsFileAndOptionsAndRefusesDuplicates) {
    // Has to be a writable array and not a pointer to a literal, because mkstemp replaces the six
    // X characters in place with the name it chose.
    char path[] = "/tmp/zvsim-config-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // mkstemp has already created the file, so the descriptor is no longer needed; the stream
    // below opens it again by name.
    close(fd);
    // The stream is a temporary, destroyed at the end of this statement. That flushes and closes
    // the file before BuildConfig reads it.
    std::ofstream(path) << Devices(R"({"mac": "02:00:00:00:00:02"})");

    CSimOptions o;
    o.configFile = path;
    o.interfaceName = "veth9";
    o.devices = {"mac=02:00:00:00:00:10"};
    o.count = 3;
    CSimConfig c;
    std::string error;
    ASSERT_TRUE(BuildConfig(o, c, error)) << error;
    // One device from the file comes first, then three clones ending in 10, 11 and 12, so index 3
    // is the last clone.
    ASSERT_EQ(4u, c.devices.size());
    EXPECT_EQ("veth9", c.interfaceName);
    EXPECT_EQ("02:00:00:00:00:12", FormatMac(c.devices[3].mac));

    // The clones run into the file's device.
    o.devices = {"mac=02:00:00:00:00:01"};
    CSimConfig dup;
    // The clones now end in 01, 02 and 03, and the second meets the file's device. The message
    // must name both sides, since the user may have to change either the file or the option.
    EXPECT_FALSE(BuildConfig(o, dup, error));
    EXPECT_NE(std::string::npos, error.find("duplicate MAC 02:00:00:00:00:02")) << error;
    EXPECT_NE(std::string::npos, error.find(std::string(path) + ": devices[0]")) << error;
    EXPECT_NE(std::string::npos, error.find("--device #1 (copy 2)")) << error;

    // A crowd on a shared address has no addresses to serve the web on.
    for (auto set : {+[](CSimOptions& x) { x.noHttp = true; },
                     +[](CSimOptions& x) { x.sharedAddress = 0x0A0100FAu; }}) {
        // Each device asks for http=true itself, so losing it can only come from the option that
        // `set` turns on. The unary plus in the loop's list makes both lambdas plain function
        // pointers, which gives the list a single element type. 0x0A0100FA is 10.1.0.250.
        CSimOptions quiet;
        quiet.devices = {"mac=02:00:00:00:00:10,http=true"};
        quiet.count = 2;
        set(quiet);
        CSimConfig q;
        ASSERT_TRUE(BuildConfig(quiet, q, error)) << error;
        for (const auto& d : q.devices) EXPECT_FALSE(d.http);
    }

    // Neither a file nor a --device: an empty set of devices is an error and not an idle
    // simulator.
    CSimOptions none;
    CSimConfig empty;
    EXPECT_FALSE(BuildConfig(none, empty, error));
    EXPECT_NE(std::string::npos, error.find("no devices")) << error;
    std::remove(path);
}

TEST(SimOptions, OversizedDiscoveryReplyIsRefused) {
    CSimConfig c;
    std::string error;
    CSimDeviceConfig d;
    d.mac = {0x02, 0x00, 0x00, 0x00, 0x00, 0x01};
    d.origin = "big.json: devices[0]";
    // These four texts come to 4 x 255 = 1020 bytes and are accepted on their own, as the last
    // check shows. The wireless part below is what takes the reply over the limit.
    d.hostName = d.domain = d.firmware = d.product = std::string(255, 'x');
    // The members are filled by position, so reordering CSimWirelessConfig would change what these
    // values mean.
    d.wireless = CSimWirelessConfig{std::string(255, 's'), 0, 1, 1, std::string(255, 'k'), 840};
    c.devices = {d};
    // A new CSimNetwork is built for each check, because the config is changed between the two.
    EXPECT_FALSE(CSimNetwork(c).Check(error));
    EXPECT_NE(std::string::npos, error.find("big.json: devices[0]: its discovery reply")) << error;
    c.devices[0].wireless.reset();
    EXPECT_TRUE(CSimNetwork(c).Check(error)) << error;
}

TEST(SimOptions, HelpDocumentsEveryOptionAndTheJsonKeys) {
    const std::string help = HelpText();
    // The words are looked for as plain substrings. The quotes kept around "misbehave", "omit" and
    // "pool" make the search match the JSON key as a user has to type it, not just the word in
    // running text.
    for (const char* word : {"--config",
                             "--device",
                             "--count",
                             "--interface",
                             "--journal",
                             "--ready-file",
                             "--no-addresses",
                             "--shared-address",
                             "--no-http",
                             "--help",
                             "--version",
                             "ZV_LAB",
                             "\"misbehave\"",
                             "\"omit\"",
                             "\"pool\"",
                             "linkLocalSeconds",
                             "rebootReply",
                             "/UE/ExecCmd",
                             "/UE/rci",
                             "httpPort",
                             "http401",
                             "http500",
                             "httpSilent",
                             "httpCloseMidReply",
                             "httpContentLength",
                             "httpNoContentLength",
                             "revert all=factory",
                             "factory-reset",
                             "junk",
                             "junkTypes",
                             "junkPerMs",
                             "dropRequests",
                             "dropReplies",
                             "dropTypes",
                             "dropHttp",
                             "droppedReplies",
                             "Exit status",
                             "refusing to run outside the lab"}) {
        EXPECT_NE(std::string::npos, help.find(word)) << word;
    }
}
