/*
 * Carries out configuration requests on the simulated device, either as one text command line or
 * as an XML rci_request. Both entry points check values first, store the accepted text with
 * Remember, and collect network settings in a CSimWebNetwork that is applied by one SetWebNetwork
 * call at the end. ExecuteCommand gives up at the first error. ExecuteRci does so only for a bad
 * document; after that it records errors in the reply beside the element concerned and goes on
 * with the rest. The helpers keep no state between requests; what lasts is held by the device.
 */
#include "sim/SimWebCommands.h"

#include <cctype>
#include <functional>
#include <pugixml.hpp>
#include <sstream>

namespace zvsim {

namespace {

constexpr size_t MAX_HOST_NAME = 63;
constexpr size_t MAX_DOMAIN = 253;

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Removes at most one line end, "\n", "\r" or "\r\n". A second one stays and makes ParseCommand
// refuse the text.
std::string_view StripLineEnd(std::string_view s) {
    if (!s.empty() && s.back() == '\n')
        s.remove_suffix(1);
    if (!s.empty() && s.back() == '\r')
        s.remove_suffix(1);
    return s;
}

std::string Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return std::string(s);
}

// Each returns an error text, empty when the value is good.
std::string OnOff(const std::string& name, const std::string& text, bool& out) {
    const std::string v = Lower(text);
    if (v == "on" || v == "off") {
        out = v == "on";
        return {};
    }
    return name + ": \"" + text + "\" is not on or off";
}

std::string HostAddress(const std::string& name, const std::string& text, uint32_t& out) {
    const auto ip = ParseIp(text);
    const uint32_t first = ip ? *ip >> 24 : 0;
    if (!ip || first == 0 || first == 127 || first >= 224)
        return name + ": \"" + text + "\" is not a host address";
    out = *ip;
    return {};
}

std::string SubnetMask(const std::string& name, const std::string& text, uint32_t& out) {
    const auto mask = ParseIp(text);
    const auto prefix = mask ? MaskPrefix(*mask) : std::nullopt;
    if (!prefix || *prefix == 0)
        return name + ": \"" + text + "\" is not a subnet mask";
    out = *mask;
    return {};
}

std::string AnyAddress(const std::string& name, const std::string& text, uint32_t& out) {
    const auto ip = ParseIp(text);
    if (!ip)
        return name + ": \"" + text + "\" is not an IPv4 address";
    out = *ip;
    return {};
}

std::string Text(const std::string& name, const std::string& text, size_t max, std::string& out) {
    // Counts bytes, not characters, so UTF-8 text reaches the limit sooner. Empty text passes.
    if (text.size() > max)
        return name + ": longer than " + std::to_string(max) + " characters";
    out = text;
    return {};
}

// "set config KEY=VALUE ...": the keys this device acts on; others are only kept.
std::string ConfigChange(const std::vector<CSimCommandArg>& args, CSimWebNetwork& change) {
    // Stops at the first bad value, by which time change may already hold earlier ones, so the
    // caller must drop it on error. When a key is repeated the last value wins. An unknown key
    // matches no branch and raises no error.
    for (const auto& a : args) {
        const std::string key = Lower(a.key);
        std::string error;
        bool flag = false;
        uint32_t ip = 0;
        std::string text;
        if (key == "dhcp") {
            if ((error = OnOff(a.key, a.value, flag)).empty())
                change.dhcp = flag;
        } else if (key == "ip") {
            if ((error = HostAddress(a.key, a.value, ip)).empty())
                change.ip = ip;
        } else if (key == "submask") {
            if ((error = SubnetMask(a.key, a.value, ip)).empty())
                change.mask = ip;
        } else if (key == "gateway") {
            if ((error = AnyAddress(a.key, a.value, ip)).empty())
                change.gateway = ip;
        } else if (key == "dns") {
            if ((error = AnyAddress(a.key, a.value, ip)).empty())
                change.dns = ip;
        } else if (key == "myname") {
            if ((error = Text(a.key, a.value, MAX_HOST_NAME, text)).empty())
                change.hostName = text;
        } else if (key == "domain") {
            if ((error = Text(a.key, a.value, MAX_DOMAIN, text)).empty())
                change.domain = text;
        }
        if (!error.empty())
            return error;
    }
    return {};
}

CSimWebResult Error(const std::string& what) {
    return {"Error: " + what, false};
}

// Raw format adds no indentation or line breaks, so what is remembered does not grow with nesting
// depth.
std::string Xml(const pugi::xml_node& node) {
    std::ostringstream out;
    node.print(out, "", pugi::format_raw | pugi::format_no_declaration);
    return out.str();
}

// Elements of <boot> in a set_setting; the rest of the group is only kept.
std::string BootChange(const pugi::xml_node& boot, CSimWebNetwork& change) {
    // dhcp and static state the same choice from opposite sides. They are held back until all
    // elements are read, so that their order does not matter and a contradiction can be seen.
    std::optional<bool> dhcp, isStatic;
    for (const pugi::xml_node& e : boot.children()) {
        if (e.type() != pugi::node_element)
            continue;
        // Element names are matched exactly as XML is case-sensitive, while ConfigChange lowers
        // its keys.
        const std::string name = e.name();
        const std::string value = Trim(e.text().get());
        std::string error;
        bool flag = false;
        uint32_t ip = 0;
        if (name == "dhcp") {
            if ((error = OnOff(name, value, flag)).empty())
                dhcp = flag;
        } else if (name == "static") {
            if ((error = OnOff(name, value, flag)).empty())
                isStatic = flag;
        } else if (name == "ip") {
            if ((error = HostAddress(name, value, ip)).empty())
                change.ip = ip;
        } else if (name == "subnet") {
            if ((error = SubnetMask(name, value, ip)).empty())
                change.mask = ip;
        } else if (name == "gateway") {
            if ((error = AnyAddress(name, value, ip)).empty())
                change.gateway = ip;
        }
        if (!error.empty())
            return error;
    }
    // The two agree only when they differ: dhcp on with static off is fine, on with on is refused.
    // With static alone, its opposite is used, so static on turns DHCP off. With neither,
    // change.dhcp is left untouched.
    if (dhcp && isStatic && *dhcp == *isStatic)
        return "dhcp and static must not both be " + std::string(*dhcp ? "on" : "off");
    if (dhcp)
        change.dhcp = *dhcp;
    else if (isStatic)
        change.dhcp = !*isStatic;
    return {};
}

// Blank text is ignored, so an indented request is not taken for one with stray text.
bool HasText(const pugi::xml_node& node) {
    return (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) &&
           !Trim(node.value()).empty();
}

// Copies the name and the index, if there is one, but no content or other attributes. The returned
// node is where errors for that element are attached.
pugi::xml_node Echo(pugi::xml_node parent, const pugi::xml_node& of) {
    pugi::xml_node echo = parent.append_child(of.name());
    if (const auto index = of.attribute("index"))
        echo.append_attribute("index") = index.value();
    return echo;
}

std::string RciReply(const pugi::xml_document& reply) {
    std::ostringstream out;
    reply.save(out, "", pugi::format_raw | pugi::format_no_declaration);
    return out.str();
}

// Builds a complete reply holding just the error, for requests refused before any command has run.
CSimWebResult RciError(const std::string& what) {
    pugi::xml_document reply;
    pugi::xml_node root = reply.append_child("rci_reply");
    root.append_attribute("version") = "1.1";
    root.append_child("error").text() = what.c_str();
    return {RciReply(reply), false};
}

}  // namespace

