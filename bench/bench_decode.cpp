// Decoding one discovery reply of a typical device against the least any
// decoder must do with it: clear the record and copy the datagram into it.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "bench/BenchSupport.h"
#include "discovery/NvdxWire.h"

namespace {

constexpr int REPLIES_PER_RUN = 10000;
constexpr int RUNS = 41;
constexpr double GOAL = 2.0;

void PutField(std::vector<uint8_t>& out, uint8_t code, const void* value, size_t length) {
    out.push_back(code);
    out.push_back(static_cast<uint8_t>(length));
    const auto* bytes = static_cast<const uint8_t*>(value);
    out.insert(out.end(), bytes, bytes + length);
}

void PutText(std::vector<uint8_t>& out, uint8_t code, std::string_view text) {
    PutField(out, code, text.data(), text.size());
}

void PutInt(std::vector<uint8_t>& out, uint8_t code, uint32_t value, size_t length) {
    uint8_t bytes[4] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                        static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
    PutField(out, code, bytes + (4 - length), length);
}

// The library only encodes requests, so the reply is laid out here from the
// wire format: a wireless device server answering a search, 20 fields.
std::vector<uint8_t> TypicalReply() {
    std::vector<uint8_t> out = {0, 0, 0, 0, 0, nvdx::TYPE_DISCOVERY, 0, 0};
    const uint32_t magic = NVDX_MAGIC_ZUVO;
    for (int i = 0; i < 4; ++i) {
        out[static_cast<size_t>(i)] = static_cast<uint8_t>(magic >> (24 - 8 * i));
    }
    const uint8_t mac[6] = {0x02, 0x00, 0x00, 0x31, 0x5C, 0x07};
    const uint8_t ip[4] = {10, 1, 0, 23}, mask[4] = {255, 255, 255, 0};
    const uint8_t gateway[4] = {10, 1, 0, 1}, dns[4] = {10, 1, 0, 2};
    PutField(out, nvdx::FIELD_MAC, mac, 6);
    PutField(out, nvdx::FIELD_IP, ip, 4);
    PutField(out, nvdx::FIELD_SUBNET_MASK, mask, 4);
    PutField(out, nvdx::FIELD_GATEWAY, gateway, 4);
    PutField(out, nvdx::FIELD_DNS_SERVER, dns, 4);
    PutText(out, nvdx::FIELD_HOST_NAME, "scale-hall-3");
    PutText(out, nvdx::FIELD_DOMAIN, "works.example.com");
    PutInt(out, nvdx::FIELD_HARDWARE_TYPE, 16, 1);
    PutInt(out, nvdx::FIELD_HARDWARE_REVISION, 2, 1);
    PutText(out, nvdx::FIELD_FIRMWARE_VERSION, "Version 47132193_K 05/2006");
    PutText(out, nvdx::FIELD_PRODUCT_NAME, "Zuvo Solo Wireless BX");
    PutInt(out, nvdx::FIELD_CONFIG_ERROR, 0, 1);
    PutInt(out, nvdx::FIELD_VALUE14, 1, 2);
    PutInt(out, nvdx::FIELD_DHCP, 1, 1);
    PutInt(out, nvdx::FIELD_PORT_COUNT, 1, 1);
    PutText(out, nvdx::FIELD_SSID, "plant-floor-wlan");
    PutInt(out, nvdx::FIELD_ANY_NETWORK, 0, 2);
    PutInt(out, nvdx::FIELD_AUTHENTICATION, 2, 2);
    PutInt(out, nvdx::FIELD_ENCRYPTION, 3, 2);
    PutInt(out, nvdx::FIELD_COUNTRY, 276, 2);
    const size_t payload = out.size() - nvdx::HEADER_SIZE;
    out[6] = static_cast<uint8_t>(payload >> 8);
    out[7] = static_cast<uint8_t>(payload);
    return out;
}

// The C library's memcpy itself: for a copy it can see is short, the
// compiler would put in a string instruction, slower than the call.
void* (*volatile const g_copy)(void*, const void*, size_t) = std::memcpy;

// The baseline's copy: the datagram's bytes laid into the record's own
// buffers, as far as they hold it, without looking at a single field.
size_t CopyIntoRecord(const uint8_t* data, size_t length, nvdx::CNvdxRecord& record) {
    char* const buffers[] = {record.info.hostName, record.info.domain, record.info.firmwareVersion,
                             record.info.productName, record.message};
    size_t copied = 0;
    for (char* buffer : buffers) {
        if (copied == length) {
            break;
        }
        const size_t take = std::min(length - copied, sizeof record.message);
        g_copy(buffer, data + copied, take);
        copied += take;
    }
    return copied;
}

volatile uint32_t g_sink;

}  // namespace

int main() {
    const std::vector<uint8_t> reply = TypicalReply();
    nvdx::CNvdxRecord record;

    // A reply the decoder refuses would time the early exit, not the work.
    nvdx::PrepareRecord(record, NVDX_MAGIC_ZUVO);
    if (!nvdx::DecodeReply(NVDX_MAGIC_ZUVO, nvdx::TYPE_DISCOVERY, reply.data(), reply.size(),
                           record) ||
        std::strcmp(record.info.productName, "Zuvo Solo Wireless BX") != 0) {
        std::fprintf(stderr, "bench_decode: the sample reply does not decode\n");
        return 1;
    }

    auto decode = [&] {
        for (int i = 0; i < REPLIES_PER_RUN; ++i) {
            nvdx::PrepareRecord(record, NVDX_MAGIC_ZUVO);
            const bool ok = nvdx::DecodeReply(NVDX_MAGIC_ZUVO, nvdx::TYPE_DISCOVERY, reply.data(),
                                              reply.size(), record);
            g_sink = g_sink + ok + static_cast<uint32_t>(record.info.flags);
        }
    };
    auto baseline = [&] {
        for (int i = 0; i < REPLIES_PER_RUN; ++i) {
            nvdx::PrepareRecord(record, NVDX_MAGIC_ZUVO);
            const size_t copied = CopyIntoRecord(reply.data(), reply.size(), record);
            g_sink = g_sink + static_cast<uint32_t>(copied) +
                     static_cast<uint8_t>(record.info.productName[copied % 8]);
        }
    };
    decode();  // warm caches and branch predictors for both
    baseline();
    const auto [decodeRun, baselineRun] = zvbench::MediansInTurn(RUNS, decode, baseline);
    const double value = decodeRun / REPLIES_PER_RUN;
    const double base = baselineRun / REPLIES_PER_RUN;
    zvbench::Figure("reply size (20 fields)", static_cast<double>(reply.size()), "bytes");
    const bool ok = zvbench::Report("DecodeReply per reply", value, base, GOAL, "us", 1e6);
    return ok ? 0 : 1;
}
