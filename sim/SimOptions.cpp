/*
 * Turns the command line into a CSimConfig in two steps. ParseOptions checks the form of each
 * argument and records it in CSimOptions; BuildConfig then loads the JSON file, adds the
 * command-line devices, applies the overrides and validates the result. Both report failure by
 * returning false with a message in error, and may leave their output partly filled. The help and
 * version texts are returned as strings, so printing them and exiting is up to the caller.
 */
#include "sim/SimOptions.h"

#ifndef ZV_VERSION
// Used only when the build does not define ZV_VERSION. A definition from outside has to be a
// string literal as well, quotes included, because VersionText joins it to other text.
#define ZV_VERSION "0.0.0"
#endif

namespace zvsim {

namespace {

// The upper limit for --count. It applies to the copies of each --device, not to the total: two
// --device options with --count 10000 make 20000 devices.
constexpr int MAX_COUNT = 10000;

}  // namespace

// Every element of args is read as an option, so the program name must not be among them. Parsing
// stops at the first mistake, and what was read before it stays in options. --help does not end
// the parsing: an unknown option after it still makes the call fail, with options.help already
// set.
bool ParseOptions(const std::vector<std::string>& args, CSimOptions& options, std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        std::optional<std::string> inlineValue;
        if (arg.rfind("--", 0) == 0) {
            const size_t eq = arg.find('=');
            if (eq != std::string::npos) {
                inlineValue = arg.substr(eq + 1);
                arg = arg.substr(0, eq);
            }
        }
        // Fetches the value of the current option, either the inline one or the next argument. An
        // inline value may be empty: "--journal=" yields an empty string, which is not the same as
        // leaving the option out.
        auto value = [&](std::string& out) {
            if (inlineValue) {
                out = *inlineValue;
                return true;
            }
            if (i + 1 >= args.size()) {
                error = arg + " needs a value";
                return false;
            }
            // Moves the loop's own index, captured by reference, so the next pass starts after the
            // value. The argument is taken whatever it looks like, even when it begins with "--".
            out = args[++i];
            return true;
        };
        // The counterpart for options without a value: "--verbose=1" is refused instead of having
        // its value dropped unnoticed.
        auto flag = [&]() {
            if (inlineValue) {
                error = arg + " takes no value";
                return false;
            }
            return true;
        };

        std::string v;
        if (arg == "--help" || arg == "-h") {
            if (!flag())
                return false;
            options.help = true;
        } else if (arg == "--version") {
            if (!flag())
                return false;
            options.version = true;
        } else if (arg == "--no-addresses") {
            if (!flag())
                return false;
            options.noAddresses = true;
        } else if (arg == "--no-http") {
            if (!flag())
                return false;
            options.noHttp = true;
        } else if (arg == "--shared-address") {
            if (!value(v))
                return false;
            const size_t slash = v.find('/');
            const auto ip = ParseIp(v.substr(0, slash));
            int prefix = 32;
            // The same first octets are refused as for device addresses in the network: 0, 127,
            // and 224 or more. The test of ip comes first because the others read its value.
            bool ok = ip && (*ip >> 24) != 0 && (*ip >> 24) != 127 && (*ip >> 24) < 224;
            if (ok && slash != std::string::npos) {
                const std::string digits = v.substr(slash + 1);
                // The length and digit checks have to precede stoi, which throws on an empty or
                // non-numeric text. For "/24" the prefix becomes 24; "/", "/x" and "/124" fail
                // here, while "/0" and "/33" are numbers that fail the range check below.
                ok = !digits.empty() && digits.size() <= 2 &&
                     digits.find_first_not_of("0123456789") == std::string::npos;
                prefix = ok ? std::stoi(digits) : 0;
                ok = ok && prefix >= 1 && prefix <= 32;
            }
            if (!ok) {
                error = "--shared-address: \"" + v +
                        "\" is not a host address with an optional prefix, like 10.1.0.250/24";
                return false;
            }
            // ok can only be true when ip holds a value, so reading it here needs no further test.
            // The prefix is still 32 when no slash was given.
            options.sharedAddress = *ip;
            options.sharedPrefix = prefix;
        } else if (arg == "--verbose" || arg == "-v") {
            if (!flag())
                return false;
            options.verbose = true;
        } else if (arg == "--config") {
            if (!value(v))
                return false;
            // A second file is refused, since only one name is kept. --interface, --journal and
            // --ready-file behave differently: there the last one given wins.
            if (!options.configFile.empty()) {
                error = "--config given twice";
                return false;
            }
            options.configFile = v;
        } else if (arg == "--interface") {
            if (!value(v))
                return false;
            // Checks the length only, 1 to 15 characters. Whether an interface of that name exists
            // is not known at this point.
            if (v.empty() || v.size() > 15) {
                error = "--interface: \"" + v + "\" is not an interface name";
                return false;
            }
            options.interfaceName = v;
        } else if (arg == "--journal") {
            if (!value(v))
                return false;
            options.journal = v;
        } else if (arg == "--ready-file") {
            if (!value(v))
                return false;
            options.readyFile = v;
        } else if (arg == "--device") {
            if (!value(v))
                return false;
            // Kept as text, in the order given. BuildConfig parses it later, so a mistake inside a
            // device description is not reported by this function.
            options.devices.push_back(v);
        } else if (arg == "--count") {
            if (!value(v))
                return false;
            int n = 0;
            // At most six characters, all of them digits, so stoi neither throws nor overflows:
            // 999999 is the largest number it can see. A sign fails the digit test, which refuses
            // "-3" and "+3" alike.
            bool digits = !v.empty() && v.size() <= 6;
            for (char c : v) digits = digits && c >= '0' && c <= '9';
            if (digits)
                n = std::stoi(v);
            // "12a" fails on its letter, and "0" and "10001" on the range. After this, count is
            // either absent or from 1 to MAX_COUNT.
            if (!digits || n < 1 || n > MAX_COUNT) {
                error =
                    "--count: \"" + v + "\" is not a number from 1 to " + std::to_string(MAX_COUNT);
                return false;
            }
            options.count = n;
        } else {
            // Quotes the argument as it was typed, with any "=value" that was cut off arg. The
            // index still points at it, because no value has been fetched in this branch.
            error = "unknown option \"" + args[i] + "\"";
            return false;
        }
    }
    // Checked after the loop because --count may come before the --device options it applies to.
    // Devices from the JSON file do not satisfy it, since they are never cloned.
    if (options.count && options.devices.empty()) {
        error = "--count clones the --device devices; give at least one --device";
        return false;
    }
    return true;
}

