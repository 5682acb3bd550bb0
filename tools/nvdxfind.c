/*
 * nvdxfind: finds Zuvo devices on the local network through the NVDX
 * library, looks one up by MAC address and sends it the discovery-protocol
 * commands (static IP settings, DHCP on or off, reboot).
 *
 * Plain C11 against nvdx.h alone, linked to libnvdx.so.
 */
#define _GNU_SOURCE /* getopt_long */

#include <errno.h>
#include <getopt.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <arpa/inet.h>

#include "discovery/nvdx.h"
#include "tools/PasswordInput.h"

#ifndef NVDXFIND_VERSION
/* The build may define this itself. It has to be a string literal, since --version joins it to its
   printf format, where a percent sign would be read as a conversion. */
#define NVDXFIND_VERSION "unknown"
#endif

/* A literal rather than a variable, because the messages and the usage text are put together by
   joining adjacent strings at compile time. */
#define PROGRAM "nvdxfind"

/* Exit codes, as --help and the man page list them. */
#define EXIT_FOUND 0
#define EXIT_NOT_FOUND 1
#define EXIT_USAGE 2
#define EXIT_REFUSED 3
#define EXIT_TIMED_OUT 4
#define EXIT_FAILED 5

/* The usage text repeats both defaults as plain digits, so a change here has to be made there too. */
#define DEFAULT_QUIET_MS 2000u
#define DEFAULT_TOTAL_MS 15000u
/* One hour. The limit fits an unsigned int, so ParseMs can narrow its unsigned long without loss;
   the usage error for --quiet and --total repeats the figure. */
#define MAX_TIME_MS 3600000ul

static const char USAGE[] =
    "Usage: " PROGRAM
    " [OPTION]... [list]\n"
    "  or:  " PROGRAM
    " [OPTION]... show MAC\n"
    "  or:  " PROGRAM
    " [OPTION]... set-ip MAC IP MASK [GATEWAY]\n"
    "  or:  " PROGRAM
    " [OPTION]... dhcp MAC on|off\n"
    "  or:  " PROGRAM
    " [OPTION]... reboot MAC\n"
    "Finds Zuvo devices on the local network by NVDX multicast discovery, whatever\n"
    "their IP settings, and sends them the commands that work without a usable IP\n"
    "configuration.\n"
    "\n"
    "Commands:\n"
    "  list          list every device that answers (the default)\n"
    "  show MAC      look up one device by its MAC address (5 s at most)\n"
    "  set-ip MAC IP MASK [GATEWAY]\n"
    "                give the device a static address; MASK dotted or a prefix\n"
    "                length (24); no GATEWAY: none\n"
    "  dhcp MAC on|off\n"
    "                switch the device's DHCP client on or off\n"
    "  reboot MAC    restart the device\n"
    "A device with a working address applies new settings at its next reboot;\n"
    "one without (or misconfigured) applies them at once.\n"
    "\n"
    "Options:\n"
    "  -j, --json            list or show as JSON (an array of objects)\n"
    "      --quiet MS        end a list search MS milliseconds after the last new\n"
    "                        answer (default 2000)\n"
    "      --total MS        end a list search after MS milliseconds at most\n"
    "                        (default 15000)\n"
    "      --password-stdin  read the device password from the first line of\n"
    "                        standard input\n"
    "      --no-password     send an empty password (a device that has none)\n"
    "  -h, --help            show this help and exit\n"
    "  -V, --version         show the version and exit\n"
    "Commands ask for the device password on the terminal (not echoed); an empty\n"
    "answer sends an empty password. A password is never taken from the command\n"
    "line.\n"
    "\n"
    "MAC is six bytes in hex, with colons, dashes or nothing between them, or in\n"
    "three dot-separated groups, in any case: 02:00:00:12:34:56, 02-00-00-12-34-56,\n"
    "020000123456, 0200.0012.3456.\n"
    "\n"
    "Exit status:\n"
    "  0  success: devices found, the device shown, the command accepted\n"
    "  1  no device answered (list), or the device was not found\n"
    "  2  usage error (bad option, argument or password input)\n"
    "  3  the device refused the command (its message is shown; error code 1\n"
    "     is a wrong password)\n"
    "  4  no reply from the device to the command within 30 s\n"
    "  5  the library failed (no usable network interface, out of resources)\n";

/* The order matters: RunCommand uses these values as indexes into its NAMES table, so a new
   command needs an entry at the same position there. */
enum Command { CMD_LIST, CMD_SHOW, CMD_SET_IP, CMD_DHCP, CMD_REBOOT };

enum PasswordSource { PW_TERMINAL, PW_STDIN, PW_NONE };

/* Filled by ParseArguments and only read afterwards. The three addresses are in network byte
   order, and a gateway of 0 means none. The MAC is set for every command except list, the
   addresses for set-ip alone. */
struct Options {
    enum Command command;
    int json;
    unsigned int quietMs;
    unsigned int totalMs;
    enum PasswordSource password;
    /* Kept apart from the source itself, because PW_TERMINAL is also the default and would not
       tell whether an option was given. */
    int passwordOptionGiven;
    unsigned char mac[6];
    uint32_t ip, mask, gateway;
    unsigned int dhcp;
};

/* The format has to hold exactly one %s for the detail; a fixed message is passed as the detail of
   a bare "%s". The result is the exit code, so a caller can report and return in one statement. */
static int UsageError(const char* format, const char* detail) {
    fprintf(stderr, PROGRAM ": ");
    fprintf(stderr, format, detail);
    fprintf(stderr, "\nTry '" PROGRAM " --help' for more information.\n");
    return EXIT_USAGE;
}

/* ---- parsing ---- */

static int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

