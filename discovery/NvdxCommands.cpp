// Device commands carried by the discovery protocol: one request to one
// device, addressed by MAC and authenticated by its password, one reply.
#include "discovery/NvdxCommands.h"

#include <memory>

#include "discovery/NvdxClient.h"

namespace nvdx {

int RunCommand(NVDX_STATE* h, uint16_t type, const uint8_t* mac, std::string_view password,
               const CommandValues& values, CNvdxRecord& reply) {
    // A command is meant for one device, so the broadcast address is refused before anything is
    // sent; IsAnswerTo would take any device's reply for it.
    if (IsBroadcastMac(mac)) {
        return -1;
    }
    // 64 bits hold every uint32_t value as well as a negative failure result, so the cast below
    // loses nothing once the sign has been checked.
    const int64_t local = ChooseInterface(h, mac);
    if (local < 0) {
        return -1;
    }
    const std::vector<uint8_t> request =
        EncodeCommandRequest(h->m_magic, type, mac, password, values);
    // The reply to a command carries the request's type plus one, which is the type DecodeReply
    // compares with the header.
    const int exchanged = ExchangeCommand(h, static_cast<uint32_t>(local),
                                          static_cast<uint16_t>(type + 1), mac, request, reply);
    // Without a reply the last error stays as the caller left it, and the record holds nothing to
    // report.
    if (exchanged != 0) {
        return exchanged;
    }
    // Absent reply fields read as 0 and "": the record was zeroed first.
    SetLastError(h, reply.errorCode, reply.message);
    return reply.result;
}

int SetNetwork(NVDX_STATE* h, const uint8_t* mac, uint32_t ip, uint32_t mask, uint32_t gateway,
               std::string_view password) {
    CommandValues values;
    values.ipAddress = ip;
    values.subnetMask = mask;
    values.gateway = gateway;
    auto reply = std::make_unique<CNvdxRecord>();
    return RunCommand(h, TYPE_SET_NETWORK, mac, password, values, *reply);
}

int SetDhcp(NVDX_STATE* h, const uint8_t* mac, unsigned int enable, std::string_view password) {
    CommandValues values;
    values.dhcpSwitch = static_cast<uint8_t>(enable);
    auto reply = std::make_unique<CNvdxRecord>();
    return RunCommand(h, TYPE_SET_DHCP, mac, password, values, *reply);
}

int RebootDevice(NVDX_STATE* h, const uint8_t* mac, std::string_view password) {
    auto reply = std::make_unique<CNvdxRecord>();
    // The reboot request carries only the MAC and the password, so default values are enough.
    return RunCommand(h, TYPE_REBOOT, mac, password, {}, *reply);
}

int SetWireless(NVDX_STATE* h, const uint8_t* mac, const NVDX_WIRELESS_INFO& wireless,
                std::string_view password) {
    CommandValues values;
    // Only the pointer is kept; it has to stay valid until RunCommand has encoded the request.
    values.wireless = &wireless;
    auto reply = std::make_unique<CNvdxRecord>();
    return RunCommand(h, TYPE_SET_WIRELESS, mac, password, values, *reply);
}

int GetCountryList(NVDX_STATE* h, const uint8_t* mac, uint16_t* buffer, unsigned int capacity,
                   unsigned int& count) {
    count = 0;
    auto reply = std::make_unique<CNvdxRecord>();
    // This request has no password part: EncodeCommandRequest writes just the MAC for it.
    const int result = RunCommand(h, TYPE_COUNTRY_LIST, mac, {}, {}, *reply);
    if (result == 0) {
        count = CopyCountryCodes(*reply, buffer, capacity);
    }
    return result;
}

}  // namespace nvdx
