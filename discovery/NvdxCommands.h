#pragma once

#include <cstdint>
#include <string_view>

#include "discovery/NvdxWire.h"

struct NVDX_STATE;

namespace nvdx {

// Chooses the interface, sends the request (again while no reply has come,
// as the handle's retransmission policy says) and waits for the reply:
// -1 nothing could be sent, -2 no reply in time, else the result byte.
int RunCommand(NVDX_STATE* h, uint16_t type, const uint8_t* mac, std::string_view password,
               const CommandValues& values, CNvdxRecord& reply);

int SetNetwork(NVDX_STATE* h, const uint8_t* mac, uint32_t ip, uint32_t mask, uint32_t gateway,
               std::string_view password);
int SetDhcp(NVDX_STATE* h, const uint8_t* mac, unsigned int enable, std::string_view password);
int RebootDevice(NVDX_STATE* h, const uint8_t* mac, std::string_view password);
int SetWireless(NVDX_STATE* h, const uint8_t* mac, const NVDX_WIRELESS_INFO& wireless,
                std::string_view password);
// The command's result as RunCommand gives it; count is the number of codes
// written, 0 unless the result is 0.
int GetCountryList(NVDX_STATE* h, const uint8_t* mac, uint16_t* buffer, unsigned int capacity,
                   unsigned int& count);

}  // namespace nvdx