/* Reads `count` hex digits at text into bytes; 0 when one is not hex. */
static int ReadHex(const char* text, size_t count, unsigned char* bytes) {
    size_t i;
    for (i = 0; i < count; ++i) {
        const int digit = HexDigit(text[i]);
        if (digit < 0) {
            return 0;
        }
        /* The first digit of a pair sets the high half and clears the low one, the second is ORed
           in: '1' then '2' gives 0x10, then 0x12. The array needs no clearing beforehand. */
        if (i % 2 == 0) {
            bytes[i / 2] = (unsigned char)(digit << 4);
        } else {
            bytes[i / 2] = (unsigned char)(bytes[i / 2] | digit);
        }
    }
    return 1;
}

/* 02:00:00:12:34:56, 02-00-00-12-34-56, 020000123456, 0200.0012.3456.
 * Separators must be all the same; every group has its full digits, so a
 * typo cannot shift the bytes into another valid address. */
int ParseMac(const char* text, unsigned char mac[6]) {
    /* The length alone selects the notation, so each branch knows where its digits and separators
       must be and reads no further than the terminator. On failure some bytes of mac may already
       be overwritten; use them only after a 1. */
    const size_t length = strlen(text);
    size_t i;
    if (length == 12) {
        return ReadHex(text, 12, mac);
    }
    if (length == 14) {
        /* Three groups of four digits start at offsets 0, 5 and 10, with dots at 4 and 9, which
           makes 14 characters. Each group fills two bytes, and the last has no dot after it. */
        for (i = 0; i < 3; ++i) {
            if ((i < 2 && text[i * 5 + 4] != '.') || !ReadHex(text + i * 5, 4, mac + i * 2)) {
                return 0;
            }
        }
        return 1;
    }
    if (length == 17 && (text[2] == ':' || text[2] == '-')) {
        /* Six pairs start at offsets 0, 3 and so on to 15. The first separator, at offset 2, is
           the pattern for the other four, so 02:00-00:12:34:56 is refused. */
        for (i = 0; i < 6; ++i) {
            if ((i < 5 && text[i * 3 + 2] != text[2]) || !ReadHex(text + i * 3, 2, mac + i)) {
                return 0;
            }
        }
        return 1;
    }
    return 0;
}

/* True only when all six bytes are 0xFF; a single other byte makes it an ordinary address here. */
static int IsBroadcast(const unsigned char mac[6]) {
    int i;
    for (i = 0; i < 6; ++i) {
        if (mac[i] != 0xFF) {
            return 0;
        }
    }
    return 1;
}

static int ParseMs(const char* text, unsigned int* value) {
    char* end = NULL;
    unsigned long parsed;
    /* strtoul would accept leading blanks and a sign, and would turn "-1" into a huge number;
       asking for a digit first rules both out, and the empty string as well. */
    if (*text < '0' || *text > '9') {
        return 0;
    }
    errno = 0;
    parsed = strtoul(text, &end, 10);
    /* errno was cleared beforehand because strtoul reports overflow only through it. The end
       pointer catches trailing text such as "20s", and zero is refused as a time. */
    if (errno != 0 || *end != '\0' || parsed == 0 || parsed > MAX_TIME_MS) {
        return 0;
    }
    *value = (unsigned int)parsed;
    return 1;
}

/* Strict dotted quad into network order. */
static int ParseIp(const char* text, uint32_t* address) {
    struct in_addr a;
    /* inet_pton returns 1 only for a complete address in four decimal parts, so short forms such
       as 10.1 are refused here. */
    if (inet_pton(AF_INET, text, &a) != 1) {
        return 0;
    }
    *address = a.s_addr;
    return 1;
}

/* A dotted mask with contiguous ones, or a prefix length 1 to 32. */
static int ParseMask(const char* text, uint32_t* mask) {
    uint32_t host;
    if (strchr(text, '.') == NULL) {
        char* end = NULL;
        unsigned long bits;
        if (*text < '0' || *text > '9') {
            return 0;
        }
        bits = strtoul(text, &end, 10);
        if (*end != '\0' || bits < 1 || bits > 32) {
            return 0;
        }
        /* For 24 the shift leaves 0x000000FF, and inverting it gives 0xFFFFFF00. 32 is handled
           apart because shifting a 32-bit value by its full width is undefined in C. */
        host = bits == 32 ? 0xFFFFFFFFu : ~(0xFFFFFFFFu >> bits);
        *mask = htonl(host);
        return 1;
    }
    if (!ParseIp(text, mask)) {
        return 0;
    }
    host = ntohl(*mask);
    /* Contiguous: the inverted mask plus one is a power of two. */
    return host != 0 && ((~host + 1u) & ~host) == 0;
}

/* A unicast host address, not the subnet's own or its broadcast address. */
static const char* BadHostAddress(uint32_t ip, uint32_t mask) {
    const uint32_t h = ntohl(ip), m = ntohl(mask);
    const unsigned first = h >> 24;
    /* These first bytes are the "this network" block, loopback, and everything from multicast
       upwards, which includes 255.255.255.255. */
    if (first == 0 || first == 127 || first >= 224) {
        return "is not a unicast host address";
    }
    if (m != 0xFFFFFFFFu && m != 0xFFFFFFFEu && ((h & ~m) == 0 || (h & ~m) == ~m)) {
        return "is the subnet's own or its broadcast address";
    }
    return NULL;
}

/* Options are read first, then the command with its arguments, and last the combinations of both,
   because an option may come before or after the command. The caller has to look at exitNow first:
   it is 0 or more when help or version has been printed, otherwise -1, and then the result is
   EXIT_FOUND to go on or EXIT_USAGE after a reported error. */