bool ParseCommand(std::string_view text, CSimCommand& command, std::string& error) {
    struct CToken {
        std::string text;
        // The '=' itself is not stored, so eq is the length of the name and also the offset where
        // the value begins.
        size_t eq = std::string::npos;  // where an unquoted '=' split it
    };
    std::vector<CToken> tokens;
    CToken current;
    bool started = false;
    bool quoted = false;
    // Splits at blanks outside quotes and drops the quote characters. For myname="a b" the token
    // text becomes mynamea b with eq 6, which is later cut into "myname" and "a b".
    for (const char c : text) {
        // Checked before the quotes are looked at, so a line break is refused even inside a quoted
        // value.
        if (c == '\n' || c == '\r') {
            error = "one command a request";
            return false;
        }
        if (c == '"') {
            quoted = !quoted;
            // Marks the token as begun even if nothing follows, so "" counts as an empty word
            // instead of vanishing.
            started = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (started)
                tokens.push_back(std::move(current));
            current = CToken{};
            // Only the first unquoted '=' splits. A later one is ordinary text, so a=b=c gives the
            // name "a" and the value "b=c".
            started = false;
        } else if (!quoted && c == '=' && current.eq == std::string::npos) {
            current.eq = current.text.size();
            started = true;
        } else {
            current.text.push_back(c);
            started = true;
        }
    }
    if (quoted) {
        error = "unbalanced quotes";
        return false;
    }
    if (started)
        tokens.push_back(std::move(current));
    if (tokens.empty()) {
        error = "no command";
        return false;
    }
    if (tokens[0].eq != std::string::npos) {
        error = "no command verb before \"" + tokens[0].text.substr(0, tokens[0].eq) + "=\"";
        return false;
    }
    // command is assigned only from here on, but the loop can still fail, so its content counts
    // only when true is returned.
    command = CSimCommand{};
    command.verb = tokens[0].text;
    for (size_t i = 1; i < tokens.size(); ++i) {
        const CToken& t = tokens[i];
        if (t.eq == std::string::npos) {
            command.words.push_back(t.text);
        } else if (t.eq == 0) {
            error = "a value without a name: \"=" + t.text + "\"";
            return false;
        } else {
            command.args.push_back({t.text.substr(0, t.eq), t.text.substr(t.eq)});
        }
    }
    return true;
}

