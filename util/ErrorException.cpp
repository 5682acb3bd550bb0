/*
 * Stores the low-level modules' failures and turns their codes into text. One process-wide
 * reporter, guarded by a mutex, receives what CErrorException::ReportError hands over, and
 * SetErrorReporter replaces it. CAffirmException overrides both the lookup and the reporting, so a
 * failed Affirm does not reach that reporter.
 */
#include "util/ErrorException.h"

#include <cerrno>
#include <cstring>
#include <mutex>

#include "util/RegistryBackend.h"

namespace {

std::mutex g_reporterLock;
ErrorReporter g_reporter;

}  // namespace

CErrorException::CErrorException(uint32_t error, const char* message, const char* file, int line)
    : m_dwError(error), m_strMessage(message ? message : ""), m_pszFile(file), m_nLine(line) {}

bool CErrorException::GetSystemErrorText(std::string& text) const {
    // The registry reports its own codes; anything else is an errno value.
    if (const char* registry = RegistryErrorText(m_dwError)) {
        text = registry;
        return true;
    }
    if (m_dwError == 0) {
        return false;
    }
    text = std::strerror(static_cast<int>(m_dwError));
    return !text.empty();
}

bool CErrorException::GetMessageText(std::string& text) const {
    text = m_strMessage;
    return !text.empty();
}

int CErrorException::ReportError(unsigned int style) const {
    // The reporter is copied under the lock and called after its release, so a reporter may itself
    // call SetErrorReporter without deadlock.
    ErrorReporter reporter;
    {
        std::lock_guard guard(g_reporterLock);
        reporter = g_reporter;
    }
    return reporter ? reporter(*this, style) : 0;
}

bool CAffirmException::GetSystemErrorText(std::string& text) const {
    if (m_dwError == 0) {
        return false;
    }
    // The code came from errno, so the registry's table is not consulted.
    text = std::strerror(static_cast<int>(m_dwError));
    return !text.empty();
}

int CAffirmException::ReportError(unsigned int) const { return 1; }

void Affirm(bool condition, const char* message, const char* file, int line, bool throwIt) {
    if (condition) {
        return;
    }
    CAffirmException error(static_cast<uint32_t>(errno), message, file, line);
    error.ReportError(REPORT_ICON_ERROR);
    if (throwIt) {
        throw error;
    }
}

void SetErrorReporter(ErrorReporter reporter) {
    std::lock_guard guard(g_reporterLock);
    g_reporter = std::move(reporter);
}