static int ParseArguments(int argc, char** argv, struct Options* o, int* exitNow) {
    static const struct option LONG_OPTIONS[] = {
        {"json", no_argument, NULL, 'j'},        {"quiet", required_argument, NULL, 'q'},
        {"total", required_argument, NULL, 't'}, {"password-stdin", no_argument, NULL, 's'},
        {"no-password", no_argument, NULL, 'n'}, {"help", no_argument, NULL, 'h'},
        {"version", no_argument, NULL, 'V'},     {NULL, 0, NULL, 0}};
    const char* command;
    const char* const* args;
    int count, c, timingGiven = 0;

    /* Zeroing also sets values that count as answers later: a gateway left at 0 means none, and
       passwordOptionGiven starts as false. */
    memset(o, 0, sizeof *o);
    o->command = CMD_LIST;
    o->quietMs = DEFAULT_QUIET_MS;
    o->totalMs = DEFAULT_TOTAL_MS;
    o->password = PW_TERMINAL;
    *exitNow = -1;

    /* This silences getopt's own messages, and the leading colon in the option string makes a
       missing argument return ':' instead of '?', so that the two errors can be worded differently
       below. */
    opterr = 0;
    while ((c = getopt_long(argc, argv, ":jhV", LONG_OPTIONS, NULL)) != -1) {
        switch (c) {
            case 'j':
                o->json = 1;
                break;
            case 'q':
            case 't':
                /* Both time options share this case, and the letter picks the field to fill. A
                   refused value leaves the default in place, but the program ends with a usage
                   error anyway. */
                if (!ParseMs(optarg, c == 'q' ? &o->quietMs : &o->totalMs)) {
                    return UsageError("%s needs a time in milliseconds (1 to 3600000)",
                                      c == 'q' ? "--quiet" : "--total");
                }
                timingGiven = 1;
                break;
            case 's':
            case 'n':
                /* The flag is set by either option, so repeating the same one is refused as well
                   as mixing the two. */
                if (o->passwordOptionGiven) {
                    return UsageError("%s", "give --password-stdin or --no-password, not both");
                }
                o->passwordOptionGiven = 1;
                o->password = c == 's' ? PW_STDIN : PW_NONE;
                break;
            case 'h':
                /* Help ends the parsing at once, so whatever follows it on the command line is not
                   checked. */
                fputs(USAGE, stdout);
                *exitNow = EXIT_FOUND;
                return EXIT_FOUND;
            case 'V':
                printf(PROGRAM " " NVDXFIND_VERSION "\n");
                *exitNow = EXIT_FOUND;
                return EXIT_FOUND;
            case ':':
                /* A missing argument can only occur at the end of the command line, so the last
                   word getopt consumed is the option to name. */
                return UsageError("option '%s' needs an argument", argv[optind - 1]);
            default:
                if (strncmp(argv[optind - 1], "--", 2) == 0) {
                    /* glibc sets optopt for a known long option given a value. */
                    return UsageError(strchr(argv[optind - 1], '=') != NULL && optopt != 0
                                          ? "option '%s' takes no value"
                                          : "unknown option '%s'",
                                      argv[optind - 1]);
                } else {
                    /* A short option may stand in a cluster such as -jx, so its name is built from
                       the letter getopt left in optopt rather than taken from the whole word. */
                    char name[3] = {'-', (char)optopt, '\0'};
                    return UsageError("unknown option '%s'", name);
                }
        }
    }

    /* getopt_long has moved the words that are not options to the end by now, so the command and
       its arguments stand together from optind on, even if options were mixed in between them. */
    args = (const char* const*)argv + optind;
    count = argc - optind;
    command = count > 0 ? args[0] : "list";
    /* After this step args[0] is the command's first argument and count leaves out the command
       itself. With no words at all both stay as they are, and count is already 0. */
    if (count > 0) {
        ++args;
        --count;
    }
    if (strcmp(command, "list") == 0) {
        o->command = CMD_LIST;
        if (count != 0) {
            return UsageError("list takes no arguments, got '%s'", args[0]);
        }
    } else {
        int minArgs, maxArgs;
        if (strcmp(command, "show") == 0) {
            o->command = CMD_SHOW;
            minArgs = maxArgs = 1;
        } else if (strcmp(command, "set-ip") == 0) {
            o->command = CMD_SET_IP;
            minArgs = 3;
            maxArgs = 4;
        } else if (strcmp(command, "dhcp") == 0) {
            o->command = CMD_DHCP;
            minArgs = maxArgs = 2;
        } else if (strcmp(command, "reboot") == 0) {
            o->command = CMD_REBOOT;
            minArgs = maxArgs = 1;
        } else {
            return UsageError("unknown command '%s'", command);
        }
        /* The counts are checked before any argument is read, so the code below can use args[0],
           and args[1] and args[2] where the command needs them, without looking again. */
        if (count < minArgs) {
            return UsageError("%s: too few arguments", command);
        }
        if (count > maxArgs) {
            return UsageError("%s: too many arguments", command);
        }
        if (!ParseMac(args[0], o->mac)) {
            return UsageError("'%s' is not a MAC address (e.g. 02:00:00:12:34:56)", args[0]);
        }
        /* The commands address one device, so the address that means every station is refused in
           whichever notation it was written. */
        if (IsBroadcast(o->mac)) {
            return UsageError("%s is the broadcast address, not a device", args[0]);
        }
    }

    if (o->command == CMD_SET_IP) {
        const char* why;
        if (!ParseIp(args[1], &o->ip)) {
            return UsageError("'%s' is not an IPv4 address", args[1]);
        }
        if (!ParseMask(args[2], &o->mask)) {
            return UsageError("'%s' is not a subnet mask (e.g. 255.255.255.0 or 24)", args[2]);
        }
        /* This message needs two values and UsageError takes one, so it is printed directly and
           comes without the hint about --help. */
        if ((why = BadHostAddress(o->ip, o->mask)) != NULL) {
            fprintf(stderr, PROGRAM ": %s %s\n", args[1], why);
            return EXIT_USAGE;
        }
        /* Four arguments mean that a gateway was given. With three the field keeps its 0, which
           RunCommand passes on and later prints as "none". */
        if (count == 4) {
            if (!ParseIp(args[3], &o->gateway)) {
                return UsageError("'%s' is not an IPv4 address", args[3]);
            }
            if (o->gateway == o->ip || ((o->gateway ^ o->ip) & o->mask) != 0 ||
                BadHostAddress(o->gateway, o->mask) != NULL) {
                fprintf(stderr, PROGRAM ": gateway %s is not another host in %s's subnet\n",
                        args[3], args[1]);
                return EXIT_USAGE;
            }
        }
    } else if (o->command == CMD_DHCP) {
        /* The comparison is exact, so "ON" or "1" is a usage error rather than being taken for
           off. */
        if (strcmp(args[1], "on") == 0) {
            o->dhcp = 1;
        } else if (strcmp(args[1], "off") == 0) {
            o->dhcp = 0;
        } else {
            return UsageError("dhcp takes 'on' or 'off', not '%s'", args[1]);
        }
    }

    /* Options that would be silently ignored are mistakes in a script. */
    if (o->json && o->command != CMD_LIST && o->command != CMD_SHOW) {
        return UsageError("%s", "--json applies to list and show only");
    }
    if (timingGiven && o->command != CMD_LIST) {
        return UsageError("%s", "--quiet and --total apply to list only");
    }
    if (o->passwordOptionGiven && (o->command == CMD_LIST || o->command == CMD_SHOW)) {
        return UsageError("%s", "--password-stdin and --no-password apply to commands only");
    }
    return EXIT_FOUND;
}

