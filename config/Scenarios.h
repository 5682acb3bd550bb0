// What a serial port is used for.
#pragma once

enum Scenario : int {
    SCENARIO_NONE = 0,
    SCENARIO_COMVIA = 1,
    SCENARIO_CONSOLE_MANAGEMENT = 2,
    SCENARIO_PRINTER = 3,
    SCENARIO_TERMINAL = 4,
    SCENARIO_MODEM = 5,  // opens the modem list
    SCENARIO_MODEM_EMULATION = 6,
    // 7 is produced by no list.
    SCENARIO_MODEM_IN = 8,
    SCENARIO_MODEM_IN_PPP = 9,
    SCENARIO_MODEM_OUT = 10,
    SCENARIO_MODEM_OUT_PPP = 11,
    SCENARIO_INCOMING_NETWORK = 12,  // opens the incoming list
    SCENARIO_OUTGOING_NETWORK = 13,  // opens the outgoing list
    SCENARIO_TCP_SERVER = 14,
    SCENARIO_TCP_CLIENT = 15,
    SCENARIO_TELNET_SERVER = 16,
    SCENARIO_SSH_SERVER = 17,
    SCENARIO_SERIAL_BRIDGE = 18,
    SCENARIO_UDP_SERVER = 19,
    SCENARIO_UDP_CLIENT = 20,
    SCENARIO_CUSTOM = 21,
};

// Port states.
enum PortState : int {
    PORT_NOT_CONFIGURED = 1,
    PORT_SELECTED = 2,
    PORT_CONFIGURED = 3,
};
