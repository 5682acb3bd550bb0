/*
 * Holds four constant tables of scenarios with their lengths. The first two fields of a row repeat
 * the number of its table and its own index, so inserting or moving a row means renumbering those
 * after it. Rows flagged as direct have 0 as their next page type, and the others have a nonzero
 * one. Scenario 21 closes all four tables.
 */
#include "wizard/ScenarioLists.h"

#include <iterator>

const SCENARIO_ENTRY SCENARIO_LIST_MAIN[] = {
    {0, 0, 1, 23, 0, "comvia.htm", "Comvia (COM Port Redirection)"},
    {0, 1, 5, 13, 0, "modem.htm", "Modem"},
    {0, 2, 6, 22, 0, "modememulation.htm", "Modem Emulation"},
    {0, 3, 3, 22, 0, "printer.htm", "Printer"},
    {0, 4, 4, 22, 0, "terminal.htm", "Terminal"},
    {0, 5, 2, 22, 0, "consolemanagement.htm", "Console Management"},
    {0, 6, 18, 2, 0, "serialbridge.htm", "Serial Bridge"},
    {0, 7, 12, 17, 0, "incomingnetwork.htm", "Incoming Network Connection"},
    {0, 8, 13, 19, 0, "outgoingnetwork.htm", "Outgoing Network Connection"},
    {0, 9, 21, 0, 1, "custom.htm", "Custom Configuration"},
};
// The header declares the array without a bound, so std::size cannot be used on it elsewhere. The
// length is taken here, where the rows are known: 10 for this list.
const std::size_t SCENARIO_LIST_MAIN_COUNT = std::size(SCENARIO_LIST_MAIN);

// Scenario 1 stands in the main list as well, but there it has next type 23 and is not direct. A
// scenario number alone therefore does not identify a row.
const SCENARIO_ENTRY SCENARIO_LIST_MODEM[] = {
    {1, 0, 8, 22, 0, "modeminraw.htm", "Incoming Modem Connection"},
    {1, 1, 9, 26, 0, "modeminppp.htm", "Incoming PPP Connection"},
    {1, 2, 10, 22, 0, "modemoutraw.htm", "Outgoing Modem Connection"},
    {1, 3, 11, 27, 0, "modemoutppp.htm", "Outgoing PPP Connection"},
    {1, 4, 1, 0, 1, "modemcomvia.htm", "Comvia (COM Port Redirection)"},
    {1, 5, 21, 0, 1, "custom.htm", "Custom Configuration"},
};
const std::size_t SCENARIO_LIST_MODEM_COUNT = std::size(SCENARIO_LIST_MODEM);

const SCENARIO_ENTRY SCENARIO_LIST_INCOMING[] = {
    {2, 0, 14, 22, 0, "tcpserver.htm", "Incoming TCP Connection"},
    {2, 1, 16, 22, 0, "telnet.htm", "Incoming Telnet Connection"},
    {2, 2, 17, 22, 0, "ssh.htm", "Incoming SSH Connection"},
    {2, 3, 19, 22, 0, "udpserver.htm", "Incoming UDP Connection"},
    {2, 4, 21, 0, 1, "custom.htm", "Custom Configuration"},
};
const std::size_t SCENARIO_LIST_INCOMING_COUNT = std::size(SCENARIO_LIST_INCOMING);

const SCENARIO_ENTRY SCENARIO_LIST_OUTGOING[] = {
    {3, 0, 15, 20, 0, "tcpclient.htm", "Outgoing TCP Connection"},
    {3, 1, 20, 21, 0, "udpclient.htm", "Outgoing UDP Connection"},
    {3, 2, 21, 0, 1, "custom.htm", "Custom Configuration"},
};
const std::size_t SCENARIO_LIST_OUTGOING_COUNT = std::size(SCENARIO_LIST_OUTGOING);
