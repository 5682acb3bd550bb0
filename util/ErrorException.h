// The exceptions of the low-level modules (registry wrapper, COM port
// database). They are caught inside the module that uses the failing
// operation and turned into a false result; none reaches the user.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class CErrorException {
public:
    CErrorException(uint32_t error, const char* message, const char* file, int line);
    virtual ~CErrorException() = default;
    CErrorException(const CErrorException&) = default;
    CErrorException& operator=(const CErrorException&) = default;

    // The platform's text for m_dwError; false when it has none.
    virtual bool GetSystemErrorText(std::string& text) const;
    // m_strMessage; false when it is empty.
    virtual bool GetMessageText(std::string& text) const;
    // Hands the failure to the error reporter (none is set in the core: the
    // GUI sets one that shows a message box). Returns the reporter's answer.
    virtual int ReportError(unsigned int style = 0) const;

    uint32_t m_dwError;
    std::string m_strMessage;
    const char* m_pszFile;  // module name, not owned
    int m_nLine;
};

// An affirmation that did not hold. Reports nothing.
class CAffirmException : public CErrorException {
public:
    using CErrorException::CErrorException;
    // Its code is the system's last error (errno) when the affirmation failed.
    bool GetSystemErrorText(std::string& text) const override;
    int ReportError(unsigned int style = 0) const override;
};

// A failed registry operation.
class CRegistryException : public CErrorException {
public:
    using CErrorException::CErrorException;
};

// Raises a CAffirmException from the last system error when condition does
// not hold; throws it only when throwIt is set.
void Affirm(bool condition, const char* message, const char* file, int line, bool throwIt);

// Where ReportError of the error exceptions goes; returns the answer.
using ErrorReporter = std::function<int(const CErrorException& error, unsigned int style)>;
void SetErrorReporter(ErrorReporter reporter);

// The message-box style flag for an error icon.
constexpr unsigned int REPORT_ICON_ERROR = 0x10;
