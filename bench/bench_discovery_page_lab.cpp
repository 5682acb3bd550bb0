// The discovery page with 1000 simulated devices: from the first answer
// shown to all 1000 rows listed, and the longest the UI event loop was held
// up meanwhile (a 1 ms timer records the gaps between its ticks).
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "bench/BenchSupport.h"
#include "pages/DiscoveryPage.h"
#include "bench/BenchLab.h"
#include "tests/lab/Lab.h"
#include "wizard/DialogTemplate.h"
#include "wizard/SetupWizardApp.h"
#include "wizard/WizardSheet.h"

namespace {

using json = nlohmann::json;

constexpr int DEVICES = 1000;
constexpr int IDC_LIST = 112;
constexpr qint64 GIVE_UP_MS = 20000;
constexpr double STALL_GOAL_MS = 100;
// The burst comes this late, all at once, so that the page has settled on
// "searching" first and the first answer is clearly apart from the push.
constexpr int REPLY_DELAY_MS = 800;

// Devices on one shared interface reporting 10.2/16 addresses of their own,
// all answering the same moment.
std::string Devices(int count) {
    json devices = json::array();
    for (int i = 0; i < count; ++i) {
        char mac[18];
        char ip[32];
        std::snprintf(mac, sizeof mac, "02:00:00:%02X:%02X:%02X", (i >> 16) & 0xFF,
                      (i >> 8) & 0xFF, i & 0xFF);
        std::snprintf(ip, sizeof ip, "10.2.%d.%d", i / 250, 1 + i % 250);
        devices.push_back({{"mac", mac}, {"product", "Termora KX 8"}, {"ip", ip},
                           {"mask", "255.255.0.0"}, {"http", false},
                           {"misbehave", {{"replyDelayMs", REPLY_DELAY_MS}}}});
    }
    return json{{"devices", devices}}.dump();
}

// The longest gap (ms) between the ticks of a 1 ms timer over ms.
double IdleLongestGap(qint64 ms) {
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(1);
    QElapsedTimer clock;
    qint64 last = -1;
    qint64 longest = 0;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (last >= 0) {
            longest = std::max(longest, now - last);
        }
        last = now;
    });
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(ms), &loop, &QEventLoop::quit);
    clock.start();
    timer.start();
    loop.exec();
    return longest / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // figures in order with the sim's stderr
    int exitCode = 0;
    const std::unique_ptr<zvlab::CLab> opened = OpenBenchLab("bench_discovery_page_lab", exitCode);
    if (!opened) {
        return exitCode;
    }
    zvlab::CLab& lab = *opened;
    const int sim = lab.StartSim("lan", Devices(DEVICES), {"--no-addresses"});
    if (sim < 0) {
        std::fprintf(stderr, "simulator: %s\n", lab.LastError().c_str());
        return 1;
    }
    // The one address all replies leave from.
    lab.RunInSim(sim, {"ip", "addr", "add", "10.1.0.250/24", "dev", "eth0"});
    if (!lab.LastError().empty()) {
        std::fprintf(stderr, "simulator address: %s\n", lab.LastError().c_str());
        return 1;
    }

    QApplication qapp(argc, argv);
    int status = 0;
    {
        static char name[] = "zvcfgwiz";
        static char* appArgv[] = {name, nullptr};
        CSetupWizardApp app(1, appArgv);
        CWizardSheet sheet(10, nullptr, 0, QStringLiteral("bitmap106"));
        app.m_pMainWnd = &sheet;
        sheet.Start();
        sheet.show();
        QApplication::processEvents();

        // The same window, shown and idle: what the loop's ticks look like anyway.
        const double idleGap = IdleLongestGap(1000);

        QTimer timer;
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(1);
        QElapsedTimer clock;
        qint64 last = -1;
        qint64 longest = 0;
        qint64 firstAt = -1;
        qint64 allAt = -1;
        QEventLoop loop;
        CWizardPage* page = nullptr;
        QTreeWidget* list = nullptr;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            if (!list && page) {
                list = dynamic_cast<QTreeWidget*>(page->GetDlgItem(IDC_LIST));
            }
            // Device rows, not counting "<Device not listed>".
            const int rows = list ? list->topLevelItemCount() - 1 : 0;
            if (firstAt < 0 && rows >= 1) {
                // The first answer came during the gap that ends here, which
                // holds the first rebuild of the list: both count.
                firstAt = last;
                longest = now - last;
            } else if (firstAt >= 0) {
                longest = std::max(longest, now - last);
            }
            last = now;
            if (firstAt >= 0 && rows >= DEVICES && allAt < 0) {
                allAt = now;
                loop.quit();
            }
        });
        QTimer::singleShot(static_cast<int>(GIVE_UP_MS), &loop, &QEventLoop::quit);
        clock.start();
        timer.start();
        auto* discovery = new CDiscoveryPage;
        page = discovery;
        CWizardPage* pushed = page;
        sheet.PushPageForDevice(pushed, nullptr);
        const double pushMs = clock.nsecsElapsed() / 1e6;
        last = clock.nsecsElapsed();
        loop.exec();
        timer.stop();
        const int listed = list ? list->topLevelItemCount() - 1 : 0;

        zvbench::Figure("idle window: longest loop gap", idleGap, "ms");
        zvbench::Figure("devices listed", listed, "rows");
        if (allAt >= 0) {
            zvbench::Figure("page shown (push call)", pushMs, "ms");
            zvbench::Figure("page pushed to first answer (<=)", firstAt / 1e6, "ms");
            zvbench::Figure("first answer to all 1000 rows", (allAt - firstAt) / 1e6, "ms");
        } else {
            std::printf("not all %d devices were listed within %lld ms MISSED\n", DEVICES,
                        static_cast<long long>(GIVE_UP_MS));
            status = 1;
        }
        const double stall = longest / 1e6;
        const bool ok = stall <= STALL_GOAL_MS;
        std::printf("%-40s %10.3f ms against %10.3f ms idle (goal <= %.0f ms) %s\n",
                    "longest UI stall meanwhile", stall, idleGap, STALL_GOAL_MS,
                    ok ? "ok" : "MISSED");
        std::fflush(stdout);
        if (!ok) {
            status = 1;
        }

        // The sheet deletes what is still on its stack; a page taken off is ours.
        const auto& pages = sheet.Pages();
        if (std::find(pages.begin(), pages.end(), page) == pages.end()) {
            delete page;
        }
        app.m_pMainWnd = nullptr;
    }
    lab.StopSim(sim);
    return status;
}
