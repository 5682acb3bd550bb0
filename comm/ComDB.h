// The COM port names of this computer: which are taken by the system and
// which the wizard has handed out to redirected ports or taken back. One
// map per process, loaded when the first database object is made; it is
// never written back to the system.
#pragma once

#include <cstdint>
#include <string>

#include "config/ComPortNames.h"

class CComDB : public IComPortNames {
public:
    enum Flags : uint8_t {
        PORT_IN_USE = 1,    // the system lists a serial port of this name
        PORT_CLAIMED = 2,   // the wizard gave the name to a redirected port
        PORT_RELEASED = 4,  // the wizard took the name back from a port
    };

    CComDB();
    ~CComDB() override;
    CComDB(const CComDB&) = delete;
    CComDB& operator=(const CComDB&) = delete;

    bool IsPortFree(int n);
    bool ClaimPort(int n, bool force);
    bool ReleasePort(const std::string& name) override;

    // "COM" in any case and a number ("COM12x" gives 12); 0 for anything else.
    static int ParsePortName(const char* text);
    static std::string FormatPortName(int n);
    static void GetPortRange(int& first, int& last);

    // Tests only: forget the map and the instances, so that the next
    // database object loads the map again (from another fixture).
    static void ResetForTests();
};
