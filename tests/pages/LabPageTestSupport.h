// Page tests against simulated devices: main() enters the lab before any
// thread exists, then runs the Qt test; a lab with the "lan" segment and the
// host at 10.1.0.1/24.
#pragma once

#include "tests/lab/CiRun.h"
#include "tests/lab/Lab.h"
#include "tests/lab/LabTestSupport.h"
#include "tests/pages/PageTestSupport.h"

#include <cstdio>

namespace zvtest {

// A lab with one segment and the host on it; sims started from the test thread.
class CPageLab {
public:
    CPageLab() {
        m_ok = m_lab.AddSegment("lan") && !m_lab.AddHostInterface("lan", "10.1.0.1/24").empty();
    }
    bool Ok() const { return m_ok; }
    std::string LastError() const { return m_lab.LastError(); }
    int Sim(const std::vector<nlohmann::json>& devices,
            nlohmann::json options = nlohmann::json::object()) {
        options["devices"] = devices;
        return m_lab.StartSim("lan", options.dump());
    }
    zvlab::CLab& Lab() { return m_lab; }

private:
    zvlab::CLab m_lab;
    bool m_ok = false;
};

}  // namespace zvtest

// The lab comes first: it must be entered before Qt starts any thread.
#define ZV_LAB_QTEST_MAIN(TestClass)                                   \
    int main(int argc, char** argv) {                                  \
        std::string why;                                               \
        if (!zvlab::EnterPrivateNetwork(&why)) {                       \
            std::fprintf(stderr, "the lab cannot be made here: %s\n", why.c_str()); \
            return zvlab::IsCiRun() ? 1 : zvlab::LAB_SKIPPED_EXIT_CODE; \
        }                                                              \
        QApplication app(argc, argv);                                  \
        TestClass test;                                                \
        return QTest::qExec(&test, argc, argv);                        \
    }
