// The four lists of scenarios the scenario page offers.
#pragma once

#include <cstddef>

struct SCENARIO_ENTRY {
    int nList;              // 0 main, 1 modem, 2 incoming network, 3 outgoing network
    int nPosition;          // in the list, from 0
    unsigned int nScenario;  // stored in the ports
    unsigned int nNextType;  // page type that follows
    int bDirect;            // no page of its own: the scenario is stored at once
    const char* pszHtml;    // description resource
    const char* pszName;    // display name
};

extern const SCENARIO_ENTRY SCENARIO_LIST_MAIN[];
extern const std::size_t SCENARIO_LIST_MAIN_COUNT;
extern const SCENARIO_ENTRY SCENARIO_LIST_MODEM[];
extern const std::size_t SCENARIO_LIST_MODEM_COUNT;
extern const SCENARIO_ENTRY SCENARIO_LIST_INCOMING[];
extern const std::size_t SCENARIO_LIST_INCOMING_COUNT;
extern const SCENARIO_ENTRY SCENARIO_LIST_OUTGOING[];
extern const std::size_t SCENARIO_LIST_OUTGOING_COUNT;