CSimWebResult ExecuteCommand(CSimDevice& device, std::string_view body, ISimLeases& leases,
                             CSimTime now, std::vector<CSimEvent>& events) {
    // The stripped text is also what Remember gets, so the stored command carries no line end.
    const std::string_view text = StripLineEnd(body);
    CSimCommand command;
    std::string error;
    if (!ParseCommand(text, command, error))
        return Error(error);
    const std::string verb = Lower(command.verb);

    // Only the exact form "revert all=factory" passes, in any case. Extra words or arguments are
    // refused so that a partial revert is not mistaken for a full reset.
    if (verb == "revert") {
        const bool factory = command.words.empty() && command.args.size() == 1 &&
                             Lower(command.args[0].key) == "all" &&
                             Lower(command.args[0].value) == "factory";
        if (!factory)
            return Error("only \"revert all=factory\" is supported");
        device.FactoryReset(events);
        return {"OK", true};
    }
    if (verb != "set")
        return Error("unknown command \"" + command.verb + "\"");
    if (command.words.empty())
        return Error("set what? (set config, set port, ...)");

    CSimWebNetwork change;
    if (Lower(command.words[0]) == "config") {
        error = ConfigChange(command.args, change);
        if (!error.empty())
            return Error(error);
    }
    // Comes after the value checks and before the change: a bad value is not stored, and a full
    // store leaves the network settings as they were. For a set other than config, change is still
    // empty at this point.
    if (!device.Remember(std::string(text)))
        return Error("the configuration is full");
    device.SetWebNetwork(change, leases, now, events);
    return {"OK", true};
}