// The order decides who wins: the file comes first, the command line changes or extends it, and
// validation sees the merged result. Only devices, web server, interface and journal are carried
// over; options such as noAddresses, readyFile and the shared address itself have to be read from
// CSimOptions.
bool BuildConfig(const CSimOptions& options, CSimConfig& config, std::string& error) {
    if (!options.configFile.empty() && !LoadConfigFile(options.configFile, config, error)) {
        return false;
    }
    for (size_t i = 0; i < options.devices.size(); ++i) {
        CSimDeviceConfig device;
        // Each description is parsed into a fresh device, so no setting carries over from the one
        // before. The number passed along is the option's position counted from 1.
        if (!ParseDeviceOption(options.devices[i], static_cast<int>(i) + 1, device, error)) {
            return false;
        }
        // Without --count there is one copy. The count applies to each --device separately, so two
        // of them with --count 3 add six devices after those from the file.
        for (auto& d : CloneDevices(device, options.count.value_or(1))) {
            config.devices.push_back(std::move(d));
        }
    }
    // Has to run after all devices are in the list, since it changes those from the file and from
    // the command line alike. It also overrides a device that asks for its web server explicitly.
    if (options.noHttp || options.sharedAddress) {
        // The devices' addresses are not on the interface: nothing to listen on.
        for (auto& d : config.devices) d.http = false;
    }
    // Both are optionals, so a value from the file, or the default, survives unless the option was
    // really given.
    if (options.interfaceName)
        config.interfaceName = *options.interfaceName;
    if (options.journal)
        config.journal = *options.journal;
    // Comes last so that rules are checked against the final settings, such as the web servers
    // switched off above and the devices of both sources together.
    return ValidateConfig(config, error);
}