/* ---- output ---- */

static void FormatMac(const unsigned char* mac, char text[18]) {
    /* 17 characters and the terminator fill the 18 bytes exactly. */
    snprintf(text, 18, "%02X:%02X:%02X:%02X:%02X:%02X", mac[0], mac[1], mac[2], mac[3], mac[4],
             mac[5]);
}

static void FormatIp(uint32_t address, char text[16]) {
    unsigned char b[4];
    /* An address in network order has its first part at the lowest memory address, so copying the
       bytes gives the printed order on any machine, without ntohl. */
    memcpy(b, &address, sizeof b);
    snprintf(text, 16, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
}

/* A record's text slot, up to its terminator or its end. */
static size_t SlotLength(const char* slot, size_t size) {
    /* The search is limited to the slot's size because a text that fills its slot may have no
       terminator; strlen would run on into the next field. */
    const char* end = memchr(slot, '\0', size);
    return end == NULL ? size : (size_t)(end - slot);
}

/* Device texts go to a terminal: printable ASCII stays, everything else
 * (escape sequences, line ends, bytes of other encodings) becomes '?'. */
static void CleanText(const char* source, size_t sourceSize, char* text, size_t textSize) {
    const size_t length = SlotLength(source, sourceSize);
    size_t i, out = 0;
    for (i = 0; i < length && out + 1 < textSize; ++i) {
        const unsigned char c = (unsigned char)source[i];
        text[out++] = (c >= 0x20 && c < 0x7F) ? (char)c : '?';
    }
    text[out] = '\0';
}

/* Length of the valid UTF-8 sequence at s (at most n bytes), 0 if invalid. */
static size_t Utf8Sequence(const unsigned char* s, size_t n, uint32_t* code) {
    size_t need, i;
    uint32_t value;
    if (s[0] < 0x80) {
        *code = s[0];
        return 1;
    } else if (s[0] >= 0xC2 && s[0] <= 0xDF) {
        /* 0xC0 and 0xC1 are left out of this range, since they could only encode values below 0x80
           in a longer form than needed. That is why two-byte sequences need no range check at the
           end. */
        need = 2;
        value = s[0] & 0x1Fu;
    } else if (s[0] >= 0xE0 && s[0] <= 0xEF) {
        need = 3;
        value = s[0] & 0x0Fu;
    } else if (s[0] >= 0xF0 && s[0] <= 0xF4) {
        need = 4;
        value = s[0] & 0x07u;
    } else {
        return 0;
    }
    /* The text may end in the middle of a character, for instance when its slot was too short.
       This check comes before the loop so that no byte past the end is read. */
    if (n < need) {
        return 0;
    }
    for (i = 1; i < need; ++i) {
        if ((s[i] & 0xC0) != 0x80) {
            return 0;
        }
        /* Each following byte adds six bits: C3 A9 starts with 3, and 3 * 64 + 0x29 gives 0xE9. */
        value = (value << 6) | (s[i] & 0x3Fu);
    }
    /* Refuses values that would have fitted a shorter sequence (E0 80 80 decodes to 0), the
       surrogates D800 to DFFF, and anything above the last Unicode code point. F4 as a first byte
       can still exceed that point, so the test is needed. */
    if ((need == 3 && (value < 0x800 || (value >= 0xD800 && value <= 0xDFFF))) ||
        (need == 4 && (value < 0x10000 || value > 0x10FFFF))) {
        return 0;
    }
    *code = value;
    return need;
}

/* A JSON string from bytes that may be anything: valid UTF-8 is kept,
 * control characters (C0, DEL, C1) and the JavaScript line separators are
 * escaped, and bytes that are no UTF-8 become U+FFFD. */
static void PrintJsonString(const char* source, size_t sourceSize) {
    const unsigned char* s = (const unsigned char*)source;
    const size_t length = SlotLength(source, sourceSize);
    size_t i = 0;
    putchar('"');
    while (i < length) {
        uint32_t code = 0;
        const size_t n = Utf8Sequence(s + i, length - i, &code);
        if (n == 0) {
            fputs("\\ufffd", stdout);
            /* Only one byte is skipped, so a valid character right after a damaged one is still
               found. A sequence cut short thus gives one replacement for each of its bytes. */
            ++i;
            continue;
        }
        if (code == '"') {
            fputs("\\\"", stdout);
        } else if (code == '\\') {
            fputs("\\\\", stdout);
        } else if (code == '\n') {
            fputs("\\n", stdout);
        } else if (code == '\r') {
            fputs("\\r", stdout);
        } else if (code == '\t') {
            fputs("\\t", stdout);
        } else if (code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0x2028 ||
                   code == 0x2029) {
            /* The largest code that gets here is 0x2029, so four hex digits are enough and no
               surrogate pair is needed. */
            printf("\\u%04x", (unsigned)code);
        } else {
            fwrite(s + i, 1, n, stdout);
        }
        i += n;
    }
    putchar('"');
}

/* Each of these helpers starts with a comma, so something must already stand in the object;
   PrintJsonDevice writes the mac first for that reason. A value the device did not send becomes
   null, which keeps the key present in every record. Names are printed unescaped and must be plain
   literals. */
static void PrintJsonIp(const char* name, int present, uint32_t address) {
    char text[16];
    if (present) {
        FormatIp(address, text);
        printf(", \"%s\": \"%s\"", name, text);
    } else {
        printf(", \"%s\": null", name);
    }
}

static void PrintJsonText(const char* name, int present, const char* slot, size_t size) {
    printf(", \"%s\": ", name);
    if (present) {
        PrintJsonString(slot, size);
    } else {
        fputs("null", stdout);
    }
}

static void PrintJsonNumber(const char* name, int present, unsigned value) {
    if (present) {
        printf(", \"%s\": %u", name, value);
    } else {
        printf(", \"%s\": null", name);
    }
}

static int IsMisconfigured(const NVDX_DEVICE_INFO* d) {
    /* Both parts are needed: without the flag the field was not reported, and a reported 0 means
       no error. */
    return (d->flags & NVDX_HAS_CONFIG_ERROR) && d->configError != 0;
}

/* What stands out about a device's IP settings, or "". */
static const char* Note(const NVDX_DEVICE_INFO* d) {
    /* The order sets the priority, since only one note is given: a configuration error hides a
       missing address, and that hides a foreign subnet. The texts are plain literals, which
       PrintJsonDevice relies on when it prints them unescaped. */
    if (IsMisconfigured(d)) {
        return "misconfigured";
    }
    if (!(d->flags & NVDX_HAS_IP) || d->ipAddress == 0) {
        return "no IP address";
    }
    if ((d->flags & NVDX_HAS_SUBNET_MASK) && d->localAddress != 0 &&
        ((d->ipAddress ^ d->localAddress) & d->subnetMask) != 0) {
        return "other subnet";
    }
    return "";
}

/* A device with one of these takes new settings only at its next reboot. */
static int HasWorkingAddress(const NVDX_DEVICE_INFO* d) {
    const uint32_t h = ntohl(d->ipAddress);
    /* 0xA9FE is 169.254, the link-local range that a host gives itself when it gets no address, so
       it does not count as working. The address was converted to host order above so that its
       first two bytes are the upper half. */
    return !IsMisconfigured(d) && (d->flags & NVDX_HAS_IP) && h != 0 && (h >> 16) != 0xA9FEu;
}

static void PrintJsonDevice(const NVDX_DEVICE_INFO* d) {
    const uint32_t f = d->flags;
    const NVDX_WIRELESS_INFO* w = &d->wireless;
    char mac[18], local[16], magic[5];
    FormatMac(d->mac, mac);
    FormatIp(d->localAddress, local);
    /* Takes the four characters out of the number from the highest byte down, so their order does
       not depend on the machine's byte order. */
    magic[0] = (char)(d->magic >> 24);
    magic[1] = (char)(d->magic >> 16);
    magic[2] = (char)(d->magic >> 8);
    magic[3] = (char)d->magic;
    magic[4] = '\0';

    printf("  {\"mac\": \"%s\"", mac);
    PrintJsonIp("ipAddress", f & NVDX_HAS_IP, d->ipAddress);
    PrintJsonIp("subnetMask", f & NVDX_HAS_SUBNET_MASK, d->subnetMask);
    PrintJsonIp("gateway", f & NVDX_HAS_GATEWAY, d->gateway);
    PrintJsonIp("dnsServer", f & NVDX_HAS_DNS_SERVER, d->dnsServer);
    if (f & NVDX_HAS_DHCP) {
        printf(", \"dhcp\": %s", d->dhcpEnabled ? "true" : "false");
    } else {
        fputs(", \"dhcp\": null", stdout);
    }
    PrintJsonText("hostName", f & NVDX_HAS_HOST_NAME, d->hostName, sizeof d->hostName);
    PrintJsonText("domain", f & NVDX_HAS_DOMAIN, d->domain, sizeof d->domain);
    PrintJsonText("productName", f & NVDX_HAS_PRODUCT_NAME, d->productName, sizeof d->productName);
    PrintJsonText("firmwareVersion", f & NVDX_HAS_FIRMWARE_VERSION, d->firmwareVersion,
                  sizeof d->firmwareVersion);
    PrintJsonNumber("hardwareType", f & NVDX_HAS_HARDWARE_TYPE, d->hardwareType);
    PrintJsonNumber("hardwareRevision", f & NVDX_HAS_HARDWARE_REVISION, d->hardwareRevision);
    PrintJsonNumber("portCount", f & NVDX_HAS_PORT_COUNT, d->portCount);
    PrintJsonNumber("configError", f & NVDX_HAS_CONFIG_ERROR, d->configError);
    printf(", \"misconfigured\": %s", IsMisconfigured(d) ? "true" : "false");
    PrintJsonNumber("value14", f & NVDX_HAS_VALUE14, d->value14);
    PrintJsonNumber("revisionMark", f & NVDX_HAS_REVISION_MARK, d->revisionMark);
    if (f & NVDX_HAS_WIRELESS) {
        const uint32_t wf = w->flags;
        /* The length comes from the record, so it is limited to the array before anything is read.
           PrintJsonString also stops at a zero byte, so a name containing one is printed up to
           there. */
        size_t ssidLength = w->ssidLength < sizeof w->ssid ? w->ssidLength : sizeof w->ssid;
        fputs(", \"wireless\": {\"ssid\": ", stdout);
        if (wf & NVDX_WL_SSID) {
            PrintJsonString((const char*)w->ssid, ssidLength);
        } else {
            fputs("null", stdout);
        }
        if (wf & NVDX_WL_ANY_NETWORK) {
            printf(", \"anyNetwork\": %s", w->anyNetwork ? "true" : "false");
        } else {
            fputs(", \"anyNetwork\": null", stdout);
        }
        PrintJsonNumber("authentication", wf & NVDX_WL_AUTHENTICATION, w->authentication);
        PrintJsonNumber("encryption", wf & NVDX_WL_ENCRYPTION, w->encryption);
        /* The network key is a secret: tell only whether there is one. */
        printf(", \"keySet\": %s", (wf & NVDX_WL_KEY) && w->keyLength > 0 ? "true" : "false");
        PrintJsonNumber("country", wf & NVDX_WL_COUNTRY, w->country);
        fputs("}", stdout);
    } else {
        fputs(", \"wireless\": null", stdout);
    }
    printf(", \"localAddress\": \"%s\"", local);
    fputs(", \"magic\": ", stdout);
    /* The bytes are printed as a JSON string and not with %s, so unprintable ones are escaped. */
    PrintJsonString(magic, 4);
    printf(", \"flags\": %u", (unsigned)f);
    printf(", \"note\": \"%s\"}", Note(d));
}

static void PrintJson(const NVDX_DEVICE_INFO* devices, int count) {
    int i;
    if (count == 0) {
        /* An empty result is still a complete JSON document, so a script can parse it like any
           other. */
        puts("[]");
        return;
    }
    puts("[");
    for (i = 0; i < count; ++i) {
        PrintJsonDevice(&devices[i]);
        /* The comma goes after each object but the last, because JSON allows none before the
           closing bracket. */
        puts(i + 1 < count ? "," : "");
    }
    puts("]");
}

/* The table's columns: text cells, widths grow to the longest cell. */
#define COLUMNS 10
/* The space for one cell with its terminator. CleanText cuts longer texts at 259 characters, and
   PrintRow sizes its line from this figure. */
#define CELL 260

struct Row {
    char cell[COLUMNS][CELL];
};

static void DeviceRow(const NVDX_DEVICE_INFO* d, struct Row* row) {
    const uint32_t f = d->flags;
    /* A pointer to the row's cells, so that c[5] is one cell of CELL bytes. The cell numbers here
       must match the order of HEADER in PrintTable. */
    char(*c)[CELL] = row->cell;
    /* Any note at all sets the mark, so the first column and the last agree. */
    strcpy(c[0], *Note(d) ? "!" : "");
    FormatMac(d->mac, c[1]);
    if (f & NVDX_HAS_IP) {
        FormatIp(d->ipAddress, c[2]);
    } else {
        strcpy(c[2], "-");
    }
    if (f & NVDX_HAS_SUBNET_MASK) {
        FormatIp(d->subnetMask, c[3]);
    } else {
        strcpy(c[3], "-");
    }
    strcpy(c[4], !(f & NVDX_HAS_DHCP) ? "-" : d->dhcpEnabled ? "on" : "off");
    /* Without a product name the hardware type number stands in for it, in brackets so that it is
       not mistaken for a name. */
    if (f & NVDX_HAS_PRODUCT_NAME) {
        CleanText(d->productName, sizeof d->productName, c[5], CELL);
    } else if (f & NVDX_HAS_HARDWARE_TYPE) {
        snprintf(c[5], CELL, "(hardware type %u)", d->hardwareType);
    } else {
        strcpy(c[5], "-");
    }
    if (f & NVDX_HAS_FIRMWARE_VERSION) {
        CleanText(d->firmwareVersion, sizeof d->firmwareVersion, c[6], CELL);
    } else {
        strcpy(c[6], "-");
    }
    /* An empty host name is treated like a missing one; an empty cell would look like a gap in the
       table. */
    if ((f & NVDX_HAS_HOST_NAME) && d->hostName[0] != '\0') {
        CleanText(d->hostName, sizeof d->hostName, c[7], CELL);
    } else {
        strcpy(c[7], "-");
    }
    if (f & NVDX_HAS_PORT_COUNT) {
        snprintf(c[8], CELL, "%u", d->portCount);
    } else {
        strcpy(c[8], "-");
    }
    strcpy(c[9], Note(d));
}

static void PrintRow(const struct Row* row, const size_t* width) {
    /* Ten cells of at most 259 characters with two blanks between them come to 2608, and the 2620
       bytes here hold that with the terminator. A larger cell or another column enlarges the line
       by itself. */
    char line[COLUMNS * (CELL + 2)];
    size_t length = 0;
    int i;
    for (i = 0; i < COLUMNS; ++i) {
        /* Ports are numbers: right-aligned. */
        length += (size_t)snprintf(line + length, sizeof line - length, i == 8 ? "%*s%s" : "%-*s%s",
                                   (int)width[i], row->cell[i], i + 1 < COLUMNS ? "  " : "");
    }
    /* The last cell is padded to the column's width like the others, and often empty; cutting the
       blanks keeps lines from wrapping on a narrow terminal. */
    while (length > 0 && line[length - 1] == ' ') {
        line[--length] = '\0';
    }
    puts(line);
}

static int PrintTable(const NVDX_DEVICE_INFO* devices, int count) {
    static const char* const HEADER[COLUMNS] = {"",        "MAC",      "IP",       "MASK",  "DHCP",
                                                "PRODUCT", "FIRMWARE", "HOSTNAME", "PORTS", "NOTE"};
    size_t width[COLUMNS];
    /* One row more than there are devices, for the header in row 0, so device i is in row i + 1.
       calloc leaves every cell an empty string. */
    struct Row* rows = calloc((size_t)count + 1, sizeof *rows);
    int i, j, marked = 0;
    if (rows == NULL) {
        fprintf(stderr, PROGRAM ": out of memory\n");
        return 0;
    }
    for (j = 0; j < COLUMNS; ++j) {
        strcpy(rows[0].cell[j], HEADER[j]);
    }
    for (i = 0; i < count; ++i) {
        DeviceRow(&devices[i], &rows[i + 1]);
        marked |= rows[i + 1].cell[0][0] != '\0';
    }
    for (j = 0; j < COLUMNS; ++j) {
        width[j] = 0;
        /* Starts at the header row, so a column is at least as wide as its title. All rows must be
           filled before this, which is why nothing is printed while they are built. */
        for (i = 0; i <= count; ++i) {
            const size_t w = strlen(rows[i].cell[j]);
            width[j] = w > width[j] ? w : width[j];
        }
    }
    /* The mark's column has no title and would shrink to nothing when no device is marked; a fixed
       width keeps the other columns in the same place from one run to the next. */
    width[0] = 1;
    for (i = 0; i <= count; ++i) {
        PrintRow(&rows[i], width);
    }
    if (marked) {
        puts("Devices marked ! need new IP settings before they can be reached over IP.");
    }
    free(rows);
    return 1;
}

static int CompareByMac(const void* left, const void* right) {
    /* memcmp compares the bytes as unsigned values, which gives the same order as the printed hex
       text. */
    return memcmp(((const NVDX_DEVICE_INFO*)left)->mac, ((const NVDX_DEVICE_INFO*)right)->mac, 6);
}

/* ---- running ---- */

static void LastMessage(NVDX_HANDLE h, char* text, size_t size) {
    /* The text is fetched into a buffer of its own and then cleaned, because it may hold words
       that came from a device. If it cannot be fetched the result is an empty string, so callers
       can print it without a check. */
    char raw[256];
    if (NVDXGetLastErrorMessage(h, raw, sizeof raw) != 0) {
        raw[0] = '\0';
    }
    CleanText(raw, sizeof raw, text, size);
}

static int RunList(NVDX_HANDLE h, const struct Options* o) {
    NVDX_DEVICE_INFO* devices;
    int count, ok;
    if (NVDXStartSyncSearchEx(h, o->quietMs, o->totalMs) < 0) {
        char message[256];
        LastMessage(h, message, sizeof message);
        fprintf(stderr, PROGRAM ": the search failed: %s\n", message);
        return EXIT_FAILED;
    }
    /* The count is asked for first because it sets the size of the array that the results are then
       copied into. */
    count = NVDXGetSearchResultCount(h);
    /* Finding nothing is not a failure of the search but has its own exit code. With --json the
       empty array still goes to standard output; otherwise the message goes to standard error and
       standard output stays empty. */
    if (count <= 0) {
        if (o->json) {
            puts("[]");
        } else {
            fprintf(stderr, PROGRAM ": no devices found\n");
        }
        return EXIT_NOT_FOUND;
    }
    devices = calloc((size_t)count, sizeof *devices);
    if (devices == NULL) {
        fprintf(stderr, PROGRAM ": out of memory\n");
        return EXIT_FAILED;
    }
    count = NVDXGetSearchResults(h, devices, (unsigned int)count);
    if (count < 0) {
        count = 0;
    }
    /* Sorting by MAC makes the output independent of the order in which the devices answered, so
       two runs can be compared. */
    qsort(devices, (size_t)count, sizeof *devices, CompareByMac);
    if (o->json) {
        PrintJson(devices, count);
        ok = 1;
    } else {
        ok = PrintTable(devices, count);
    }
    free(devices);
    return ok ? EXIT_FOUND : EXIT_FAILED;
}

/* Looks the device up; EXIT_FOUND with its record or a reported failure. */
static int Lookup(NVDX_HANDLE h, const unsigned char* mac, NVDX_DEVICE_INFO* info) {
    char macText[18];
    /* 0 means found and -2 no answer in time; other results are reported as a failed lookup.
       Callers use info only after EXIT_FOUND. */
    const int result = NVDXGetDeviceInfo(h, mac, info);
    FormatMac(mac, macText);
    if (result == 0) {
        return EXIT_FOUND;
    }
    if (result == -2) {
        fprintf(stderr, PROGRAM ": %s: device not found (no answer within 5 s)\n", macText);
        return EXIT_NOT_FOUND;
    }
    fprintf(stderr, PROGRAM ": %s: the lookup failed (no usable network interface?)\n", macText);
    return EXIT_FAILED;
}

static int RunShow(NVDX_HANDLE h, const struct Options* o) {
    NVDX_DEVICE_INFO info;
    const int status = Lookup(h, o->mac, &info);
    if (status != EXIT_FOUND) {
        return status;
    }
    if (o->json) {
        /* A single record is printed as an array of one, so list and show give scripts the same
           form. */
        PrintJson(&info, 1);
        return EXIT_FOUND;
    }
    return PrintTable(&info, 1) ? EXIT_FOUND : EXIT_FAILED;
}

static int RunCommand(NVDX_HANDLE h, const struct Options* o) {
    /* Indexed by enum Command. List and show do not come here, so their places are empty and only
       keep the others in position. */
    static const char* const NAMES[] = {"", "", "set-ip", "dhcp", "reboot"};
    char password[PASSWORD_BUFFER];
    char macText[18], message[256];
    const char* why = NULL;
    NVDX_DEVICE_INFO info;
    int status, result, code, asked;

    FormatMac(o->mac, macText);
    /* The password first: a prompt after a 5 s lookup would be odd, and a
     * bad password input should cost no network traffic. */
    memset(password, 0, sizeof password);
    if (o->password == PW_STDIN) {
        if (!PasswordReadLine(stdin, password, sizeof password, &why)) {
            /* The buffer is wiped on each way out of this function once input has been tried,
               since a failed read may have left part of a line in it. A new return before the last
               use of the password needs the same call. */
            PasswordWipe(password, sizeof password);
            fprintf(stderr, PROGRAM ": --password-stdin: %s\n", why);
            return EXIT_USAGE;
        }
    } else if (o->password == PW_TERMINAL) {
        char prompt[64];
        snprintf(prompt, sizeof prompt, "Password for %s (empty for none): ", macText);
        asked = PasswordAskTerminal(prompt, password, sizeof password, &why);
        /* Covers both failures, 0 and PASSWORD_NO_TERMINAL; only the second adds the advice about
           the options, as the other messages stand by themselves. With --no-password neither
           branch runs, and the zeroed buffer is the empty password. */
        if (asked != 1) {
            PasswordWipe(password, sizeof password);
            fprintf(stderr, PROGRAM ": %s%s\n", why,
                    asked == PASSWORD_NO_TERMINAL ? "; use --password-stdin or --no-password" : "");
            return EXIT_USAGE;
        }
    }

    /* A device that is not there is told apart at once, rather than after
     * the command's 30 s wait. */
    status = Lookup(h, o->mac, &info);
    if (status != EXIT_FOUND) {
        PasswordWipe(password, sizeof password);
        return status;
    }
    /* Only the three commands that change a device arrive here, so the default is the reboot. A
       new command added to the enum without a case would restart the device. */
    switch (o->command) {
        case CMD_SET_IP:
            result = NVDXSetNetwork(h, o->mac, o->ip, o->mask, o->gateway, password);
            break;
        case CMD_DHCP:
            result = NVDXSetDHCP(h, o->mac, o->dhcp, password);
            break;
        default:
            result = NVDXRebootDevice(h, o->mac, password);
            break;
    }
    /* The command has been sent and the password is not needed again, so it is wiped before any of
       the results are reported. */
    PasswordWipe(password, sizeof password);
    /* Both are read straight after the command, because they describe the handle's last error and
       another library call might replace them. */
    code = NVDXGetLastError(h);
    LastMessage(h, message, sizeof message);

    /* Tested before the other negative results, since it means that the device did not answer, not
       that sending failed. For a reboot that can be a success in disguise, which the message says. */
    if (result == -2) {
        fprintf(stderr, PROGRAM ": %s: %s: no reply from the device within 30 s%s\n", macText,
                NAMES[o->command],
                o->command == CMD_REBOOT ? " (it may have restarted before it answered)" : "");
        return EXIT_TIMED_OUT;
    }
    if (result < 0) {
        fprintf(stderr, PROGRAM ": %s: %s: the command could not be sent%s%s\n", macText,
                NAMES[o->command], code == -2 ? ": " : "", code == -2 ? message : "");
        return code == -2 ? EXIT_TIMED_OUT : EXIT_FAILED;
    }
    /* A positive result is the device's own refusal. With error code 1 the message ends in "error
       code 1: wrong password"; an empty text is replaced by "no message". */
    if (result != 0) {
        fprintf(stderr,
                PROGRAM ": %s: %s: refused by the device: %s (result %d, error code %d%s)\n",
                macText, NAMES[o->command], *message ? message : "no message", result, code,
                code == 1 ? ": wrong password" : "");
        return EXIT_REFUSED;
    }

    switch (o->command) {
        case CMD_SET_IP: {
            char ip[16], mask[16], gateway[16];
            FormatIp(o->ip, ip);
            FormatIp(o->mask, mask);
            FormatIp(o->gateway, gateway);
            /* All three addresses are formatted, but a gateway of 0 is shown as "none" rather than
               as 0.0.0.0. */
            printf("%s: new IP settings accepted: %s mask %s gateway %s\n", macText, ip, mask,
                   o->gateway != 0 ? gateway : "none");
            break;
        }
        case CMD_DHCP:
            printf("%s: DHCP %s accepted\n", macText, o->dhcp ? "on" : "off");
            break;
        default:
            printf("%s: reboot accepted\n", macText);
            break;
    }
    /* info is from the lookup before the command, so it shows the settings the device had when the
       command reached it, and these decide when the new ones apply. After a reboot command the
       hint would make no sense. */
    if (o->command != CMD_REBOOT && HasWorkingAddress(&info)) {
        printf("A device with a working address applies it at its next reboot (%s reboot %s).\n",
               PROGRAM, macText);
    }
    return EXIT_FOUND;
}

int main(int argc, char** argv) {
    struct Options o;
    int exitNow, status;
    NVDX_HANDLE h;

    status = ParseArguments(argc, argv, &o, &exitNow);
    /* This has to come before the test of status, because help and version also return EXIT_FOUND
       and would otherwise go on to a search. */
    if (exitNow >= 0) {
        /* Standard output may be buffered, so an error such as a full disk can show only at the
           flush; checking it keeps --help from reporting success for text that was not written. */
        return fflush(stdout) == 0 && !ferror(stdout) ? exitNow : EXIT_FAILED;
    }
    if (status != EXIT_FOUND) {
        /* The error has been reported by ParseArguments. The library is not open yet, so there is
           nothing to close. */
        return status;
    }

    h = NVDXOpen(NVDX_MAGIC_ZUVO);
    if (h == NULL) {
        fprintf(stderr, PROGRAM ": cannot open the NVDX library (out of resources)\n");
        return EXIT_FAILED;
    }
    switch (o.command) {
        case CMD_LIST:
            status = RunList(h, &o);
            break;
        case CMD_SHOW:
            status = RunShow(h, &o);
            break;
        default:
            status = RunCommand(h, &o);
            break;
    }
    /* The functions called above return their status instead of exiting, so the handle is closed
       here on every path after it was opened. */
    NVDXClose(h);
    if (fflush(stdout) != 0 || ferror(stdout)) {
        fprintf(stderr, PROGRAM ": write error: %s\n", strerror(errno));
        /* A write error turns only a success into EXIT_FAILED. An earlier failure keeps its code,
           which tells a script more about what went wrong. */
        return status == EXIT_FOUND ? EXIT_FAILED : status;
    }
    return status;
}