CSimWebResult ExecuteRci(CSimDevice& device, std::string_view body, ISimLeases& leases,
                         CSimTime now, std::vector<CSimEvent>& events) {
    pugi::xml_document doc;
    // No DTD processing: entities other than the five built-in ones stay
    // unexpanded. As a fragment, so that text around the document element
    // stays in the tree and can be refused.
    const pugi::xml_parse_result parsed = doc.load_buffer(
        body.data(), body.size(), pugi::parse_default | pugi::parse_fragment, pugi::encoding_utf8);
    if (!parsed) {
        return RciError(std::string("malformed XML: ") + parsed.description() + " at offset " +
                        std::to_string(parsed.offset));
    }
    // Fragment parsing allows several top-level elements or none, so the rule of one document
    // element has to be enforced here. A null node tests false, which makes request its own "seen"
    // flag.
    pugi::xml_node request;
    for (const pugi::xml_node& n : doc.children()) {
        if (n.type() == pugi::node_element) {
            if (request)
                return RciError("more than one document element");
            request = n;
        } else if (HasText(n)) {
            return RciError("text outside the document element");
        }
    }
    if (!request || std::string(request.name()) != "rci_request")
        return RciError("the document element must be rci_request");
    // A missing attribute reads as an empty string and is refused as well.
    if (std::string(request.attribute("version").value()) != "1.1")
        return RciError("rci_request version must be 1.1");

    pugi::xml_document reply;
    pugi::xml_node root = reply.append_child("rci_reply");
    root.append_attribute("version") = "1.1";
    bool ok = true;
    // An xml_node is a handle into its document, so passing it by value still writes into reply. A
    // single failure makes the overall result not ok, even though other commands may have taken
    // effect.
    auto fail = [&ok](pugi::xml_node where, const std::string& what) {
        where.append_child("error").text() = what.c_str();
        ok = false;
    };
    // Gathers the settings of the whole request, so the device moves to a new address once and not
    // after each group.
    CSimWebNetwork change;
    for (const pugi::xml_node& command : request.children()) {
        if (HasText(command)) {
            fail(root, "text between the requests");
            continue;
        }
        if (command.type() != pugi::node_element)
            continue;
        const std::string name = command.name();
        // Added before the command is checked, so every command element shows up in the reply and
        // its errors have a place to go.
        pugi::xml_node echo = Echo(root, command);
        if (name == "set_factory_default") {
            const std::string action = command.attribute("action").value();
            // A missing action means the same as "revert".
            if (!action.empty() && action != "revert") {
                fail(echo, "unknown action \"" + action + "\"");
                continue;
            }
            // A reset further down the same request also drops what came before it.
            change = CSimWebNetwork{};
            // The reset acts at once, while settings wait for the end of the request. Settings
            // that follow it are therefore applied to the reset device.
            device.FactoryReset(events);
        } else if (name == "set_setting") {
            for (const pugi::xml_node& group : command.children()) {
                if (HasText(group)) {
                    fail(echo, "text between the setting groups");
                    continue;
                }
                if (group.type() != pugi::node_element)
                    continue;
                pugi::xml_node groupEcho = Echo(echo, group);
                // Separate for each group, so values read before an error in this group never
                // reach change.
                CSimWebNetwork boot;
                if (std::string(group.name()) == "boot") {
                    const std::string error = BootChange(group, boot);
                    if (!error.empty()) {
                        fail(groupEcho, error);
                        continue;
                    }
                }
                // Groups other than boot go straight here and are stored unchecked. Merging only
                // after this succeeds keeps a group that could not be stored from being applied.
                if (!device.Remember(Xml(group))) {
                    fail(groupEcho, "the configuration is full");
                    continue;
                }
                change.Merge(boot);
            }
        } else if (!device.Remember(Xml(command))) {
            fail(echo, "the configuration is full");
        }
    }
    // Runs even if some commands failed, so the groups that were accepted still take effect.
    device.SetWebNetwork(change, leases, now, events);
    return {RciReply(reply), ok};
}

}  // namespace zvsim