// The first piece is made a std::string because two string literals cannot be joined with a plus
// sign. The line feed is part of the text.
std::string VersionText() {
    return std::string("zvdevsim ") + ZV_VERSION + "\n";
}

// The raw literal is returned exactly as laid out, so its indentation and line breaks are what the
// user sees, and backslashes stay as they are. It ends at the first closing parenthesis followed
// directly by a double quote, so that pair must not occur in the text. Defaults and option names
// are repeated here by hand; nothing ties them to the parser, so a change there needs one here.
std::string HelpText() {
    return R"(Usage: zvdevsim [OPTIONS]

Plays one or many Zuvo devices on one network interface: answers the NVDX
discovery protocol (UDP port 2362, group 224.0.5.128) the way the devices do,
obeys its commands (set network, DHCP, reboot, wireless, country list),
serves the devices' web configuration (/UE/ExecCmd and /UE/rci on TCP port
80 of each device's address) and moves the interface's addresses to where
the devices say they are.

It must run inside a private network namespace (the lab, tests/lab, or one
made with unshare -n / ip netns); it refuses to start in the machine's own.
Where that cannot be checked (inside a user namespace) it wants ZV_LAB=1.

Options:
  --config FILE        read devices and settings from a JSON file (below)
  --device K=V[,K=V]   one more device; keys as in the JSON device objects,
                       nested ones as wireless.ssid=lab, misbehave.silent=true;
                       lists with ':' (countries=840:124, omit=productName:portCount);
                       "\," for a comma inside a value; wireless=true for a
                       wireless device with default settings. Repeatable.
  --count N            play N copies of each --device, with consecutive MACs
                       (and consecutive IPs when one is given)
  --interface IF       the devices' interface (default eth0; overrides JSON)
  --journal FILE       append one JSON line per received datagram (and per
                       reboot and address change); overrides JSON "journal"
  --ready-file FILE    write "ready" into FILE once the socket is bound and
                       the addresses are in place
  --no-addresses       leave the interface's addresses and routes alone
  --shared-address IP[/PREFIX]
                       play a crowd: put this one address (prefix 32 when
                       none is given) on the interface in place of the
                       helper, and send every reply from it; the devices'
                       own addresses are never added, so they may report
                       addresses they do not hold. Implies --no-http. With
                       --no-addresses the address must be there already.
  --no-http            no device runs its web server (overrides "http")
  -v, --verbose        journal lines also to standard error
  -h, --help           this text
  --version            the version

Examples:
  zvdevsim --journal /tmp/j.jsonl \
    --device "mac=02:00:00:00:00:01,product=Termora KX 8,ip=10.1.0.20,mask=255.255.255.0,password=secret"
  # 5000 devices in one process, all answering from 10.1.0.250
  zvdevsim --shared-address 10.1.0.250/24 \
    --device "mac=02:00:00:10:00:00,ip=10.2.0.1,mask=255.255.0.0" --count 5000

JSON file (every key optional except a device's "mac"; defaults in brackets):
  { "interface": "eth0", "journal": "/tmp/j.jsonl", "magic": "ZUVO",
    "pool": { "first": "10.1.0.100", "last": "10.1.0.199",
              "mask": "255.255.255.0", "gateway": "10.1.0.1", "dns": "10.1.0.1" },
    "devices": [ {
      "mac": "02:00:00:11:22:33",
      "product": "Termora KX 8",          ["Termora KX 8"]
      "hardwareType": 1, "hardwareRevision": 0,
      "firmware": "Version 47132193_K 05/2006",
      "ports": 8,
      "ip": "10.1.0.20",                  ["0.0.0.0": no address]
      "mask": "255.255.255.0",            [255.255.255.0 with an ip, else 0.0.0.0]
      "gateway": "10.1.0.1", "dns": "10.1.0.1",   ["0.0.0.0"]
      "dhcp": false,
      "hostName": "", "domain": "",
      "configError": 0,                   [field 12 is sent when nonzero or given]
      "keepConfigError": false,           [true: new settings do not clear it]
      "value14": 0, "revisionMark": 1,    [field 19 only when given]
      "password": "qxwn",                 [the factory default]
      "rebootSeconds": 3,                 [silent this long after a reboot]
      "rebootReply": true,                [false: restarts before answering]
      "linkLocalSeconds": 0,              [DHCP: hold 169.254.x.y this long first]
      "http": true, "httpPort": 80,       [its web server]
      "wireless": { "ssid": "lab", "anyNetwork": 0, "authentication": 1,
                    "encryption": 1, "key": "", "country": 840 },
      "countries": [840, 124, 276],       [wireless: its own country]
      "omit": ["productName", "portCount"],
      "misbehave": { "magic": "XXXX", "invalidField": true, "silent": true,
                     "replyDelayMs": 500, "truncate": true, "ignore": [11],
                     "commandError": 5, "countryListResult": 7,
                     "junk": 1000, "junkTypes": [3, 5, 7],
                     "dropRequests": 1, "dropReplies": 0, "dropTypes": [3, 5],
                     "dropHttp": 1,
                     "http401": true, "http500": true,
                     "httpSilent": true, "httpCloseMidReply": true,
                     "httpContentLength": 4294967296,
                     "httpNoContentLength": 100000 } } ] }

  A device is wireless when it has a "wireless" object.
  "omit" drops fields from the discovery reply, to play older devices: mac,
  ip, mask, gateway, dns, dhcp, hostName, domain, hardwareType,
  hardwareRevision, firmware, productName, portCount, configError, value14,
  revisionMark, wireless (all of them), ssid, anyNetwork, authentication,
  encryption, key, country.
  "misbehave": magic = replies carry a foreign magic; invalidField = replies
  carry an int field of length 3; silent = never answers; replyDelayMs =
  answers late (others are not held up); truncate = the header announces
  more payload than is sent (true: 2 bytes short, or a number of bytes;
  "truncateBytes": N says the same); ignore = request types it never
  answers; commandError = commands with the right password are refused
  with result 1 and this error code; countryListResult = the country list
  request is refused with this result byte and no list; junk = answers with this many junk
  datagrams in place of its reply, each a reply spoilt in one way (foreign
  magic, the request's own type, another reply type, an int field of
  length 3, a MAC of 5 bytes, a header announcing 3 bytes more than sent, a
  field running past the payload, padded past 1456 bytes, empty, a 5-byte
  header fragment, no MAC, noise), in that order over and over; the request
  itself is still obeyed; junkTypes = the request types that get junk (all
  when not given), e.g. [3, 5, 7, 9, 11] for a device that is found but
  garbles every command reply; junkPerMs = at most this many junk
  datagrams a millisecond (all at once when not given). A lossy link,
  deterministic: of the requests of each type in dropTypes (all types when
  not given) that the device would answer, the first dropRequests are lost
  on the way (the device never hears them; the journal says "skipped":
  {MAC: "dropped"}), and the next dropReplies are carried out but their
  replies are lost ("droppedReplies" in the journal); later ones are
  answered. dropHttp = its web server's first connections, this many, are
  closed without an answer and without carrying the request out
  ("misbehave": "dropHttp" in the journal; a client's login probe counts as
  a connection). Web server: http401 = every request
  gets 401; http500 = authenticated requests get 500; httpSilent = accepts
  connections and never answers; httpCloseMidReply = announces the whole
  reply, sends half of it and closes; httpContentLength = announces this
  Content-Length, sends the short reply and closes; httpNoContentLength =
  sends this many bytes (the reply padded with "x") without Content-Length
  and closes, so only the close ends the body.

How a device behaves:
  Discovery (broadcast MAC: every device; else the one with that MAC) gets
  the discovery reply. Set network, DHCP, reboot and wireless need the
  device's password; a wrong one is answered with result 1, error code 1 and
  "Authentication failed". Settings take effect at once on a device without
  a usable address (none, 169.254.x.y, or a configuration error) and
  otherwise at the next reboot. A reboot answers first, then the device is
  silent for rebootSeconds and comes back with the pending settings. A
  static address switches DHCP off; DHCP takes its address from the pool;
  switching DHCP off keeps the current address.

Web server (unless "http": false):
  One listening socket on port httpPort (80) of each device's address,
  HTTP/1.0 and 1.1. None while the device has no usable address or
  reboots; it follows the address when that moves. User "root" with the
  device's password, Basic or Digest (MD5, qop=auth); without valid
  credentials 401 with "WWW-Authenticate: Digest ..." and then "Basic ...".
  POST /UE/ExecCmd: one command, a trailing line feed allowed. Acted on:
  revert all=factory; set config dhcp=on|off, ip=, submask=, gateway=,
  dns=, myname="", domain="". Every set command is kept as it came.
  Reply "OK", or a text starting with "Error" (status 200 all the same)
  for a malformed command (no verb, unbalanced quotes), a bad value or an
  unknown verb; a command with a bad value changes nothing.
  POST /UE/rci: one <rci_request version="1.1"> document. Acted on:
  <set_factory_default action="revert"/> and the <boot> group of
  <set_setting> (dhcp, static, ip, subnet, gateway); other groups and
  requests are kept. The reply echoes each request and group, e.g.
  <rci_reply version="1.1"><set_setting><boot/></set_setting></rci_reply>,
  with <error>text</error> in what was refused; a malformed document gets
  <rci_reply version="1.1"><error>...</error></rci_reply>.
  Network settings from the web wait for the next reboot (sent over NVDX)
  and then apply together. A factory reset empties the kept settings and
  drops web settings still waiting; the network settings in effect (and
  those queued over NVDX) stay, so the device stays where the wizard posts
  the rest of its configuration. The password stays as well.

Journal (--journal), one JSON object per line, written at once:
  per received datagram: time (UTC, ms), from, fromPort, interface, type,
  length, magic, target (MAC or null), valid, problem (why not valid),
  device (the one device that handled it, else null), devices (all that
  handled it), skipped ({MAC: "silent", "rebooting", "ignored" or
  "dropped"}), password ("accepted", "rejected" or null), replies, delayed
  (of those, sent late), droppedReplies (made and lost on the way back).
  Events: {"time", "event", "device", "detail", "address"} with event
  reboot-start, reboot-end, address, settings-pending, settings-applied,
  factory-reset; http-listen, http-close, http-failed, http-silent; and
  interface, send-failed, start, stop.
  Per web request: time, http (true), from, fromPort, to (address:port),
  device, method, path, version, body (as received), user ("root" once
  authenticated, else null), auth ("basic", "digest" or null), authProblem
  (why credentials were refused), status, reply (as sent), misbehave (the
  fault played).
  Passwords and Authorization headers are never written. Request bodies are:
  the PPP account commands carry their passwords in them, which a test
  device may keep.

Interface addresses (unless --no-addresses):
  At start a helper 169.254.a.b/16 and "default dev IF scope link src
  <helper> metric 1000"; then each device's address, added and removed as it
  changes. Replies to a sender in the device's own subnet leave from the
  device's address, all others from the helper. With --shared-address that
  address takes the helper's place, no device address is added and every
  reply leaves from it. On SIGTERM or SIGINT the
  added addresses are removed and zvdevsim exits with 0.

Exit status:
  0  --help, --version, or stopped by SIGTERM/SIGINT
  1  the network setup failed (socket, group, addresses, ready file)
  2  bad options or configuration, or refusing to run outside the lab
)";
}

}  // namespace zvsim
