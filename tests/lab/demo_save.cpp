// The demo's save run: picks a simulated device by MAC, gives it a sample
// configuration (new address, a TCP server on port 1) and saves it with the
// wizard's own save workflow, printing progress, summary and log.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "comm/HttpClient.h"
#include "comm/SaveWorkflow.h"
#include "devices/DeviceLocator.h"
#include "platform/MessageTarget.h"
#include "platform/Process.h"
#include "util/StringTable.h"

namespace {

// The demo has no dialog: a refused login is reported, not asked again.
class CNoPrompt : public ICredentialsPrompt {
public:
    // The two unnamed string references are left untouched, and the false result tells the caller
    // that no credentials were supplied.
    bool AskCredentials(const std::string& caption, const std::string&, std::string&,
                        std::string&) override {
        std::printf("  (%s: the device refused the login; the demo does not ask)\n",
                    caption.c_str());
        return false;
    }
};

// Copies the text one character at a time and drops each '\r', so "a\r\nb" becomes "a\nb". A '\r'
// without a '\n' after it goes too, which joins the text on either side.
std::string WithoutCarriageReturns(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c != '\r') {
            out += c;
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    const char* lab = std::getenv("ZV_LAB");
    // The null test has to come first, because strcmp must not be given a null pointer. Exit code
    // 2 means a bad call, 1 that no device answered or the save failed, and 0 that it was saved.
    if (lab == nullptr || std::strcmp(lab, "1") != 0 || argc < 3) {
        std::fprintf(stderr, "usage (inside the lab): %s MAC NEW-IP\n", argv[0]);
        return 2;
    }
    CHttpClient::GlobalInit();  // before any thread starts
    CIpAddress newAddress;
    // The address is parsed before the lookup, so a mistyped one ends the run without a search for
    // the device.
    if (!newAddress.SetFromText(argv[2])) {
        std::fprintf(stderr, "%s: not an IPv4 address: %s\n", argv[0], argv[2]);
        return 2;
    }
    CDeviceLocator locator;
    auto record = locator.LookupDevice(CMacAddress(argv[1]));
    if (!record) {
        std::fprintf(stderr, "%s: no device with MAC address %s answers\n", argv[0], argv[1]);
        return 1;
    }
    record->m_pLocator = nullptr;
    CDeviceData device(record->GetPortCount());
    device.m_strProductName = record->m_productName;
    // The discovered settings go in first and the assignments below replace some of them, so this
    // call must stay ahead of them.
    device.m_network.LoadFromDiscovery(*record);
    device.m_network.m_bDhcp = 0;
    device.m_network.m_ipAddress = newAddress;
    device.m_network.m_ipSubnetMask = CIpAddress(255, 255, 255, 0);
    if (device.m_network.m_ipGateway.IsZero()) {
        device.m_network.m_ipGateway = CIpAddress(newAddress.Octet(0), newAddress.Octet(1),
                                                  newAddress.Octet(2), 1);
    }
    // Only the first port is configured. A device that reports no ports gets the network settings
    // alone.
    if (device.GetPortCount() > 0) {
        CPortData& port = device.GetPort(0);
        port.m_nState = PORT_CONFIGURED;
        port.m_nScenario = SCENARIO_TCP_SERVER;
        port.m_strDescription = "Demo";
    }
    std::printf("Saving to the %s with MAC address %s (now at %s, to move to %s)...\n",
                device.m_strProductName.c_str(), argv[1],
                record->m_ipAddress.ToString().c_str(), newAddress.ToString().c_str());

    zv::CQueueMessageTarget window;
    CNoPrompt prompt;
    // The workflow is given the addresses of these locals. They are declared before it, so they
    // are destroyed after it.
    CSaveWorkflow workflow({&device}, SCENARIO_TCP_SERVER, GetWindowsVersionKind(), &window,
                           &prompt);
    bool done = false;
    bool saved = false;
    // Set before Start() so that no early message finds the window without a handler. A progress
    // message carries a string table id in wParam, and the completion message carries 1 in lParam
    // on success.
    window.SetHandler([&](const zv::Message& m) {
        if (m.id == CSaveWorkflow::UpdateProgressMessage()) {
            std::printf("  %s: %s\n", device.m_strProductName.c_str(),
                        LoadString(static_cast<int>(m.wParam)).c_str());
            std::fflush(stdout);
        } else if (m.id == CSaveWorkflow::CompleteMessage()) {
            done = true;
            saved = m.lParam == 1;
        }
    });
    workflow.Start();
    // If 30 minutes pass without the completion message, saved is still false and the run reports
    // a failure.
    window.PumpUntil([&] { return done; }, std::chrono::minutes(30));
    // The summary and log are read only after this join.
    workflow.Join();
    window.KillTimer(CSaveWorkflow::PROGRESS_TIMER_ID);

    std::printf("\n%s\n\n%s\n", saved ? "Configuration saved." : "Failed to save configuration.",
                WithoutCarriageReturns(workflow.Summary()).c_str());
    std::printf("Log:\n%s\n", WithoutCarriageReturns(workflow.Log()).c_str());
    return saved ? 0 : 1;
}
