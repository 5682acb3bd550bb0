// Addresses of this computer that can stand for a device's web server in
// the private network of a test. Loopback cannot: nothing is ever sent to
// it as a device, so each address is a host interface of a lab segment.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/lab/Lab.h"

namespace {

class CLabAddresses {
public:
    // A new address, 10.1.0.11 and on; empty (with a test failure) when
    // the lab cannot make it.
    std::string Next() {
        if (!m_lab) {
            m_lab = std::make_unique<zvlab::CLab>();
            if (!m_lab->AddSegment("lan")) {
                ADD_FAILURE() << m_lab->LastError();
                return {};
            }
        }
        const std::string address = "10.1.0." + std::to_string(++m_last);
        if (m_lab->AddHostInterface("lan", address + "/24").empty()) {
            ADD_FAILURE() << m_lab->LastError();
            return {};
        }
        return address;
    }

private:
    std::unique_ptr<zvlab::CLab> m_lab;
    int m_last = 10;
};

}  // namespace
